// The editor's construction: its controls, their names, configuration and bindings, which zone's controls
// show, and opening and closing it.
#include "ComboImageLookAndFeelTestAccess.h"
#include "EditorFixture.h"
#include "EditorLayout.h"
#include "ValuePopupTestAccess.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    // This is an empty subclass, so these tests run under their own suite name on EditorFixture's
    // setup.
    struct EditorTest  : public EditorFixture {};
}

TEST_F (EditorTest, ControlsBearTheirParameterIdsAndAreBound)
{
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);

    // Each control is named by the parameter id it is bound to. The popup is bound to nothing and
    // has an empty name.
    EXPECT_EQ (EditorAccess::displayPanel (e).getName(), "MainPanel");
    EXPECT_EQ (EditorAccess::averagingDial (e).getName(), "parAveraging");
    EXPECT_EQ (EditorAccess::intensitySlider (e).getName(), "parIntensity");
    EXPECT_EQ (EditorAccess::pointSizeSlider (e).getName(), "parPointSize");
    EXPECT_EQ (EditorAccess::soloButton (e).getName(), "parSolo");
    EXPECT_EQ (EditorAccess::invertButton (e).getName(), "parInvert");
    EXPECT_EQ (EditorAccess::bypassButton (e).getName(), "parBypass");
    EXPECT_EQ (EditorAccess::helpButton (e).getName(), "parHelp");
    EXPECT_EQ (EditorAccess::zoneSelector (e).getName(), "parSelectZone");
    EXPECT_EQ (EditorAccess::logoButton (e).getName(), "URL");
    EXPECT_EQ (popup.getName(), "");

    for (int n = 1; n <= 8; ++n)
    {
        // Zone n appears in ids as 1-based and sits at array index n - 1, so "parZ5Pan" is
        // panDials[4].
        const auto i = (size_t) (n - 1);
        const auto prefix = "parZ" + juce::String (n);
        EXPECT_EQ (EditorAccess::onsetGainDials (e)[i].getName(), prefix + "OnsetGain");
        EXPECT_EQ (EditorAccess::sustainGainDials (e)[i].getName(), prefix + "SustainGain");
        EXPECT_EQ (EditorAccess::onsetLengthDials (e)[i].getName(), prefix + "OnsetLength");
        EXPECT_EQ (EditorAccess::panDials (e)[i].getName(), prefix + "Pan");
        EXPECT_EQ (EditorAccess::lockButtons (e)[i].getName(), prefix + "Lock");
        EXPECT_EQ (EditorAccess::ellipseButtons (e)[i].getName(), prefix + "Ellipse");
    }

    // There are 32 slider attachments (four dials for each of eight zones) plus averaging,
    // intensity and point size. There are 16 button attachments (lock and ellipse per zone) plus
    // solo, invert and bypass. The only combo is the zone selector.
    EXPECT_EQ (EditorAccess::numSliderAttachments (e), 32 + 3);
    EXPECT_EQ (EditorAccess::numButtonAttachments (e), 16 + 3);
    EXPECT_EQ (EditorAccess::numComboAttachments (e), 1);

    // Bound: a parameter change moves its control, also a hidden zone's.
    processor.setParameterValue ("parZ5Pan", 123.0f);
    EXPECT_EQ (EditorAccess::panDials (e)[4].getValue(), 123.0);
    processor.setParameterValue ("parZ8OnsetLength", 17.0f);
    EXPECT_EQ (EditorAccess::onsetLengthDials (e)[7].getValue(), 17.0);
    processor.setParameterValue ("parInvert", 1.0f);
    EXPECT_TRUE (EditorAccess::invertButton (e).getToggleState());

    // And a control change reaches its parameter.
    EditorAccess::averagingDial (e).setValue (42.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parAveraging"), 42.0f);
}

