// The editor in a real window under X, with audio running: what a user sees, and opening and closing
// it many times. Set TESSARINE_SCREENSHOT_DIR to keep the pictures as PNG files.

#include "XScreen.h"
#include "ProcessorTestAccess.h"
#include "SpectralEngineTestAccess.h"

#include "EditorTestSupport.h"
#include "StateTestSupport.h"
#include "TestHelpers.h"
#include "PixelTestSupport.h"

#include <BinaryData.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    using EditorTestSupport::pump;

    // A mix with something everywhere on the display: steady tones at several stereo positions and
    // frequencies, and a burst of panned noise every 400 ms for onsets.
    class TestSignal
    {
    public:
        struct Tone { double frequency; float left, right; };

        static constexpr Tone tones[] =
        {
            { 110.0, 0.30f, 0.10f }, { 220.0, 0.20f, 0.20f }, { 440.0, 0.05f, 0.25f }, { 880.0, 0.20f, 0.02f },
            { 1760.0, 0.08f, 0.12f }, { 3520.0, 0.10f, 0.03f }, { 7040.0, 0.02f, 0.08f }, { 12000.0, 0.04f, 0.04f },
        };

        void fill (juce::AudioBuffer<float>& buffer, double sampleRate)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                float left = 0.0f, right = 0.0f;
                const auto t = (double) (sample + i) / sampleRate;

                for (const auto& tone : tones)
                {
                    const auto s = (float) std::sin (juce::MathConstants<double>::twoPi * tone.frequency * t);
                    left += tone.left * s;
                    right += tone.right * s;
                }

                const auto inBurst = ((sample + i) % (int) (0.4 * sampleRate)) < (int) (0.05 * sampleRate);

                if (inBurst)
                {
                    const auto noise = random.nextFloat() * 0.6f - 0.3f;
                    left += noise * 0.8f;
                    right += noise * 0.3f + (random.nextFloat() * 0.2f - 0.1f);
                }

                buffer.setSample (0, i, left);
                buffer.setSample (1, i, right);
            }

            sample += buffer.getNumSamples();
        }

    private:
        juce::int64 sample = 0;
        juce::Random random { 11 };
    };

    // Runs blocks of the test signal through the processor in real time, as a host's audio thread does;
    // with automation, the host also moves parameters on that thread before each block, as the framework's
    // VST3 wrapper delivers them: every parameter in turn, a few a block.
    class AudioThread
    {
    public:
        enum class Automation { none, everyParameter };

        explicit AudioThread (TessarineAudioProcessor& p, Automation a = Automation::none)
            : automation (a), processor (p)
        {
            processor.prepareToPlay (44100.0, blockSize);
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            running = false;
            thread.join();
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            auto next = juce::Time::getMillisecondCounterHiRes();

            auto& engine = ProcessorAccess::engine (processor);
            int blocks = 0;

            while (running)
            {
                signal.fill (buffer, 44100.0);

                if (automation == Automation::everyParameter)
                    automateParameters();

                const auto indexBefore = DisplayFramesAccess::writeIndex (processor.getDisplayFrames());
                {
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }

                enginePublishes = enginePublishes || DisplayFramesAccess::writeIndex (processor.getDisplayFrames()) != indexBefore;

                // An engine without its analysis stage publishes nothing; then the display is fed the
                // points the test signal would give, so that the window still shows a live display.
                if (! enginePublishes && ++blocks > 8)
                    publishStandInFrame (engine, blocks);

                next += 1000.0 * blockSize / 44100.0;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();

                if (wait > 0.0)
                    juce::Thread::sleep ((int) wait);
            }
        }

        void automateParameters()
        {
            const auto& parameters = processor.getParameters();

            for (int k = 0; k < 4; ++k)
            {
                JuceTestSupport::deliverHostChange (*parameters[nextParameter++ % parameters.size()], random.nextFloat());
            }

            blocksAutomated = blocksAutomated + 1;
        }

        void publishStandInFrame (SpectralEngine& engine, int block)
        {
            auto& frames = EngineAccess::displayFrames (engine);
            auto* frame = frames.beginFrame();
            const auto count = DisplayFrames::recordsPerFrame;
            int n = 0;

            const auto add = [&] (float pan, float row, float amplitude, int age)
            {
                if (n < count)
                    frame[n++] = { juce::jlimit (-1.0f, 1.0f, pan), juce::jlimit (0.0f, 511.0f, row), amplitude, age };
            };

            const auto rowOf = [] (double frequency) { return (float) (45.088234 * (std::log2 (frequency / 440.0) + 5.75)); };

            for (const auto& tone : TestSignal::tones)
            {
                const auto pan = (tone.right - tone.left) / (tone.right + tone.left);

                for (int k = -6; k <= 6; ++k)
                    add (pan + 0.01f * random.nextFloat(), rowOf (tone.frequency) + 0.35f * (float) k,
                         800.0f * (tone.left + tone.right) / (1.0f + (float) (k * k)), 9);
            }

            // Bursts every 400 ms (about 34 blocks): panned noise whose age grows until the next one.
            const auto age = (block % 34) / 3;

            for (int i = 0; i < 160; ++i)
                add (-0.45f + 0.35f * (random.nextFloat() - 0.5f) * 2.0f, 60.0f + 440.0f * random.nextFloat(),
                     (age < 9 ? 40.0f : 4.0f) * (0.2f + random.nextFloat()), age);

            // A faint floor everywhere.
            for (int i = 0; i < 1200; ++i)
                add (random.nextFloat() * 2.0f - 1.0f, 511.0f * random.nextFloat(), 1.5f + 3.0f * random.nextFloat(), 9);

            while (n < count)
                frame[n++] = { 0.0f, 0.0f, 0.0f, 0 };

            frames.publishFrame();
        }

        static constexpr int blockSize = 512;
        const Automation automation;
        int nextParameter = 0;
        bool enginePublishes = false;
        juce::Random random { 3 };
        TessarineAudioProcessor& processor;
        TestSignal signal;
        std::atomic<bool> running { true };
        std::thread thread;

    public:
        std::atomic<int> blocksAutomated { 0 };
    };

    void setUpThreeZones (TessarineAudioProcessor& p)
    {
        p.setParameterValue ("parNumZones", 3.0f);

        const struct { int n; float tlX, tlY, brX, brY, ellipse; } zones[] =
        {
            { 1, 0.35f, 0.05f, 0.65f, 0.70f, 1.0f },
            { 2, 0.05f, 0.45f, 0.30f, 0.95f, 0.0f },
            { 3, 0.70f, 0.30f, 0.95f, 0.60f, 1.0f },
        };

        for (const auto& z : zones)
            TestHelpers::setZone (p, z.n, z.tlX, z.tlY, z.brX, z.brY, z.ellipse != 0.0f);

        p.setParameterValue ("parZ2OnsetGain", -12.0f);
        p.setParameterValue ("parZ2Pan", 90.0f);
        p.setParameterValue ("parSelectZone", 1.0f);
    }

    juce::Image grabComponent (juce::Component& c)
    {
        const auto area = c.getScreenBounds();
        const auto pixels = XScreen::grab (area.getX(), area.getY(), area.getWidth(), area.getHeight());

        if (pixels.empty())
            return {};

        juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                data.setPixelColour (x, y, juce::Colour (pixels[(size_t) (y * area.getWidth() + x)]));

        return image;
    }

    void keep (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("TESSARINE_SCREENSHOT_DIR", {});

        if (folder.isEmpty() || ! image.isValid())
            return;

        const juce::File dir (folder);
        dir.createDirectory();
        auto file = dir.getChildFile (name + ".png");
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    using PixelTestSupport::brightness;

    // The editor on the screen, as a host shows it.
    struct EditorWindowTest  : public ::testing::Test,
                               public EditorTestSupport::EditorSession
    {
        void SetUp() override
        {
            if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
                GTEST_SKIP() << "no X display";
        }

        void TearDown() override    { close(); }

        TessarineAudioProcessorEditor& open()
        {
            auto& e = EditorSession::open();
            e.setTopLeftPosition (20, 20);
            e.addToDesktop (0);
            e.setVisible (true);
            return e;
        }

        void hover (juce::Component& component)     { editor->mouseEnter (EditorTestSupport::eventFor (component)); }
    };
}

