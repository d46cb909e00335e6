// The oversampling's loops written once over a lane type L (VectorMaths::Sse2Lanes or Avx2Lanes),
// L::width frame elements side by side. Oversampling.cpp includes this once per instruction set,
// each time inside a namespace of its own and, for the wider set, inside the region compiled for
// it. No include guard, for that reason, and no includes. Every lane computes the expressions of
// one point in the same order at every width, so both widths give the same bits.
//
// unrolled[k + i] is neighbour i - 1 of element k; windowBySubPoint holds the weights of sub-point
// l of every element, then those of sub-point l + 1. frameLen is a multiple of L::width.

// One point of the 4-point Catmull-Rom spline at fraction x, from the element's neighbours s0 .. s3
// (input slots t - 1 .. t + 2), each weighted by the point's window value w.
template <typename L>
inline typename L::Float cubicPoint (typename L::Float w, typename L::Float s0, typename L::Float s1,
                                     typename L::Float s2, typename L::Float s3, typename L::Float x) noexcept
{
    const auto half = L::splat (0.5f);
    const auto oneAndHalf = L::splat (1.5f);

    const auto a = L::mul (w, s0);
    const auto b = L::mul (w, s1);
    const auto c = L::mul (w, s2);
    const auto d = L::mul (w, s3);
    const auto halfA = L::mul (half, a);
    const auto halfD = L::mul (half, d);

    // 2c is written c + c: the same exact doubling, on an adder, which has less to do here.
    const auto cubic = L::add (L::sub (L::sub (L::mul (oneAndHalf, b), halfA), L::mul (oneAndHalf, c)), halfD);
    const auto square = L::sub (L::add (L::sub (a, L::mul (L::splat (2.5f), b)), L::add (c, c)), halfD);
    const auto linear = L::sub (L::mul (half, c), halfA);

    return L::add (L::mul (L::add (L::mul (L::add (L::mul (cubic, x), square), x), linear), x), b);
}

// Sub-point 0 lies on the element (x = 0): of the whole formula only b + (+-0) is left, which is b
// itself unless b is -0, where the zero's sign depends on the other terms. That needs finite terms:
// the samples must be finite and far from the float range's end.
template <typename L>
void cubicFrame (const float* unrolled, const float* windowBySubPoint, int frameLen, float* dest) noexcept
{
    for (int k = 0; k < frameLen; k += L::width)
    {
        const auto s0 = L::load (unrolled + k);
        const auto s1 = L::load (unrolled + k + 1);
        const auto s2 = L::load (unrolled + k + 2);
        const auto s3 = L::load (unrolled + k + 3);
        const float* w = windowBySubPoint + k;

        const auto w0 = L::load (w);
        auto onElement = L::mul (w0, s1);

        if (L::anyNegativeZero (onElement))
            onElement = cubicPoint<L> (w0, s0, s1, s2, s3, L::zero());

        L::storeInterleaved (dest + 4 * k, onElement,
                             cubicPoint<L> (L::load (w + frameLen),     s0, s1, s2, s3, L::splat (0.25f)),
                             cubicPoint<L> (L::load (w + 2 * frameLen), s0, s1, s2, s3, L::splat (0.5f)),
                             cubicPoint<L> (L::load (w + 3 * frameLen), s0, s1, s2, s3, L::splat (0.75f)));
    }
}

// The straight line at x = 0 and x = 1/2: w in[t] (1 - x) + w in[t + 1] x. At x = 0 the same
// shortcut as above.
template <typename L>
void linearFrame (const float* unrolled, const float* windowBySubPoint, int frameLen, float* dest) noexcept
{
    const auto half = L::splat (0.5f);

    for (int k = 0; k < frameLen; k += L::width)
    {
        const auto s1 = L::load (unrolled + k + 1);
        const auto s2 = L::load (unrolled + k + 2);
        const auto w0 = L::load (windowBySubPoint + k);
        const auto w1 = L::load (windowBySubPoint + frameLen + k);

        auto onElement = L::mul (w0, s1);

        if (L::anyNegativeZero (onElement))
            onElement = L::add (L::mul (onElement, L::splat (1.0f)), L::mul (L::mul (w0, s2), L::zero()));

        L::storeInterleaved (dest + 2 * k, onElement, L::add (L::mul (L::mul (w1, s1), half), L::mul (L::mul (w1, s2), half)));
    }
}
