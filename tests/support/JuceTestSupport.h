#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

    // What the framework's VST3 wrapper does, on the audio thread before each block, with a parameter
    // change the host hands it: a value the parameter already holds is not passed on.
    inline void deliverHostChange (juce::AudioProcessorParameter& parameter, float value)
    {
        if (parameter.getValue() == value)
            return;

        parameter.setValue (value);
        parameter.sendValueChangedMessageToListeners (value);
    }

    // Delivers posted messages for a while: asynchronous updates, change messages, timer ticks.
    inline void pump (int milliseconds = 40)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Delivers posted messages until `done` holds; false if it still does not after the timeout.
    inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 30000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }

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

    // What became of a stereo impulse: where the first channel's loudest sample lies, the pair found there,
    // and the loudest sample of either channel anywhere else.
    struct Echo { int index = 0; float left = 0.0f, right = 0.0f, largestElsewhere = 0.0f; };

    inline Echo findEcho (const float* left, const float* right, int length)
    {
        Echo echo;

        for (int i = 1; i < length; ++i)
            if (std::abs (left[i]) > std::abs (left[echo.index]))
                echo.index = i;

        echo.left = left[echo.index];
        echo.right = right[echo.index];

        for (int i = 0; i < length; ++i)
            if (i != echo.index)
                echo.largestElsewhere = std::max ({ echo.largestElsewhere, std::abs (left[i]), std::abs (right[i]) });

        return echo;
    }

    // The impulse came out whole, once, and nothing else came out.
    inline void expectWholeEcho (const Echo& echo, float left, float right)
    {
        EXPECT_NEAR (echo.left, left, 1.0e-3f);
        EXPECT_NEAR (echo.right, right, 1.0e-3f);
        EXPECT_LT (echo.largestElsewhere, 1.0e-4f);
    }
}
