#pragma once

#include "TessarineAudioProcessor.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Saved state blocks as bytes: what a processor saves, handing one back, and blocks assembled by hand.
namespace StateTestSupport
{
    using Bytes = std::vector<uint8_t>;

    inline Bytes save (TessarineAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        auto* data = static_cast<const uint8_t*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    // The state of a processor whose every parameter holds a random value of the seed's sequence.
    inline juce::MemoryBlock randomState (int seed)
    {
        TessarineAudioProcessor source;
        juce::Random random (seed);

        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        juce::MemoryBlock block;
        source.getStateInformation (block);
        return block;
    }

    inline void restore (TessarineAudioProcessor& p, const Bytes& block)
    {
        // An exact-size copy, so nothing past the block is readable by accident.
        std::unique_ptr<uint8_t[]> copy (new uint8_t[block.size()]);
        std::memcpy (copy.get(), block.data(), block.size());
        p.setStateInformation (copy.get(), (int) block.size());
    }

    inline float valueOf (TessarineAudioProcessor& p, const juce::String& id)
    {
        return p.parameters.getParameter (id)->getValue();
    }

    // A block assembled byte by byte: magic, length, one line of XML, a zero byte.
    inline Bytes blockWithText (const std::string& text, uint32_t length)
    {
        std::string block = "VC2!";

        for (int i = 0; i < 4; ++i)
            block += (char) (uint8_t) (length >> (8 * i));

        block += text;
        block += '\0';
        return Bytes (block.begin(), block.end());
    }

    inline Bytes blockWithText (const std::string& text)
    {
        return blockWithText (text, (uint32_t) text.size());
    }

    inline Bytes handBuiltBlock (const std::string& tag, const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        std::string text = "<" + tag;

        for (const auto& [name, value] : attributes)
            text += " " + name + "=\"" + value + "\"";

        return blockWithText (text + "/>");
    }
}