TEST_F (EditorTest, ControlsAreConfiguredAsDialsSlidersAndToggles)
{
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);
    // This converts degrees to radians, in float, for comparison with the slider's rotary
    // parameters.
    const auto degrees = [] (float d) { return d * juce::MathConstants<float>::pi / 180.0f; };

    for (auto* dial : { &EditorAccess::onsetGainDials (e)[0], &EditorAccess::sustainGainDials (e)[2], &EditorAccess::onsetLengthDials (e)[7], &EditorAccess::averagingDial (e) })
    {
        EXPECT_EQ (dial->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (dial->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (&dial->getLookAndFeel(), &EditorAccess::rotaryLookAndFeel (e));
        const auto rotary = dial->getRotaryParameters();
        // Limited dials sweep 290 degrees, from 215 to 505, and stopAtEnd keeps a drag from
        // wrapping past either end.
        EXPECT_EQ (rotary.startAngleRadians, degrees (215.0f));
        EXPECT_EQ (rotary.endAngleRadians, degrees (505.0f));
        EXPECT_TRUE (rotary.stopAtEnd);
    }

    // Pan spans a full turn less one degree and does not stop at its ends, so it wraps around.
    const auto pan = EditorAccess::panDials (e)[3].getRotaryParameters();
    EXPECT_EQ (pan.startAngleRadians, 0.0f);
    EXPECT_EQ (pan.endAngleRadians, degrees (359.0f));
    EXPECT_FALSE (pan.stopAtEnd);

    for (auto* slider : { &EditorAccess::intensitySlider (e), &EditorAccess::pointSizeSlider (e) })
    {
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        // Without snapping, a click does not jump the value; only the distance dragged moves it,
        // as tested below.
        EXPECT_FALSE (slider->getSliderSnapsToMousePosition());
        EXPECT_EQ (&slider->getLookAndFeel(), &EditorAccess::linearLookAndFeel (e));
    }

    for (auto* button : { &EditorAccess::soloButton (e), &EditorAccess::helpButton (e), &EditorAccess::lockButtons (e)[4], &EditorAccess::ellipseButtons (e)[6] })
        EXPECT_TRUE (button->getClickingTogglesState()) << button->getName();

    // The logo is a link button, not a toggle.
    EXPECT_FALSE (EditorAccess::logoButton (e).getClickingTogglesState());
    EXPECT_EQ (EditorAccess::rotaryLookAndFeel (e).findColour (juce::Slider::thumbColourId), juce::Colour (0xffc0c040));
    EXPECT_EQ (EditorAccess::linearLookAndFeel (e).findColour (juce::Slider::trackColourId), juce::Colour (0xff000000));
    EXPECT_EQ (popup.findColour (juce::Label::backgroundColourId), juce::Colour (0xc0205020));
    bool clicksOnPopup = true, clicksOnChildren = true;
    // The popup passes every click through, so it never blocks the control under it.
    popup.getInterceptsMouseClicks (clicksOnPopup, clicksOnChildren);
    EXPECT_FALSE (clicksOnPopup);
    EXPECT_FALSE (clicksOnChildren);
}

TEST_F (EditorTest, ZoneSelectorItemsAreIndexesShownAsZoneNumbers)
{
    auto& e = open();
    ASSERT_EQ (EditorAccess::zoneSelector (e).getNumItems(), 8);

    for (int i = 0; i < 8; ++i)
    {
        // Item text is the index 0..7 while the ids are 1..8, because a ComboBox item id of 0 is
        // not allowed.
        EXPECT_EQ (EditorAccess::zoneSelector (e).getItemText (i), juce::String (i));
        EXPECT_EQ (EditorAccess::zoneSelector (e).getItemId (i), i + 1);
    }

    EXPECT_EQ (&EditorAccess::zoneSelector (e).getLookAndFeel(), &EditorAccess::comboLookAndFeel (e));
    // The combo's look and feel holds one picture per zone, and the zone pictures are 64 pixels
    // wide.
    ASSERT_EQ (ComboImageLookAndFeelAccess::numImages (EditorAccess::comboLookAndFeel (e)), 8);
    EXPECT_EQ (ComboImageLookAndFeelAccess::image (EditorAccess::comboLookAndFeel (e), 4).getWidth(), 64);
}

TEST_F (EditorTest, WhatLooksPartOfTheSelectorOrTheEllipseToggleIsPartOfIt)
{
    const juce::Colour caretColour { 0xffbac0c8 };

    // This is the sum of the absolute per-channel differences, ignoring alpha, so it ranges from 0
    // to 765.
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
        // The snapshot is taken at scale 1, so its pixel coordinates match the editor's own
        // coordinates.
        const auto shot = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        // This maps a design rectangle to the current size using the layout's own rounding, so the
        // probed areas follow the window size.
        const auto area = [&e] (int x, int y, int w, int h) { return EditorLayout::scaledBounds ({ x, y, w, h }, EditorAccess::editorScale (e)); };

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
                    EXPECT_TRUE (hit == &EditorAccess::zoneSelector (e) || EditorAccess::zoneSelector (e).isParentOf (hit)) << x << ", " << y;
                }

        // Requiring at least three matches keeps the check from passing on an area with no caret
        // at all.
        EXPECT_GE (caretPixels, 3);

        // Right of the ellipse toggle's label the card is bare, so nothing there looks like a button:
        // each row of that strip is one colour.
        const auto strip = area (966, 392, 44, 46);

        for (int y = strip.getY(); y < strip.getBottom(); ++y)
        {
            // Channel sums range from 0 to 765. A row whose lightest and darkest pixels differ by
            // more than 9 would show an edge.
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
    auto& popup = EditorAccess::valuePopup (e);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (ValuePopupAccess::popupCountdown (popup), 100);                 // shown and hidden again while constructing
    EXPECT_FALSE (EditorAccess::helpButton (e).getToggleState());
    // With help off, the display's help overlay stays hidden.
    EXPECT_FALSE (EditorAccess::displayPanel (e).helpOverlay.isVisible());
    EXPECT_TRUE (EditorAccess::soloButton (e).getToggleState());
}

TEST_F (EditorTest, OpeningNotificationsLeaveOnlyAHiddenPopupBehind)
{
    // The stored values differ from a fresh slider's, so the attachments notify while the editor is built;
    // the popup they show is hidden before the window appears, and its countdown runs out unseen.
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);
    EXPECT_FALSE (popup.isVisible());

    // These are 120 direct timer ticks, more than the countdown of 100 seen above, so it must
    // reach 0 without waiting on real time.
    for (int tick = 0; tick < 120; ++tick)
        e.timerCallback();

    EXPECT_EQ (ValuePopupAccess::popupCountdown (popup), 0);
    EXPECT_FALSE (popup.isVisible());
}

