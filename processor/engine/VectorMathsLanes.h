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

    Float low, high, yDominates, xNegative, upper;

    Octant (Float y, Float x) noexcept
    {
        const Float ax = L::bitAndNot (L::signBits(), x);
        const Float ay = L::bitAndNot (L::signBits(), y);
        xNegative = L::asFloats (L::template shiftRightArithmetic<31> (L::asInts (x)));
        low = L::min (ax, ay);
        high = L::max (ax, ay);
        yDominates = L::greater (ay, ax);
        upper = L::greater (low, L::mul (high, L::splat (0.5f)));
    }
};

// The first half of atan2: the reduced ratio u, rounded twice (the denominator high + low above a
// ratio of 1/2, then the quotient). There both parts are at least high / 2, so halving them when
// high is 1 or more is exact and keeps the sum from overflowing without changing the quotient.
template <typename L>
inline typename L::Float atan2Ratio (typename L::Float y, typename L::Float x) noexcept
{
    const Octant<L> o (y, x);
    const auto halve = L::bitAnd (o.upper, L::greaterOrEqual (o.high, L::splat (1.0f)));
    const auto scale = L::select (halve, L::splat (0.5f), L::splat (1.0f));
    const auto low = L::mul (o.low, scale), high = L::mul (o.high, scale);
    const auto numerator = L::select (o.upper, L::sub (low, high), low);
    const auto highOrOne = L::select (L::equal (high, L::zero()), L::splat (1.0f), high);
    return L::div (numerator, L::add (highOrOne, L::bitAnd (o.upper, low)));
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

// The second step: atan (u) - u = u z P(z), z = u^2.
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

// The last step: the angle from the ratio u and the series that the steps above gave for the same
// y and x.
template <typename L>
inline typename L::Float atan2Angle (typename L::Float y, typename L::Float x, typename L::Float u, typename L::Float series) noexcept
{
    using Float = typename L::Float;
    using Int = typename L::Int;

    const Octant<L> o (y, x);
    const Float sign = L::signBits();

    // The octant's multiple of pi/4 (k = 0..4) and the sign s:
    //   x >= 0: k = 0, 1 (t > 1/2), then mirrored about pi/2 when |y| > |x|: k = 2, 1;
    //   x <  0: the same mirrored about pi: k = 4, 3, 2, 3.
    const Int one = L::splatInt (1);
    Int k = L::andInts (L::asInts (o.upper), one);
    k = L::select (L::asInts (o.yDominates), L::subInts (L::splatInt (2), k), k);
    k = L::select (L::asInts (o.xNegative), L::subInts (L::splatInt (4), k), k);

    const Float flip = L::bitAnd (L::bitXor (o.yDominates, o.xNegative), sign);
    const Float signedU = L::bitXor (u, flip);
    const Float signedSeries = L::bitXor (series, flip);

    // k pi/4 in two parts: k times the float nearest to pi/4, which rounds to the float nearest to
    // k pi/4 for every k here, and the remainder. Only 3 pi/4 loses bits in the product; they go
    // back into the low part.
    const Float kf = L::toFloat (k);
    const Float constantHigh = L::mul (kf, L::splat (0.785398185253143310546875f));
    const Float productError = L::bitAnd (L::asFloats (L::equalInts (k, L::splatInt (3))),
                                          L::splat (5.9604644775390625e-08f));
    const Float constantLow = L::add (L::mul (kf, L::splat (-2.1855695000931214e-08f)), productError);

    // Fast two-sum of the high part and u (|high| >= |u| whenever high is not 0): the sum and its
    // exact rounding error, which joins the small terms.
    const Float sum = L::add (constantHigh, signedU);
    const Float sumError = L::add (L::sub (constantHigh, sum), signedU);
    const Float small = L::add (L::add (constantLow, signedSeries), sumError);
    const Float angle = L::add (sum, small);

    return L::bitOr (angle, L::bitAnd (y, sign));
}

template <typename L>
inline typename L::Float atan2 (typename L::Float y, typename L::Float x) noexcept
{
    const auto u = atan2Ratio<L> (y, x);
    return atan2Angle<L> (y, x, u, atan2Series<L> (u));
}

// The same from the ratio to about 2^-48, whose rounding adds nothing to the result's error.
template <typename L>
inline typename L::Float atan2Exact (typename L::Float y, typename L::Float x) noexcept
{
    typename L::Float u, uLow;
    atan2RatioExact<L> (y, x, u, uLow);
    return atan2Angle<L> (y, x, u, L::add (atan2Series<L> (u), uLow));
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
