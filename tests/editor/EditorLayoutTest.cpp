// The editor's sizing and layout: the design rectangles at every size the window can take, and the
// height the processor keeps for the next editor.
#include "EditorFixture.h"

namespace
{
    struct EditorLayoutTest  : public EditorFixture {};
}

TEST_F (EditorLayoutTest, OpensAtTheDefaultSizeWithTheLayoutScaled)
{
    // With uiHeight at 0 the editor opens at 682 x 533. The scale is 682 / 1024 = 0.666015625, and
    // 533 keeps the 1024:800 ratio (682 * 800 / 1024 = 532.8, rounded).
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);

    EXPECT_EQ (e.getWidth(), 682);
    EXPECT_EQ (e.getHeight(), 533);
    EXPECT_EQ (EditorAccess::editorScale (e), 0.666015625f);
    EXPECT_EQ (e.aspectRatio, 1024.0f / 800.0f);
    EXPECT_EQ (EditorAccess::resources (e).getDesignWidth(), 1024);
    EXPECT_EQ (EditorAccess::resources (e).getDesignHeight(), 800);

    // Each design rectangle is multiplied by the scale and rounded. The display's 712 x 712 at 8,
    // 8 gives 474.2 at 5.3, so 474 at 5.
    EXPECT_EQ (EditorAccess::displayPanel (e).getBounds(), Rect (5, 5, 474, 474));
    // The gain dials of zones 0 and 7 share one rectangle, because each zone's controls occupy the
    // same place on the card. For example 750 * 0.666 = 499.5 rounds to 500.
    EXPECT_EQ (EditorAccess::onsetGainDials (e)[0].getBounds(), Rect (500, 52, 67, 67));
    EXPECT_EQ (EditorAccess::onsetGainDials (e)[7].getBounds(), Rect (500, 52, 67, 67));
    EXPECT_EQ (EditorAccess::helpButton (e).getBounds(), Rect (595, 436, 33, 33));
    EXPECT_EQ (popup.getWidth(), 53);
    EXPECT_EQ (popup.getHeight(), 18);

    // The scale reaches the puck and the display's point size and help overlay.
    EXPECT_EQ (EditorAccess::linearLookAndFeel (e).lookAndFeelScale, 0.666015625f);
    // The display's point-size scale is its scaled width over its design width of 712.
    EXPECT_NEAR (EditorAccess::displayPanel (e).pointSizeScale.load(), 474.0f / 712.0f, 1.0e-3f);

    // Built while hidden: the stored height is not touched.
    EXPECT_EQ (processor.uiHeight.load(), 0);
}

TEST_F (EditorLayoutTest, StoredHeightSetsTheSizeWithinTheLimits)
{
    // Each case gives a stored height, then the expected window size. A stored height of 0 gives
    // the 533 default, and other heights are clamped to 400..800. The width follows from the
    // height at 1024:800, so 600 gives 768, and both 300 and -5 give 400 and 512.
    const struct { int stored, width, height; } cases[] =
    {
        { 0,    682,  533 },
        { 533,  682,  533 },
        { 600,  768,  600 },
        { 800,  1024, 800 },
        { 1200, 1024, 800 },
        { 300,  512,  400 },
        { 400,  512,  400 },
        // What a damaged saved state can leave behind opens within the limits too.
        { 100000, 1024, 800 },
        { 2147483647, 1024, 800 },
        { -5, 512, 400 },
    };

    for (const auto& c : cases)
    {
        // This is set before open() because the editor takes its size from the stored height while
        // it is being built.
        processor.uiHeight = c.stored;
        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width) << c.stored;
        EXPECT_EQ (e.getHeight(), c.height) << c.stored;
        // The scale is always width / 1024, so a width of 768 gives 0.75.
        EXPECT_EQ (EditorAccess::editorScale (e), (float) c.width / 1024.0f) << c.stored;
        // Each editor is closed before the next one opens, so that only one exists at a time.
        close();
    }
}