namespace
{
    // A left-button press at `down` on a control, then a drag to `to`, in the control's own coordinates.
    void drag (juce::Component& c, juce::Point<float> down, juce::Point<float> to)
    {
        // Every event uses the same time and the same press position, and each reports one click.
        const auto now = juce::Time::getCurrentTime();
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        auto event = [&] (juce::Point<float> position, bool dragged) -> juce::MouseEvent
        {
            // The event and originator components are both `c`. Pressure is the default and
            // orientation, rotation and tilt are zero.
            return { juce::Desktop::getInstance().getMainMouseSource(), position, left,
                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                     &c, &c, now, down, now, 1, dragged };
        };

        // The handlers are called directly, not dispatched through the desktop, so the editor need
        // not be on screen.
        c.mouseDown (event (down, false));

        // A press with no movement sends no drag, as a plain click would.
        if (to != down)
            c.mouseDrag (event (to, true));

        c.mouseUp (event (to, to != down));
    }
}

TEST_F (EditorTest, LinearSlidersMoveByTheDistanceDraggedNotToTheClick)
{
    // Scale 1 makes the pixel distances below design distances.
    processor.uiHeight = 800;
    auto& e = open();
    auto& slider = EditorAccess::pointSizeSlider (e);      // 40 .. 200, linear, 100 by default
    ASSERT_EQ (slider.getValue(), 100.0);

    // A click in place must leave the value at 100, which shows the slider does not jump to the
    // click.
    drag (slider, { 150.0f, 17.0f }, { 150.0f, 17.0f });
    EXPECT_EQ (slider.getValue(), 100.0);

    // 250 pixels span the whole range: 125 pixels are half of it, from wherever the drag starts.
    drag (slider, { 150.0f, 17.0f }, { 275.0f, 17.0f });
    // A 125-pixel drag is half of 250, so the value rises by half of 160: 100 + 80 = 180.
    EXPECT_EQ (slider.getValue(), 180.0);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parPointSize"), 180.0f);

    // A 390-pixel drag would add 249.6, so the value is clamped at the maximum of 200.
    drag (slider, { 10.0f, 17.0f }, { 400.0f, 17.0f });
    EXPECT_EQ (slider.getValue(), 200.0);
}

