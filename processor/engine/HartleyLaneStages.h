// The fast form of HartleyTransform with several butterflies side by side in the lanes of one vector
// type, written once over that type. HartleyTransform.cpp includes this once per instruction set, each
// time inside a namespace of its own and, for the wider sets, inside a region compiled for that set
// alone, so a wide stage never leaks into code that runs on every processor. The includer defines
// ScalarLanes and the lane type: Vector, width, load, store, add, sub, mul, broadcast, reverse (the
// lanes in reverse order) and transpose (width vectors of width lanes, in place). No include guard,
// for that reason.
//
// Every output is the plain form's expression, evaluated in the same order; only the order in which
// independent butterflies run and where values wait between stages change.

// The four-point butterfly of the first pass of even sizes, which is also the butterfly on positions
// 0, f, 2f, 3f of a radix-4 group. In place; Lanes may be ScalarLanes.
template <typename Lanes>
inline void fourPoint (typename Lanes::Vector (&x)[4]) noexcept
{
    using L = Lanes;
    const auto x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];

    x[0] = L::add (L::add (x3, x2), L::add (x1, x0));
    x[1] = L::add (L::sub (x2, x3), L::sub (x0, x1));
    x[2] = L::sub (L::add (x1, x0), L::add (x3, x2));
    x[3] = L::sub (L::sub (x0, x1), L::sub (x2, x3));
}

// The butterfly on positions h, h + f, h + 2f, h + 3f of a radix-4 group, in place.
template <typename Lanes>
inline void middleButterfly (typename Lanes::Vector (&y)[4], typename Lanes::Vector s) noexcept
{
    using L = Lanes;
    const auto y0 = y[0], y1 = y[1], y2 = y[2], y3 = y[3];

    const auto A = L::mul (s, y2);
    y[2] = L::sub (L::add (y1, y0), A);
    y[0] = L::add (A, L::add (y1, y0));
    y[3] = L::sub (L::sub (y0, y1), L::mul (s, y3));
    y[1] = L::add (L::mul (s, y3), L::sub (y0, y1));
}

// The eight-point butterfly of the first pass of odd sizes, in place.
template <typename Lanes>
inline void eightPoint (typename Lanes::Vector* p, typename Lanes::Vector s) noexcept
{
    using L = Lanes;
    const auto x0 = p[0], x1 = p[1], x2 = p[2], x3 = p[3];
    const auto x4 = p[4], x5 = p[5], x6 = p[6], x7 = p[7];

    const auto pp = L::sub (x2, x3);
    const auto q  = L::sub (x0, x1);
    const auto t  = L::add (q, pp);
    const auto u  = L::mul (L::sub (x4, x5), s);
    p[5] = L::sub (t, u);
    p[1] = L::add (u, t);
    const auto r  = L::sub (q, pp);
    const auto a  = L::mul (L::sub (x6, x7), s);
    p[7] = L::sub (r, a);
    p[3] = L::add (r, a);
    const auto F  = L::add (x1, x0);
    const auto G  = L::add (x2, x3);
    const auto B  = L::add (L::add (x5, x4), L::add (x7, x6));
    const auto M  = L::sub (L::add (x5, x4), L::add (x7, x6));
    p[4] = L::sub (L::add (F, G), B);
    p[0] = L::add (B, L::add (F, G));
    p[6] = L::sub (L::sub (F, G), M);
    p[2] = L::add (L::sub (F, G), M);
}

// The twiddles of one or more butterflies, one per lane.
template <typename Lanes>
struct Twiddles
{
    typename Lanes::Vector c1, s1, c2, s2, c3, s3;

    // From six runs of width floats (c1, s1, c2, s2, c3, s3), as regrouped for the stages.
    explicit Twiddles (const float* lanes) noexcept
        : c1 (Lanes::load (lanes)),                    s1 (Lanes::load (lanes + Lanes::width)),
          c2 (Lanes::load (lanes + 2 * Lanes::width)), s2 (Lanes::load (lanes + 3 * Lanes::width)),
          c3 (Lanes::load (lanes + 4 * Lanes::width)), s3 (Lanes::load (lanes + 5 * Lanes::width))
    {
    }

