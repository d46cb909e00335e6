// The frame analysis's loops written once over a lane type L (VectorMaths::Sse2Lanes or Avx2Lanes),
// L::width bins at a time. FrameAnalysis.cpp includes this once per instruction set, each time
// inside a namespace of its own and, for the wider set, inside the region compiled for it. No
// include guard, for that reason, and no includes. Every lane computes the same operations in the
// same order at every width, so both widths give the same bits. Counts are multiples of L::width.

template <typename L>
void reorderSpectrum (float* values, int size) noexcept
{
    float* front = values + size / 2 + 1;
    float* back = values + size;

    // A group from each end at a time, each reversed in its lanes; the few in the middle one by one.
    while (back - front >= 2 * L::width)
    {
        back -= L::width;
        const auto a = L::load (front);
        const auto b = L::load (back);
        L::store (front, L::reverse (b));
        L::store (back, L::reverse (a));
        front += L::width;
    }

    std::reverse (front, back);
}

template <typename L>
void measureBins (FrameAnalysis::PerChannel<const float*> spectrum, int binCount, float averaging, float epsilon,
                  FrameAnalysis::PerChannel<float*> magnitude, FrameAnalysis::PerChannel<float*> avgMag,
                  float* prevSum, float* sumRatio, int32_t* onsetCounter) noexcept
{
    const auto keep = L::splat (averaging);
    const auto take = L::splat (1.0f - averaging);
    const auto eps = L::splat (epsilon);
    const auto two = L::splat (2.0f);
    const auto onsetMark = L::splatInt (-1);
    const auto counterLimit = L::splatInt (std::numeric_limits<int32_t>::max());
    const auto one = L::splatInt (1);

    for (int j = 0; j < binCount; j += L::width)
    {
        // The channel sum starts at 0 and takes channel 0's magnitude, then channel 1's.
        auto sum = L::zero();

        for (size_t ch = 0; ch < 2; ++ch)
        {
            const auto re = L::load (spectrum[ch] + j);
            const auto im = L::load (spectrum[ch] + binCount + j);
            const auto m = L::sqrt (L::add (L::add (L::mul (re, re), L::mul (im, im)), eps));
            L::store (magnitude[ch] + j, m);
            L::store (avgMag[ch] + j, L::add (L::mul (L::load (avgMag[ch] + j), keep), L::mul (m, take)));
            sum = L::add (sum, m);
        }

        const auto ratio = L::div (sum, L::add (L::load (prevSum + j), eps));
        L::store (prevSum + j, sum);
        L::store (sumRatio + j, ratio);

        // More than doubled (or no number at all): an onset. Otherwise one frame older; a counter
        // that has counted for the 2^31 frames of some months stays at its limit.
        const auto onset = L::asInts (L::notLessOrEqual (ratio, two));
        const auto counter = L::loadInts (onsetCounter + j);
        const auto older = L::addInts (counter, L::andNotInts (L::equalInts (counter, counterLimit), one));
        L::storeInts (onsetCounter + j, L::select (onset, onsetMark, older));
    }
}

template <typename L>
void phaseDifference (const float* spectrum, const float* magnitude, const int32_t* onsetCounter, int binCount,
                      float* stepPhasor, float* prevPhasor) noexcept
{
    const float* re = spectrum;
    const float* im = spectrum + binCount;
    float* stepRe = stepPhasor;
    float* stepIm = stepPhasor + binCount;
    float* prevRe = prevPhasor;
    float* prevIm = prevPhasor + binCount;
    const auto one = L::splat (1.0f);
    const auto onsetMark = L::splatInt (-1);

    for (int j = 0; j < binCount; j += L::width)
    {
        const auto r = L::div (one, L::load (magnitude + j));
        const auto zr = L::mul (r, L::load (re + j));
        const auto zi = L::mul (r, L::load (im + j));
        const auto pr = L::load (prevRe + j);
        const auto pi = L::load (prevIm + j);

        // z times the conjugate of the previous z; on an onset frame the unit phasor itself.
        const auto onset = L::asFloats (L::equalInts (L::loadInts (onsetCounter + j), onsetMark));
        const auto sr = L::add (L::mul (zr, pr), L::mul (zi, pi));
        const auto si = L::sub (L::mul (zi, pr), L::mul (zr, pi));

        L::store (stepRe + j, L::select (onset, zr, sr));
        L::store (stepIm + j, L::select (onset, zi, si));
        L::store (prevRe + j, zr);
        L::store (prevIm + j, zi);
    }
}

