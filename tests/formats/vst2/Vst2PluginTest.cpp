// Loads the built VST2 plug-in with dlopen and drives it through the VST 2.4 interface as a host does.
// The plug-in carries its own copy of JUCE; this process builds a processor of its own only as the
// reference for the state block the program chunk must carry.
#include <gtest/gtest.h>

#include <pluginterfaces/fst/aeffectx.h>

#include "JuceTestSupport.h"
#include "TestHelpers.h"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Two numbers of the VST 2.4 interface that every host uses; the fst headers give them only as
    // placeholders from 100000 on, which no host sends or expects.
    constexpr int hostSetBypassOpcode = 44;
    // The plug-in sends this opcode to ask the host to re-read its I/O set-up and latency. The log
    // counts it so a test can see that a latency change was announced.
    constexpr int hostIOChangedOpcode = 13;
    // Any opcode at or above this is a placeholder. A rise in its count means the plug-in sent a
    // number that no host understands.
    constexpr int firstPlaceholderOpcode = 100000;

    // What the plug-in has told its host, from whichever thread it called.
    struct HostLog
    {
        // Both counters are atomic because the plug-in may call the host from its own threads as
        // well as from the test's thread.
        std::atomic<int> ioChanged { 0 };
        std::atomic<int> placeholderOpcodes { 0 };
    };

    // One log is shared by every instance in the process, so tests compare against a count taken
    // before they act, never against zero.
    HostLog hostLog;

    // Answers audioMasterVersion with 2400, marking a VST 2.4 host, and answers every other opcode
    // with 0, after counting the ones the log tracks.
    VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
    {
        if (opcode == hostIOChangedOpcode)
            ++hostLog.ioChanged;

        if (opcode >= firstPlaceholderOpcode)
            ++hostLog.placeholderOpcodes;

        return opcode == audioMasterVersion ? 2400 : 0;
    }

    using EntryPoint = AEffect* (*) (audioMasterCallback);

    // The library is opened once, on the first call, and never closed. If dlopen fails, this call
    // and every later one return nullptr, and dlerror holds the reason that the descriptor test
    // prints.
    EntryPoint entryPoint()
    {
        // Kept loaded for the whole process, as hosts do: the plug-in's JUCE runs threads of its own.
        static void* library = dlopen (TESSARINE_VST2_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return nullptr;

        // Gives nullptr when the library lacks the VSTPluginMain symbol, which leaves the
        // instance's effect null.
        return reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    }

    // One plug-in instance, opened on creation and closed on destruction.
    class Vst2Instance
    {
    public:
        // effect stays null when the library or its entry point is missing. Every test asserts on
        // it before calling any method that dereferences it.
        Vst2Instance()
        {
            if (auto main = entryPoint())
                effect = main (hostCallback);

            if (effect != nullptr)
                dispatch (effOpen);
        }

        // effClose is sent only when the effect exists, pairing it with the effOpen sent by the
        // constructor.
        ~Vst2Instance()
        {
            if (effect != nullptr)
                dispatch (effClose);
        }

        // The effect must not be null; nothing checks it here.
        VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        // The rate and block size must be set before mains is switched on, because the
        // initial-delay tests show that the plug-in picks its latency from the rate it has at
        // resume.
        void start (double rate, int blockSize)
        {
            dispatch (effSetSampleRate, 0, 0, nullptr, (float) rate);
            dispatch (effSetBlockSize, 0, blockSize);
            dispatch (effMainsChanged, 0, 1);
        }

        // Mains off suspends the plug-in. A later start can then resume it at another rate.
        void stop()     { dispatch (effMainsChanged, 0, 0); }

        // Hands the plug-in the signal block by block, as a host's audio callback does, and returns its output.
        std::pair<std::vector<float>, std::vector<float>> process (std::vector<float> left, std::vector<float> right,
                                                                   int blockSize)
        {
            // Outputs begin at 1.0, so any sample the plug-in fails to write shows as 1 instead of
            // passing as silence. The inputs are taken by value, so the caller's vectors stay
            // untouched.
            const int total = (int) left.size();
            std::vector<float> outL (left.size(), 1.0f), outR (right.size(), 1.0f);

            for (int start = 0; start < total; start += blockSize)
            {
                float* ins[] = { left.data() + start, right.data() + start };
                float* outs[] = { outL.data() + start, outR.data() + start };
                // The last block may be short: with 1000 samples and blocks of 256 it gets 1000 -
                // 768 = 232 samples.
                effect->processReplacing (effect, ins, outs, std::min (blockSize, total - start));
            }

            return { outL, outR };
        }

        // value is normalised to 0..1, as the VST 2.4 interface passes every parameter.
        void setParameter (int index, float value)  { effect->setParameter (effect, index, value); }

        // Sends 1 to switch host bypass on and 0 to switch it off.
        void hostBypass (bool on)   { dispatch (hostSetBypassOpcode, 0, on ? 1 : 0); }

        // The plug-in sends its notices to the host from a message thread: its own, or the host's user-interface
        // thread while that thread makes the idle call, as a Linux host does. The test idles like such a host;
        // the time limit keeps a notice that never comes from hanging it.
        bool idleUntil (const std::function<bool()>& condition)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

            while (! condition())
            {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;

                // Each idle call gives the plug-in's message handling a turn on this thread; a
                // notice queued for the host is delivered here.
                dispatch (effEditIdle);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }

            return true;
        }

        std::string text (int opcode, int index = 0)
        {
            // The buffer is zeroed, so a request the plug-in leaves unanswered reads as an empty
            // string. The answer is assumed to fit in 256 bytes with its terminator.
            char buffer[256] = {};
            dispatch (opcode, index, 0, buffer);
            return buffer;
        }

        std::vector<char> chunk()
        {
            void* data = nullptr;
            // The plug-in keeps ownership of the memory it points data at, so the bytes are copied
            // out at once. A size of zero or less, or a null pointer, gives an empty vector.
            const auto size = dispatch (effGetChunk, 0, 0, &data);
            if (size <= 0 || data == nullptr)
                return {};

            const auto* bytes = static_cast<const char*> (data);
            return { bytes, bytes + size };
        }

        void setChunk (std::vector<char> bytes)
        {
            // The chunk's size travels in the value argument and its bytes in ptr.
            dispatch (effSetChunk, 0, (VstIntPtr) bytes.size(), bytes.data());
        }

        AEffect* effect = nullptr;
    };

    // The local processor's saved state as raw bytes, in the same form as chunk(), so the two
    // compare byte for byte.
    std::vector<char> stateBlockOf (TessarineAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto* bytes = static_cast<const char*> (block.getData());
        return { bytes, bytes + block.getSize() };
    }

    // Parameter indices as the plug-in numbers them. The names test confirms 1, 4 and 7 as
    // brightness, number of zones and bypass.
    constexpr int intensityIndex = 1;
    constexpr int numZonesIndex = 4;
    constexpr int invertIndex = 6;
    constexpr int bypassIndex = 7;
}