    // One entry in every lane.
    explicit Twiddles (const TwiddleEntry& t) noexcept
        : c1 (Lanes::broadcast (t.c1)), s1 (Lanes::broadcast (t.s1)),
          c2 (Lanes::broadcast (t.c2)), s2 (Lanes::broadcast (t.s2)),
          c3 (Lanes::broadcast (t.c3)), s3 (Lanes::broadcast (t.s3))
    {
    }
};

// The butterfly of index i, 0 < i < h: its elements a = [i], bb = [f - i], c = [f + i], d = [2f - i],
// e = [2f + i], gg = [3f - i], k = [3f + i], m = [4f - i] in that order in q, replaced by its results.
template <typename Lanes>
inline void butterfly (typename Lanes::Vector (&q)[8], const Twiddles<Lanes>& t) noexcept
{
    using L = Lanes;
    const auto a = q[0], bb = q[1], c = q[2], d = q[3], e = q[4], gg = q[5], k = q[6], m = q[7];

    const auto u = L::add (L::mul (d, t.s2), L::mul (c, t.c2));
    const auto n = L::sub (L::mul (c, t.s2), L::mul (d, t.c2));
    const auto P = L::sub (L::mul (e, t.s1), L::mul (gg, t.c1));
    const auto Q = L::add (L::mul (gg, t.s1), L::mul (e, t.c1));
    const auto R = L::sub (L::mul (k, t.s3), L::mul (m, t.c3));
    const auto S = L::add (L::mul (m, t.s3), L::mul (k, t.c3));

    const auto aMinusU = L::sub (a, u);
    const auto pMinusR = L::sub (P, R);
    const auto uPlusA  = L::add (u, a);
    const auto sPlusQ  = L::add (S, Q);
    const auto bMinusN = L::sub (bb, n);
    const auto rPlusP  = L::add (R, P);
    const auto nPlusB  = L::add (n, bb);
    const auto qMinusS = L::sub (Q, S);

    q[6] = L::add (aMinusU, pMinusR);
    q[2] = L::sub (aMinusU, pMinusR);
    q[4] = L::sub (uPlusA, sPlusQ);
    q[0] = L::add (sPlusQ, uPlusA);
    q[7] = L::sub (bMinusN, rPlusP);
    q[3] = L::add (rPlusP, bMinusN);
    q[5] = L::sub (nPlusB, qMinusS);
    q[1] = L::add (qMinusS, nPlusB);
}

//==============================================================================
// The early stages run on the input where it lies, before the bit-reversal permutation: logical
// position x (the index the plain form gives it after its swap pass) stays at physical position
// reversedBits (x, L), N = 2^L. A group of g elements starting at b then has its element x at
// reversedBits (b) + reversedBits (x), and the low bits of reversedBits (b) are the high bits of b:
// the groups b, b + N / width, b + 2 N / width, ... lie side by side, one per lane. Every butterfly
// of a stage with g <= N / width thus runs on width groups at once, with plain loads and stores back
// to where they came from. The order of the groups in the lanes is of no concern to such a stage.

constexpr int reversedBits (int value, int bits) noexcept
{
    int result = 0;

    for (int b = 0; b < bits; ++b)
        result |= ((value >> b) & 1) << (bits - 1 - b);

    return result;
}

// reversedBits (x + 1, bits) from reversed = reversedBits (x, bits), x + 1 < 2^bits: add the top bit
// and carry downwards.
inline int nextReversed (int reversed, int bits) noexcept
{
    int bit = 1 << (bits - 1);
    reversed ^= bit;

    while ((reversed & bit) == 0)
    {
        bit /= 2;
        reversed ^= bit;
    }

    return reversed;
}

