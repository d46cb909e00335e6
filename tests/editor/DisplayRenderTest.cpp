// Draws the display in a real window (under Xvfb in CI) and reads the frame back with glReadPixels
// inside renderOpenGL, after the panel has drawn it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GL_MainPanelTestAccess.h"
#include "JuceTestSupport.h"
#include "TestHelpers.h"
#include "SpectralEngineTestAccess.h"
#include "XTestSupport.h"

#include <BinaryData.h>

#include <functional>
#include <random>

using namespace juce::gl;

namespace
{
    // Copies the current framebuffer into an RGB software image and drops alpha. It must run on
    // the render thread with the context current, as storeCapture does.
    juce::Image readFramebuffer (int width, int height)
    {
        std::vector<juce::uint8> rgba ((size_t) (width * height * 4));
        // Rows are packed with no padding, matching the width * 4 stride used below.
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

        // GL rows run bottom-up.
        juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            // Image row y takes GL row height - 1 - y. In a 712-row frame, image row 0 reads GL
            // row 711, the top of the window.
            const auto* source = rgba.data() + (size_t) ((height - 1 - y) * width * 4);

            for (int x = 0; x < width; ++x)
                bitmap.setPixelColour (x, y, juce::Colour (source[x * 4], source[x * 4 + 1], source[x * 4 + 2]));
        }

        return image;
    }

    // The panel with a test hook: after drawing a frame it can run code on the render thread and
    // read the frame back.
    class CapturingPanel  : public GL_MainPanel
    {
    public:
        using GL_MainPanel::GL_MainPanel;

        // The render thread calls renderOpenGL virtually: stop it before this class is gone.
        ~CapturingPanel() override    { GL_MainPanelAccess::context (*this).detach(); }

        // The panel draws first, so both the hook and the capture see a finished frame.
        void renderOpenGL() override
        {
            GL_MainPanel::renderOpenGL();

            // Counting starts at 1. hookFrame and captureFrame are compared against this count.
            const int frame = ++framesDrawn;

            if (frame == hookFrame && afterFrame)
                afterFrame (*this);

            // ">=" together with the armed flag captures the first frame at or after captureFrame,
            // and only that one.
            if (frame >= captureFrame && captureArmed)
                storeCapture();
        }

        void storeCapture()
        {
            // The framebuffer is the component size times the rendering scale. At scale 2, a
            // 356-pixel panel reads back 712 × 712.
            const float rs = (float) GL_MainPanelAccess::context (*this).getRenderingScale();
            capture = readFramebuffer (juce::roundToInt ((float) getWidth() * rs),
                                       juce::roundToInt ((float) getHeight() * rs));
            captureArmed = false;
            // The release store publishes capture to the acquire load that render polls on the
            // message thread.
            captured.store (true, std::memory_order_release);
        }

        // Set before the panel is shown.
        int captureFrame = 3;
        int hookFrame = 2;
        std::function<void (CapturingPanel&)> afterFrame;

        std::atomic<int> framesDrawn { 0 };
        std::atomic<bool> captured { false };
        bool captureArmed = true;
        juce::Image capture;
    };

    using JuceTestSupport::pumpUntil;

    // Gives the panel a side × side square at the origin and its own desktop window with no style
    // flags, then shows it.
    void show (juce::Component& panel, int side)
    {
        panel.setBounds (0, 0, side, side);
        panel.setOpaque (true);
        panel.addToDesktop (0);
        panel.setVisible (true);
    }

    // Writes the points into slot frameIndex of the engine's display frames through the test
    // access.
    void publish (SpectralEngine& engine, int frameIndex, const std::vector<DisplayPoint>& points)
    {
        DisplayFramesAccess::publish (EngineAccess::displayFrames (engine), frameIndex, points);
    }

    // Where a point of the given pan and row lands on a 712-pixel panel at rendering scale 1, in
    // image coordinates (top row 0): inside the inner viewport (24, 24, 656, 664).
    juce::Point<int> pointCentre (float pan, float row)
    {
        // Worked through for pan -0.5 and row 128: y = -127/256, glX = 24 + 0.25 × 656 = 188, glY
        // = 24 + 0.2520 × 664 ≈ 191.3, giving (188, 711 - 191) = (188, 520).
        const float y = (row - 255.0f) / 256.0f;
        const float glX = 24.0f + (pan + 1.0f) * 0.5f * 656.0f;
        const float glY = 24.0f + (y + 1.0f) * 0.5f * 664.0f;
        return { (int) glX, 711 - (int) glY };
    }

    // Mean green over columns fromX..toX - 1. The field and frame are grey, so one channel is
    // enough to measure brightness.
    float rowMean (const juce::Image& image, int row, int fromX, int toX)
    {
        float sum = 0.0f;

        for (int x = fromX; x < toX; ++x)
            sum += (float) image.getPixelAt (x, row).getGreen();

        return sum / (float) (toX - fromX);
    }

    struct Rgb { int r, g, b; };

    Rgb pixel (const juce::Image& image, juce::Point<int> at)
    {
        const auto c = image.getPixelAt (at.x, at.y);
        return { c.getRed(), c.getGreen(), c.getBlue() };
    }

    // Each channel on its own must lie within tolerance of the expected value.
    MATCHER_P2 (IsNear, expected, tolerance, "")
    {
        return std::abs (arg.r - expected.r) <= tolerance && std::abs (arg.g - expected.g) <= tolerance
                && std::abs (arg.b - expected.b) <= tolerance;
    }

    // Lets gmock print an Rgb value when a match fails.
    std::ostream& operator<< (std::ostream& os, const Rgb& c)
    {
        return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }

    // The expected plain field and border frame colours.
    const Rgb field { 19, 19, 19 };
    const Rgb frameGrey { 56, 56, 56 };

    // Points in the four quarters, away from the guide lines.
    const DisplayPoint whitePoint    { -0.5f, 128.0f, 100.0f, 0 };     // f = 1 at intensity 0.5
    const DisplayPoint bluePoint     {  0.5f, 400.0f, 100.0f, 40 };
    const DisplayPoint yellowPoint   { -0.5f, 400.0f, 100.0f, 2 };
    const DisplayPoint negativePoint {  0.5f, 128.0f, 0.5f, 0 };       // f < 0 adds nothing

    class DisplayRender  : public ::testing::Test
    {
    protected:
        // Each test that breaks a shader replaces one stage of the embedded sources and keeps the
        // rest.
        std::unique_ptr<CapturingPanel> makePanel (ShaderSources sources = ShaderSources::embedded())
        {
            return std::make_unique<CapturingPanel> (processor, std::move (sources));
        }

        // Pumps the message loop until the panel has stored a capture. If no frame arrives, the
        // test fails and the returned image is the capture's default.
        juce::Image render (CapturingPanel& panel, int side = 712)
        {
            show (panel, side);
            EXPECT_TRUE (pumpUntil ([&panel] { return panel.captured.load (std::memory_order_acquire); }))
                << "no frame was drawn";
            return panel.capture;
        }

        // A fresh processor for each test, so each test's engine starts with no published frames.
        TessarineAudioProcessor processor;
    };
}

