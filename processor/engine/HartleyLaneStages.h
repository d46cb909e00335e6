// The radix-4 stages of HartleyTransform with several butterflies side by side in the lanes of one
// vector type, written once over that type. HartleyTransform.cpp includes this once per instruction
// set, each time inside a namespace of its own and, for the wider sets, inside a region compiled for
// that set alone, so a wide stage never leaks into code that runs on every processor. The includer
// defines EdgeButterflies and the lane type: Vector, width, load, store, add, sub, mul and reverse
// (the lanes in reverse order). No include guard, for that reason.
//
// Butterflies i .. i + width - 1 of one group run together: elements b + i .. are contiguous, and
// elements b + f - i .. are contiguous in reverse. The index range 1 .. h - 1 is covered by blocks
// ending at h; the lane for i = h reads and writes only the four positions of the group's middle
// butterfly (b + h + n f), which is computed separately from values read before the block and
// stored after it, overwriting the spare lane's results.

// The twiddles of width consecutive butterflies, one per lane (the lane past a stage's last index
// is zero), from six runs of width floats: c1, s1, c2, s2, c3, s3.
template <typename Lanes>
struct Twiddles
{
    typename Lanes::Vector c1, s1, c2, s2, c3, s3;

    explicit Twiddles (const float* lanes) noexcept
        : c1 (Lanes::load (lanes)),                    s1 (Lanes::load (lanes + Lanes::width)),
          c2 (Lanes::load (lanes + 2 * Lanes::width)), s2 (Lanes::load (lanes + 3 * Lanes::width)),
          c3 (Lanes::load (lanes + 4 * Lanes::width)), s3 (Lanes::load (lanes + 5 * Lanes::width))
    {
    }
};

// Butterflies i .. i + width - 1 of the group at p: the same expressions, in the same order, as
// the plain form's.
template <typename Lanes>
inline void butterflies (float* p, int f, int i, const Twiddles<Lanes>& t) noexcept
{
    using L = Lanes;
    constexpr int last = L::width - 1;

    const auto a  = L::load (p + i);
    const auto bb = L::reverse (L::load (p + f - i - last));
    const auto c  = L::load (p + f + i);
    const auto d  = L::reverse (L::load (p + 2 * f - i - last));
    const auto e  = L::load (p + 2 * f + i);
    const auto gg = L::reverse (L::load (p + 3 * f - i - last));
    const auto k  = L::load (p + 3 * f + i);
    const auto m  = L::reverse (L::load (p + 4 * f - i - last));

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

    L::store (p + 3 * f + i, L::add (aMinusU, pMinusR));
    L::store (p + f + i,     L::sub (aMinusU, pMinusR));
    L::store (p + 2 * f + i, L::sub (uPlusA, sPlusQ));
    L::store (p + i,         L::add (sPlusQ, uPlusA));
    L::store (p + 4 * f - i - last, L::reverse (L::sub (bMinusN, rPlusP)));
    L::store (p + 2 * f - i - last, L::reverse (L::add (rPlusP, bMinusN)));
    L::store (p + 3 * f - i - last, L::reverse (L::sub (nPlusB, qMinusS)));
    L::store (p + f - i - last,     L::reverse (L::add (qMinusS, nPlusB)));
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
        const EdgeButterflies edges (v + b, f, h, s);
        butterflies<Lanes> (v + b, f, h - (width - 1), t);
        edges.store (v + b, f, h);
    }
}
