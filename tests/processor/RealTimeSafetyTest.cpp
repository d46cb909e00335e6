// The audio thread allocates nothing of ours: block processing on a thread whose every heap allocation is
// counted, quiet, under host automation of every parameter, while a state restore runs on another thread and
// while the editor is open. Built into a runner of its own: it replaces the executable's allocation functions.
#include <gtest/gtest.h>

#include "AllocationWatch.h"
#include "JuceTestSupport.h"
#include "StackSymbols.h"
#include "StateTestSupport.h"
#include "TessarineAudioProcessor.h"
#include "ProcessorTestAccess.h"

#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace
{
    constexpr int blockSize = 512;
    constexpr int numBlocks = 2000;

    // Every parameter changes every eighth block.
    constexpr int changesPerBlock = 11;

    struct Change
    {
        juce::AudioProcessorParameter* parameter;
        float value;
    };

    // Changes of every parameter in turn, host order, each to a value anywhere in its range: corners, gains,
    // pan, ellipse, zone count, selection and solo, invert and bypass alike.
    std::vector<Change> automationOfEveryParameter (juce::AudioProcessor& p)
    {
        const auto& list = p.getParameters();
        std::mt19937 random (17);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::vector<Change> changes;

        for (int i = 0; i < numBlocks * changesPerBlock; ++i)
            changes.push_back ({ list[i % list.size()], unit (random) });

        return changes;
    }

    //==============================================================================
    // Who made an allocation. Ours: the nearest caller that is not the framework's or the standard library's
    // is our code. The framework's: it allocated inside its own notification of a parameter's listeners before
    // reaching any code of ours (the editor's attachments, for one, post to the message thread from there).
    struct Attribution
    {
        std::size_t ours = 0, framework = 0;
        std::map<std::string, std::size_t> oursBySite, frameworkBySite;
    };

    bool startsWith (const std::string& s, const char* prefix)    { return s.rfind (prefix, 0) == 0; }

    bool isAllocator (const std::string& name)
    {
        for (auto* entry : { "malloc", "calloc", "realloc", "memalign", "aligned_alloc", "posix_memalign" })
            if (name == entry)
                return true;

        return startsWith (name, "operator new");
    }

    // A demangled name's qualified function name, without the return type that a template's name starts
    // with and without the parameters: "void juce::HeapBlock<int>::realloc<long>(long)" gives
    // "juce::HeapBlock<int>::realloc<long>".
    std::string functionName (std::string name)
    {
        for (const std::string anonymous = "(anonymous namespace)"; name.find (anonymous) != std::string::npos;)
            name.replace (name.find (anonymous), anonymous.size(), "anonymous");

        // The global allocation functions' names hold a blank of their own.
        if (startsWith (name, "operator "))
            return name.substr (0, name.find ('('));

        size_t start = 0;
        int depth = 0;

        for (size_t i = 0; i < name.size(); ++i)
        {
            const char c = name[i];

            if (c == '<')
                ++depth;
            else if (c == '>')
                --depth;
            else if (depth == 0 && c == ' ')
                start = i + 1;
            else if (depth == 0 && c == '(')
                return name.substr (start, i - start);
        }

        return name.substr (start);
    }

    bool isOurs (const std::string& name)
    {
        const auto function = functionName (name);

        for (auto* other : { "juce::", "std::", "__", "testing::", "operator" })
            if (startsWith (function, other))
                return false;

        return ! function.empty();
    }

    Attribution attribute (const std::vector<AllocationWatch::Stack>& stacks)
    {
        const StackSymbols symbols;
        Attribution result;

        for (const auto& stack : stacks)
        {
            std::vector<std::string> names;

            for (auto* frame : stack.frames)
                names.push_back (symbols.nameOf (frame));

            // Start past the allocation function the code called.
            size_t i = 0;

            for (size_t k = 0; k < names.size(); ++k)
                if (isAllocator (names[k]))
                    i = k + 1;

            // The site: where the allocation was made, and the frame that decided whose it is.
            std::vector<std::string> path;
            bool ours = false;

            for (; i < names.size(); ++i)
            {
                const auto function = functionName (names[i]);

                if (function.empty())
                    continue;

                path.push_back (function.substr (0, 90));

                if (startsWith (function, "juce::AudioProcessorParameter::sendValueChangedMessageToListeners"))
                    break;

                if (isOurs (names[i]))
                {
                    ours = true;
                    break;
                }
            }

            std::string site;

            for (size_t k = 0; k < path.size(); ++k)
            {
                if (k == 2 && path.size() > 4)
                {
                    site += " <- ...";
                    k = path.size() - 2;
                }

                site += (site.empty() ? "" : " <- ") + path[k];
            }

            (ours ? result.ours : result.framework) += stack.count;
            (ours ? result.oursBySite : result.frameworkBySite)[site] += stack.count;
        }

        return result;
    }

    std::string describe (const std::map<std::string, std::size_t>& sites)
    {
        std::ostringstream text;

        for (const auto& [site, count] : sites)
            text << "  " << count << " x " << site << "\n";

        return text.str();
    }

    //==============================================================================
    struct AudioThreadRun  : public ::testing::Test
    {
        TessarineAudioProcessor processor;
        juce::AudioBuffer<float> noise { 2, 64 * blockSize };

        AudioThreadRun()
        {
            processor.prepareToPlay (44100.0, blockSize);

            std::mt19937 random (5);
            std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < noise.getNumSamples(); ++i)
                    noise.setSample (ch, i, uniform (random));

            AllocationWatch::prepare();
        }

        // Runs the blocks on an audio thread of its own, every allocation there counted, with the changes
        // delivered before each block and, every other block, half of them inside it (the block processed in
        // two parts, as a host that splits blocks at automation points does). `meanwhile` runs on this thread
        // until the blocks are done.
        Attribution run (const std::vector<Change>& automation, const std::function<void (const std::atomic<bool>&)>& meanwhile = {})
        {
            juce::AudioBuffer<float> block (2, blockSize);
            juce::AudioBuffer<float> firstHalf (block.getArrayOfWritePointers(), 2, 0, blockSize / 2);
            juce::AudioBuffer<float> secondHalf (block.getArrayOfWritePointers(), 2, blockSize / 2, blockSize / 2);
            juce::MidiBuffer midi;
            std::atomic<bool> done { false };

            std::thread audio ([&]
            {
                AllocationWatch::watchThisThread();
                size_t next = 0;

                auto deliverSome = [&] (int n)
                {
                    for (int k = 0; k < n && next < automation.size(); ++k, ++next)
                        JuceTestSupport::deliverHostChange (*automation[next].parameter, automation[next].value);
                };

                for (int b = 0; b < numBlocks; ++b)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        block.copyFrom (ch, 0, noise, ch, (b % 64) * blockSize, blockSize);

                    if (b % 16 == 15)
                    {
                        deliverSome (changesPerBlock);
                        processor.processBlockBypassed (block, midi);
                    }
                    else if (b % 2 == 0)
                    {
                        deliverSome (changesPerBlock);
                        processor.processBlock (block, midi);
                    }
                    else
                    {
                        deliverSome (changesPerBlock / 2);
                        processor.processBlock (firstHalf, midi);
                        deliverSome (changesPerBlock - changesPerBlock / 2);
                        processor.processBlock (secondHalf, midi);
                    }
                }

                AllocationWatch::stopWatching();
                done = true;
            });

            if (meanwhile)
                meanwhile (done);

            audio.join();

            EXPECT_EQ (AllocationWatch::countWithoutStack(), 0u);
            auto result = attribute (AllocationWatch::stacks());
            EXPECT_EQ (result.ours + result.framework, AllocationWatch::count());
            return result;
        }

        static void expectNoneOfOurs (const Attribution& result)
        {
            EXPECT_EQ (result.ours, 0u) << "allocations of ours on the audio thread in " << numBlocks << " blocks:\n"
                                        << describe (result.oursBySite);

            if (result.framework > 0)
                std::cout << "[ framework ] " << result.framework << " allocations of the framework's own on the audio thread:\n"
                          << describe (result.frameworkBySite);
        }
    };
}