TEST (Vst2Plugin, DescriptorAsAHostSeesIt)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr) << dlerror();
    const auto& e = *plugin.effect;

    EXPECT_EQ (e.magic, kEffectMagic);
    EXPECT_EQ (e.uniqueID, CCONST ('T', 's', 'R', 'n'));
    EXPECT_EQ (e.numParams, 88);
    EXPECT_EQ (e.numPrograms, 1);
    EXPECT_EQ (e.numInputs, 2);
    EXPECT_EQ (e.numOutputs, 2);
    EXPECT_EQ (e.flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsNoSoundInStop);
    // The numeric value is checked too: editor 0x1, replacing 0x10, chunks 0x20 and no sound in
    // stop 0x200 add up to 0x231.
    EXPECT_EQ (e.flags, 0x231);
    EXPECT_EQ (e.initialDelay, 0);
    EXPECT_EQ (e.version, 0x30000);
    EXPECT_NE (e.processReplacing, nullptr);

    EXPECT_EQ (plugin.dispatch (effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ (plugin.dispatch (effGetVstVersion), 2400);
    EXPECT_EQ (plugin.dispatch (effGetVendorVersion), 0x30000);
    EXPECT_EQ (plugin.text (effGetEffectName), "Tessarine");
    EXPECT_EQ (plugin.text (effGetVendorString), "Korvalis");
    EXPECT_EQ (plugin.text (effGetProductString), "Tessarine");
}

TEST (Vst2Plugin, InitialDelayFollowsTheRateFromResume)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr);

    plugin.start (44100.0, 512);
    // The delay is the frame length plus one: 2048 + 1 at 44.1 kHz and 4096 + 1 at 96 kHz. 63999
    // Hz still gets the 2048 frame.
    EXPECT_EQ (plugin.effect->initialDelay, 2049);
    plugin.stop();

    plugin.start (96000.0, 512);
    EXPECT_EQ (plugin.effect->initialDelay, 4097);
    plugin.stop();

    plugin.start (63999.0, 512);
    EXPECT_EQ (plugin.effect->initialDelay, 2049);
    plugin.stop();
}

