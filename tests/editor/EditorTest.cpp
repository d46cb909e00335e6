#include "TessarineAudioProcessorEditor.h"
#include "ParameterIds.h"
#include "TessarineAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

namespace
{
    using Rect = juce::Rectangle<int>;

    // An editor opened and closed the way hosts do it.
    struct EditorTest  : public ::testing::Test
    {
        void TearDown() override    { close(); }

        TessarineAudioProcessorEditor& open()
        {
            editor.reset (dynamic_cast<TessarineAudioProcessorEditor*> (processor.createEditorIfNeeded()));
            jassert (editor != nullptr);
            editor->launchUrl = [this] (const juce::String& address) { launchedUrls.add (address); };
            return *editor;
        }

        void close()
        {
            if (editor != nullptr)
            {
                processor.editorBeingDeleted (editor.get());
                editor.reset();
            }
        }

        // Delivers posted messages: the zone selector's first change notification among them.
        static void pump (int milliseconds = 40)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        }

        static juce::MouseEvent eventFor (juce::Component& component)
        {
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, &component, &component, now, {}, now, 0, false };
        }

        void hover (juce::Component& component)     { editor->mouseEnter (eventFor (component)); }
        void leave (juce::Component& component)     { editor->mouseExit (eventFor (component)); }

        std::vector<juce::Component*> zoneControls (int zoneIndex)
        {
            const auto i = (size_t) zoneIndex;
            return { &editor->onsetGainDials[i], &editor->sustainGainDials[i], &editor->onsetLengthDials[i],
                     &editor->panDials[i], &editor->lockButtons[i], &editor->ellipseButtons[i] };
        }

        std::vector<int> zonesWithVisibleControls()
        {
            std::vector<int> zones;

            for (int z = 0; z < 8; ++z)
            {
                int visible = 0;
                for (auto* c : zoneControls (z))
                    visible += c->isVisible() ? 1 : 0;

                if (visible == 6)
                    zones.push_back (z);
                else
                    EXPECT_EQ (visible, 0) << "zone " << z + 1 << " is half visible";
            }

            return zones;
        }

        TessarineAudioProcessor processor;
        std::unique_ptr<TessarineAudioProcessorEditor> editor;
        juce::StringArray launchedUrls;
    };
}

//==============================================================================
TEST_F (EditorTest, OpensAtTheDefaultSizeWithTheLayoutScaled)
{
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 682);
    EXPECT_EQ (e.getHeight(), 533);
    EXPECT_EQ (e.editorScale, 0.666015625f);
    EXPECT_EQ (e.aspectRatio, 1024.0f / 800.0f);
    EXPECT_EQ (e.designWidth, 1024);
    EXPECT_EQ (e.designHeight, 800);

    EXPECT_EQ (e.displayPanel->getBounds(), Rect (5, 5, 474, 474));
    EXPECT_EQ (e.onsetGainDials[0].getBounds(), Rect (500, 52, 67, 67));
    EXPECT_EQ (e.onsetGainDials[7].getBounds(), Rect (500, 52, 67, 67));
    EXPECT_EQ (e.helpButton.getBounds(), Rect (595, 436, 33, 33));
    EXPECT_EQ (e.valuePopup.getWidth(), 53);
    EXPECT_EQ (e.valuePopup.getHeight(), 18);

    // The scale reaches the puck and the display's point size and help overlay.
    EXPECT_EQ (e.linearLookAndFeel->lookAndFeelScale, 0.666015625f);
    EXPECT_NEAR (e.displayPanel->pointSizeScale.load(), 474.0f / 712.0f, 1.0e-3f);

    // Built while hidden: the stored height is not touched.
    EXPECT_EQ (processor.uiHeight.load(), 0);
}

TEST_F (EditorTest, StoredHeightSetsTheSizeWithinTheLimits)
{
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
        processor.uiHeight = c.stored;
        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width) << c.stored;
        EXPECT_EQ (e.getHeight(), c.height) << c.stored;
        EXPECT_EQ (e.editorScale, (float) c.width / 1024.0f) << c.stored;
        close();
    }
}

