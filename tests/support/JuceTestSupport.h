#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace JuceTestSupport
{
    // Processors and editors need the message manager; one initialiser serves the whole process.
    class Environment  : public ::testing::Environment
    {
    public:
        void SetUp() override       { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override    { initialiser.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    };

    // Every bus layout a host may propose, and whether the plug-in takes it.
    inline void expectOnlyMonoAndStereoAccepted (juce::AudioProcessor& processor, bool withDisabledInput = true)
    {
        using Set = juce::AudioChannelSet;

        struct { Set in, out; bool ok; } cases[] = {
            { Set::mono(), Set::mono(), true },
            { Set::stereo(), Set::stereo(), true },
            { Set::mono(), Set::stereo(), false },
            { Set::stereo(), Set::mono(), false },
            { Set::disabled(), Set::stereo(), false },
            { Set::create5point1(), Set::create5point1(), false },
            { Set::quadraphonic(), Set::quadraphonic(), false },
        };

        for (const auto& c : cases)
        {
            if (c.in.isDisabled() && ! withDisabledInput)
                continue;

            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.outputBuses.add (c.out);
            EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.ok)
                << c.in.getDescription() << " -> " << c.out.getDescription();
        }
    }
}