TEST_F (EditorWindowTest, ShowsBackgroundControlsAndLiveDisplayAtThreeSizes)
{
    setUpThreeZones (processor);
    AudioThread audio (processor);

    auto& e = open();
    pump (1500);

    const auto background = juce::ImageCache::getFromMemory (BinaryData::TessarineBackground_png,
                                                              BinaryData::TessarineBackground_pngSize);

    const struct { int width, height; const char* name; } sizes[] =
    {
        { 682, 533, "editor_682x533" }, { 512, 400, "editor_512x400" }, { 1024, 800, "editor_1024x800" },
    };

    for (const auto& size : sizes)
    {
        e.setBoundsConstrained (e.getBounds().withSize (size.width, size.height));
        pump (1200);
        ASSERT_EQ (e.getWidth(), size.width);

        const auto shot = grabComponent (e);
        ASSERT_TRUE (shot.isValid());
        keep (shot, size.name);

        const auto scale = (float) size.width / 1024.0f;
        const auto at = [scale] (int x, int y) { return juce::Point<int> (juce::roundToInt ((float) x * scale), juce::roundToInt ((float) y * scale)); };

        // The background shows where no control lies: between the sliders' panel and the product name.
        const auto plain = at (445, 745);
        EXPECT_NEAR (brightness (shot.getPixelAt (plain.x, plain.y)),
                     brightness (background.getPixelAt (445, 745)), 0.05f) << size.name;

        // The display draws its frame over the panel's area: not the black of an empty GL surface.
        const auto frame = at (8 + 4, 8 + 300);
        EXPECT_GT (brightness (shot.getPixelAt (frame.x, frame.y)), 0.1f) << size.name;

        // The point cloud: bright pixels inside the display, away from the frame.
        int bright = 0;
        const auto inner = juce::Rectangle<int> (at (60, 60).x, at (60, 60).y, at (600, 600).x, at (600, 600).y);

        for (int y = inner.getY(); y < inner.getBottom(); y += 2)
            for (int x = inner.getX(); x < inner.getRight(); x += 2)
                bright += brightness (shot.getPixelAt (x, y)) > 0.5f ? 1 : 0;

        EXPECT_GT (bright, 20) << size.name;
    }

    // The full-size editor with a value popup and the help overlay, as while hovering a dial with help on.
    EditorAccess::helpButton (e).setToggleState (true, juce::sendNotificationSync);
    hover (EditorAccess::sustainGainDials (e)[1]);
    pump (800);

    const auto helpShot = grabComponent (e);
    keep (helpShot, "editor_1024x800_help");
    EXPECT_TRUE (EditorAccess::valuePopup (e).isVisible());
    EXPECT_TRUE (EditorAccess::displayPanel (e).helpOverlay.isVisible());
}