TEST_F (AudioThreadRun, QuietBlocksAllocateNothing)
{
    const auto result = run ({});
    expectNoneOfOurs (result);
    EXPECT_EQ (result.framework, 0u);
}

TEST_F (AudioThreadRun, HostAutomationOfEveryParameterAllocatesNothingOfOurs)
{
    const int dispatchedBefore = ProcessorAccess::parameterChangesDispatched (processor);
    const auto result = run (automationOfEveryParameter (processor));
    expectNoneOfOurs (result);
    EXPECT_EQ (result.framework, 0u) << "with no editor open nothing else listens";

    // The automation reached the dispatch: most changes move a parameter to another value in its own units.
    EXPECT_GT (ProcessorAccess::parameterChangesDispatched (processor) - dispatchedBefore, numBlocks * changesPerBlock / 2);
}

TEST_F (AudioThreadRun, AStateRestoreOnAnotherThreadLeavesTheAudioThreadAllocationFree)
{
    // Two states to restore in turn, far apart in every parameter.
    const juce::MemoryBlock states[] = { StateTestSupport::randomState (1), StateTestSupport::randomState (2) };

    int restores = 0;

    const auto result = run (automationOfEveryParameter (processor), [&] (const std::atomic<bool>& done)
    {
        std::thread host ([&]
        {
            while (! done)
            {
                const auto& state = states[restores % 2];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                ++restores;
            }
        });

        host.join();
    });

    expectNoneOfOurs (result);
    EXPECT_GT (restores, 2);
}

TEST_F (AudioThreadRun, AnOpenEditorLeavesTheAudioThreadAllocationFree)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    // The message thread runs the editor's timer and delivers what the audio thread posts.
    const auto result = run (automationOfEveryParameter (processor), [] (const std::atomic<bool>& done)
    {
        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    });

    expectNoneOfOurs (result);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

TEST (ParameterLookups, ByKindAndByIdAllocateNothing)
{
    TessarineAudioProcessor processor;
    const auto& table = processor.getParameterTable();
    std::vector<juce::String> names { "parHelp", "zonePanel", "URL", "parZ9Pan" };

    for (auto* parameter : processor.getParameters())
        names.push_back (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID);

    AllocationWatch::prepare();
    AllocationWatch::watchThisThread();
    int found = 0;
    float sum = 0.0f;

    for (const auto& name : names)
    {
        found += (table.find (name) != nullptr) + table.findZone (name).has_value() + table.findGlobal (name).has_value();
        sum += processor.getParameterValue (name);
    }

    for (int z = 0; z < ParameterTable::numZones; ++z)
        sum += table.zone (z, ZoneParameter::bottomRightY).raw() + processor.getZoneRect (z).w;

    AllocationWatch::stopWatching();
    EXPECT_EQ (AllocationWatch::count(), 0u);
    EXPECT_EQ (found, 2 * ParameterTable::numParameters);
    EXPECT_GT (sum, 0.0f);
}
