/*
 * Loads the built VST3 bundle through JUCE's hosting classes and checks what a host would see: its
 * description, parameter order, names and defaults, reported latency, accepted layouts, bypass
 * delay, impulse alignment with the reported latency, the program list, and state save and
 * restore. Each test builds a fresh instance with loadBundle. Tests that process audio call
 * prepareToPlay first and releaseResources last, and processInBlocks feeds the audio in host-sized
 * blocks. Latency changes arrive through the message thread, so tests that read them pump the
 * dispatch loop through latencyAfterMessages. A disabled test at the end prints a processing cost
 * instead of asserting.
 */
#include "JuceTestSupport.h"

#include <ctime>
#include <iostream>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
    // Scans the bundle and instantiates only the first description found. An empty pointer comes
    // back when the scan yields no types, and callers catch it with ASSERT_NE. The error check is
    // non-fatal, so a failure message can appear alongside a returned instance.
    std::unique_ptr<juce::AudioPluginInstance> loadBundle (double rate = 44100.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, TESSARINE_VST3_BUNDLE);

        if (types.isEmpty())
            return {};

        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], rate, blockSize, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    // Performs the same scan as loadBundle but creates no instance, so the identity test reads
    // only what the scan reports. A default description comes back when nothing is found, which
    // makes every field check fail.
    juce::PluginDescription describeBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, TESSARINE_VST3_BUNDLE);
        return types.isEmpty() ? juce::PluginDescription() : *types[0];
    }

    // Performs a linear search by display name, reading names at up to 100 characters. It returns
    // the first match, or nullptr so that callers can assert on it.
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
    {
        for (auto* p : instance.getParameters())
            if (p->getName (100) == name)
                return p;

        return nullptr;
    }

    // Hands the instance the whole buffer in blocks, as a host's audio callback does, processed in place.
    void processInBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, int blockSize)
    {
        // One empty MIDI buffer serves every block.
        juce::MidiBuffer midi;

        // The last block takes the remainder: 441000 samples in 512-sample blocks make 861 full
        // blocks and one of 168.
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            // This AudioBuffer constructor refers to the outer buffer's channel data from start
            // for n samples rather than copying it, so the plug-in's output lands in the caller's
            // buffer.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            instance.processBlock (block, midi);
        }
    }

    // The programs a VST3 host lists: the root unit's program list, read through the component's unit
    // interface as the SDK's validator reads it.
    struct ProgramListReader  : public juce::ExtensionsVisitor
    {
        // Queries the component for its unit interface. A failed query or a null pointer leaves
        // names empty, which the program test then reports as a count mismatch.
        void visitVST3Client (const VST3Client& client) override
        {
            using namespace Steinberg;
            Vst::IUnitInfo* units = nullptr;

            if (client.getIComponentPtr()->queryInterface (Vst::IUnitInfo::iid, (void**) &units) != kResultOk
                 || units == nullptr)
                return;

            Vst::UnitInfo root {};
            Vst::ProgramListInfo list {};

            // Names are collected only when unit index 0 exists, there is exactly one program
            // list, and that list is the one the root unit points to. Any other arrangement leaves
            // names empty.
            if (units->getUnitInfo (0, root) == kResultOk && units->getProgramListCount() == 1
                 && units->getProgramListInfo (0, list) == kResultOk && list.id == root.programListId)
            {
                for (int32 i = 0; i < list.programCount; ++i)
                {
                    Vst::String128 name {};
                    units->getProgramName (list.id, i, name);
                    // String128 holds UTF-16 characters, which are converted here into a
                    // juce::String.
                    names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
                }
            }

            // Drops the reference that the successful query added.
            units->release();
        }

        // Program names in list order, filled by visitVST3Client.
        juce::StringArray names;
    };

    // A parameter's display name and its default on the host's 0..1 normalised scale.
    struct Expected { const char* name; float normalisedDefault; };

    // A plug-in reports a latency change through its host's component handler, which the hosting side
    // takes up on the message thread.
    int latencyAfterMessages (juce::AudioPluginInstance& instance, int expected)
    {
        // Pumps the message loop in 10 ms slices, at most 100 times (about a second), and stops as
        // soon as the expected value shows. The value is returned either way, so a mismatch shows
        // up in the caller's EXPECT.
        for (int i = 0; i < 100 && instance.getLatencySamples() != expected; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return instance.getLatencySamples();
    }
}