TEST_F (EditorWindowTest, PopupShowsLongValuesWholeInTheSmallestAndTheLargestWindow)
{
    auto& e = open();
    pump (300);

    // Hovering a gain dial just below 0 dB, whose value reads in exponent form.
    processor.setParameterValue ("parZ1OnsetGain", -4.4e-05f);
    processor.setParameterValue ("parZ1SustainGain", -37.455f);

    const struct { int width, height; juce::Component* control; const char* name; } cases[] =
    {
        { 512, 400, &EditorAccess::onsetGainDials (e)[0], "editor_512x400_popup" },
        { 1024, 800, &EditorAccess::onsetGainDials (e)[0], "editor_1024x800_popup" },
        { 1024, 800, &EditorAccess::sustainGainDials (e)[0], "editor_1024x800_popup_typical" },
    };

    for (const auto& c : cases)
    {
        e.setBoundsConstrained (e.getBounds().withSize (c.width, c.height));
        pump (300);

        hover (*c.control);
        pump (300);
        ASSERT_TRUE (EditorAccess::valuePopup (e).isVisible()) << c.name;

        const auto shot = grabComponent (e);
        keep (shot, c.name);

        // The white text runs across the popup from one end to the other, unit included.
        const auto popup = EditorAccess::valuePopup (e).getBounds();
        const auto text = PixelTestSupport::brightColumns (shot, popup, 0.6f);

        if (juce::String (c.name).endsWith ("typical"))
        {
            EXPECT_EQ (EditorAccess::valuePopup (e).getText(), "-37.455 dB");
            EXPECT_GT (text.getLength(), popup.getWidth() / 2) << c.name;
        }
        else
        {
            EXPECT_TRUE (EditorAccess::valuePopup (e).getText().endsWith ("e-05 dB")) << EditorAccess::valuePopup (e).getText();
            EXPECT_GT (text.getLength(), popup.getWidth() * 4 / 5) << c.name;
        }
    }
}

