// The resynthesis and the overlap-add of Resynthesis.cpp written once over a lane type
// (BinLanes.h), width bins or samples side by side. Resynthesis.cpp includes this once per
// instruction set, each time inside a namespace of its own and, for the wider set, inside the
// region compiled for it alone. No include guard, for that reason.

template <typename L>
void synthesiseBins (const float* magnitude, const float* stepPhasor, const int32_t* onsetCounter,
                     const int32_t* binZoneIndex, const Resynthesis::FrameGains* gains, float synthesisScale,
                     int binCount, float* outPhasor, float* spectrum) noexcept
{
    using Float = typename L::Float;
    using Int = typename L::Int;
    constexpr int width = L::width;

    const float* stepRe = stepPhasor;
    const float* stepIm = stepPhasor + binCount;
    float* outRe = outPhasor;
    float* outIm = outPhasor + binCount;
    const int size = 2 * binCount;

    const Float scale = L::splat (synthesisScale);
    const Float one = L::splat (1.0f);
    const Float zero = L::splat (0.0f);
    const Int onsetMark = L::splatInt (-1);

    // With no gains the tables go unread.
    const Resynthesis::FrameGains neutral {};
    const auto& g = gains != nullptr ? *gains : neutral;
    const auto zoneGains = L::template zoneColumns<3, true> ({ g.onsetGain, g.sustainGain, g.onsetLengthFrames });

    for (int j = 0; j < binCount; j += width)
    {
        const Int counter = L::loadInts (onsetCounter + j);
        const Float onset = L::asFloats (L::equalInts (counter, onsetMark));
        const Float sr = L::load (stepRe + j);
        const Float si = L::load (stepIm + j);
        const Float pr = L::load (outRe + j);
        const Float pi = L::load (outIm + j);

        // Reset to the analysed phase on the onset frame, otherwise advanced by the step.
        const Float nr = L::select (onset, sr, L::sub (L::mul (sr, pr), L::mul (si, pi)));
        const Float ni = L::select (onset, si, L::add (L::mul (sr, pi), L::mul (si, pr)));
        L::store (outRe + j, nr);
        L::store (outIm + j, ni);

        Float e = L::load (magnitude + j);

        if (gains != nullptr)
        {
            Float zoneGain[3];
            L::lookup (zoneGains, L::loadInts (binZoneIndex + j), zoneGain);
            const Float og = zoneGain[0], sg = zoneGain[1], length = zoneGain[2];

            // The cross-fade position, 0 to 1; a length of 0 (no number, or infinite) means 1.
            Float l = L::div (L::toFloat (counter), length);
            l = L::max (L::min (l, one), zero);

            const Float atOnset = L::mul (e, og);
            const Float crossFade = L::add (L::mul (atOnset, L::sub (one, l)), L::mul (L::mul (e, sg), l));
            e = L::select (onset, atOnset, crossFade);
        }

        L::store (spectrum + j, L::mul (L::mul (e, nr), scale));

        // The imaginary parts land reversed at the top of the buffer, where the inverse transform
        // reads them; the first block holds bin 0, whose part goes to the middle instead.
        const Float im = L::mul (L::mul (e, ni), scale);

        if (j > 0)
        {
            L::store (spectrum + size - j - (width - 1), L::reverse (im));
        }
        else
        {
            alignas (32) float parts[width];
            L::store (parts, im);
            spectrum[binCount] = parts[0];

            for (int k = 1; k < width; ++k)
                spectrum[size - k] = parts[k];
        }
    }

    L::finish();
}

template <typename L>
void overlapAddFrame (const float* frame, const float* w, int oversampling, int frameLen, float accumulateLength,
                      int outIndex, int outMask, float* out) noexcept
{
    constexpr int width = L::width;
    const int base = outIndex - frameLen;
    const int accumulateEnd = (int) std::ceil (accumulateLength);
    const bool strideInLanes = oversampling == 4 || oversampling == 2;

    for (int d = 0; d < frameLen; d += width)
    {
        const int slot = (base + d) & outMask;
        const bool accumulate = d + width - 1 < accumulateEnd;

        // Lanes whose ring slots wrap, or that straddle the end of the accumulation, go one by one.
        if (slot + width - 1 > outMask || (d < accumulateEnd && ! accumulate) || ! strideInLanes || d + width > frameLen)
        {
            for (int k = d; k < std::min (d + width, frameLen); ++k)
            {
                const float point = frame[oversampling * k];
                auto& sample = out[(base + k) & outMask];
                sample = (float) k < accumulateLength ? (point * w[k]) + sample : w[k] * point;
            }

            continue;
        }

        const auto points = oversampling == 4 ? L::everyFourth (frame + 4 * d) : L::everySecond (frame + 2 * d);
        const auto weighted = L::mul (points, L::load (w + d));
        L::store (out + slot, accumulate ? L::add (weighted, L::load (out + slot)) : weighted);
    }

    L::finish();
}