// The first pass on the input where it lies: groups of firstGroup elements, element x of each at
// reversedBits (x) N / firstGroup from the group's run.
template <typename Lanes, int firstGroup>
void firstPass (float* v, int size, float scalar) noexcept
{
    using L = Lanes;
    using Vector = typename L::Vector;
    constexpr int logGroup = firstGroup == 8 ? 3 : 2;
    const int stride = size / firstGroup;
    const Vector s = L::broadcast (scalar);

    for (int n = 0; n < stride; n += L::width)
    {
        float* p = v + n;
        Vector x[firstGroup];

       #pragma GCC unroll 8
        for (int k = 0; k < firstGroup; ++k)
            x[k] = L::load (p + reversedBits (k, logGroup) * stride);

        if constexpr (firstGroup == 8)
            eightPoint<L> (x, s);
        else
            fourPoint<L> (x);

       #pragma GCC unroll 8
        for (int k = 0; k < firstGroup; ++k)
            L::store (p + reversedBits (k, logGroup) * stride, x[k]);
    }
}

// A radix-4 stage with 4 f <= N / width on the input where it lies.
template <typename Lanes>
void laneParallelStage (float* v, int log2Size, int f, const TwiddleEntry* twiddles, float scalar) noexcept
{
    using L = Lanes;
    using Vector = typename L::Vector;
    constexpr int width = L::width;
    const int size = 1 << log2Size;
    const int h = f / 2;
    const int runs = size / (4 * f * width);

    // Where the logical offsets f, 2f, 3f and h of a group lie. Offsets below f and multiples of f
    // have their bits apart, so their reversals add.
    const int r1 = reversedBits (f, log2Size);
    const int r2 = reversedBits (2 * f, log2Size);
    const int r3 = r1 + r2;
    const int rh = reversedBits (h, log2Size);
    const Vector s = L::broadcast (scalar);

    for (int n = 0; n < runs; ++n)
    {
        float* p = v + n * width;
        Vector x[4] = { L::load (p), L::load (p + r1), L::load (p + r2), L::load (p + r3) };
        Vector y[4] = { L::load (p + rh), L::load (p + rh + r1), L::load (p + rh + r2), L::load (p + rh + r3) };
        fourPoint<L> (x);
        middleButterfly<L> (y, s);

        L::store (p, x[0]);      L::store (p + r1, x[1]);      L::store (p + r2, x[2]);      L::store (p + r3, x[3]);
        L::store (p + rh, y[0]); L::store (p + rh + r1, y[1]); L::store (p + rh + r2, y[2]); L::store (p + rh + r3, y[3]);
    }

    // The butterflies run in bit-reversed order of i: i = reversedBits (j, log2 h) for j = 1 .. h - 1.
    // Then i lies at j N / h, and consecutive butterflies lie apart in the low address bits as well,
    // which keeps loads from waiting on the previous butterfly's stores to the same 4 KB offset.
    // f - i lies at reversedBits (h) + (reversedBits (h - i, log2 h) << (L - log2 h)), and h - i,
    // the negation of i in log2 h bits, reverses to j with the bits below its top bit flipped.
    int logHalf = 0;

    while ((1 << logHalf) < h)
        ++logHalf;

    const int shift = log2Size - logHalf;

    for (int j = 1, i = 0, top = 1; j < h; ++j)
    {
        i = nextReversed (i, logHalf);

        if (j == 2 * top)
            top = j;

        const int ri = j << shift;
        const int rMirror = rh + ((j ^ (top - 1)) << shift);
        const Twiddles<L> t (twiddles[i - 1]);

        for (int n = 0; n < runs; ++n)
        {
            float* a = v + n * width + ri;
            float* b = v + n * width + rMirror;
            Vector q[8] = { L::load (a),      L::load (b),      L::load (a + r1), L::load (b + r1),
                            L::load (a + r2), L::load (b + r2), L::load (a + r3), L::load (b + r3) };
            butterfly<L> (q, t);

            L::store (a, q[0]);      L::store (b, q[1]);      L::store (a + r1, q[2]); L::store (b + r1, q[3]);
            L::store (a + r2, q[4]); L::store (b + r2, q[5]); L::store (a + r3, q[6]); L::store (b + r3, q[7]);
        }
    }
}