// At a height of 800 the scale is exactly 1, so every bound must equal its design rectangle with
// no rounding.
TEST_F (EditorLayoutTest, FullSizePlacesEveryControlOnItsDesignRectangle)
{
    processor.uiHeight = 800;
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);

    // Zone 3 stands in for all zones, since every zone's controls share the same rectangles.
    const std::pair<juce::Component*, Rect> expected[] =
    {
        { &EditorAccess::onsetGainDials (e)[3],   { 750,  78, 100, 100 } },
        { &EditorAccess::sustainGainDials (e)[3], { 894,  78, 100, 100 } },
        { &EditorAccess::onsetLengthDials (e)[3], { 750, 238, 100, 100 } },
        { &EditorAccess::panDials (e)[3],         { 894, 238, 100, 100 } },
        { &EditorAccess::lockButtons (e)[3],      { 847, 104,  50,  50 } },
        { &EditorAccess::ellipseButtons (e)[3],   { 823, 390,  50,  50 } },
        { &EditorAccess::soloButton (e),          { 750, 470,  50,  50 } },
        { &EditorAccess::invertButton (e),        { 750, 550,  50,  50 } },
        { &EditorAccess::bypassButton (e),        { 750, 630,  50,  50 } },
        { &EditorAccess::helpButton (e),          { 894, 654,  50,  50 } },
        { &EditorAccess::averagingDial (e),       { 894, 512, 100, 100 } },
        { &EditorAccess::intensitySlider (e),     {  22, 733, 164,  34 } },
        { &EditorAccess::pointSizeSlider (e),     { 238, 733, 164,  34 } },
        { &EditorAccess::zoneSelector (e),        { 840,  24,  64,  40 } },
        { &EditorAccess::displayPanel (e),   {   8,   8, 712, 712 } },
        { &EditorAccess::logoButton (e),          { 768, 748, 224,  32 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (popup.getWidth(), 80);
    EXPECT_EQ (popup.getHeight(), 28);
}

// At scale 0.5, odd design values land on halves, and ties go to the even neighbour: 847 * 0.5 =
// 423.5 becomes 424, and 823 * 0.5 = 411.5 becomes 412.
TEST_F (EditorLayoutTest, SmallerSizesRoundEachValueToNearestWithTiesToEven)
{
    processor.uiHeight = 400;
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);
    ASSERT_EQ (e.getWidth(), 512);

    EXPECT_EQ (EditorAccess::lockButtons (e)[0].getX(), 424);          // 423.5
    EXPECT_EQ (EditorAccess::ellipseButtons (e)[0].getX(), 412);       // 411.5
    // Halving (22, 733, 164, 34) gives 366.5 for y, which rounds to the even 366.
    EXPECT_EQ (EditorAccess::intensitySlider (e).getBounds(), Rect (11, 366, 82, 17));
    EXPECT_EQ (popup.getWidth(), 40);
    EXPECT_EQ (popup.getHeight(), 14);
    close();

    processor.uiHeight = 600;
    auto& e2 = open();
    ASSERT_EQ (e2.getWidth(), 768);

    // At scale 0.75 a 50-pixel button is 37.5 wide, which rounds to the even 38.
    for (auto* button : { &EditorAccess::soloButton (e2), &EditorAccess::invertButton (e2), &EditorAccess::bypassButton (e2), &EditorAccess::helpButton (e2), &EditorAccess::lockButtons (e2)[0], &EditorAccess::ellipseButtons (e2)[5] })
        EXPECT_EQ (button->getBounds().getWidth(), 38) << button->getName();

    EXPECT_EQ (EditorAccess::helpButton (e2).getY(), 490);             // 490.5
}

TEST_F (EditorLayoutTest, ResizesStayAtTheRatioAndInsideTheLimits)
{
    auto& e = open();
    // The editor is made visible so that each resize is stored in uiHeight.
    e.setVisible (true);

    // A 2000 x 1500 request clamps to the maximum and 100 x 80 clamps to the minimum. For 800 x
    // 600 the height is derived from the width: 800 * 800 / 1024 = 625.
    const struct { int w, h, width, height; } cases[] =
    {
        { 2000, 1500, 1024, 800 },
        { 100,  80,   512,  400 },
        { 800,  600,  800,  625 },     // both sides changed: the width leads
        { 768,  600,  768,  600 },
    };

    for (const auto& c : cases)
    {
        // The request is resized through the editor's size constraints, as a host drag would be,
        // rather than set directly.
        e.setBoundsConstrained ({ 0, 0, c.w, c.h });
        EXPECT_EQ (e.getWidth(), c.width) << c.w;
        EXPECT_EQ (e.getHeight(), c.height) << c.w;
        EXPECT_EQ (processor.uiHeight.load(), c.height) << c.w;
    }
}

TEST_F (EditorLayoutTest, HeightIsStoredWhileVisibleAndOnClose)
{
    auto& e = open();

    // The size is applied while the editor is hidden, but uiHeight is not written.
    e.setSize (768, 600);                        // hidden: nothing stored yet
    EXPECT_EQ (processor.uiHeight.load(), 0);

    e.setVisible (true);
    e.setSize (1024, 800);
    EXPECT_EQ (processor.uiHeight.load(), 800);

    e.setVisible (false);
    // Once the editor is hidden again, resizing stops updating uiHeight, so it keeps the 800 from
    // the visible resize.
    e.setSize (768, 600);
    EXPECT_EQ (processor.uiHeight.load(), 800);

    close();                                     // closing stores the height, visible or not
    EXPECT_EQ (processor.uiHeight.load(), 600);

    // The next editor takes its size from the height stored on close.
    EXPECT_EQ (open().getHeight(), 600);
}

TEST_F (EditorLayoutTest, RestoringStateResizesAnOpenEditor)
{
    juce::MemoryBlock probe;
    processor.getStateInformation (probe);

    // Without saved state there is no uiHeight attribute to edit, so the test cannot run.
    if (probe.isEmpty())
        GTEST_SKIP() << "the processor does not save state in this build";

    auto& e = open();
    e.setVisible (true);

    // Each width is derived from the stored height, for example 512 * 1024 / 800 = 655.36, which
    // becomes 655.
    const struct { int stored, width; } cases[] = { { 600, 768 }, { 512, 655 }, { 533, 682 }, { 800, 1024 } };

    for (const auto& c : cases)
    {
        // The saved state is decoded afresh in each round, so uiHeight is the only attribute that
        // differs.
        auto xml = juce::AudioProcessor::getXmlFromBinary (probe.getData(), (int) probe.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("uiHeight", c.stored);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        // The state is restored while the editor is open and visible, and the checks below expect
        // the editor to resize at once.
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (e.getWidth(), c.width) << c.stored;
        EXPECT_EQ (e.getHeight(), c.stored);
        EXPECT_EQ (EditorAccess::editorScale (e), (float) c.width / 1024.0f);
        EXPECT_EQ (processor.uiHeight.load(), c.stored);
    }
}