TEST (Vst3Bundle, IdentityAsAHostSeesIt)
{
    const auto d = describeBundle();
    EXPECT_EQ (d.name, "Tessarine");
    EXPECT_EQ (d.manufacturerName, "Korvalis");
    EXPECT_EQ (d.version, "3.0.0");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Fx"));
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Bundle, ParametersInHostOrderWithNamesAndDefaults)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);

    const auto& params = instance->getParameters();
    // 89 covers the 8 global parameters, 8 zones of 10 parameters each, and the host bypass read
    // at index 88.
    ASSERT_GE (params.size(), 89);

    const Expected globals[] = {
        { "Frame averaging", 0.42640f }, { "Spectrum brightness", 0.5f }, { "Point size", 0.375f },
        { "Zone select", 0.0f }, { "Number of Zones", 0.125f }, { "Solo selected Zone", 0.0f },
        { "Invert all Zones", 0.0f }, { "Bypass whole effect", 0.0f },
    };

    // A freshly loaded instance must report each global both as its default and as its current
    // value.
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), globals[i].name) << i;
        EXPECT_NEAR (params[i]->getDefaultValue(), globals[i].normalisedDefault, 1.0e-4f) << i;
        EXPECT_NEAR (params[i]->getValue(), globals[i].normalisedDefault, 1.0e-4f) << i;
    }

    const Expected zone[] = {
        { " Onset gain", 0.50119f }, { " Sustain gain", 0.50119f }, { " Transient onset length", 0.49875f },
        { " Pan", 0.0f }, { " Lock onset & sustain", 0.0f }, { " Ellipse", 1.0f },
        { " Position top left X", 0.0f }, { " Position top left Y", 0.0f },
        { " Position bottom right X", 0.0f }, { " Position bottom right Y", 0.0f },
    };
    const float firstZoneCorners[] = { 0.35f, 0.05f, 0.65f, 0.7f };

    for (int n = 1; n <= 8; ++n)
    {
        for (int s = 0; s < 10; ++s)
        {
            // Zone parameters follow the globals in blocks of ten: zone 3's pan (s = 3) sits at 8
            // + 2 * 10 + 3 = 31.
            auto* p = params[8 + (n - 1) * 10 + s];
            // Only zone 1 has non-zero corner defaults, and its four corners replace the table's
            // zeros for s 6 to 9.
            const float expected = (n == 1 && s >= 6) ? firstZoneCorners[s - 6] : zone[s].normalisedDefault;
            // The table's names begin with a space, so zone 2's pan reads "Zone 2 Pan".
            EXPECT_EQ (p->getName (100), "Zone " + juce::String (n) + zone[s].name);
            EXPECT_NEAR (p->getDefaultValue(), expected, 1.0e-4f) << n << " " << s;
        }
    }

    // After ours the framework's own: the host bypass, then the MIDI-controller parameters.
    EXPECT_EQ (params[88]->getName (100), "Bypass");
    // 88 plug-in parameters, one bypass, and 16 blocks of 130 framework parameters.
    EXPECT_EQ (params.size(), 88 + 1 + 16 * 130);
}

TEST (Vst3Bundle, LatencyIsZeroUntilPreparedThenFollowsTheRate)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    // Before prepareToPlay the instance reports no latency.
    EXPECT_EQ (instance->getLatencySamples(), 0);

    instance->prepareToPlay (44100.0, 512);
    // 2049 is one more than the 2048 frame length that the later tests pair with 44.1 kHz. At 96
    // kHz the frame is 4096, giving 4097.
    EXPECT_EQ (latencyAfterMessages (*instance, 2049), 2049);
    instance->releaseResources();

    instance->prepareToPlay (96000.0, 512);
    EXPECT_EQ (latencyAfterMessages (*instance, 4097), 4097);
    instance->releaseResources();
}

TEST (Vst3Bundle, AcceptsMonoAndStereoAndRefusesTheRest)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    // A VST3 host cannot propose a disabled main input, so that case is the processor test's alone.
    JuceTestSupport::expectOnlyMonoAndStereoAccepted (*instance, false);
}