TEST_F (DisplayRender, BorderIsUprightAndNothingIsDrawnBeforeTheFirstFrame)
{
    // After the engine's setup frame 3 is read: all zero, so only the border shows.
    ASSERT_EQ (DisplayFramesAccess::writeIndex (processor.getDisplayFrames()), 0);

    auto panel = makePanel();
    const auto image = render (*panel);
    ASSERT_EQ (image.getWidth(), 712);

    const auto reference = juce::ImageCache::getFromMemory (BinaryData::ScreenBorder_png, BinaryData::ScreenBorder_pngSize);

    // The dashed guide lines where the picture has them, and plain field where a picture upside
    // down would have them.
    for (int line : { 32, 92, 152, 212, 272, 332, 392, 452, 511, 572, 632 })
    {
        // Averages rows line and line + 1, so a guide line counts whichever of the two rows it
        // lands on.
        const float onLine = 0.5f * (rowMean (image, line, 40, 340) + rowMean (image, line + 1, 40, 340));
        // The mirror rows, 711 - line and 710 - line, are where a border drawn upside down would
        // put its lines.
        const float flipped = 0.5f * (rowMean (image, 711 - line, 40, 340) + rowMean (image, 710 - line, 40, 340));

        EXPECT_GT (onLine, (float) field.g + 8.0f) << "guide line at row " << line;
        EXPECT_NEAR (flipped, (float) field.g, 3.0f) << "row " << 711 - line;
        // The drawn brightness must also match the reference picture's own guide lines within 8.
        EXPECT_NEAR (onLine, 0.5f * (rowMean (reference, line, 40, 340) + rowMean (reference, line + 1, 40, 340)), 8.0f);
    }

    EXPECT_THAT (pixel (image, { 300, 200 }), IsNear (field, 2));
    EXPECT_THAT (pixel (image, { 200, 420 }), IsNear (field, 2));
    // Each check samples the frame at the middle of one edge, a few pixels in.
    EXPECT_THAT (pixel (image, { 6, 356 }), IsNear (frameGrey, 4)) << "frame, left";
    EXPECT_THAT (pixel (image, { 705, 356 }), IsNear (frameGrey, 4)) << "frame, right";
    EXPECT_THAT (pixel (image, { 356, 5 }), IsNear (frameGrey, 4)) << "frame, top";
    EXPECT_THAT (pixel (image, { 356, 706 }), IsNear (frameGrey, 4)) << "frame, bottom";
}

