// The engine's atan2 and quick logarithm written once over a lane type L (VectorMaths::Sse2Lanes or
// Avx2Lanes). VectorMaths.h includes this once per instruction set, each time inside a namespace
// of its own and, for the wider set, inside the region compiled for it. No include guard, for that
// reason, and no includes: everything it needs comes from the includer.

// atan2 (y, x) of finite arguments, within two units in the last place of the library's atan2f,
// with its signs at zero: atan2 (+-0, +0) = +-0, atan2 (+-0, -0) = +-pi, atan2 (y, +-0) = +-pi/2.
// Built as
//     sign (y) * (K + s * atan (u)),  |u| <= 1/2,
// where K is a multiple of pi/4 chosen by the octant and s = +-1. Above a ratio of 1/2 the ratio t
// is replaced by u = (t - 1) / (t + 1) around pi/4; its numerator is then exact. atan (u) is a
// fitted polynomial u + u z P(z), z = u^2, with a relative error of 1e-9. K is carried in a high
// and a low part and added with an exact two-sum, so that only u's two roundings and the last one
// count. Every lane computes the same operations in the same order at every width.
template <typename L>
struct Octant
{
    using Float = typename L::Float;

    Float low, high, upper;

    // The octant's multiple k of pi/4 (0..4) and the sign s (as a sign bit to flip):
    //   x >= 0: k = 0, 1 (t > 1/2), then mirrored about pi/2 when |y| > |x|: k = 2, 1;
    //   x <  0: the same mirrored about pi: k = 4, 3, 2, 3.
    Float k, flip;

    Octant (Float y, Float x) noexcept
    {
        using Int = typename L::Int;

        const Float ax = L::bitAndNot (L::signBits(), x);
        const Float ay = L::bitAndNot (L::signBits(), y);
        const Int xNegative = L::template shiftRightArithmetic<31> (L::asInts (x));
        low = L::min (ax, ay);
        high = L::max (ax, ay);
        const Float yDominates = L::greater (ay, ax);
        upper = L::greater (low, L::mul (high, L::splat (0.5f)));

        k = L::bitAnd (upper, L::splat (1.0f));
        k = L::select (yDominates, L::sub (L::splat (2.0f), k), k);
        k = L::select (L::asFloats (xNegative), L::sub (L::splat (4.0f), k), k);
        flip = L::bitAnd (L::bitXor (yDominates, L::asFloats (xNegative)), L::signBits());
    }
};

// The first half of atan2: the reduced ratio times s, and the octant's k. The ratio is rounded
// twice (the denominator high + low above a ratio of 1/2, then the quotient). There both parts are
// at least high / 2, so halving them when high is 1 or more is exact and keeps the sum from
// overflowing without changing the quotient.
template <typename L>
inline typename L::Float atan2Ratio (typename L::Float y, typename L::Float x, typename L::Float& k) noexcept
{
    const Octant<L> o (y, x);
    const auto halve = L::bitAnd (o.upper, L::greaterOrEqual (o.high, L::splat (1.0f)));
    const auto scale = L::select (halve, L::splat (0.5f), L::splat (1.0f));
    const auto low = L::mul (o.low, scale), high = L::mul (o.high, scale);
    const auto numerator = L::select (o.upper, L::sub (low, high), low);
    const auto highOrOne = L::select (L::equal (high, L::zero()), L::splat (1.0f), high);
    k = o.k;
    return L::bitXor (L::div (numerator, L::add (highOrOne, L::bitAnd (o.upper, low))), o.flip);
}

// The ratio u + uLow to about 2^-48, from a double-precision division.
template <typename L>
inline void atan2RatioExact (typename L::Float y, typename L::Float x, typename L::Float& u, typename L::Float& uLow) noexcept
{
    const Octant<L> o (y, x);
    const auto numerator = L::select (o.upper, L::sub (o.low, o.high), o.low);
    const auto highOrOne = L::select (L::equal (o.high, L::zero()), L::splat (1.0f), o.high);
    L::splitQuotient (numerator, highOrOne, L::bitAnd (o.upper, o.low), u, uLow);
}

// The second step: atan (u) - u = u z P(z), z = u^2: odd, so the sign s passes through exactly.
template <typename L>
inline typename L::Float atan2Series (typename L::Float u) noexcept
{
    const auto z = L::mul (u, u);
    auto poly = L::splat (4.224749950e-02f);
    poly = L::add (L::mul (poly, z), L::splat (-8.234976264e-02f));
    poly = L::add (L::mul (poly, z), L::splat (1.100677699e-01f));
    poly = L::add (L::mul (poly, z), L::splat (-1.427979292e-01f));
    poly = L::add (L::mul (poly, z), L::splat (1.999987503e-01f));
    poly = L::add (L::mul (poly, z), L::splat (-3.333333290e-01f));
    return L::mul (L::mul (u, z), poly);
}

// The last step: the angle from the octant's k, the signed ratio s u and the series that the steps
// above gave for it.
template <typename L>
inline typename L::Float atan2Angle (typename L::Float y, typename L::Float k, typename L::Float signedU, typename L::Float signedSeries) noexcept
{
    using Float = typename L::Float;

    // k pi/4 in two parts: k times the float nearest to pi/4, which rounds to the float nearest to
    // k pi/4 for every k here, and the remainder. Only 3 pi/4 loses bits in the product; they go
    // back into the low part.
    const Float constantHigh = L::mul (k, L::splat (0.785398185253143310546875f));
    const Float productError = L::bitAnd (L::equal (k, L::splat (3.0f)), L::splat (5.9604644775390625e-08f));
    const Float constantLow = L::add (L::mul (k, L::splat (-2.1855695000931214e-08f)), productError);

    // Fast two-sum of the high part and u (|high| >= |u| whenever high is not 0): the sum and its
    // exact rounding error, which joins the small terms.
    const Float sum = L::add (constantHigh, signedU);
    const Float sumError = L::add (L::sub (constantHigh, sum), signedU);
    const Float small = L::add (L::add (constantLow, signedSeries), sumError);
    const Float angle = L::add (sum, small);

    return L::bitOr (angle, L::bitAnd (y, L::signBits()));
}

template <typename L>
inline typename L::Float atan2 (typename L::Float y, typename L::Float x) noexcept
{
    typename L::Float k;
    const auto u = atan2Ratio<L> (y, x, k);
    return atan2Angle<L> (y, k, u, atan2Series<L> (u));
}

// The same from the ratio to about 2^-48, whose rounding adds nothing to the result's error.
template <typename L>
inline typename L::Float atan2Exact (typename L::Float y, typename L::Float x) noexcept
{
    const Octant<L> o (y, x);
    typename L::Float u, uLow;
    atan2RatioExact<L> (y, x, u, uLow);
    return atan2Angle<L> (y, o.k, L::bitXor (u, o.flip), L::bitXor (L::add (atan2Series<L> (u), uLow), o.flip));
}

// The engine's quick logarithm: exact at powers of two, a quadratic fit between them.
template <typename L>
inline typename L::Float log2Fast (typename L::Float x) noexcept
{
    const auto bits = L::asInts (x);
    const auto exponent = L::andInts (L::template shiftRightLogical<23> (bits), L::splatInt (255));
    const auto m = L::asFloats (L::orInts (L::andInts (bits, L::splatInt ((int32_t) 0x807FFFFF)), L::splatInt (0x3F800000)));
    const auto quadratic = L::sub (L::mul (L::sub (L::splat (2.0f), L::mul (m, L::splat (0.33333334f))), m), L::splat (0.6666667f));
    return L::add (quadratic, L::toFloat (L::subInts (exponent, L::splatInt (128))));
}