// The bit-reversal permutation, for the stages that follow. With rows of width floats N / width
// apart, element (row r, column k) of the block at column offset c width moves to row reversedBits
// (k), column reversedBits (r) of the block at reversedBits (c): a transpose with its rows taken in
// reversed order and stored in reversed order. Blocks are exchanged in pairs.
template <typename Lanes>
void bitReversal (float* v, int log2Size) noexcept
{
    using L = Lanes;
    using Vector = typename L::Vector;
    constexpr int width = L::width;
    constexpr int logWidth = width == 8 ? 3 : 2;
    const int stride = 1 << (log2Size - logWidth);
    const int middleBits = log2Size - 2 * logWidth;

    const std::ptrdiff_t rowStride = stride;

    for (int c = 0, partner = 0; c < (1 << middleBits); ++c)
    {
        if (c > 0)
            partner = nextReversed (partner, middleBits);

        if (partner < c)
            continue;

        float* const block = v + c * width;
        float* const partnerBlock = v + partner * width;
        Vector rows[width];

        // rows[n] holds row reversedBits (n) of a block. All loads from a pair of blocks come before
        // the stores into it: their rows lie N / width floats apart, at the same 4 KB offset, where a
        // load after a store would wait on it.
       #pragma GCC unroll 8
        for (int n = 0; n < width; ++n)
            rows[reversedBits (n, logWidth)] = L::load (block + n * rowStride);

        L::transpose (rows);

        if (partner == c)
        {
           #pragma GCC unroll 8
            for (int n = 0; n < width; ++n)
                L::store (block + n * rowStride, rows[reversedBits (n, logWidth)]);

            continue;
        }

        Vector partnerRows[width];

       #pragma GCC unroll 8
        for (int n = 0; n < width; ++n)
            partnerRows[reversedBits (n, logWidth)] = L::load (partnerBlock + n * rowStride);

       #pragma GCC unroll 8
        for (int n = 0; n < width; ++n)
            L::store (partnerBlock + n * rowStride, rows[reversedBits (n, logWidth)]);

        L::transpose (partnerRows);

       #pragma GCC unroll 8
        for (int n = 0; n < width; ++n)
            L::store (block + n * rowStride, partnerRows[reversedBits (n, logWidth)]);
    }
}

//==============================================================================
// The later radix-4 stages, butterflies i .. i + width - 1 of one group side by side: elements
// b + i .. are contiguous, and elements b + f - i .. are contiguous in reverse. The index range
// 1 .. h - 1 is covered by blocks ending at h; the lane for i = h reads and writes only the four
// positions of the group's middle butterfly (b + h + n f), which is computed separately from values
// read before the block and stored after it, overwriting the spare lane's results.

template <typename Lanes>
inline void butterflies (float* p, int f, int i, const Twiddles<Lanes>& t) noexcept
{
    using L = Lanes;
    constexpr int last = L::width - 1;

    typename L::Vector q[8] = { L::load (p + i),         L::reverse (L::load (p + f - i - last)),
                                L::load (p + f + i),     L::reverse (L::load (p + 2 * f - i - last)),
                                L::load (p + 2 * f + i), L::reverse (L::load (p + 3 * f - i - last)),
                                L::load (p + 3 * f + i), L::reverse (L::load (p + 4 * f - i - last)) };
    butterfly<L> (q, t);

    L::store (p + 3 * f + i, q[6]);
    L::store (p + f + i,     q[2]);
    L::store (p + 2 * f + i, q[4]);
    L::store (p + i,         q[0]);
    L::store (p + 4 * f - i - last, L::reverse (q[7]));
    L::store (p + 2 * f - i - last, L::reverse (q[3]));
    L::store (p + 3 * f - i - last, L::reverse (q[5]));
    L::store (p + f - i - last,     L::reverse (q[1]));
}