TEST (Vst2Plugin, BypassedAudioIsDelayedByFrameLenPlusOne)
{
    // A fresh instance for each rate, so no state from the previous rate carries over.
    for (const auto& [rate, frameLen] : { std::pair { 44100.0, 2048 }, std::pair { 96000.0, 4096 } })
    {
        Vst2Instance plugin;
        ASSERT_NE (plugin.effect, nullptr);

        plugin.start (rate, 256);
        plugin.setParameter (bypassIndex, 1.0f);

        // Three frames leave room for the echo. At 44.1 kHz the impulse at 300 returns at 300 +
        // 2049 = 2349, inside 6144 samples.
        const int total = 3 * frameLen;
        const int position = 300;
        std::vector<float> inL (total), inR (total);
        inL[position] = 0.5f;
        inR[position] = -0.25f;

        const auto [outL, outR] = plugin.process (inL, inR, 256);

        for (int i = 0; i < total; ++i)
        {
            // Exactly one sample may be non-zero, holding the impulse's own values. Bypass must
            // therefore pass the input unchanged, only delayed.
            const bool echo = (i == position + frameLen + 1);
            ASSERT_EQ (outL[i], echo ? 0.5f : 0.0f) << "rate " << rate << " sample " << i;
            ASSERT_EQ (outR[i], echo ? -0.25f : 0.0f) << "rate " << rate << " sample " << i;
        }

        plugin.stop();
    }
}

TEST (Vst2Plugin, ImpulseComesOutExactlyTheInitialDelayLate)
{
    // The bypass parameter's path is the test above's.
    for (const bool hostBypass : { false, true })
    {
        for (const auto& [rate, frameLen] : { std::pair { 44100.0, 2048 }, std::pair { 96000.0, 4096 } })
        {
            SCOPED_TRACE (testing::Message() << "host bypass " << hostBypass << " rate " << rate);
            Vst2Instance plugin;
            ASSERT_NE (plugin.effect, nullptr);
            plugin.start (rate, 256);

            // Inverted with no zone, every bin passes: the processed impulse comes out whole.
            plugin.setParameter (invertIndex, 1.0f);
            plugin.setParameter (numZonesIndex, 0.0f);
            plugin.hostBypass (hostBypass);

            // The impulse comes after three whole frames, and two more frames follow it. At 44.1
            // kHz it sits at 6244 in a buffer of 10340, which leaves the echo at 8293 in range.
            const int position = 3 * frameLen + 100;
            std::vector<float> inL ((size_t) (position + 2 * frameLen)), inR (inL.size());
            inL[(size_t) position] = 0.5f;
            inR[(size_t) position] = -0.25f;

            const auto [outL, outR] = plugin.process (inL, inR, 256);
            const auto echo = JuceTestSupport::findEcho (outL.data(), outR.data(), (int) outL.size());
            // With or without host bypass, the echo's distance from the impulse must equal the
            // latency the plug-in reports.
            EXPECT_EQ (echo.index - position, plugin.effect->initialDelay);
            JuceTestSupport::expectWholeEcho (echo, 0.5f, -0.25f);

            plugin.stop();
        }
    }
}

