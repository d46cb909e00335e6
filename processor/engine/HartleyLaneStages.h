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
// The front: the bit-reversal permutation, the first pass and the first radix-4 stage in one pass,
// one group of that stage per lane.
//
// For N = 2^L and front groups of F = 4 x firstGroup elements (F = 2^logF), the group starting at b
// reads the inputs at bitReversed (b + x) = bitReversed (b) + (bitReversed (x, logF) << (L - logF)),
// x < F. Put the low logF bits of bitReversed (b) in the lanes: then element x of F neighbouring
// groups is one contiguous run of F inputs (a row), and the F groups of a block share the middle
// bits c of bitReversed (b). Each group's F results are contiguous, and the F groups of block c write
// exactly the rows that block bitReversed (c) reads: a transpose in registers turns one into the
// other, and blocks are handled in pairs, one of them through a copy.

constexpr int reversedBits (int value, int bits) noexcept
{
    int result = 0;

    for (int b = 0; b < bits; ++b)
        result |= ((value >> b) & 1) << (bits - 1 - b);

    return result;
}

// The groups in lanes first .. first + width - 1 of one block: element x of group lane at
// src[reversedBits (x) * srcStride + lane]; the group's results to dst[reversedBits (lane) *
// dstStride + x]. Kept out of line so that each call works out its own row addresses rather than
// the caller's loop keeping all of them live.
template <typename Lanes, int firstGroup>
TESSARINE_HARTLEY_NOINLINE void frontColumns (const float* src, int srcStride, float* dst, int dstStride, int first,
                                              const TwiddleEntry* twiddles, float scalar) noexcept
{
    using L = Lanes;
    using Vector = typename L::Vector;
    constexpr int width = L::width;
    constexpr int f = firstGroup;
    constexpr int h = f / 2;
    constexpr int groupSize = 4 * f;
    constexpr int logGroup = f == 8 ? 5 : 4;
    static_assert (f == 4 || f == 8, "the first pass has groups of four or eight");
    static_assert (groupSize % width == 0, "whole vectors of groups");

    const Vector s = L::broadcast (scalar);
    Vector x[groupSize];

    // Unrolled, so that the bit reversals are constants.
   #pragma GCC unroll 32
    for (int n = 0; n < groupSize; ++n)
        x[n] = L::load (src + reversedBits (n, logGroup) * srcStride + first);

    // The first pass, over runs of f.
    for (int b = 0; b < groupSize; b += f)
    {
        if constexpr (f == 4)
        {
            Vector quad[4] = { x[b], x[b + 1], x[b + 2], x[b + 3] };
            fourPoint<L> (quad);

            for (int n = 0; n < 4; ++n)
                x[b + n] = quad[n];
        }
        else
        {
            eightPoint<L> (x + b, s);
        }
    }

    // The first radix-4 stage: stage f, one group.
    Vector ex[4] = { x[0], x[f], x[2 * f], x[3 * f] };
    Vector ey[4] = { x[h], x[h + f], x[h + 2 * f], x[h + 3 * f] };
    fourPoint<L> (ex);
    middleButterfly<L> (ey, s);

    for (int n = 0; n < 4; ++n)
    {
        x[n * f] = ex[n];
        x[h + n * f] = ey[n];
    }

    for (int i = 1; i < h; ++i)
    {
        const Twiddles<L> t (twiddles[i - 1]);
        Vector q[8] = { x[i], x[f - i], x[f + i], x[2 * f - i], x[2 * f + i], x[3 * f - i], x[3 * f + i], x[4 * f - i] };
        butterfly<L> (q, t);
        x[i] = q[0];         x[f - i] = q[1];
        x[f + i] = q[2];     x[2 * f - i] = q[3];
        x[2 * f + i] = q[4]; x[3 * f - i] = q[5];
        x[3 * f + i] = q[6]; x[4 * f - i] = q[7];
    }

    // The lanes' bits and the low bits of first lie apart, so their reversals add.
    float* const rows = dst + reversedBits (first, logGroup) * dstStride;

   #pragma GCC unroll 8
    for (int n = 0; n < groupSize; n += width)
    {
        L::transpose (x + n);

       #pragma GCC unroll 8
        for (int k = 0; k < width; ++k)
            L::store (rows + reversedBits (k, logGroup) * dstStride + n, x[n + k]);
    }
}

// One block: element x of group lane at src[reversedBits (x) * srcStride + lane]; the group's
// results to dst[reversedBits (lane) * dstStride + x].
template <typename Lanes, int firstGroup>
void frontBlock (const float* src, int srcStride, float* dst, int dstStride,
                 const TwiddleEntry* twiddles, float scalar) noexcept
{
    for (int first = 0; first < 4 * firstGroup; first += Lanes::width)
        frontColumns<Lanes, firstGroup> (src, srcStride, dst, dstStride, first, twiddles, scalar);
}

// The whole front for N = 2^log2Size, using a scratch block of (4 x firstGroup)^2 floats. Needs
// log2Size >= 2 logF.
template <typename Lanes, int firstGroup>
void front (float* v, int log2Size, const TwiddleEntry* twiddles, float s, float* scratch) noexcept
{
    constexpr int groupSize = 4 * firstGroup;
    constexpr int logGroup = firstGroup == 8 ? 5 : 4;
    const int middleBits = log2Size - 2 * logGroup;
    const int rowStride = 1 << (log2Size - logGroup);

    for (int c = 0; c < (1 << middleBits); ++c)
    {
        const int partner = reversedBits (c, middleBits);

        if (partner < c)
            continue;

        // Block partner's input waits in the scratch block while block c's results overwrite it.
        float* const block = v + c * groupSize;
        float* const partnerBlock = v + partner * groupSize;

        for (int row = 0; row < groupSize; ++row)
            for (int n = 0; n < groupSize; n += Lanes::width)
                Lanes::store (scratch + row * groupSize + n, Lanes::load (partnerBlock + row * rowStride + n));

        if (partner != c)
            frontBlock<Lanes, firstGroup> (block, rowStride, partnerBlock, rowStride, twiddles, s);

        frontBlock<Lanes, firstGroup> (scratch, groupSize, block, rowStride, twiddles, s);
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
// The whole fast form for N = 2^log2Size >= 256, N != 512: the front, then the radix-4 stages after
// the first with their twiddles regrouped for this width (six runs of width floats per block of
// butterflies, stage after stage).
template <typename Lanes>
void transform (float* v, int log2Size, const TwiddleEntry* table, const float* lanes, float s) noexcept
{
    const int size = 1 << log2Size;
    const int firstGroup = log2Size % 2 == 1 ? 8 : 4;

    // One block of the front waits here while its partner overwrites it.
    alignas (64) float scratch[32 * 32];

    if (firstGroup == 8)
        front<Lanes, 8> (v, log2Size, table, s, scratch);
    else
        front<Lanes, 4> (v, log2Size, table, s, scratch);

    for (int prev = firstGroup; 4 * prev < size; prev *= 4)
    {
        const int f = 4 * prev;
        radixFourStage<Lanes> (v, size, f, lanes, s);
        lanes += 3 * f;
    }
}