// One radix-4 stage whose h = f / 2 is a multiple of the width, with the stage's regrouped
// twiddles (six runs of width floats per block of butterflies).
template <typename Lanes>
void radixFourStage (float* v, int size, int f, const float* lanes, float s) noexcept
{
    constexpr int width = Lanes::width;
    const int g = 4 * f;
    const int h = f / 2;

    for (int i = 1; i < h - (width - 1); i += width, lanes += 6 * width)
    {
        const Twiddles<Lanes> t (lanes);

        for (int b = 0; b < size; b += g)
            butterflies<Lanes> (v + b, f, i, t);
    }

    const Twiddles<Lanes> t (lanes);

    for (int b = 0; b < size; b += g)
    {
        float* p = v + b;
        float x[4] = { p[0], p[f], p[2 * f], p[3 * f] };
        float y[4] = { p[h], p[h + f], p[h + 2 * f], p[h + 3 * f] };
        fourPoint<ScalarLanes> (x);
        middleButterfly<ScalarLanes> (y, s);

        butterflies<Lanes> (p, f, h - (width - 1), t);

        for (int n = 0; n < 4; ++n)
        {
            p[n * f] = x[n];
            p[h + n * f] = y[n];
        }
    }
}

//==============================================================================
// With eight lanes, the stages that run across butterflies are always the last two, f = N / 16 and
// 4f = N / 4, and they run as one pass over the whole transform: butterflies i .. i + width - 1 of
// stage f on its four groups give exactly the inputs of butterflies i, f - i, f + i and 2f - i of
// stage 4f, in the same lanes, so each element is loaded and stored once. Stage 4f's butterflies
// 0, f and 2f come from stage f's butterfly 0, and its butterflies h and f + h from stage f's
// butterfly h: those are computed on their own. The spare lane for i = h of the last block writes
// only where that second set's results go.

// The index sets that the blocks leave out, from values read before the blocks run.
struct FusedEdges
{
    float x[4][4], y[4][4];   // per group of stage f, its values at n f and h + n f

    FusedEdges (const float* v, int f, const TwiddleEntry* wide, float s) noexcept
    {
        using L = ScalarLanes;
        const int h = f / 2;

        for (int n = 0; n < 4; ++n)
        {
            const float* p = v + 4 * f * n;

            for (int k = 0; k < 4; ++k)
            {
                x[n][k] = p[k * f];
                y[n][k] = p[h + k * f];
            }

            fourPoint<L> (x[n]);
            middleButterfly<L> (y[n], s);
        }

        float first[4] = { x[0][0], x[1][0], x[2][0], x[3][0] };
        float middle[4] = { x[0][2], x[1][2], x[2][2], x[3][2] };
        fourPoint<L> (first);
        middleButterfly<L> (middle, s);

        for (int n = 0; n < 4; ++n)
        {
            x[n][0] = first[n];
            x[n][2] = middle[n];
        }

        // Stage 4f's butterfly f reads x[n][1] and x[n][3]; h reads y[n][0] and y[n][3]; f + h reads
        // y[n][1] and y[n][2].
        wideButterfly (x, 1, 3, wide[f - 1]);
        wideButterfly (y, 0, 3, wide[h - 1]);
        wideButterfly (y, 1, 2, wide[f + h - 1]);
    }

    static void wideButterfly (float (&values)[4][4], int forward, int backward, const TwiddleEntry& t) noexcept
    {
        float q[8];

        for (int n = 0; n < 4; ++n)
        {
            q[2 * n] = values[n][forward];
            q[2 * n + 1] = values[n][backward];
        }

        butterfly<ScalarLanes> (q, Twiddles<ScalarLanes> (t));

        for (int n = 0; n < 4; ++n)
        {
            values[n][forward] = q[2 * n];
            values[n][backward] = q[2 * n + 1];
        }
    }