TEST_F (DisplayRender, PointsLandWhereAndInTheColoursTheyShould)
{
    // Four visible points plus one at row 512, which must leave no mark.
    publish (ProcessorAccess::engine (processor), 0, { whitePoint, bluePoint, yellowPoint, negativePoint,
                                     { 0.0f, 512.0f, 1000.0f, 0 } });     // above 22050 Hz: skipped

    auto panel = makePanel();
    const auto image = render (*panel);

    const auto white = pointCentre (whitePoint.pan, whitePoint.row);
    // Pins pointCentre itself to the worked position, so a change in its formula shows up here
    // before any colour check.
    EXPECT_EQ (white, juce::Point<int> (188, 520));

    EXPECT_THAT (pixel (image, white), IsNear ((Rgb { 255, 255, 255 }), 25));
    // Blue keeps the field's red and green, and yellow keeps its blue: only the channels a point
    // adds rise above the field.
    EXPECT_THAT (pixel (image, pointCentre (bluePoint.pan, bluePoint.row)), IsNear ((Rgb { 19, 19, 255 }), 25));
    EXPECT_THAT (pixel (image, pointCentre (yellowPoint.pan, yellowPoint.row)), IsNear ((Rgb { 255, 255, 19 }), 25));
    EXPECT_THAT (pixel (image, pointCentre (negativePoint.pan, negativePoint.row)), IsNear (field, 2));

    // A round spot: bright near its centre, nothing left half a sprite (50 pixels) away.
    EXPECT_GT (pixel (image, white + juce::Point<int> (10, 0)).r, 60);
    EXPECT_THAT (pixel (image, white + juce::Point<int> (0, 55)), IsNear (field, 2));
    EXPECT_THAT (pixel (image, white + juce::Point<int> (-55, 0)), IsNear (field, 2));

    // The viewport keeps the points off the frame: a point at the far left is centred at x = 24.
    EXPECT_THAT (pixel (image, { 6, 356 }), IsNear (frameGrey, 4));
}

TEST_F (DisplayRender, PointSizeFollowsTheParameterAndThePanel)
{
    TestHelpers::setNormalised (processor, "parPointSize", 1.0f);     // 200 pixels at scale 1
    publish (ProcessorAccess::engine (processor), 2, { whitePoint });

    auto panel = makePanel();
    const auto image = render (*panel);
    const auto white = pointCentre (whitePoint.pan, whitePoint.row);

    // 55 pixels from the centre lies inside a 200-pixel sprite: (1 - 0.55)^5 x 255 = 4.7 above the field.
    EXPECT_GT (pixel (image, white + juce::Point<int> (0, 55)).r, field.r + 2);
    // 105 pixels lies just outside the radius of a 200-pixel sprite.
    EXPECT_THAT (pixel (image, white + juce::Point<int> (0, 105)), IsNear (field, 2));
}

