// libFuzzer target: any block of bytes a host may hand to setStateInformation.
// Nothing may crash, read outside the block or leave a parameter outside 0..1; whatever a block restores
// must save and restore again to the same bytes.

#include "TessarineAudioProcessor.h"
#include "StateBlock.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    // These live until the process ends: JUCE's own shutdown at exit must not meet them half torn down.
    // Constructing a processor per input would cost most of the time; instead each input starts from the
    // default state, restored into the same processor, which changes only what the last input changed.
    TessarineAudioProcessor* processor = nullptr;
    TessarineAudioProcessor* second = nullptr;
    juce::MemoryBlock* defaultState = nullptr;

    void check (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "State fuzzer: %s\n", what);
            std::abort();
        }
    }

    void checkParameters (TessarineAudioProcessor& p)
    {
        for (auto* parameter : p.getParameters())
        {
            const float v = parameter->getValue();
            check (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "a normalised value outside 0..1");

            auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            check (std::isfinite (p.parameters.getRawParameterValue (withID->paramID)->load()), "a non-finite parameter value");
        }
    }

    void writeFile (const juce::File& file, const juce::MemoryBlock& block)
    {
        file.replaceWithData (block.getData(), block.getSize());
    }

    juce::MemoryBlock legacyBlock (juce::Random& random)
    {
        juce::MemoryBlock block (LegacyStateBlock::size, true);
        auto* floats = static_cast<float*> (block.getData());

        for (int i = 0; i < LegacyStateBlock::size / 4; ++i)
            floats[i] = random.nextFloat();

        return block;
    }

    juce::MemoryBlock blockWithText (const std::string& text, bool withZeroByte = true)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) StateBlock::magic);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());

        if (withZeroByte)
            out.writeByte (0);

        out.flush();
        return block;
    }

    // Seeds: the blocks a host really holds, current and earlier, and the damaged blocks known to have
    // tripped the framework's XML reader, so that any return of those faults shows at once.
    void writeSeeds (const juce::File& folder)
    {
        folder.createDirectory();
        juce::Random random (1);
        juce::MemoryBlock block;

        TessarineAudioProcessor p;
        p.getStateInformation (block);
        writeFile (folder.getChildFile ("default.bin"), block);

        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        p.uiHeight = 533;
        p.getStateInformation (block);
        writeFile (folder.getChildFile ("random.bin"), block);

        auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
        const auto withChildren = text.replace ("/>", "><!-- c --><z a='&#x31;'>t</z><![CDATA[x]]></TESSARINE_3.0.0>")
                                      .replace ("<Tessarine_3.0.0", "<?xml version=\"1.0\"?><TESSARINE_3.0.0");
        writeFile (folder.getChildFile ("edited.bin"), blockWithText (withChildren.toStdString()));

        writeFile (folder.getChildFile ("legacy.bin"), legacyBlock (random));

        std::string nested;
        for (int i = 0; i < 4000; ++i)
            nested += "<a>";

        const std::pair<const char*, std::string> damaged[] = {
            { "lead-byte-at-end", "<Tessarine_3.0.0 parBypass=\"1.0\">x\xc9" },
            { "lead-byte-in-comment", "<Tessarine_3.0.0 parBypass=\"1.0\"><!--\xe2\xe2\xe2-->\xf1" },
            { "hex-reference-at-end", "<Tessarine_3.0.0 parBypass=\"1.0\">&#x" },
            { "entity-recursion", "<!DOCTYPE a [<!ENTITY x \"&?x;\">]><a>&x;</a>" },
            { "instruction-then-text", "<Tessarine_3.0.0 parBypass=\"1.0\"><?x?>t</Tessarine_3.0.0>" },
            { "entity-as-elements", "<Tessarine_3.0.0 parBypass=\"1.0\">&<b><b><b>;</Tessarine_3.0.0>" },
            { "nesting", "<Tessarine_3.0.0 parBypass=\"1.0\">" + nested },
            { "numbers", "<Tessarine_3.0.0 uiHeight=\"-2147483648\" parBypass=\"1e99999999999\" parZ1tlX=\"nan\"/>" },
        };

        for (const auto& [name, text] : damaged)
            writeFile (folder.getChildFile (juce::String (name) + ".bin"), blockWithText (text, false));
        writeFile (folder.getChildFile ("legacy-zero.bin"), juce::MemoryBlock (LegacyStateBlock::size, true));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    processor = new TessarineAudioProcessor();
    second = new TessarineAudioProcessor();
    defaultState = new juce::MemoryBlock();
    processor->getStateInformation (*defaultState);

    if (auto* folder = std::getenv ("TESSARINE_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds (juce::File::getCurrentWorkingDirectory().getChildFile (folder));
        std::_Exit (0);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = *processor;
    p.setStateInformation (defaultState->getData(), (int) defaultState->getSize());
    p.uiHeight = 0;

    p.setStateInformation (data, (int) size);
    checkParameters (p);

    // What a restore leaves behind saves and restores to the same bytes (a height of 0 restores as 512).
    if (p.uiHeight.load() != 0)
    {
        juce::MemoryBlock first, again;
        p.getStateInformation (first);
        second->setStateInformation (first.getData(), (int) first.getSize());
        checkParameters (*second);
        second->getStateInformation (again);
        check (first == again, "a restored state saves different bytes");
    }

    return 0;
}