TEST (Vst3Bundle, BypassedAudioIsDelayedByFrameLenPlusOne)
{
    // Each rate is paired with its frame length, so the expected delay is frameLen + 1 samples.
    for (const auto& [rate, frameLen] : { std::pair { 44100.0, 2048 }, std::pair { 96000.0, 4096 } })
    {
        auto instance = loadBundle (rate, 256);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (rate, 256);

        auto* bypass = findParameter (*instance, "Bypass whole effect");
        ASSERT_NE (bypass, nullptr);
        // This is the plug-in's own bypass parameter, found by name, not the host bypass that the
        // next test also exercises.
        bypass->setValueNotifyingHost (1.0f);

        // The buffer holds three frames with the impulse at sample 300. At 44.1 kHz the impulse
        // must reappear at 300 + 2048 + 1 = 2349, inside the 6144 samples.
        const int total = 3 * frameLen;
        const int position = 300;
        juce::AudioBuffer<float> all (2, total);
        all.clear();
        all.setSample (0, position, 0.5f);
        all.setSample (1, position, -0.25f);

        processInBlocks (*instance, all, 256);

        for (int i = 0; i < total; ++i)
        {
            const bool echo = (i == position + frameLen + 1);
            // Uses exact equality, because bypass must pass the impulse unscaled with nothing
            // anywhere else. ASSERT stops at the first wrong sample instead of flooding the log.
            ASSERT_EQ (all.getSample (0, i), echo ? 0.5f : 0.0f) << "rate " << rate << " sample " << i;
            ASSERT_EQ (all.getSample (1, i), echo ? -0.25f : 0.0f) << "rate " << rate << " sample " << i;
        }

        instance->releaseResources();
    }
}

TEST (Vst3Bundle, ImpulseComesOutExactlyTheReportedLatencyLate)
{
    // The bypass parameter's path is the test above's.
    for (const bool hostBypass : { false, true })
    {
        for (const auto& [rate, frameLen] : { std::pair { 44100.0, 2048 }, std::pair { 96000.0, 4096 } })
        {
            SCOPED_TRACE (testing::Message() << "host bypass " << hostBypass << " rate " << rate);
            auto instance = loadBundle (rate, 256);
            ASSERT_NE (instance, nullptr);
            instance->prepareToPlay (rate, 256);
            // The echo's position is checked against this returned latency, which is the value the
            // instance actually reports rather than the expected one.
            const int latency = latencyAfterMessages (*instance, frameLen + 1);

            // Inverted with no zone, every bin passes: the processed impulse comes out whole.
            auto* invert = findParameter (*instance, "Invert all Zones");
            auto* numZones = findParameter (*instance, "Number of Zones");
            // This is the host-facing bypass parameter from the instance, not one found by name.
            auto* bypass = instance->getBypassParameter();
            ASSERT_TRUE (invert != nullptr && numZones != nullptr && bypass != nullptr);
            invert->setValueNotifyingHost (1.0f);
            // 0 on the normalised scale is the lowest zone count.
            numZones->setValueNotifyingHost (0.0f);
            bypass->setValueNotifyingHost (hostBypass ? 1.0f : 0.0f);

            // The impulse sits past the first three frames: at 44.1 kHz it is at 6244 in 10340
            // samples. The echo at 6244 + 2049 = 8293 still fits because the buffer runs two
            // frames past the impulse.
            const int position = 3 * frameLen + 100;
            const int total = position + 2 * frameLen;
            juce::AudioBuffer<float> all (2, total);
            all.clear();
            all.setSample (0, position, 0.5f);
            all.setSample (1, position, -0.25f);

            processInBlocks (*instance, all, 256);

            // The echo's index is compared with the latency measured above, not with the expected
            // value.
            const auto echo = JuceTestSupport::findEcho (all.getReadPointer (0), all.getReadPointer (1), total);
            EXPECT_EQ (echo.index - position, latency);
            JuceTestSupport::expectWholeEcho (echo, 0.5f, -0.25f);

            instance->releaseResources();
        }
    }
}

TEST (Vst3Bundle, TheOneProgramIsNamedDefault)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);

    // getExtensions hands the VST3 client to the visitor, which fills names before the assertion
    // reads them.
    ProgramListReader programs;
    instance->getExtensions (programs);
    ASSERT_EQ (programs.names.size(), 1);
    EXPECT_EQ (programs.names[0].toStdString(), "Default");
}