TEST_F (EditorTest, LimitedDialsStopAtTheirEndsAndPanWrapsAround)
{
    processor.uiHeight = 800;
    auto& e = open();

    // Upward and rightward drags add up; 250 pixels span the range.
    auto& gain = EditorAccess::onsetGainDials (e)[0];
    // A 500-pixel upward drag is twice the 250-pixel range, so the dial stops at its maximum
    // instead of wrapping.
    drag (gain, { 50.0f, 50.0f }, { 50.0f, -450.0f });
    EXPECT_EQ (gain.getValue(), gain.getMaximum());

    auto& pan = EditorAccess::panDials (e)[0];              // 0 .. 359 degrees, at 0
    // The drag is 250 pixels up plus 10 to the right, which adds up to 260.
    drag (pan, { 50.0f, 50.0f }, { 60.0f, -200.0f });
    EXPECT_NEAR (pan.getValue(), 0.04 * 359.0, 1.0);    // 260 px: one turn and 4 % more
    // The parameter receives the wrapped value, 0.04 * 359, which is about 14.
    EXPECT_NEAR (processor.getParameterValue ("parZ1Pan"), 14.0f, 1.0f);
}

//==============================================================================
TEST_F (EditorTest, AllZoneControlsShowUntilTheSelectorsFirstNotification)
{
    open();
    // Before any message is delivered, every zone's controls are still visible.
    EXPECT_EQ (zonesWithVisibleControls().size(), 8u);

    // Delivering the selector's posted notification applies the default selection of 0.
    pump();
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 0 });
}

TEST_F (EditorTest, StoredSelectionShowsOnlyThatZone)
{
    // The stored selection is applied while the editor is built, so only zone 3 shows even before
    // pump().
    processor.setParameterValue ("parSelectZone", 3.0f);
    auto& e = open();

    EXPECT_EQ (EditorAccess::zoneSelector (e).getSelectedItemIndex(), 3);
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 3 });

    pump();     // the posted notification brings nothing more
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 3 });
}

TEST_F (EditorTest, SelectingAZoneShowsItsSixControls)
{
    auto& e = open();
    pump();

    // A synchronous change writes parSelectZone and switches the visible controls at once.
    EditorAccess::zoneSelector (e).setSelectedItemIndex (4, juce::sendNotificationSync);
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 4 });
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parSelectZone"), 4.0f);

    // A selection made elsewhere (the zone overlay, the host) arrives through the parameter.
    processor.setParameterValue ("parSelectZone", 2.0f);
    EXPECT_EQ (zonesWithVisibleControls(), std::vector<int> { 2 });

    // An index of -1 matches no zone, so every zone's controls are hidden.
    e.showZoneControls (-1);
    EXPECT_TRUE (zonesWithVisibleControls().empty());
}