    void store (float* v, int f) const noexcept
    {
        for (int n = 0; n < 4; ++n)
        {
            float* p = v + 4 * f * n;

            for (int k = 0; k < 4; ++k)
            {
                p[k * f] = x[n][k];
                p[f / 2 + k * f] = y[n][k];
            }
        }
    }
};

// Stages N / 16 and N / 4. lanes holds, per block of width butterflies, five sets of six runs of
// width floats: stage f's twiddles of i .. and stage 4f's of i .., f - i .., f + i .. and 2f - i ..;
// wide is stage 4f's plain table.
template <typename Lanes>
void lastTwoStages (float* v, int size, const float* lanes, const TwiddleEntry* wide, float s) noexcept
{
    using L = Lanes;
    using Vector = typename L::Vector;
    constexpr int width = L::width;
    constexpr int last = width - 1;
    const int f = size / 16;
    const int h = f / 2;
    const int g = 4 * f;

    const FusedEdges edges (v, f, wide, s);

    for (int i = 1; i < h; i += width, lanes += 30 * width)
    {
        Vector q[4][8];

        // Element m of group n at offset[m] from v + n g; the odd ones run backwards.
        const int offset[8] = { i, f - i - last, f + i, 2 * f - i - last, 2 * f + i, 3 * f - i - last, 3 * f + i, 4 * f - i - last };
        const Twiddles<L> narrow (lanes);

       #pragma GCC unroll 4
        for (int n = 0; n < 4; ++n)
        {
           #pragma GCC unroll 8
            for (int m = 0; m < 8; ++m)
            {
                const auto x = L::load (v + n * g + offset[m]);
                q[n][m] = m % 2 == 0 ? x : L::reverse (x);
            }

            butterfly<L> (q[n], narrow);
        }

        // Stage 4f's butterflies i, f - i, f + i and 2f - i take elements (0, 7), (1, 6), (2, 5)
        // and (3, 4) of every group.
       #pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
        {
            const Twiddles<L> t (lanes + 6 * width * (k + 1));
            Vector r[8];

           #pragma GCC unroll 4
            for (int n = 0; n < 4; ++n)
            {
                r[2 * n] = q[n][k];
                r[2 * n + 1] = q[n][7 - k];
            }

            butterfly<L> (r, t);

           #pragma GCC unroll 4
            for (int n = 0; n < 4; ++n)
            {
                L::store (v + n * g + offset[k], k % 2 == 0 ? r[2 * n] : L::reverse (r[2 * n]));
                L::store (v + n * g + offset[7 - k], k % 2 == 0 ? L::reverse (r[2 * n + 1]) : r[2 * n + 1]);
            }
        }
    }

    edges.store (v, f);
}

//==============================================================================
// The whole fast form for N = 2^log2Size >= 256. table is the plain form's twiddle table; lanes holds
// the twiddles of the stages after the bit-reversal permutation regrouped for this width (see
// radixFourStage and lastTwoStages).
template <typename Lanes>
void transform (float* v, int log2Size, const TwiddleEntry* table, const float* lanes, float s) noexcept
{
    constexpr int width = Lanes::width;
    const int size = 1 << log2Size;
    const int firstGroup = log2Size % 2 == 1 ? 8 : 4;

    if (firstGroup == 8)
        firstPass<Lanes, 8> (v, size, s);
    else
        firstPass<Lanes, 4> (v, size, s);

    const TwiddleEntry* entries = table;
    int f = firstGroup;

    for (; f < size && 4 * f <= size / width; f *= 4)
    {
        laneParallelStage<Lanes> (v, log2Size, f, entries, s);
        entries += f / 2 - 1;
    }

    bitReversal<Lanes> (v, log2Size);

    // What remains: stage N / 4 for four lanes, stages N / 16 and N / 4 for eight.
    if constexpr (width == 4)
        radixFourStage<Lanes> (v, size, f, lanes, s);
    else
        lastTwoStages<Lanes> (v, size, lanes, entries + f / 2 - 1, s);
}