// The frequency rows in five passes over the bins: the reduced ratio of the step's parts and its
// octant, the phase angle, the frequency, the frequency a zone hears, then the rows. One pass per
// bin's whole computation makes a chain of dependent operations too long for the processor to
// overlap enough bins; each short pass runs far more of them side by side. rows and lookupRows hold
// what a pass hands to the next.
template <typename L>
void estimateFrequencyRows (const float* stepPhasor, int binCount, const FrameAnalysis::RowScale& scale,
                            float* rows, float* lookupRows) noexcept
{
    const float* stepRe = stepPhasor;
    const float* stepIm = stepPhasor + binCount;
    const auto scaleEnd = L::splat (22050.0f);
    const auto aboveScale = L::splat (512.0f);

    for (int j = 0; j < binCount; j += L::width)
    {
        typename L::Float octant;
        L::store (rows + j, L::atan2Ratio (L::load (stepIm + j), L::load (stepRe + j), octant));
        L::store (lookupRows + j, octant);
    }

    for (int j = 0; j < binCount; j += L::width)
    {
        const auto u = L::load (rows + j);
        L::store (rows + j, L::atan2Angle (L::load (stepIm + j), L::load (lookupRows + j), u, L::atan2Series (u)));
    }

    // The deviation from bin j's expected advance over one hop, wrapped into -pi..pi (the
    // half-turn count truncated toward zero, and an odd count moved away from zero), turns the bin
    // number into a fractional bin position.
    const auto one = L::splatInt (1);
    auto bin = L::ramp();

    for (int j = 0; j < binCount; j += L::width, bin = L::add (bin, L::splat ((float) L::width)))
    {
        auto d = L::sub (L::load (rows + j), L::mul (L::mul (bin, L::splat (6.2831855f)), L::splat (scale.hopFraction)));
        auto q = L::truncate (L::mul (d, L::splat (0.31830987f)));
        const auto odd = L::equalInts (L::andInts (q, one), one);
        q = L::addInts (q, L::andInts (odd, L::orInts (L::template shiftRightArithmetic<31> (q), one)));
        d = L::sub (d, L::mul (L::toFloat (q), L::splat (3.1415927f)));

        const auto position = L::add (L::mul (L::mul (d, L::splat (scale.hopsPerFrame)), L::splat (0.15915494f)), bin);
        L::store (rows + j, L::mul (L::mul (position, L::splat (scale.binHz)), L::splat (scale.oversampling)));
    }

    // Above the scale, the distance to the nearest multiple of the host's rate: the interpolator
    // mirrors sound at f to k * rate +- f, so an image folds back onto f, while true ultrasound at
    // high host rates folds onto itself and stays above the scale. A tie can round the multiple
    // either way; both are equally far.
    const auto hostRate = L::splat (scale.hostRate);

    for (int j = 0; j < binCount; j += L::width)
    {
        const auto frequency = L::load (rows + j);
        const auto multiple = L::mul (hostRate, L::toFloat (L::roundToInt (L::div (frequency, hostRate))));
        const auto folded = L::bitAndNot (L::signBits(), L::sub (frequency, multiple));
        L::store (lookupRows + j, L::select (L::greaterOrEqual (frequency, scaleEnd), folded, frequency));
    }

    for (int j = 0; j < binCount; j += L::width)
    {
        const auto heard = L::load (lookupRows + j);
        const auto x = L::mul (heard, L::splat (0.0022727272f));
        auto row = L::add (L::mul (L::log2Fast (x), L::splat (45.088234f)), L::splat (259.25735f));
        row = L::select (L::greaterOrEqual (row, L::zero()), L::min (row, L::splat (511.0f)), L::zero());
        L::store (rows + j, L::select (L::greaterOrEqual (L::load (rows + j), scaleEnd), aboveScale, row));
        L::store (lookupRows + j, L::select (L::greaterOrEqual (heard, scaleEnd), aboveScale, row));
    }
}
