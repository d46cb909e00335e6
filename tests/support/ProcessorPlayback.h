#pragma once

#include "TessarineAudioProcessor.h"
#include "TestSignals.h"

#include <algorithm>

namespace TestSignals
{
    // A signal played through the processor as a host plays it: blocks of 512 samples (or another
    // size), in place in the host's buffer.
    inline Signal playThrough (TessarineAudioProcessor& p, const Signal& input, size_t blockSize = 512)
    {
        juce::AudioBuffer<float> buffer (2, (int) blockSize);
        juce::MidiBuffer midi;
        Signal output;

        for (size_t start = 0; start < input.size(); start += blockSize)
        {
            const int n = (int) std::min (blockSize, input.size() - start);
            buffer.setSize (2, n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, input[start + (size_t) i].first);
                buffer.setSample (1, i, input[start + (size_t) i].second);
            }

            p.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
                output.push_back ({ buffer.getSample (0, i), buffer.getSample (1, i) });
        }

        return output;
    }
}
