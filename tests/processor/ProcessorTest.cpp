/*
 * Drives the processor as a host would. It checks identity and programs, buses and layouts,
 * latency per sample rate, bypass through the parameter and through the host, buffers with fewer
 * channels than the bus, and the editor's default size. The audio tests feed impulses through
 * processBlock in blocks and check where each echo lands against the reported latency. Engine
 * internals are read through ProcessorAccess and EngineAccess.
 */
#include <gtest/gtest.h>

#include "JuceTestSupport.h"
#include "TestHelpers.h"
#include "SpectralEngineTestAccess.h"

using namespace TestHelpers;

namespace
{
    // Puts one impulse per channel at the same position: 0.5 on channel 0 and 0.75 on channel 1,
    // so swapped channels would show.
    juce::AudioBuffer<float> impulseBuffer (int channels, int length, int position)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        buffer.clear();
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, position, 0.5f + 0.25f * (float) ch);
        return buffer;
    }

    // Feeds the whole buffer through processBlock in blocks of the given size.
    void processInBlocks (TessarineAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize, bool hostBypass = false)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            // The block refers into buffer's own memory, so output overwrites input in place. The
            // last block is short: with 6144 samples in blocks of 333, eighteen full blocks leave
            // one of 150.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);

            if (hostBypass)
                p.processBlockBypassed (block, midi);
            else
                p.processBlock (block, midi);
        }
    }

    // Counts only latency changes, ignoring other processor change notifications.
    struct CountingListener  : public juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++changes;
        }
    };
}

TEST (Processor, IdentityProgramsTailAndMidi)
{
    TessarineAudioProcessor p;
    EXPECT_EQ (p.getName(), "Tessarine");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // There is one program, so selecting another is ignored, names out of range are empty, and
    // renaming has no effect.
    p.setCurrentProgram (3);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (5), "");
    EXPECT_EQ (p.getProgramName (-1), "");
    p.changeProgramName (0, "Mine");
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    // The processor exposes no bypass parameter to the host; parBypass is an ordinary parameter.
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (Processor, ConstructionNotifiesEveryParameterOnce)
{
    TessarineAudioProcessor p;
    // Construction dispatches one change for each of the 88 parameters.
    EXPECT_EQ (ProcessorAccess::parameterChangesDispatched (p), 88);
    EXPECT_EQ (p.uiHeight.load(), 0);
    EXPECT_EQ (p.getLatencySamples(), 0);

    // Re-sending an unchanged value no longer reaches the dispatch: the first notifications are spent.
    auto* ellipse = p.parameters.getParameter ("parZ1Ellipse");
    // An unchanged value sent again is not dispatched.
    ellipse->sendValueChangedMessageToListeners (ellipse->getValue());
    EXPECT_EQ (ProcessorAccess::parameterChangesDispatched (p), 88);
}

TEST (Processor, LatencyFollowsTheRateAndIsReportedOnlyWhenItChanges)
{
    // Below 64 kHz the latency is 2049 with oversampling 4; from 64 kHz up it is 4097 with
    // oversampling 2, that is, twice the frame length plus one.
    const std::pair<double, int> cases[] = { { 44100.0, 2049 }, { 48000.0, 2049 }, { 63999.0, 2049 },
                                             { 64000.0, 4097 }, { 88200.0, 4097 }, { 96000.0, 4097 } };

    for (const auto& [rate, latency] : cases)
    {
        TessarineAudioProcessor p;
        CountingListener listener;
        p.addListener (&listener);

        p.prepareToPlay (rate, 512);
        EXPECT_EQ (p.getLatencySamples(), latency) << rate;
        EXPECT_EQ (EngineAccess::oversampling (ProcessorAccess::engine (p)), latency == 2049 ? 4 : 2);
        // One report, for the move from 0 to the latency.
        EXPECT_EQ (listener.changes, 1);

        // The same rate with another block size leaves the latency as it was, so nothing is
        // reported.
        p.prepareToPlay (rate, 64);
        EXPECT_EQ (listener.changes, 1) << "a repeated prepare reports nothing new";
        p.removeListener (&listener);
    }
}

TEST (Processor, AcceptsMonoAndStereoOnly)
{
    TessarineAudioProcessor p;
    JuceTestSupport::expectOnlyMonoAndStereoAccepted (p);
}

TEST (Processor, BypassParameterDelaysTheInputByFrameLenPlusOne)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        TessarineAudioProcessor p;
        p.prepareToPlay (rate, 256);
        setNormalised (p, "parBypass", 1.0f);

        const int frameLen = ProcessorAccess::engine (p).getFrameLength();
        auto buffer = impulseBuffer (2, 3 * frameLen, 100);
        // Blocks of 333 do not divide the frame length, so the blocks straddle frame boundaries.
        processInBlocks (p, buffer, 333);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Only one sample may be nonzero: at 44.1 kHz, with a frame of 2048, that is 100 +
            // 2048 + 1 = 2149.
            const bool echo = (i == 100 + frameLen + 1);
            ASSERT_EQ (buffer.getSample (0, i), echo ? 0.5f : 0.0f) << i;
            ASSERT_EQ (buffer.getSample (1, i), echo ? 0.75f : 0.0f) << i;
        }

        EXPECT_EQ (p.getLatencySamples(), frameLen + 1);
    }
}