TEST (Vst2Plugin, HostBypassPassesTheInputWholeUntilItIsSwitchedOff)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr);
    // hostLog is process-wide, so only placeholder opcodes sent during this test count.
    const int placeholdersBefore = hostLog.placeholderOpcodes;

    char bypass[] = "bypass";
    // An answer of 1 to the "bypass" can-do tells the host that the plug-in handles host bypass
    // itself.
    EXPECT_EQ (plugin.dispatch (effCanDo, 0, 0, bypass), 1);

    plugin.start (44100.0, 256);
    const int delay = plugin.effect->initialDelay;
    ASSERT_EQ (delay, 2049);

    // A hard-left tone, which the default zone (centred) removes: processed it is silence, bypassed the tone.
    const int part = 4 * 2048;
    // One continuous tone three parts long, each part 8192 samples. Each call to process gets the
    // next part, so the tone runs on across the switches without a jump.
    std::vector<float> left ((size_t) (3 * part));
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) i / 44100.0);

    // The right input stays silent throughout, so every right output must be exactly zero.
    const std::vector<float> right ((size_t) part);
    const auto partOfTone = [&left, part] (int k)
    {
        return std::vector<float> (left.begin() + k * part, left.begin() + (k + 1) * part);
    };

    const auto before = plugin.process (partOfTone (0), right, 256);
    plugin.hostBypass (true);
    const auto bypassed = plugin.process (partOfTone (1), right, 256);
    plugin.hostBypass (false);
    const auto after = plugin.process (partOfTone (2), right, 256);

    // A switch acts from the next frame on; from half a part on, every frame that reaches the output is of
    // the new kind.
    const auto loudest = [part] (const std::vector<float>& signal)
    {
        float peak = 0.0f;
        // The first half part, 4096 samples, is skipped because frames from before the switch may
        // still be leaving the plug-in.
        for (size_t i = (size_t) part / 2; i < signal.size(); ++i)
            peak = std::max (peak, std::abs (signal[i]));
        return peak;
    };

    EXPECT_LT (loudest (before.first), 1.0e-4f) << "processed, the zone removes the tone";
    EXPECT_EQ (loudest (before.second), 0.0f);

    for (int i = part / 2; i < part; ++i)
    {
        // The bypassed output equals the input one latency earlier, counted across the whole tone.
        // At i = 4096 that is left[8192 + 4096 - 2049] = left[10239].
        ASSERT_EQ (bypassed.first[(size_t) i], left[(size_t) (part + i - delay)]) << i;
        ASSERT_EQ (bypassed.second[(size_t) i], 0.0f) << i;
    }

    EXPECT_LT (loudest (after.first), 1.0e-4f) << "processed again";
    EXPECT_EQ (loudest (after.second), 0.0f);

    // Switching host bypass must not make the plug-in send any placeholder opcode.
    EXPECT_EQ (hostLog.placeholderOpcodes, placeholdersBefore);
}

TEST (Vst2Plugin, LatencyChangeIsAnnouncedToTheHost)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr);
    const int placeholdersBefore = hostLog.placeholderOpcodes;

    // The first resume changes the latency too, from 0.
    const int noticesBefore = hostLog.ioChanged;
    plugin.start (44100.0, 512);
    EXPECT_EQ (plugin.effect->initialDelay, 2049);
    // This is an assertion: if even the first notice never arrives, the check at the higher rate
    // would show nothing.
    ASSERT_TRUE (plugin.idleUntil ([&] { return hostLog.ioChanged > noticesBefore; }));
    plugin.stop();

    // The count is taken again, so that only a notice caused by the move to 96 kHz satisfies the
    // next wait.
    const int noticesAt44k = hostLog.ioChanged;
    plugin.start (96000.0, 512);
    EXPECT_EQ (plugin.effect->initialDelay, 4097);
    EXPECT_TRUE (plugin.idleUntil ([&] { return hostLog.ioChanged > noticesAt44k; }))
        << "the host was never told that the latency changed";
    plugin.stop();

    EXPECT_EQ (hostLog.placeholderOpcodes, placeholdersBefore);
}

TEST (Vst2Plugin, ParametersByIndexWithNamesAndValues)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr);
    auto* e = plugin.effect;

    struct Expected { int index; const char* name; float normalisedDefault; };
    const Expected cases[] = {
        { 0, "Frame averaging", 0.42640f },
        { 1, "Spectrum brightness", 0.5f },
        { 4, "Number of Zones", 0.125f },
        { 7, "Bypass whole effect", 0.0f },
        { 8, "Zone 1 Onset gain", 0.50119f },
        { 14, "Zone 1 Position top left X", 0.35f },
        { 17, "Zone 1 Position bottom right Y", 0.7f },
        { 22, "Zone 2 Lock onset & sustain", 0.0f },
        { 87, "Zone 8 Position bottom right Y", 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (plugin.text (effGetParamName, c.index), c.name) << c.index;
        // Defaults are normalised values, compared within 1e-4.
        EXPECT_NEAR (e->getParameter (e, c.index), c.normalisedDefault, 1.0e-4f) << c.index;
    }

    // Every name is the parameter's full name: none is cut to the interface's nominal 8 characters.
    for (int i = 8; i < 88; ++i)
        EXPECT_EQ (plugin.text (effGetParamName, i).rfind ("Zone " + std::to_string (1 + (i - 8) / 10) + " ", 0), 0u) << i;

    e->setParameter (e, intensityIndex, 0.8f);
    EXPECT_NEAR (e->getParameter (e, intensityIndex), 0.8f, 1.0e-6f);

    e->setParameter (e, bypassIndex, 1.0f);
    // Bypass reads back as exactly 0 or 1.
    EXPECT_EQ (e->getParameter (e, bypassIndex), 1.0f);
    e->setParameter (e, bypassIndex, 0.0f);
    EXPECT_EQ (e->getParameter (e, bypassIndex), 0.0f);
}