TEST_F (EditorTest, InvertEllipseAndZoneSelectionRepaintTheDisplay)
{
    // Stands in the display's image cache (the GL context has none while the window is not on screen)
    // and counts the requests to redraw the whole display.
    struct RepaintCounter  : public juce::CachedComponentImage
    {
        // The count is held by reference, so the test can read it after the panel has taken the
        // object.
        explicit RepaintCounter (int& c) : count (c) {}
        void paint (juce::Graphics&) override                       {}
        // It only counts requests and returns false, so no real image is invalidated.
        bool invalidateAll() override                               { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override      { return false; }
        void releaseResources() override                            {}
        int& count;
    };

    auto& e = open();
    pump();

    int repaints = 0;
    EditorAccess::displayPanel (e).setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0;    // installing it asks for one

    EditorAccess::soloButton (e).setToggleState (true, juce::sendNotificationSync);
    EditorAccess::bypassButton (e).setToggleState (true, juce::sendNotificationSync);
    EditorAccess::averagingDial (e).setValue (20.0, juce::sendNotificationSync);
    // Solo, bypass and averaging changes must not redraw the whole display.
    EXPECT_EQ (repaints, 0);

    EditorAccess::invertButton (e).setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (repaints, 1);

    EditorAccess::ellipseButtons (e)[0].setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (repaints, 2);

    // Automation of a hidden zone's ellipse flag repaints too.
    processor.setParameterValue ("parZ6Ellipse", 0.0f);
    EXPECT_EQ (repaints, 3);

    // Changing the selected zone also redraws the display.
    EditorAccess::zoneSelector (e).setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (repaints, 4);

    // Setting nullptr makes the panel delete the counter before `repaints`, which it refers to,
    // goes out of scope.
    EditorAccess::displayPanel (e).setCachedComponentImage (nullptr);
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
    e.removeChangeListener (EditorAccess::displayPanel (e).zoneOverlay.get());
    e.addChangeListener (&counter);

    // The editor's timer (60 ms) sends the message for the change; the loop then delivers it.
    processor.setParameterValue ("parZ1tlX", 0.2f);
    // This waits up to 100 * 20 ms = 2 s, and stops as soon as one message has arrived.
    for (int wait = 0; wait < 100 && counter.count == 0; ++wait)
        pump (20);
    EXPECT_GE (counter.count, 1);

    // The counter is removed before it goes out of scope at the end of the test.
    e.removeChangeListener (&counter);
}

//==============================================================================
TEST_F (EditorTest, ClosingReleasesTheLookAndFeelsAndTheDefaultLook)
{
    auto& e = open();

    // Another default look and feel is installed while the editor is open.
    juce::LookAndFeel_V4 someDefault;
    juce::LookAndFeel::setDefaultLookAndFeel (&someDefault);
    e.setSize (768, 600);

    close();
    // After closing, the default no longer points to `someDefault`, which is destroyed at the end
    // of the test.
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &someDefault);
    // Closing stores the last height, even though the editor was never visible.
    EXPECT_EQ (processor.uiHeight.load(), 600);
}

TEST_F (EditorTest, OpensAndClosesRepeatedlyWhileAudioRuns)
{
    // The processor is prepared before the audio thread starts calling processBlock.
    processor.prepareToPlay (44100.0, 512);

    std::atomic<bool> running { true };
    // This thread runs processBlock on fresh noise without pause while editors are opened and
    // closed on this thread.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // A fixed seed makes the noise the same on every run.
        juce::Random random (7);

        while (running)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);

            // The callback lock is held around each block, as a host holds it during processing.
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }
    });

    for (int i = 0; i < 100; ++i)
    {
        auto& e = open();
        e.setVisible (true);
        // The width grows by 4 pixels each round and the height keeps the ratio: for i = 10 that
        // is 552 x 431 (400 + 31.25, truncated).
        e.setSize (512 + 4 * i, 400 + (4 * i * 800) / 1024);
        // A zone parameter changes in each round, so the editor's timer has a change to handle
        // before the editor closes.
        processor.setParameterValue ("parZ1brX", 0.5f + 0.001f * (float) i);
        pump (2);
        close();
    }

    // The audio thread is stopped and joined before the test ends and the fixture is torn down.
    running = false;
    audio.join();
    // Every round resized within the limits, so the height stored on the last close is at least
    // the minimum of 400.
    EXPECT_GE (processor.uiHeight.load(), 400);
}