TEST_F (DisplayRender, ABrokenPointProgramSkipsThePointsAndKeepsTheBorder)
{
    publish (ProcessorAccess::engine (processor), 0, { whitePoint });

    auto sources = ShaderSources::embedded();
    // Compiling fails because undefinedColour is never declared, so only the point program fails.
    sources.pointFragment = "#version 120\nvoid main() { gl_FragColor = undefinedColour; }\n";

    auto panel = makePanel (sources);
    const auto image = render (*panel);

    EXPECT_EQ (GL_MainPanelAccess::pointProgram (*panel), nullptr);
    EXPECT_EQ (GL_MainPanelAccess::pointAttributes (*panel), nullptr);
    // The program list then holds just the border program, which keeps drawing the frame and the
    // guide lines.
    ASSERT_EQ (GL_MainPanelAccess::shaderPrograms (*panel).size(), 1);
    EXPECT_EQ (GL_MainPanelAccess::borderProgram (*panel), GL_MainPanelAccess::shaderPrograms (*panel)[0]);
    EXPECT_NE (GL_MainPanelAccess::borderAttributes (*panel), nullptr);

    EXPECT_THAT (pixel (image, pointCentre (whitePoint.pan, whitePoint.row)), IsNear (field, 2));
    EXPECT_THAT (pixel (image, { 6, 356 }), IsNear (frameGrey, 4));
    // Rows 32 and 33 carry a guide line, so together they must be clearly brighter than twice the
    // field.
    EXPECT_GT (rowMean (image, 32, 40, 340) + rowMean (image, 33, 40, 340), 2.0f * (float) field.g + 16.0f);
}

TEST_F (DisplayRender, ABrokenBorderProgramDrawsThePointsOnThePlainField)
{
    publish (ProcessorAccess::engine (processor), 0, { whitePoint, bluePoint });

    auto sources = ShaderSources::embedded();
    // The missing semicolon after the assignment makes the border vertex stage fail to compile.
    sources.borderVertex = "#version 120\nattribute vec4 position;\nvoid main() { gl_Position = position }\n";

    auto panel = makePanel (sources);
    const auto image = render (*panel);

    EXPECT_EQ (GL_MainPanelAccess::borderProgram (*panel), nullptr);
    EXPECT_EQ (GL_MainPanelAccess::borderAttributes (*panel), nullptr);
    // The uniforms go along with the border program, and the point program is then the only one
    // left.
    EXPECT_EQ (GL_MainPanelAccess::uniforms (*panel), nullptr);
    ASSERT_EQ (GL_MainPanelAccess::shaderPrograms (*panel).size(), 1);
    EXPECT_EQ (GL_MainPanelAccess::pointProgram (*panel), GL_MainPanelAccess::shaderPrograms (*panel)[0]);

    EXPECT_THAT (pixel (image, pointCentre (whitePoint.pan, whitePoint.row)), IsNear ((Rgb { 255, 255, 255 }), 25));
    EXPECT_THAT (pixel (image, pointCentre (bluePoint.pan, bluePoint.row)), IsNear ((Rgb { 19, 19, 255 }), 25));
    // With no border program the edge pixel is plain field, checked with a tighter tolerance than
    // the frame.
    EXPECT_THAT (pixel (image, { 6, 356 }), IsNear (field, 1)) << "no frame without the border program";
    EXPECT_THAT (pixel (image, { 0, 0 }), IsNear (field, 1));
}

TEST_F (DisplayRender, ProgramsThatDoNotLinkAreNeverUsed)
{
    publish (ProcessorAccess::engine (processor), 0, { whitePoint });

    // Each stage compiles, but the varying the fragment stage reads is never written.
    auto sources = ShaderSources::embedded();
    // This position-only point vertex stage never writes the varyings that the embedded point
    // fragment stage reads.
    sources.pointVertex = "#version 120\nattribute vec4 position;\nvoid main() { gl_Position = position; }\n";
    // Reads a varying called elsewhere, which the embedded border vertex stage never writes.
    sources.borderFragment = "#version 120\nvarying vec2 elsewhere;\nvoid main() { gl_FragColor = vec4 (elsewhere, 0.0, 1.0); }\n";

    auto panel = makePanel (sources);
    const auto image = render (*panel);

    // Both programs fail to link, so nothing is kept and the whole image, frame included, stays
    // plain field.
    EXPECT_TRUE (GL_MainPanelAccess::shaderPrograms (*panel).isEmpty());
    EXPECT_EQ (GL_MainPanelAccess::pointProgram (*panel), nullptr);
    EXPECT_EQ (GL_MainPanelAccess::borderProgram (*panel), nullptr);
    EXPECT_THAT (pixel (image, pointCentre (whitePoint.pan, whitePoint.row)), IsNear (field, 1));
    EXPECT_THAT (pixel (image, { 6, 356 }), IsNear (field, 1));
}