TEST_F (EditorTest, FullSizePlacesEveryControlOnItsDesignRectangle)
{
    processor.uiHeight = 800;
    auto& e = open();

    const std::pair<juce::Component*, Rect> expected[] =
    {
        { &e.onsetGainDials[3],   { 750,  78, 100, 100 } },
        { &e.sustainGainDials[3], { 894,  78, 100, 100 } },
        { &e.onsetLengthDials[3], { 750, 238, 100, 100 } },
        { &e.panDials[3],         { 894, 238, 100, 100 } },
        { &e.lockButtons[3],      { 847, 104,  50,  50 } },
        { &e.ellipseButtons[3],   { 823, 390,  50,  50 } },
        { &e.soloButton,          { 750, 470,  50,  50 } },
        { &e.invertButton,        { 750, 550,  50,  50 } },
        { &e.bypassButton,        { 750, 630,  50,  50 } },
        { &e.helpButton,          { 894, 654,  50,  50 } },
        { &e.averagingDial,       { 894, 512, 100, 100 } },
        { &e.intensitySlider,     {  22, 733, 164,  34 } },
        { &e.pointSizeSlider,     { 238, 733, 164,  34 } },
        { &e.zoneSelector,        { 840,  24,  64,  40 } },
        { e.displayPanel.get(),   {   8,   8, 712, 712 } },
        { &e.logoButton,          { 768, 748, 224,  32 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    EXPECT_EQ (e.valuePopup.getWidth(), 80);
    EXPECT_EQ (e.valuePopup.getHeight(), 28);
}

TEST_F (EditorTest, SmallerSizesRoundEachValueToNearestWithTiesToEven)
{
    processor.uiHeight = 400;
    auto& e = open();
    ASSERT_EQ (e.getWidth(), 512);

    EXPECT_EQ (e.lockButtons[0].getX(), 424);          // 423.5
    EXPECT_EQ (e.ellipseButtons[0].getX(), 412);       // 411.5
    EXPECT_EQ (e.intensitySlider.getBounds(), Rect (11, 366, 82, 17));
    EXPECT_EQ (e.valuePopup.getWidth(), 40);
    EXPECT_EQ (e.valuePopup.getHeight(), 14);
    close();

    processor.uiHeight = 600;
    auto& e2 = open();
    ASSERT_EQ (e2.getWidth(), 768);

    for (auto* button : { &e2.soloButton, &e2.invertButton, &e2.bypassButton, &e2.helpButton, &e2.lockButtons[0], &e2.ellipseButtons[5] })
        EXPECT_EQ (button->getBounds().getWidth(), 38) << button->getName();

    EXPECT_EQ (e2.helpButton.getY(), 490);             // 490.5
}

TEST_F (EditorTest, ResizesStayAtTheRatioAndInsideTheLimits)
{
    auto& e = open();
    e.setVisible (true);

    const struct { int w, h, width, height; } cases[] =
    {
        { 2000, 1500, 1024, 800 },
        { 100,  80,   512,  400 },
        { 800,  600,  800,  625 },     // both sides changed: the width leads
        { 768,  600,  768,  600 },
    };

    for (const auto& c : cases)
    {
        e.setBoundsConstrained ({ 0, 0, c.w, c.h });
        EXPECT_EQ (e.getWidth(), c.width) << c.w;
        EXPECT_EQ (e.getHeight(), c.height) << c.w;
        EXPECT_EQ (processor.uiHeight.load(), c.height) << c.w;
    }
}

TEST_F (EditorTest, HeightIsStoredWhileVisibleAndOnClose)
{
    auto& e = open();

    e.setSize (768, 600);                        // hidden: nothing stored yet
    EXPECT_EQ (processor.uiHeight.load(), 0);

    e.setVisible (true);
    e.setSize (1024, 800);
    EXPECT_EQ (processor.uiHeight.load(), 800);

    e.setVisible (false);
    e.setSize (768, 600);
    EXPECT_EQ (processor.uiHeight.load(), 800);

    close();                                     // closing stores the height, visible or not
    EXPECT_EQ (processor.uiHeight.load(), 600);

    EXPECT_EQ (open().getHeight(), 600);
}

TEST_F (EditorTest, RestoringStateResizesAnOpenEditor)
{
    juce::MemoryBlock probe;
    processor.getStateInformation (probe);

    if (probe.isEmpty())
        GTEST_SKIP() << "the processor does not save state in this build";

    auto& e = open();
    e.setVisible (true);

    const struct { int stored, width; } cases[] = { { 600, 768 }, { 512, 655 }, { 533, 682 }, { 800, 1024 } };

    for (const auto& c : cases)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (probe.getData(), (int) probe.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("uiHeight", c.stored);

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        EXPECT_EQ (e.getWidth(), c.width) << c.stored;
        EXPECT_EQ (e.getHeight(), c.stored);
        EXPECT_EQ (e.editorScale, (float) c.width / 1024.0f);
        EXPECT_EQ (processor.uiHeight.load(), c.stored);
    }
}

//==============================================================================
TEST_F (EditorTest, ControlsBearTheirParameterIdsAndAreBound)
{
    auto& e = open();

    EXPECT_EQ (e.displayPanel->getName(), "MainPanel");
    EXPECT_EQ (e.averagingDial.getName(), "parAveraging");
    EXPECT_EQ (e.intensitySlider.getName(), "parIntensity");
    EXPECT_EQ (e.pointSizeSlider.getName(), "parPointSize");
    EXPECT_EQ (e.soloButton.getName(), "parSolo");
    EXPECT_EQ (e.invertButton.getName(), "parInvert");
    EXPECT_EQ (e.bypassButton.getName(), "parBypass");
    EXPECT_EQ (e.helpButton.getName(), "parHelp");
    EXPECT_EQ (e.zoneSelector.getName(), "parSelectZone");
    EXPECT_EQ (e.logoButton.getName(), "URL");
    EXPECT_EQ (e.valuePopup.getName(), "");

    for (int n = 1; n <= 8; ++n)
    {
        const auto i = (size_t) (n - 1);
        const auto prefix = "parZ" + juce::String (n);
        EXPECT_EQ (e.onsetGainDials[i].getName(), prefix + "OnsetGain");
        EXPECT_EQ (e.sustainGainDials[i].getName(), prefix + "SustainGain");
        EXPECT_EQ (e.onsetLengthDials[i].getName(), prefix + "OnsetLength");
        EXPECT_EQ (e.panDials[i].getName(), prefix + "Pan");
        EXPECT_EQ (e.lockButtons[i].getName(), prefix + "Lock");
        EXPECT_EQ (e.ellipseButtons[i].getName(), prefix + "Ellipse");
    }

    EXPECT_EQ (e.sliderAttachments.size(), 32 + 3);
    EXPECT_EQ (e.buttonAttachments.size(), 16 + 3);
    EXPECT_EQ (e.comboAttachments.size(), 1);

    // Bound: a parameter change moves its control, also a hidden zone's.
    processor.setParameterValue ("parZ5Pan", 123.0f);
    EXPECT_EQ (e.panDials[4].getValue(), 123.0);
    processor.setParameterValue ("parZ8OnsetLength", 17.0f);
    EXPECT_EQ (e.onsetLengthDials[7].getValue(), 17.0);
    processor.setParameterValue ("parInvert", 1.0f);
    EXPECT_TRUE (e.invertButton.getToggleState());

    // And a control change reaches its parameter.
    e.averagingDial.setValue (42.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parAveraging"), 42.0f);
}

TEST_F (EditorTest, ControlsAreConfiguredAsDialsSlidersAndToggles)
{
    auto& e = open();
    const auto degrees = [] (float d) { return d * juce::MathConstants<float>::pi / 180.0f; };

    for (auto* dial : { &e.onsetGainDials[0], &e.sustainGainDials[2], &e.onsetLengthDials[7], &e.averagingDial })
    {
        EXPECT_EQ (dial->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (dial->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (&dial->getLookAndFeel(), e.rotaryLookAndFeel.get());
        const auto rotary = dial->getRotaryParameters();
        EXPECT_EQ (rotary.startAngleRadians, degrees (215.0f));
        EXPECT_EQ (rotary.endAngleRadians, degrees (505.0f));
        EXPECT_TRUE (rotary.stopAtEnd);
    }

    const auto pan = e.panDials[3].getRotaryParameters();
    EXPECT_EQ (pan.startAngleRadians, 0.0f);
    EXPECT_EQ (pan.endAngleRadians, degrees (359.0f));
    EXPECT_FALSE (pan.stopAtEnd);

    for (auto* slider : { &e.intensitySlider, &e.pointSizeSlider })
    {
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE (slider->getSliderSnapsToMousePosition());
        EXPECT_EQ (&slider->getLookAndFeel(), e.linearLookAndFeel.get());
    }

    for (auto* button : { &e.soloButton, &e.helpButton, &e.lockButtons[4], &e.ellipseButtons[6] })
        EXPECT_TRUE (button->getClickingTogglesState()) << button->getName();

    EXPECT_FALSE (e.logoButton.getClickingTogglesState());
    EXPECT_EQ (e.rotaryLookAndFeel->findColour (juce::Slider::thumbColourId), juce::Colour (0xffc0c040));
    EXPECT_EQ (e.linearLookAndFeel->findColour (juce::Slider::trackColourId), juce::Colour (0xff000000));
    EXPECT_EQ (e.valuePopup.findColour (juce::Label::backgroundColourId), juce::Colour (0xc0205020));
    bool clicksOnPopup = true, clicksOnChildren = true;
    e.valuePopup.getInterceptsMouseClicks (clicksOnPopup, clicksOnChildren);
    EXPECT_FALSE (clicksOnPopup);
    EXPECT_FALSE (clicksOnChildren);
}

TEST_F (EditorTest, ZoneSelectorItemsAreIndexesShownAsZoneNumbers)
{
    auto& e = open();
    ASSERT_EQ (e.zoneSelector.getNumItems(), 8);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (e.zoneSelector.getItemText (i), juce::String (i));
        EXPECT_EQ (e.zoneSelector.getItemId (i), i + 1);
    }

    EXPECT_EQ (&e.zoneSelector.getLookAndFeel(), e.comboLookAndFeel.get());
    ASSERT_EQ (e.comboLookAndFeel->getNumImages(), 8);
    EXPECT_EQ (e.comboLookAndFeel->getImage (4).getWidth(), 64);
}

TEST_F (EditorTest, WhatLooksPartOfTheSelectorOrTheEllipseToggleIsPartOfIt)
{
    const juce::Colour caretColour { 0xffbac0c8 };

    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };

    for (const int stored : { 400, 533, 800 })
    {
        SCOPED_TRACE (stored);
        processor.uiHeight = stored;
        auto& e = open();
        e.setVisible (true);    // hit tests find nothing in a hidden editor
        pump();
        const auto shot = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        const auto area = [&e] (int x, int y, int w, int h) { return TessarineAudioProcessorEditor::scaledBounds ({ x, y, w, h }, e.editorScale); };

        // The drop-down caret: every pixel of its colour in the zone card's header, right of the word
        // "ZONE", is one where a click reaches the selector.
        const auto header = area (836, 8, 180, 62);
        int caretPixels = 0;

        for (int y = header.getY(); y < header.getBottom(); ++y)
            for (int x = header.getX(); x < header.getRight(); ++x)
                if (distance (shot.getPixelAt (x, y), caretColour) <= 30)
                {
                    ++caretPixels;
                    auto* hit = e.getComponentAt (x, y);
                    EXPECT_TRUE (hit == &e.zoneSelector || e.zoneSelector.isParentOf (hit)) << x << ", " << y;
                }

        EXPECT_GE (caretPixels, 3);

        // Right of the ellipse toggle's label the card is bare, so nothing there looks like a button:
        // each row of that strip is one colour.
        const auto strip = area (966, 392, 44, 46);

        for (int y = strip.getY(); y < strip.getBottom(); ++y)
        {
            int darkest = 255 * 3, lightest = 0;

            for (int x = strip.getX(); x < strip.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                const int sum = c.getRed() + c.getGreen() + c.getBlue();
                darkest = std::min (darkest, sum);
                lightest = std::max (lightest, sum);
            }

            EXPECT_LE (lightest - darkest, 9) << "row " << y;
        }

        close();
    }
}

TEST_F (EditorTest, OpensWithPopupHiddenAndHelpOff)
{
    // Non-default values make the attachments' first notifications show the popup during construction.
    processor.setParameterValue ("parZ1OnsetGain", -6.0f);
    processor.setParameterValue ("parSolo", 1.0f);

    auto& e = open();
    EXPECT_FALSE (e.valuePopup.isVisible());
    EXPECT_EQ (e.popupCountdown, 100);                 // shown and hidden again while constructing
    EXPECT_FALSE (e.helpButton.getToggleState());
    EXPECT_FALSE (e.displayPanel->helpOverlay.isVisible());
    EXPECT_TRUE (e.soloButton.getToggleState());
}

TEST_F (EditorTest, OpeningNotificationsLeaveOnlyAHiddenPopupBehind)
{
    // The stored values differ from a fresh slider's, so the attachments notify while the editor is built;
    // the popup they show is hidden before the window appears, and its countdown runs out unseen.
    auto& e = open();
    EXPECT_FALSE (e.valuePopup.isVisible());

    for (int tick = 0; tick < 120; ++tick)
        e.timerCallback();

    EXPECT_EQ (e.popupCountdown, 0);
    EXPECT_FALSE (e.valuePopup.isVisible());
}

namespace
{
    // A left-button press at `down` on a control, then a drag to `to`, in the control's own coordinates.
    void drag (juce::Component& c, juce::Point<float> down, juce::Point<float> to)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        auto event = [&] (juce::Point<float> position, bool dragged) -> juce::MouseEvent
        {
            return { juce::Desktop::getInstance().getMainMouseSource(), position, left,
                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                     &c, &c, now, down, now, 1, dragged };
        };

        c.mouseDown (event (down, false));

        if (to != down)
            c.mouseDrag (event (to, true));

        c.mouseUp (event (to, to != down));
    }
}

TEST_F (EditorTest, LinearSlidersMoveByTheDistanceDraggedNotToTheClick)
{
    processor.uiHeight = 800;
    auto& e = open();
    auto& slider = e.pointSizeSlider;      // 40 .. 200, linear, 100 by default
    ASSERT_EQ (slider.getValue(), 100.0);

    drag (slider, { 150.0f, 17.0f }, { 150.0f, 17.0f });
    EXPECT_EQ (slider.getValue(), 100.0);

    // 250 pixels span the whole range: 125 pixels are half of it, from wherever the drag starts.
    drag (slider, { 150.0f, 17.0f }, { 275.0f, 17.0f });
    EXPECT_EQ (slider.getValue(), 180.0);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parPointSize"), 180.0f);

    drag (slider, { 10.0f, 17.0f }, { 400.0f, 17.0f });
    EXPECT_EQ (slider.getValue(), 200.0);
}

TEST_F (EditorTest, LimitedDialsStopAtTheirEndsAndPanWrapsAround)
{
    processor.uiHeight = 800;
    auto& e = open();

    // Upward and rightward drags add up; 250 pixels span the range.
    auto& gain = e.onsetGainDials[0];
    drag (gain, { 50.0f, 50.0f }, { 50.0f, -450.0f });
    EXPECT_EQ (gain.getValue(), gain.getMaximum());

    auto& pan = e.panDials[0];              // 0 .. 359 degrees, at 0
    drag (pan, { 50.0f, 50.0f }, { 60.0f, -200.0f });
    EXPECT_NEAR (pan.getValue(), 0.04 * 359.0, 1.0);    // 260 px: one turn and 4 % more
    EXPECT_NEAR (processor.getParameterValue ("parZ1Pan"), 14.0f, 1.0f);
}

//==============================================================================
TEST_F (EditorTest, AllZoneControlsShowUntilTheSelectorsFirstNotification)
{
    open();
    EXPECT_EQ (zonesWithVisibleControls().size(), 8u);

    pump();
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 0 });
}

TEST_F (EditorTest, StoredSelectionShowsOnlyThatZone)
{
    processor.setParameterValue ("parSelectZone", 3.0f);
    auto& e = open();

    EXPECT_EQ (e.zoneSelector.getSelectedItemIndex(), 3);
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 3 });

    pump();     // the posted notification brings nothing more
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 3 });
}