TEST (Vst2Plugin, ProgramChunkIsTheProcessorsStateBlock)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr);
    TessarineAudioProcessor reference;

    // The chunk of a fresh plug-in must match, byte for byte, the state of a fresh processor built
    // in this process.
    EXPECT_EQ (plugin.chunk(), stateBlockOf (reference));

    plugin.effect->setParameter (plugin.effect, intensityIndex, 0.8f);
    // The same change is made on both sides, so the two blocks must still match.
    TestHelpers::setNormalised (reference, ParameterIds::intensity, 0.8f);
    EXPECT_EQ (plugin.chunk(), stateBlockOf (reference));
}

TEST (Vst2Plugin, ProgramChunkRoundTripRestoresParameters)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr);
    auto* e = plugin.effect;

    e->setParameter (e, intensityIndex, 0.8f);
    auto saved = plugin.chunk();
    ASSERT_FALSE (saved.empty());

    // A fresh instance saves the editor height 0, which restores as 512: start from a restored block.
    plugin.setChunk (saved);
    // The block is saved again after the restore, so that the later comparison starts from a
    // restored state on both sides.
    saved = plugin.chunk();

    e->setParameter (e, intensityIndex, 0.2f);
    e->setParameter (e, bypassIndex, 1.0f);
    plugin.setChunk (saved);

    EXPECT_NEAR (e->getParameter (e, intensityIndex), 0.8f, 1.0e-6f);
    EXPECT_EQ (e->getParameter (e, bypassIndex), 0.0f);
    // Restoring and saving again gives back the same bytes.
    EXPECT_EQ (plugin.chunk(), saved);
}

TEST (Vst2Plugin, TheOneProgramIsNamedDefaultAndKeepsItsName)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr);
    const auto stateBefore = plugin.chunk();

    EXPECT_EQ (plugin.text (effGetProgramName), "Default");
    EXPECT_EQ (plugin.text (effGetProgramNameIndexed, 0), "Default");
    char name[256] = {};
    // Asking for a name at index 1 is refused with 0, since the plug-in has one program.
    EXPECT_EQ (plugin.dispatch (effGetProgramNameIndexed, 1, 0, name), 0) << "there is no second program";

    char rename[] = "Mine";
    plugin.dispatch (effSetProgramName, 0, 0, rename);
    // A rename is ignored: the name stays "Default" and the saved state does not change.
    EXPECT_EQ (plugin.text (effGetProgramName), "Default");
    EXPECT_EQ (plugin.chunk(), stateBefore);
}

TEST (Vst2Plugin, EditorRectangleBeforeAWindowOpens)
{
    Vst2Instance plugin;
    ASSERT_NE (plugin.effect, nullptr);

    TessarineAudioProcessor reference;
    std::unique_ptr<juce::AudioProcessorEditor> editor (reference.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto width = editor->getWidth(), height = editor->getHeight();
    // The processor is told before its editor is deleted, as a host does, and only then is the
    // editor freed.
    reference.editorBeingDeleted (editor.get());
    editor.reset();

    ERect* rect = nullptr;
    // The plug-in writes a pointer to its rectangle through ptr and also returns that same
    // pointer. Width and height must match the editor the reference processor creates.
    const auto result = plugin.dispatch (effEditGetRect, 0, 0, &rect);
    ASSERT_NE (rect, nullptr);
    EXPECT_EQ (result, (VstIntPtr) rect);
    EXPECT_EQ (rect->top, 0);
    EXPECT_EQ (rect->left, 0);
    EXPECT_EQ (rect->right, width);
    EXPECT_EQ (rect->bottom, height);
}