TEST (Vst3Bundle, StateRoundTripsThroughTheBundle)
{
    auto instance = loadBundle();
    ASSERT_NE (instance, nullptr);
    const auto& params = instance->getParameters();
    ASSERT_GE (params.size(), 88);

    // Reads only the 88 plug-in parameters, leaving out the bypass and controller parameters that
    // follow them.
    auto values = [&params]
    {
        std::vector<float> v;
        for (int i = 0; i < 88; ++i)
            v.push_back (params[i]->getValue());
        return v;
    };

    auto save = [&instance]
    {
        juce::MemoryBlock block;
        instance->getStateInformation (block);
        return block;
    };

    // The seed is fixed, so every run sets the same values.
    juce::Random random (11);
    for (int i = 0; i < 88; ++i)
        params[i]->setValueNotifyingHost (random.nextFloat());

    // A processor whose editor was never opened saves height 0, which restores as 512; from then on a
    // save restores to the same bytes.
    const auto first = save();
    instance->setStateInformation (first.getData(), (int) first.getSize());
    // saved is read after the first restore, so it holds the values as they come back from the
    // plug-in's own state.
    const auto saved = values();
    // block is the normalised save that later saves must match byte for byte.
    const auto block = save();

    // The plug-in's own block travels inside the host's container unchanged.
    auto container = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (container, nullptr);
    auto* component = container->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock pluginBlock;
    ASSERT_TRUE (pluginBlock.fromBase64Encoding (component->getAllSubText()));
    const std::string pluginBytes (static_cast<const char*> (pluginBlock.getData()), pluginBlock.getSize());
    // rfind from position 0 checks that the chunk starts with the four-byte tag.
    EXPECT_EQ (pluginBytes.rfind ("VC2!", 0), 0u);
    // The plug-in's XML starts eight bytes in, with uiHeight already normalised to 512.
    EXPECT_EQ (pluginBytes.find ("<Tessarine_3.0.0 uiHeight=\"512\" parAveraging=\""), 8u);

    for (int i = 0; i < 88; ++i)
        params[i]->setValueNotifyingHost (random.nextFloat());

    // Guards against the second random set leaving the values unchanged, which would let the
    // restore check pass without testing anything.
    EXPECT_NE (values(), saved);

    instance->setStateInformation (block.getData(), (int) block.getSize());
    const auto restored = values();

    for (int i = 0; i < 88; ++i)
        EXPECT_EQ (restored[(size_t) i], saved[(size_t) i]) << params[i]->getName (100);

    // A third save matching block shows that save and restore have reached a fixed point.
    EXPECT_EQ (save(), block);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestSupport::Environment());
    return RUN_ALL_TESTS();
}

// What the plug-in costs a host: CPU seconds of the processing thread per second of stereo noise
// through the bundle with its default settings, in 512-sample blocks, the best of five runs at each
// rate. A figure to read, not a test: run it on demand with --gtest_also_run_disabled_tests.
TEST (Vst3Bundle, DISABLED_ProcessingCost)
{
    // CLOCK_THREAD_CPUTIME_ID counts CPU time of the calling thread only, so work done on other
    // threads is not included.
    const auto threadCpuSeconds = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };

    for (const double rate : { 44100.0, 96000.0 })
    {
        auto instance = loadBundle (rate, 512);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (rate, 512);

        const int seconds = 10;
        // Ten seconds of audio at the rate: 441000 samples at 44.1 kHz.
        juce::AudioBuffer<float> audio (2, (int) rate * seconds);
        juce::Random random (5);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, random.nextFloat() - 0.5f);

        // Starts high so that the first run's figure always replaces it.
        double best = 1.0e9;

        for (int run = 0; run < 5; ++run)
        {
            // Each run processes a fresh copy of the same noise, because processing works in
            // place. The instance itself carries over between runs.
            juce::AudioBuffer<float> copy (audio);
            const double start = threadCpuSeconds();
            processInBlocks (*instance, copy, 512);
            // Divides CPU seconds by audio seconds: 0.5 CPU seconds for 10 audio seconds is 0.05,
            // printed as 5 %.
            best = juce::jmin (best, (threadCpuSeconds() - start) / (double) seconds);
        }

        std::cout << "processing cost at " << rate << " Hz: " << 100.0 * best << " % of one core" << std::endl;
        instance->releaseResources();
    }
}