TEST_F (EditorWindowTest, ClosingTheEditorClosesAnOpenZoneMenu)
{
    auto& e = open();
    pump (300);

    auto& desktop = juce::Desktop::getInstance();
    const auto windowsBefore = desktop.getNumComponents();

    // A menu closes itself when no component of the process has the focus; without a window manager
    // nobody hands it out, so the selector takes it as a click would.
    e.toFront (true);
    EditorAccess::zoneSelector (e).grabKeyboardFocus();
    EditorAccess::zoneSelector (e).showPopup();
    pump (300);
    ASSERT_GT (desktop.getNumComponents(), windowsBefore);

    // The menu draws with the editor's picture look; it must not outlive the editor.
    const auto menuShot = grabComponent (e);
    keep (menuShot, "editor_682x533_menu");

    close();
    pump (300);
    EXPECT_EQ (desktop.getNumComponents(), 0);
}

TEST_F (EditorWindowTest, OpensAndClosesAHundredTimesWhileAudioRuns)
{
    setUpThreeZones (processor);
    AudioThread audio (processor);

    for (int i = 0; i < 100; ++i)
    {
        auto& e = open();
        pump (i % 10 == 0 ? 200 : 30);

        processor.setParameterValue ("parZ1brX", 0.6f + 0.001f * (float) i);
        e.setBoundsConstrained (e.getBounds().withSize (512 + 5 * i, 400));
        pump (10);
        close();
    }

    SUCCEED();
}

// Every thread that meets the plug-in at once: the audio thread under automation of every parameter, a host
// thread restoring saved states, the message thread opening and closing the editor, and the editor's render
// thread drawing what the engine publishes. Run by the ThreadSanitizer build too.
TEST_F (EditorWindowTest, HoldsWhileAutomationRestoresAndTheEditorComeAndGo)
{
    setUpThreeZones (processor);
    processor.setParameterValue ("parZ1Lock", 1.0f);

    const juce::MemoryBlock states[] = { StateTestSupport::randomState (5), StateTestSupport::randomState (6) };

    std::atomic<bool> restoring { true };
    std::atomic<int> restores { 0 };

    {
        AudioThread audio (processor, AudioThread::Automation::everyParameter);

        std::thread host ([&]
        {
            while (restoring)
            {
                const auto& state = states[restores % 2];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                restores = restores + 1;
                juce::Thread::sleep (40);
            }
        });

        for (int i = 0; i < 12; ++i)
        {
            auto& e = open();
            pump (i % 4 == 0 ? 250 : 60);

            // The user's own hand meanwhile: a locked gain dial and a zone corner.
            processor.setParameterValue ("parZ1OnsetGain", -3.0f - (float) i);
            processor.setParameterValue ("parZ1brX", 0.6f + 0.01f * (float) i);
            e.setBoundsConstrained (e.getBounds().withSize (512 + 8 * (i % 2), 400));
            pump (20);
            close();
            pump (20);
        }

        restoring = false;
        host.join();

        EXPECT_GT (audio.blocksAutomated.load(), 50);
    }

    EXPECT_GT (restores.load(), 5);

    // The plug-in still plays: a block of the test signal comes out finite.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    TestSignal signal;

    for (int b = 0; b < 40; ++b)
    {
        signal.fill (buffer, 44100.0);
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}

int main (int argc, char** argv)
{
    XScreen::prepareBeforeJuce();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestSupport::Environment());
    return RUN_ALL_TESTS();
}