TEST (Processor, ImpulseComesOutExactlyTheReportedLatencyLate)
{
    // The bypass parameter's path is the test above's.
    for (const bool hostBypass : { false, true })
    {
        for (double rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << "host bypass " << hostBypass << " rate " << rate);
            TessarineAudioProcessor p;
            p.prepareToPlay (rate, 256);

            // Inverted with no zone, every bin passes: the processed impulse comes out whole.
            setNormalised (p, "parInvert", 1.0f);
            setNormalised (p, "parNumZones", 0.0f);

            const int frameLen = ProcessorAccess::engine (p).getFrameLength();
            // The impulse sits three frames in, so the engine has filled before it arrives.
            const int position = 3 * frameLen + 100;
            auto buffer = impulseBuffer (2, position + 2 * frameLen, position);
            processInBlocks (p, buffer, 256, hostBypass);

            const auto echo = JuceTestSupport::findEcho (buffer.getReadPointer (0), buffer.getReadPointer (1),
                                                         buffer.getNumSamples());
            // The echo must land exactly the reported latency after the impulse, whether processed
            // or bypassed by the host.
            EXPECT_EQ (echo.index - position, p.getLatencySamples());
            JuceTestSupport::expectWholeEcho (echo, 0.5f, 0.75f);
        }
    }
}

TEST (Processor, HostBypassHoldsOnlyForTheBlocksProcessedWhileItIsOn)
{
    TessarineAudioProcessor p;
    p.prepareToPlay (44100.0, 512);

    auto buffer = impulseBuffer (2, 512, 10);
    processInBlocks (p, buffer, 512, true);
    // The flag follows whichever entry point the last block went through.
    EXPECT_TRUE (ProcessorAccess::engine (p).bypassed.load());

    // The buffer now holds processed output; only the flag is checked here.
    processInBlocks (p, buffer, 512, false);
    EXPECT_FALSE (ProcessorAccess::engine (p).bypassed.load());

    // The parameter sets the engine flag with no block processed.
    setNormalised (p, "parBypass", 1.0f);
    EXPECT_TRUE (ProcessorAccess::engine (p).bypassed.load()) << "the parameter acts as soon as it changes";
    setNormalised (p, "parBypass", 0.0f);
    EXPECT_FALSE (ProcessorAccess::engine (p).bypassed.load());
}

TEST (Processor, MonoFeedsBothEngineInputsAndKeepsTheSecondOutput)
{
    TessarineAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    p.prepareToPlay (44100.0, 512);
    setNormalised (p, "parBypass", 1.0f);

    auto buffer = impulseBuffer (1, 3 * 2048, 7);
    processInBlocks (p, buffer, 512);
    // The mono impulse at 7 comes out at 7 + 2049 = 2056.
    EXPECT_EQ (buffer.getSample (0, 7 + 2049), 0.5f);

    // Both engine inputs received the channel.
    juce::AudioBuffer<float> last (1, 3);
    last.clear();
    last.setSample (0, 2, 0.125f);
    juce::MidiBuffer midi;
    p.processBlock (last, midi);
    auto& e = ProcessorAccess::engine (p);
    EXPECT_EQ (EngineAccess::inRing (e, 0)[EngineAccess::inIndex (e)], 0.125f);
    EXPECT_EQ (EngineAccess::inRing (e, 1)[EngineAccess::inIndex (e)], 0.125f);
}

TEST (Processor, FewerChannelsThanTheBusAreProcessedWithoutOverrun)
{
    TessarineAudioProcessor p;
    p.prepareToPlay (44100.0, 512);
    setNormalised (p, "parBypass", 1.0f);

    // The buffers have zero or one channel against the stereo bus. Processing must not read or
    // write past them.
    for (int channels : { 0, 1 })
    {
        juce::AudioBuffer<float> buffer (channels, 4096);
        buffer.clear();
        if (channels > 0)
            buffer.setSample (0, 5, 1.0f);

        processInBlocks (p, buffer, 4096);

        // A single channel is still delayed by 2049 at 44.1 kHz.
        if (channels > 0)
            EXPECT_EQ (buffer.getSample (0, 5 + 2049), 1.0f);
    }
}

TEST (Processor, EmptyBlockStillSetsTheBypassFlag)
{
    TessarineAudioProcessor p;
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // A block of zero samples still sets the host bypass flag, and the next one clears it.
    p.processBlockBypassed (empty, midi);
    EXPECT_TRUE (ProcessorAccess::engine (p).bypassed.load());
    p.processBlock (empty, midi);
    EXPECT_FALSE (ProcessorAccess::engine (p).bypassed.load());
}

TEST (Processor, CreatesItsEditorAtTheDefaultSize)
{
    TessarineAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // The default size, 682 by 533, keeps the same 1.28 ratio that restored heights use.
    EXPECT_EQ (editor->getWidth(), 682);
    EXPECT_EQ (editor->getHeight(), 533);
    p.editorBeingDeleted (editor.get());
}