namespace
{
    // Counts of GL objects of each kind that exist in the current context.
    struct LiveObjects
    {
        int buffers = 0, programs = 0, textures = 0;

        bool operator== (const LiveObjects& o) const
        {
            return buffers == o.buffers && programs == o.programs && textures == o.textures;
        }
    };

    std::ostream& operator<< (std::ostream& os, const LiveObjects& l)
    {
        return os << l.buffers << " buffers, " << l.programs << " programs, " << l.textures << " textures";
    }

    // Probes names 1 to 2047 only, so any object with a larger name goes uncounted. Must run with
    // the context current.
    LiveObjects countLiveObjects()
    {
        // GL keeps a deleted program alive while it is still the current one.
        glUseProgram (0);

        LiveObjects live;

        for (GLuint name = 1; name < 2048; ++name)
        {
            live.buffers += glIsBuffer (name) ? 1 : 0;
            live.programs += glIsProgram (name) ? 1 : 0;
            live.textures += glIsTexture (name) ? 1 : 0;
        }

        return live;
    }
}

TEST_F (DisplayRender, ContextCreatedTwiceOrClosedTwiceReleasesOnce)
{
    publish (ProcessorAccess::engine (processor), 0, { whitePoint });

    auto panel = makePanel();

    LiveObjects running, afterSecondCreate, afterClose, afterSecondClose, rebuilt;
    bool sentinelsSurvived = false;

    // On the render thread, with the context current, between two frames.
    panel->hookFrame = 2;
    // The capture comes after the hook's frame, so the frame read back was drawn with the set
    // rebuilt inside the hook.
    panel->captureFrame = 4;
    panel->afterFrame = [&] (CapturingPanel& p)
    {
        running = countLiveObjects();

        // A second create while the objects exist must leave the counts unchanged.
        p.newOpenGLContextCreated();
        afterSecondCreate = countLiveObjects();

        // The first close must free 3 buffers, 2 programs and 1 texture, as the expectation below
        // states.
        p.openGLContextClosing();
        afterClose = countLiveObjects();

        // Names freed by the first closing may be handed out again: a second release must not
        // delete what now holds them.
        GLuint sentinels[6] = {};
        // glGenBuffers only reserves names. A buffer object exists, and glIsBuffer reports it,
        // only once it has been bound.
        glGenBuffers (6, sentinels);

        for (auto name : sentinels)
            glBindBuffer (GL_ARRAY_BUFFER, name);

        glBindBuffer (GL_ARRAY_BUFFER, 0);

        // If this second close deleted by stored names, it could destroy the sentinels. The count
        // must instead rise by exactly the six sentinels.
        p.openGLContextClosing();
        afterSecondClose = countLiveObjects();

        sentinelsSurvived = true;

        for (auto name : sentinels)
            sentinelsSurvived = sentinelsSurvived && glIsBuffer (name);

        // Deleted before the rebuild, so rebuilt can be compared with running.
        glDeleteBuffers (6, sentinels);

        p.newOpenGLContextCreated();
        rebuilt = countLiveObjects();
    };

    const auto image = render (*panel);

    EXPECT_EQ (afterSecondCreate, running);
    EXPECT_EQ (afterClose, (LiveObjects { running.buffers - 3, running.programs - 2, running.textures - 1 }));
    EXPECT_EQ (afterSecondClose, (LiveObjects { afterClose.buffers + 6, afterClose.programs, afterClose.textures }));
    EXPECT_TRUE (sentinelsSurvived);
    EXPECT_EQ (rebuilt, running);

    // And the rebuilt set draws as before.
    EXPECT_THAT (pixel (image, pointCentre (whitePoint.pan, whitePoint.row)), IsNear ((Rgb { 255, 255, 255 }), 25));
    EXPECT_THAT (pixel (image, { 6, 356 }), IsNear (frameGrey, 4));
}