TEST_F (EditorTest, SelectingAZoneShowsItsSixControls)
{
    auto& e = open();
    pump();

    e.zoneSelector.setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 4 });
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parSelectZone"), 4.0f);

    // A selection made elsewhere (the zone overlay, the host) arrives through the parameter.
    processor.setParameterValue ("parSelectZone", 2.0f);
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 2 });

    e.showZoneControls (-1);
    EXPECT_TRUE (zonesWithVisibleControls().empty());
}

//==============================================================================
TEST_F (EditorTest, ValueTextsInTheParametersOwnUnits)
{
    auto& e = open();

    const struct { const char* id; float value; const char* text; } cases[] =
    {
        { "parZ1OnsetGain",   -6.0f,  "-6 dB" },
        { "parZ4SustainGain", -12.0f, "-12 dB" },
        { "parZ2OnsetLength", 200.0f, "200 ms" },
        { "parZ2OnsetLength", 1.0f,   "1 ms" },
        { "parZ7Pan",         90.0f,  "90  deg" },
        { "parAveraging",     80.0f,  "80 " },
        { "parIntensity",     0.5f,   "0.5 " },
        { "parPointSize",     100.0f, "100 " },
        { "parSolo",          1.0f,   "on " },
        { "parSolo",          0.0f,   "off " },
        { "parInvert",        1.0f,   "on " },
        { "parBypass",        0.0f,   "off " },
        { "parZ3Lock",        1.0f,   "on " },
        { "parZ3Lock",        0.25f,  "off " },
        { "parZ8Ellipse",     0.0f,   "off " },
        { "parZ8Ellipse",     1.0f,   "on " },
        { "parSelectZone",    5.0f,   "" },
    };

    for (const auto& c : cases)
    {
        processor.setParameterValue (c.id, c.value);
        EXPECT_EQ (e.getValueText (c.id), juce::String (c.text)) << c.id << " = " << c.value;
    }

    // Names that are no parameter read as 0 with nothing appended; the help toggle reads its own state.
    EXPECT_EQ (e.getValueText ("MainPanel"), "0");
    EXPECT_EQ (e.getValueText ("URL"), "0");
    EXPECT_EQ (e.getValueText ("parHelp"), "off");
    e.helpButton.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (e.getValueText ("parHelp"), "on");
}