TEST_F (DisplayRender, DestroyedWhileRendering)
{
    publish (ProcessorAccess::engine (processor), 0, { whitePoint, bluePoint });

    // The panel's own destructor must stop the render thread before anything it draws with goes.
    for (int round = 0; round < 4; ++round)
    {
        // A plain GL_MainPanel, not CapturingPanel, so only the panel's own destructor stops the
        // render thread.
        auto panel = std::make_unique<GL_MainPanel> (processor);
        show (*panel, 712);

        std::atomic<bool> built { false };
        auto* p = panel.get();

        // Waits until the render thread has built the point cloud, so each destruction happens
        // while drawing is under way.
        ASSERT_TRUE (pumpUntil ([&]
        {
            if (GL_MainPanelAccess::context (*p).isAttached())
                GL_MainPanelAccess::context (*p).executeOnGLThread ([&] (juce::OpenGLContext&) { built = GL_MainPanelAccess::pointCloud (*p) != nullptr; }, false);

            return built.load();
        }));

        // Renders for 0, 50, 100 and 150 ms more before destruction, so each round stops the
        // render thread at a different point.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50 * round);
        panel.reset();
    }
}

namespace
{
    // A frame that looks like a mix: bass in the centre, a chord to the left, a voice just right of
    // centre, a pad to the right, hi-hats further right, and a noise floor everywhere.
    std::vector<DisplayPoint> musicLikeFrame()
    {
        // A fixed seed, so every run produces the same frame.
        std::mt19937 random (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        // About 21.53 Hz per bin, which puts 22050 Hz at bin 1024.
        constexpr float binHz = 44100.0f * 4.0f / 8192.0f;
        // For example, 440 Hz gives 45.088234 × 5.75 ≈ 259.3. The result is clamped to rows
        // 0..511.
        auto rowOf = [] (float hz) { return juce::jlimit (0.0f, 511.0f, 45.088234f * (std::log2 (hz / 440.0f) + 5.75f)); };

        // One point per bin. Bins 1024..4095 lie at or above 22050 Hz and get row 512, which the
        // display skips.
        std::vector<DisplayPoint> frame (4096);

        for (size_t i = 0; i < frame.size(); ++i)
        {
            const float hz = juce::jmax (1.0f, (float) i * binHz);
            // Noise floor: pan anywhere, amplitude 0.3 to 3.3 weighted towards the low end, age
            // 0..11.
            frame[i] = { unit (random) * 2.0f - 1.0f, hz >= 22050.0f ? 512.0f : rowOf (hz),
                         0.3f + 3.0f * unit (random) * unit (random), (int32_t) (unit (random) * 12.0f) };
        }

        // Overwrites the nearest bin to each of count harmonics and its two neighbours. Partials
        // whose bins fall outside 1..1023 are dropped.
        auto addPartials = [&] (float f0, int count, float pan, float spread, float level, int ageFrom, int ageTo)
        {
            for (int h = 1; h <= count; ++h)
            {
                const float hz = f0 * (float) h;
                const int bin = juce::roundToInt (hz / binHz);

                for (int k = bin - 1; k <= bin + 1; ++k)
                {
                    if (k < 1 || k >= 1024)
                        continue;

                    auto& point = frame[(size_t) k];
                    point.pan = juce::jlimit (-1.0f, 1.0f, pan + spread * (unit (random) * 2.0f - 1.0f));
                    // The row is jittered by at most ±0.2 % of the frequency.
                    point.row = rowOf (hz * (1.0f + 0.004f * (unit (random) - 0.5f)));
                    // Amplitude falls as h^1.1 across the harmonics, and each neighbour bin gets
                    // 0.3 of the centre's amplitude.
                    point.amplitude = level / std::pow ((float) h, 1.1f) * (k == bin ? 1.0f : 0.3f);
                    // unit stays below 1, so the age is uniform over ageFrom..ageTo inclusive.
                    point.age = ageFrom + (int32_t) (unit (random) * (float) (ageTo - ageFrom + 1));
                }
            }
        };

        addPartials (55.0f, 10, 0.0f, 0.04f, 600.0f, 6, 9);                 // bass
        addPartials (82.41f, 6, -0.05f, 0.05f, 300.0f, 0, 0);               // a fresh bass note
        for (float f0 : { 261.63f, 329.63f, 392.0f })
            addPartials (f0, 12, -0.4f, 0.06f, 160.0f, 2, 4);                // piano chord
        addPartials (220.0f, 24, 0.08f, 0.03f, 120.0f, -1, 1);               // voice, fresh onsets
        for (float f0 : { 146.83f, 185.0f, 277.18f })
            addPartials (f0, 10, 0.5f, 0.12f, 40.0f, 7, 10);                 // pad

        // Every second bin from 278 to 742. Only pan, amplitude and age change; the row stays as
        // the noise fill set it.
        for (int k = (int) (6000.0f / binHz); k < (int) (16000.0f / binHz); k += 2)
        {
            auto& point = frame[(size_t) k];
            point.pan = juce::jlimit (-1.0f, 1.0f, 0.6f + 0.3f * (unit (random) * 2.0f - 1.0f));
            point.amplitude = 1.5f + 14.0f * unit (random) * unit (random);
            point.age = (int32_t) (unit (random) * 6.0f);
        }

        return frame;
    }
}

// Renders the display for a person to look at: run with --gtest_also_run_disabled_tests and
// TESSARINE_SCREENSHOT_DIR naming a folder.
TEST_F (DisplayRender, DISABLED_Screenshots)
{
    // Falls back to the system temporary folder when the variable is unset.
    const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable (
        "TESSARINE_SCREENSHOT_DIR", juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName()));
    folder.createDirectory();