TEST_F (EditorTest, NumbersUseSixSignificantDigits)
{
    const struct { double value; const char* text; } cases[] =
    {
        { -6.0, "-6" }, { 0.5, "0.5" }, { 12.345, "12.345" }, { 0.00001, "1e-05" }, { 1234567.0, "1.23457e+06" },
        { 0.0001, "0.0001" }, { 123456.0, "123456" }, { 0.0, "0" }, { 1.0 / 3.0, "0.333333" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TessarineAudioProcessorEditor::formatNumber (c.value), juce::String (c.text)) << c.value;
}

TEST_F (EditorTest, PopupSitsAboveDialsAndTogglesAndBelowSliders)
{
    const struct { int stored; } sizes[] = { { 533 }, { 800 }, { 400 } };

    for (const auto& size : sizes)
    {
        processor.uiHeight = size.stored;
        auto& e = open();
        pump();
        const auto scale = e.editorScale;
        const auto popupSize = juce::Point<int> ((int) (80.0f * scale), (int) (28.0f * scale));

        for (juce::Component* control : { (juce::Component*) &e.onsetGainDials[0], (juce::Component*) &e.soloButton,
                                          (juce::Component*) &e.averagingDial, (juce::Component*) &e.intensitySlider,
                                          (juce::Component*) &e.pointSizeSlider })
        {
            hover (*control);
            ASSERT_TRUE (e.valuePopup.isVisible()) << control->getName();

            const bool linear = control == &e.intensitySlider || control == &e.pointSizeSlider;
            const auto centreX = control->getX() + (int) ((linear ? 56.0f : 0.0f) * scale) + control->getWidth() / 2;
            const auto centreY = control->getY() + (int) ((linear ? 48.0f : -8.0f) * scale);

            EXPECT_EQ (e.valuePopup.getBounds(), Rect (centreX - popupSize.x / 2, centreY - popupSize.y / 2, popupSize.x, popupSize.y))
                << control->getName() << " at " << size.stored;
            EXPECT_EQ (e.valuePopup.getText(), e.getValueText (control->getName()));
            EXPECT_FLOAT_EQ (e.valuePopup.getFont().getHeight(), 25.0f * scale);

            leave (*control);
            EXPECT_FALSE (e.valuePopup.isVisible());
        }

        close();
    }

    // The worked numbers at full size: dial popup centred 8 px above the dial's top edge, slider popup's
    // top edge on the slider's bottom edge.
    processor.uiHeight = 800;
    auto& e = open();
    hover (e.onsetGainDials[0]);
    EXPECT_EQ (e.valuePopup.getBounds(), Rect (760, 56, 80, 28));
    hover (e.intensitySlider);
    EXPECT_EQ (e.valuePopup.getBounds(), Rect (120, 767, 80, 28));
    EXPECT_EQ (e.valuePopup.getText(), "0.5 ");
}

namespace
{
    // The popup's line as its label draws it: the label's own font, area, justification, line count and
    // least horizontal scale, given to the framework's fitted-text layout.
    struct PopupLine
    {
        juce::String shown;
        juce::Font font;
        juce::Rectangle<float> area, ink;
        float naturalWidth = 0.0f;
    };

    PopupLine layOutPopup (juce::Label& popup)
    {
        PopupLine line;
        line.font = popup.getLookAndFeel().getLabelFont (popup);
        const auto area = popup.getLookAndFeel().getLabelBorderSize (popup).subtractedFrom (popup.getLocalBounds());
        line.area = area.toFloat();

        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (line.font, popup.getText(), line.area.getX(), line.area.getY(), line.area.getWidth(),
                              line.area.getHeight(), popup.getJustificationType(),
                              juce::jmax (1, (int) (line.area.getHeight() / line.font.getHeight())),
                              popup.getMinimumHorizontalScale());

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            line.shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

        line.ink = glyphs.getBoundingBox (0, -1, false);
        line.naturalWidth = line.font.getStringWidthFloat (popup.getText().trim());
        return line;
    }

    // Whole (no ellipsis, nothing cut), inside the popup, squeezed no further than the label allows, and
    // set no smaller than 70 % of the popup's specified font.
    void expectWholeAndReadable (TessarineAudioProcessorEditor& e)
    {
        auto& popup = e.valuePopup;
        const auto line = layOutPopup (popup);
        const auto what = popup.getText() + " at " + juce::String (e.getWidth()) + " wide";

        EXPECT_EQ (line.shown, popup.getText().trim()) << what;
        EXPECT_GE (line.ink.getX(), line.area.getX() - 0.01f) << what;
        EXPECT_LE (line.ink.getRight(), line.area.getRight() + 0.01f) << what;
        EXPECT_LE (line.font.getHeight(), line.area.getHeight() + 0.01f) << what;
        EXPECT_GE (line.ink.getWidth() / line.naturalWidth, popup.getMinimumHorizontalScale() - 0.001f) << what;
        EXPECT_GE (line.font.getHeight(), 0.7f * 25.0f * e.editorScale) << what;
    }
}

TEST_F (EditorTest, PopupShowsEveryValueWholeInTheSmallestAndTheLargestWindow)
{
    // Every text the value-to-text code gives over each control's range: a sweep of the range, and in
    // every decade the range reaches, values with six significant digits (the exponent form included).
    const auto candidateValues = [this] (const juce::String& id)
    {
        const auto range = processor.parameters.getParameterRange (id);
        std::vector<float> values;

        for (int i = 0; i <= 2000; ++i)
            values.push_back (range.convertFrom0to1 ((float) i / 2000.0f));

        for (int exponent = -12; exponent <= 6; ++exponent)
            for (const double mantissa : { 1.0, 1.11111, 1.23457, 4.44444, 8.88889, 9.99999 })
                for (const double sign : { -1.0, 1.0 })
                {
                    const auto v = (float) (sign * mantissa * std::pow (10.0, exponent));

                    if (range.start <= v && v <= range.end)
                        values.push_back (v);
                }

        return values;
    };

    for (const int stored : { 400, 800 })
    {
        processor.uiHeight = stored;
        auto& e = open();
        pump();

        const std::pair<juce::Component*, juce::String> controls[] =
        {
            { &e.onsetGainDials[0], "parZ1OnsetGain" }, { &e.sustainGainDials[0], "parZ1SustainGain" },
            { &e.onsetLengthDials[0], "parZ1OnsetLength" }, { &e.panDials[0], "parZ1Pan" },
            { &e.lockButtons[0], "parZ1Lock" }, { &e.ellipseButtons[0], "parZ1Ellipse" },
            { &e.averagingDial, "parAveraging" }, { &e.intensitySlider, "parIntensity" },
            { &e.pointSizeSlider, "parPointSize" }, { &e.soloButton, "parSolo" },
            { &e.invertButton, "parInvert" }, { &e.bypassButton, "parBypass" },
        };

        const auto fullFont = e.popupFont.withHeight (25.0f * e.editorScale);
        std::map<juce::String, juce::String> longest;
        bool exponentFormShown = false;

        for (const auto& [control, id] : controls)
        {
            auto* parameter = processor.parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;

            for (const auto v : candidateValues (id))
            {
                parameter->setValueNotifyingHost (processor.parameters.getParameterRange (id).convertTo0to1 (v));
                hover (*control);
                ASSERT_TRUE (e.valuePopup.isVisible()) << id;
                expectWholeAndReadable (e);

                const auto text = e.valuePopup.getText();
                exponentFormShown = exponentFormShown || (text.contains ("e-") && text.endsWith (" dB"));

                if (fullFont.getStringWidthFloat (text.trim()) > fullFont.getStringWidthFloat (longest[id].trim()))
                    longest[id] = text;
            }
        }

        for (const bool on : { false, true })
        {
            e.helpButton.setToggleState (on, juce::dontSendNotification);
            hover (e.helpButton);
            expectWholeAndReadable (e);
        }

        // The gains' longest texts have all six digits and the unit (a fixed form such as -0.000100438 dB),
        // and the exponent form of values just below 0 dB was among those shown.
        EXPECT_EQ (longest["parZ1OnsetGain"].length(), 15) << longest["parZ1OnsetGain"];
        EXPECT_TRUE (longest["parZ1OnsetGain"].endsWith (" dB"));
        EXPECT_TRUE (exponentFormShown);

        // The cases a user meets first: a typical gain in the full-size window, and the exponent form
        // in the smallest.
        for (const auto* text : { "-37.455 dB", "-9.99999e-05 dB", "359  deg" })
        {
            e.valuePopup.setFont (e.fitPopupFont (text));
            e.valuePopup.setText (text, juce::dontSendNotification);
            expectWholeAndReadable (e);
        }

        close();
    }
}

TEST_F (EditorTest, DisplayLogoAndSelectorShowNoPopup)
{
    auto& e = open();

    for (juce::Component* c : { (juce::Component*) e.displayPanel->zoneOverlay.get(), (juce::Component*) &e.logoButton,
                                 (juce::Component*) &e.zoneSelector })
    {
        hover (*c);
        EXPECT_FALSE (e.valuePopup.isVisible()) << c->getName();
    }

    // A nameless component does nothing at all.
    juce::Component nameless;
    hover (nameless);
    EXPECT_FALSE (e.valuePopup.isVisible());
}

TEST_F (EditorTest, PopupLivesOneHundredTicks)
{
    auto& e = open();
    hover (e.averagingDial);
    ASSERT_TRUE (e.valuePopup.isVisible());

    for (int tick = 1; tick < 100; ++tick)
        e.timerCallback();

    EXPECT_TRUE (e.valuePopup.isVisible());
    EXPECT_EQ (e.popupCountdown, 1);

    // Showing it again restarts the count.
    e.sliderValueChanged (&e.averagingDial);
    for (int tick = 1; tick < 100; ++tick)
        e.timerCallback();

    EXPECT_TRUE (e.valuePopup.isVisible());
    e.timerCallback();
    EXPECT_FALSE (e.valuePopup.isVisible());
    EXPECT_EQ (e.popupCountdown, 0);

    // The text and position stay those of the last showing.
    EXPECT_EQ (e.valuePopup.getText(), "80 ");
}

TEST_F (EditorTest, TogglesShowTheirStateWhenClicked)
{
    auto& e = open();

    e.soloButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (e.valuePopup.isVisible());
    EXPECT_EQ (e.valuePopup.getText(), "on ");
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parSolo"), 1.0f);

    e.helpButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (e.valuePopup.getText(), "on");
    e.helpButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (e.valuePopup.getText(), "off");
}

//==============================================================================
TEST_F (EditorTest, LockCouplesTheTwoGainsInDecibels)
{
    auto& e = open();
    pump();

    processor.setParameterValue ("parZ2Lock", 1.0f);
    ASSERT_TRUE (e.lockButtons[1].getToggleState());

    e.onsetGainDials[1].setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2SustainGain"), -12.0f);
    EXPECT_EQ (e.sustainGainDials[1].getValue(), -12.0);

    // The popup ends at the dial that was moved.
    EXPECT_EQ (e.valuePopup.getText(), "-12 dB");
    EXPECT_EQ (e.valuePopup.getBounds().getCentreX(), e.onsetGainDials[1].getBounds().getCentreX());

    e.sustainGainDials[1].setValue (-3.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2OnsetGain"), -3.5f);
    EXPECT_EQ (e.valuePopup.getBounds().getCentreX(), e.sustainGainDials[1].getBounds().getCentreX());

    // Automation of a locked gain is copied too.
    processor.setParameterValue ("parZ2OnsetGain", -20.0f);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2SustainGain"), -20.0f);

    // Other zones are never touched.
    for (int n : { 1, 3, 8 })
    {
        EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ" + juce::String (n) + "OnsetGain"), 0.0f) << n;
        EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ" + juce::String (n) + "SustainGain"), 0.0f) << n;
    }

    // Unlocked, the dials are independent.
    e.lockButtons[1].setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2Lock"), 0.0f);
    e.onsetGainDials[1].setValue (-30.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2OnsetGain"), -30.0f);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2SustainGain"), -20.0f);
}

//==============================================================================
TEST_F (EditorTest, HelpOverlayFollowsTheToggleAndTheMouse)
{
    auto& e = open();
    auto& overlay = e.displayPanel->helpOverlay;

    // Help off: hovering shows no help.
    hover (e.panDials[0]);
    EXPECT_FALSE (overlay.isVisible());
    leave (e.panDials[0]);

    // Switching it on shows the toggle's own help at once.
    e.helpButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.helpTitle, "Information switch:");

    leave (e.helpButton);
    EXPECT_FALSE (overlay.isVisible());

    hover (e.sustainGainDials[0]);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.helpTitle, "Sustain gain:");
    leave (e.sustainGainDials[0]);
    EXPECT_FALSE (overlay.isVisible());

    hover (e.lockButtons[0]);
    EXPECT_EQ (overlay.helpTitle, "Lock button:");

    // Switching help off hides it at once.
    e.helpButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (EditorTest, InvertEllipseAndZoneSelectionRepaintTheDisplay)
{
    // Stands in the display's image cache (the GL context has none while the window is not on screen)
    // and counts the requests to redraw the whole display.
    struct RepaintCounter  : public juce::CachedComponentImage
    {
        explicit RepaintCounter (int& c) : count (c) {}
        void paint (juce::Graphics&) override                       {}
        bool invalidateAll() override                               { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override      { return false; }
        void releaseResources() override                            {}
        int& count;
    };

    auto& e = open();
    pump();

    int repaints = 0;
    e.displayPanel->setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0;    // installing it asks for one

    e.soloButton.setToggleState (true, juce::sendNotificationSync);
    e.bypassButton.setToggleState (true, juce::sendNotificationSync);
    e.averagingDial.setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (repaints, 0);

    e.invertButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (repaints, 1);

    e.ellipseButtons[0].setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (repaints, 2);

    // Automation of a hidden zone's ellipse flag repaints too.
    processor.setParameterValue ("parZ6Ellipse", 0.0f);
    EXPECT_EQ (repaints, 3);

    e.zoneSelector.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (repaints, 4);

    e.displayPanel->setCachedComponentImage (nullptr);
}

TEST_F (EditorTest, LogoOpensTheMakersPageWithoutTogglingOrPopup)
{
    auto& e = open();
    pump();

    e.logoButton.triggerClick();
    pump();

    ASSERT_EQ (launchedUrls.size(), 1);
    EXPECT_EQ (launchedUrls[0], "https://korvalis.example");
    EXPECT_FALSE (e.logoButton.getToggleState());
    EXPECT_FALSE (e.valuePopup.isVisible());

    // Every other image button flips when clicked.
    e.bypassButton.triggerClick();
    pump();
    EXPECT_TRUE (e.bypassButton.getToggleState());
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parBypass"), 1.0f);
}

TEST_F (EditorTest, ZoneGeometryChangeMessagesReachTheZoneOverlayOnly)
{
    auto& e = open();

    struct Counter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override     { ++count; }
        int count = 0;
    } counter;

    // The overlay is already registered: removing it and adding a counter in its place shows the messages arrive.
    e.removeChangeListener (e.displayPanel->zoneOverlay.get());
    e.addChangeListener (&counter);

    // The editor's timer (60 ms) sends the message for the change; the loop then delivers it.
    processor.setParameterValue ("parZ1tlX", 0.2f);
    for (int wait = 0; wait < 100 && counter.count == 0; ++wait)
        pump (20);
    EXPECT_GE (counter.count, 1);

    e.removeChangeListener (&counter);
}

//==============================================================================
TEST_F (EditorTest, ClosingReleasesTheLookAndFeelsAndTheDefaultLook)
{
    auto& e = open();

    juce::LookAndFeel_V4 someDefault;
    juce::LookAndFeel::setDefaultLookAndFeel (&someDefault);
    e.setSize (768, 600);

    close();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &someDefault);
    EXPECT_EQ (processor.uiHeight.load(), 600);
}

TEST_F (EditorTest, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    processor.prepareToPlay (44100.0, 512);

    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);

        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);

            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        auto& e = open();
        e.setVisible (true);
        e.setSize (512 + 4 * i, 400 + (4 * i * 800) / 1024);
        processor.setParameterValue ("parZ1brX", 0.5f + 0.001f * (float) i);
        pump (2);
        close();
    }

    running = false;
    audio.join();
    EXPECT_GE (processor.uiHeight.load(), 400);
}