    publish (ProcessorAccess::engine (processor), 1, musicLikeFrame());

    auto save = [&folder] (const juce::Image& image, const juce::String& name)
    {
        // FileOutputStream opens an existing file at its end. Moving to 0 and truncating replaces
        // an earlier screenshot instead of appending to it.
        juce::FileOutputStream out (folder.getChildFile (name));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    };

    for (int side : { 712, 474 })
    {
        for (bool withHelp : { false, true })
        {
            auto panel = makePanel();
            panel->helpOverlay.infoScale = (float) side / 712.0f;

            if (withHelp)
            {
                panel->setSize (side, side);
                panel->helpOverlay.setHelpText ("parZ1SustainGain");
                panel->helpOverlay.setVisible (true);
            }

            const auto name = "display-" + juce::String (side) + (withHelp ? "-help" : "");
            // The framebuffer alone, before the overlays are composited on top.
            save (render (*panel, side), name + "-gl.png");

            // What the window shows, the overlays composited over the drawn frame.
            const int shownFrame = panel->framesDrawn + 5;
            ASSERT_TRUE (pumpUntil ([&] { return panel->framesDrawn >= shownFrame; }));

            std::vector<uint32_t> shown;
            // Reads the side × side pixels of the panel's native window through XTestSupport.
            ASSERT_TRUE (XTestSupport::readWindow ((unsigned long) (juce::pointer_sized_uint) panel->getPeer()->getNativeHandle(),
                                                   side, side, shown));

            juce::Image window (juce::Image::RGB, side, side, false, juce::SoftwareImageType());

            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    window.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | shown[(size_t) (y * side + x)])));

            save (window, name + ".png");
        }
    }
}

TEST_F (DisplayRender, RenderingScaleTwoFillsTheFramebuffer)
{
    // 356 component pixels at scale 2: a 712-pixel framebuffer, with the border filling it and
    // the points in the same inner viewport as a 712-pixel panel at scale 1.
    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    publish (ProcessorAccess::engine (processor), 0, { whitePoint, bluePoint });

    auto panel = makePanel();
    const auto image = render (*panel, 356);
    // Restored right after the render, so the tests that follow in the same process run at scale
    // 1.
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);

    ASSERT_EQ (image.getWidth(), 712);
    EXPECT_THAT (pixel (image, pointCentre (whitePoint.pan, whitePoint.row)), IsNear ((Rgb { 255, 255, 255 }), 25));
    EXPECT_THAT (pixel (image, pointCentre (bluePoint.pan, bluePoint.row)), IsNear ((Rgb { 19, 19, 255 }), 25));
    EXPECT_THAT (pixel (image, { 6, 356 }), IsNear (frameGrey, 4));
    EXPECT_THAT (pixel (image, { 705, 356 }), IsNear (frameGrey, 4));

    // Point sizes are in framebuffer pixels: half the panel, half the sprite (50 pixels).
    EXPECT_THAT (pixel (image, pointCentre (whitePoint.pan, whitePoint.row) + juce::Point<int> (0, 30)), IsNear (field, 2));
}
