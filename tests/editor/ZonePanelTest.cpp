/*
 * Checks how ZonePanel turns the zone corner parameters into records and back, and how presses,
 * drags and releases add, select, move, resize and remove zones. The fixture's setZone, set and
 * corners helpers write and read the processor's parameters. ZonePanelAccess::readZones rebuilds
 * the records used by hit-testing and writes, so tests call it, or render, to stand for a repaint
 * between gestures. WriteRecorder listens on the processor to check the order of host-visible
 * writes, or that there were none. Conversions rely on hs(), the handle size, and k(), the factor
 * between record units and parameter units.
 */
#include <gtest/gtest.h>

#include "ZonePanelFixture.h"

#include <limits>

namespace
{
    // Every parameter write in the order the host hears of it.
    struct WriteRecorder  : public juce::AudioProcessorListener
    {
        // Registers at once, so every write after construction is captured. The processor must
        // outlive the recorder, whose destructor unregisters it.
        explicit WriteRecorder (TessarineAudioProcessor& processorToWatch) : processor (processorToWatch)
        {
            processor.addListener (this);
        }

        ~WriteRecorder() override    { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            // The index is looked up in the processor's own parameter list, and only parameters
            // that carry an ID are recorded. ids therefore holds paramIDs such as parZ2tlX in the
            // order the notifications arrive.
            if (auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
                ids.add (parameter->paramID);
        }

        // Non-parameter changes are ignored, so they never show up in ids.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        TessarineAudioProcessor& processor;
        // Stays empty unless a parameter is written; several tests assert this to show that a
        // gesture wrote nothing.
        juce::StringArray ids;
    };

    struct ZonePanelTest  : public ZonePanelFixture {};
}

// Before any setSize, handleSize holds 1 and no records exist because readZones has not run. After
// a resize it is 16/712 of the side, about 0.0225: 8 pixels at 356 and about 23 pixels at 1024.
TEST (ZonePanelSizing, HandleSizeIsOneUntilTheFirstResize)
{
    TessarineAudioProcessor p;
    ZonePanel panel (p);
    EXPECT_EQ (panel.handleSize.load(), 1.0f);
    EXPECT_EQ (ZonePanelAccess::numZoneRecords (panel), 0);

    // The handle is the same fraction of the panel at every size.
    panel.setSize (356, 356);
    EXPECT_FLOAT_EQ (panel.handleSize.load(), 16.0f / 712.0f);
    panel.setSize (1024, 1024);
    EXPECT_FLOAT_EQ (panel.handleSize.load(), 16.0f / 712.0f);
}

TEST_F (ZonePanelTest, RecordsSpanTheCornersInEitherOrderWithinTheMargin)
{
    struct Case { float tlX, tlY, brX, brY; };
    const Case cases[] = { { 0.2f, 0.3f, 0.6f, 0.9f },
                           { 0.6f, 0.9f, 0.2f, 0.3f },
                           { 0.6f, 0.3f, 0.2f, 0.9f },
                           { 0.0f, 0.0f, 1.0f, 1.0f } };

    // Selecting index 2 makes the third zone's record report selected, while zone 1's record,
    // checked after the loop, does not.
    set (ParameterIds::selectZone, 2);

    for (const auto& c : cases)
    {
        setZone (3, c.tlX, c.tlY, c.brX, c.brY, true);
        ZonePanelAccess::readZones (panel);
        // readZones builds a record for each of the eight zone slots, whatever the active count.
        ASSERT_EQ (ZonePanelAccess::numZoneRecords (panel), 8);

        const auto& z = ZonePanelAccess::zoneRecord (panel, 2);
        // The record starts at the smaller corner whichever corner holds it, and its width adds
        // one handle on each side of the corner distance.
        EXPECT_FLOAT_EQ (z.x, std::min (c.tlX, c.brX) / k());
        EXPECT_FLOAT_EQ (z.y, std::min (c.tlY, c.brY) / k());
        EXPECT_FLOAT_EQ (z.w, (std::abs (c.tlX - c.brX) + 2.0f * hs()) / k());
        EXPECT_FLOAT_EQ (z.h, (std::abs (c.tlY - c.brY) + 2.0f * hs()) / k());
        EXPECT_TRUE (z.selected);
        EXPECT_TRUE (z.ellipse);

        // The inner area of the normalised square lies one handle inside the panel.
        EXPECT_NEAR (z.x + hs(), hs() + std::min (c.tlX, c.brX) * (1.0f - 2.0f * hs()), 1.0e-6f);
    }

    EXPECT_FALSE (ZonePanelAccess::zoneRecord (panel, 0).selected);
}

TEST_F (ZonePanelTest, WrittenRecordsReadBackUnchangedOrMirroredWhenThin)
{
    struct Case
    {
        const char* name;
        float x, w;             // the written record on both axes
        float expectedX, expectedW;
    };

    const float h = hs();
    const float kk = k();

    // A record narrower than two handles writes a bottom-right corner left of its top-left one.
    // For w = h / k the corners are 0.3k and 0.3k - h, so reading back gives x = 0.3 - h / k and w
    // = 3h / k. Width 0 gives corners 0.3k and 0.3k - 2h. At x = 0 the second corner clamps to 0,
    // leaving both at 0 and w = 2h / k.
    const Case cases[] = {
        { "ordinary",           0.3f,  0.2f,               0.3f,                       0.2f },
        { "just wide enough",   0.3f,  2.0f * h / kk,      0.3f,                       2.0f * h / kk },
        { "thin",               0.3f,  h / kk,             0.3f + h / kk - 2.0f * h / kk, (4.0f * h - h) / kk },
        { "width 0",            0.3f,  0.0f,               0.3f - 2.0f * h / kk,       4.0f * h / kk },
        { "width 0 at x = 0",   0.0f,  0.0f,               0.0f,                       2.0f * h / kk },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZonePanelAccess::readZones (panel);
        auto& z = ZonePanelAccess::zoneRecord (panel, 4);
        // Fields in the order x, y, w, h, selected, ellipse; using the same numbers on both axes
        // lets one expectation cover both.
        z = { c.x, c.x, c.w, c.w, false, false };
        ZonePanelAccess::writeZone (panel, 4);
        ZonePanelAccess::readZones (panel);

        const auto& back = ZonePanelAccess::zoneRecord (panel, 4);
        EXPECT_NEAR (back.x, c.expectedX, 1.0e-6f);
        EXPECT_NEAR (back.w, c.expectedW, 1.0e-6f);
        EXPECT_NEAR (back.y, c.expectedX, 1.0e-6f);
        EXPECT_NEAR (back.h, c.expectedW, 1.0e-6f);
    }
}

TEST_F (ZonePanelTest, WritesClampEveryCornerAndTheEllipseFlag)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ZonePanelAccess::readZones (panel);
    // Each corner is clamped into 0..1 on write. x = -0.2 gives tlX 0, the right corner built from
    // -0.2 + 1.5 exceeds 1 and becomes 1, and the NaN y makes both Y corners 0.
    ZonePanelAccess::zoneRecord (panel, 1) = { -0.2f, nan, 1.5f, 0.5f, false, true };
    ZonePanelAccess::writeZone (panel, 1);

    const auto c = corners (2);
    EXPECT_EQ (c.tlX, 0.0f);
    EXPECT_EQ (c.tlY, 0.0f);
    EXPECT_EQ (c.brX, 1.0f);
    EXPECT_EQ (c.brY, 0.0f);    // NaN + anything is NaN, which counts as 0
    // The ellipse flag is written as 1 or 0 from the record.
    EXPECT_EQ (param (zoneId (2, ParameterIds::ellipse)), 1.0f);

    ZonePanelAccess::zoneRecord (panel, 1).ellipse = false;
    ZonePanelAccess::writeZone (panel, 1);
    EXPECT_EQ (param (zoneId (2, ParameterIds::ellipse)), 0.0f);
}

TEST_F (ZonePanelTest, FirstPressBeforeAnyPaintMovesTheZoneUnderIt)
{
    // No record exists yet, so the move below can only happen if the press reads the zones itself.
    ASSERT_EQ (ZonePanelAccess::numZoneRecords (panel), 0);
    const auto before = corners (1);

    press (innerCentre (0));
    dragBy (10.0f, -20.0f);

    const auto after = corners (1);
    EXPECT_EQ (numZones(), 1);
    // A pixel step becomes a parameter step as pixels / panelSide * k(), and a move shifts both
    // corners by the same amount.
    EXPECT_NEAR (after.tlX - before.tlX, 10.0f / panelSide * k(), 1.0e-5f);
    EXPECT_NEAR (after.brX - before.brX, 10.0f / panelSide * k(), 1.0e-5f);
    EXPECT_NEAR (after.tlY - before.tlY, -20.0f / panelSide * k(), 1.0e-5f);
    EXPECT_NEAR (after.brY - before.brY, -20.0f / panelSide * k(), 1.0e-5f);
}

TEST_F (ZonePanelTest, FirstRightClickBeforeAnyPaintKeepsTheOnlyZone)
{
    const auto before = corners (1);
    // A right click on the only zone's inner area is a delete that is refused, so the corners stay
    // as they were.
    click (innerCentre (0), juce::ModifierKeys::rightButtonModifier);

    const auto after = corners (1);
    EXPECT_EQ (numZones(), 1);
    EXPECT_EQ (after.tlX, before.tlX);
    EXPECT_EQ (after.brY, before.brY);
}

TEST_F (ZonePanelTest, PressOnNoZoneAddsOneWithItsWritesInOrder)
{
    // Zone 2's flag is cleared first, so the final check shows that the add writes back the flag
    // the slot already held.
    set (zoneId (2, ParameterIds::ellipse), 0.0f);
    WriteRecorder recorder (p);

    const juce::Point<float> at (100.0f, 600.0f);
    press (at);

    // The count and the selection are written before the four corners, and the ellipse flag comes
    // last.
    const juce::StringArray expectedOrder { "parNumZones", "parSelectZone", "parZ2tlX", "parZ2tlY", "parZ2brX", "parZ2brY", "parZ2Ellipse" };
    EXPECT_EQ (recorder.ids, expectedOrder);

    // c and e are the press point in record units. The new zone is a zero-width record there, so
    // its bottom-right corner lies 2 hs() left of and above its top-left corner.
    const float c = at.x / panelSide - hs();
    const float e = at.y / panelSide - hs();
    const auto z = corners (2);
    EXPECT_EQ (numZones(), 2);
    EXPECT_EQ (selectedZone(), 1);
    EXPECT_FLOAT_EQ (z.tlX, c * k());
    EXPECT_FLOAT_EQ (z.tlY, e * k());
    EXPECT_FLOAT_EQ (z.brX, c * k() - 2.0f * hs());
    EXPECT_FLOAT_EQ (z.brY, e * k() - 2.0f * hs());
    EXPECT_EQ (param (zoneId (2, ParameterIds::ellipse)), 0.0f);    // the flag the zone had

    // Drawn out to the lower right, the new zone keeps its press point as top-left corner.
    dragBy (150.0f, 50.0f);
    release();
    const auto drawn = corners (2);
    EXPECT_EQ (numZones(), 2);
    EXPECT_FLOAT_EQ (drawn.tlX, c * k());
    // After the drag the bottom-right corner follows the pointer under the same conversion, while
    // the top-left corner stays at the press point.
    EXPECT_NEAR (drawn.brX, (at.x + 150.0f) / panelSide * k() - 2.0f * hs(), 1.0e-5f);
    EXPECT_NEAR (drawn.brY, (at.y + 50.0f) / panelSide * k() - 2.0f * hs(), 1.0e-5f);
}

TEST_F (ZonePanelTest, HandleOfAnyZoneWinsOverInnerAreas)
{
    // Zone 2's top-left handle lies inside zone 1's inner area.
    setZone (1, 0.1f, 0.1f, 0.8f, 0.8f);
    setZone (2, 0.4f, 0.4f, 0.6f, 0.6f);
    set (ParameterIds::numZones, 2);
    const auto before = corners (2);

    // The press on zone 2's handle wins over zone 1's inner area: it selects zone 2 and drags only
    // its top-left corner.
    press (handleCentre (1, 0));
    EXPECT_EQ (selectedZone(), 1);

    dragBy (-30.0f, -10.0f);
    const auto after = corners (2);
    EXPECT_NEAR (after.tlX - before.tlX, -30.0f / panelSide * k(), 1.0e-5f);
    EXPECT_NEAR (after.tlY - before.tlY, -10.0f / panelSide * k(), 1.0e-5f);
    EXPECT_FLOAT_EQ (after.brX, before.brX);
    EXPECT_FLOAT_EQ (after.brY, before.brY);
}

TEST_F (ZonePanelTest, InnerAreaWithTheNearestCentreWinsAndTiesKeepTheLowerIndex)
{
    struct Case { const char* name; float zone2Shift; juce::Point<float> at; int expected; };

    // Zone 1 spans 0.1..0.5; zone 2 is the same zone shifted right; the press is near zone 1's centre,
    // near zone 2's centre, or exactly between the two centres.
    const Case cases[] = { { "nearer the first", 0.2f, { 0.32f, 0.3f }, 0 },
                           { "nearer the second", 0.2f, { 0.48f, 0.3f }, 1 },
                           { "identical zones", 0.0f, { 0.3f, 0.3f }, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setZone (1, 0.1f, 0.1f, 0.5f, 0.5f);
        setZone (2, 0.1f + c.zone2Shift, 0.1f, 0.5f + c.zone2Shift, 0.5f);
        set (ParameterIds::numZones, 2);
        // The other zone is selected beforehand, so the expected index can only appear if the
        // click chose it. With identical zones the distances tie and the lower index wins.
        set (ParameterIds::selectZone, 1 - c.expected);
        ZonePanelAccess::readZones (panel);

        // Parameter coordinates map to pixels as (value / k + hs) * panelSide, rounded to a whole
        // pixel.
        click ({ std::round ((c.at.x / k() + hs()) * panelSide), std::round ((c.at.y / k() + hs()) * panelSide) });
        EXPECT_EQ (selectedZone(), c.expected);
        EXPECT_EQ (numZones(), 2);
    }
}

TEST_F (ZonePanelTest, PressOnTheStripBetweenTwoHandlesAddsAZone)
{
    setZone (1, 0.2f, 0.2f, 0.6f, 0.6f);
    ZonePanelAccess::readZones (panel);
    const auto& z = ZonePanelAccess::zoneRecord (panel, 0);

    // Middle of the top edge: in the top band, but in neither corner handle.
    press ({ std::round ((z.x + z.w / 2.0f) * panelSide), std::round ((z.y + hs() / 2.0f) * panelSide) });
    EXPECT_EQ (numZones(), 2);
    EXPECT_EQ (selectedZone(), 1);
}

TEST_F (ZonePanelTest, RightOrCtrlClickDeletesOnInnerAreasAndDragsOnHandles)
{
    // A right-button press and ctrl with the left button both act as the delete gesture.
    const juce::ModifierKeys deleteModifiers[] = { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                                   juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier) };

    for (const auto& mods : deleteModifiers)
    {
        SCOPED_TRACE (mods.getRawFlags());
        setZone (1, 0.1f, 0.1f, 0.3f, 0.3f);
        setZone (2, 0.5f, 0.5f, 0.9f, 0.9f, true);
        set (ParameterIds::numZones, 2);
        set (ParameterIds::selectZone, 1);
        // Distinct onset gains show whether settings travel with the zone that moves down a slot.
        set (zoneId (1, ParameterIds::onsetGain), -10.0f);
        set (zoneId (2, ParameterIds::onsetGain), -20.0f);
        ZonePanelAccess::readZones (panel);
        const auto second = corners (2);

        // On zone 1's inner area: zone 1 goes, zone 2 moves into its place with its settings.
        press (innerCentre (0), mods);
        EXPECT_EQ (numZones(), 1);
        EXPECT_EQ (selectedZone(), 0);
        EXPECT_FLOAT_EQ (corners (1).tlX, second.tlX);
        EXPECT_FLOAT_EQ (corners (1).brY, second.brY);
        EXPECT_EQ (param (zoneId (1, ParameterIds::ellipse)), 1.0f);
        EXPECT_EQ (param (zoneId (1, ParameterIds::onsetGain)), -20.0f);

        // On the only zone's inner area: nothing changes.
        const auto only = corners (1);
        press (innerCentre (0), mods);
        EXPECT_EQ (numZones(), 1);
        EXPECT_EQ (corners (1).tlX, only.tlX);

        // On a handle: a corner drag, the modifier notwithstanding.
        press (handleCentre (0, 3), mods);
        dragBy (-20.0f, 0.0f);
        EXPECT_NEAR (corners (1).brX - only.brX, -20.0f / panelSide * k(), 1.0e-5f);
        EXPECT_FLOAT_EQ (corners (1).tlX, only.tlX);
    }
}

TEST_F (ZonePanelTest, WithEightZonesAPressOutsideThemDoesNothing)
{
    // Eight small zones along the top fill every slot, so a press at (400, 600) lands on no zone
    // and no zone can be added.
    for (int n = 1; n <= 8; ++n)
        setZone (n, 0.05f * (float) n, 0.05f, 0.05f * (float) n + 0.03f, 0.2f);

    set (ParameterIds::numZones, 8);
    set (ParameterIds::selectZone, 3);
    ZonePanelAccess::readZones (panel);

    WriteRecorder recorder (p);
    press ({ 400.0f, 600.0f });
    dragBy (50.0f, 50.0f);
    // Neither the press nor the drag writes any parameter.
    EXPECT_TRUE (recorder.ids.isEmpty());
    EXPECT_EQ (numZones(), 8);
}

TEST_F (ZonePanelTest, DragModesMoveTheGrabbedEdgesOnly)
{
    struct Case { const char* name; int corner; bool movesTlX, movesTlY, movesBrX, movesBrY; };

    // corner -1 grabs the inner area: the whole zone moves.
    const Case cases[] = { { "move",         -1, true,  true,  true,  true },
                           { "top-left",      0, true,  true,  false, false },
                           { "top-right",     1, false, true,  true,  false },
                           { "bottom-left",   2, true,  false, false, true },
                           { "bottom-right",  3, false, false, true,  true } };

    // The offsets have different signs on the two axes, so each corner's expected shift is checked
    // on its own.
    const float dx = 17.0f, dy = -9.0f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setZone (1, 0.3f, 0.3f, 0.6f, 0.7f);
        ZonePanelAccess::readZones (panel);
        const auto before = corners (1);

        press (c.corner < 0 ? innerCentre (0) : handleCentre (0, c.corner));
        dragBy (dx, dy);
        const auto after = corners (1);

        const float stepX = dx / panelSide * k();
        const float stepY = dy / panelSide * k();
        EXPECT_NEAR (after.tlX, before.tlX + (c.movesTlX ? stepX : 0.0f), 1.0e-5f);
        EXPECT_NEAR (after.tlY, before.tlY + (c.movesTlY ? stepY : 0.0f), 1.0e-5f);
        EXPECT_NEAR (after.brX, before.brX + (c.movesBrX ? stepX : 0.0f), 1.0e-5f);
        EXPECT_NEAR (after.brY, before.brY + (c.movesBrY ? stepY : 0.0f), 1.0e-5f);
        // Released each round so the next press starts a new gesture.
        release();
    }
}

TEST_F (ZonePanelTest, MovingAZoneBeyondAnEdgeClampsItsCorners)
{
    setZone (1, 0.6f, 0.3f, 0.9f, 0.5f);
    ZonePanelAccess::readZones (panel);
    // w is the record width before the move; it fixes where the clamped left corner has to land.
    const float w = ZonePanelAccess::zoneRecord (panel, 0).w;

    press (innerCentre (0));
    dragBy (400.0f, 0.0f);

    // The centre is held at the panel's right edge, so the right corner is cut off at 1.
    const auto c = corners (1);
    EXPECT_EQ (c.brX, 1.0f);
    // With the centre held at 1, the left corner sits half a record width inside it: (1 - w / 2) *
    // k.
    EXPECT_NEAR (c.tlX, (1.0f - w / 2.0f) * k(), 1.0e-5f);
    EXPECT_NEAR (c.tlY, 0.3f, 1.0e-5f);

    // Once repainted the drag continues with the smaller record.
    ZonePanelAccess::readZones (panel);
    EXPECT_LT (ZonePanelAccess::zoneRecord (panel, 0).w, w);
}

TEST_F (ZonePanelTest, CornerDraggedPastTheOppositeOneWritesTheCornersSwapped)
{
    setZone (1, 0.3f, 0.3f, 0.4f, 0.4f);
    press (handleCentre (0, 3));
    dragBy (-200.0f, 0.0f);

    const auto first = corners (1);
    // The corners are written as dragged, without reordering, so brX now lies left of tlX.
    EXPECT_LT (first.brX, first.tlX);
    EXPECT_NEAR (first.tlX, 0.3f, 1.0e-5f);
    EXPECT_NEAR (first.brX, 0.4f - 200.0f / panelSide * k(), 1.0e-5f);

    // Rebuilt from the smaller to the larger coordinate, the drag carries on in the same mode: the
    // record's right edge, once the zone's left edge, follows the pointer, and its left edge is
    // where the pointer was.
    ZonePanelAccess::readZones (panel);
    dragBy (-210.0f, 0.0f);
    const auto second = corners (1);
    EXPECT_NEAR (second.tlX, first.brX, 1.0e-5f);
    EXPECT_NEAR (second.brX, 0.4f - 210.0f / panelSide * k(), 1.0e-5f);
}

TEST_F (ZonePanelTest, AddedZoneReleasedInPlaceGoesUnlessRepaintedOrDrawnOut)
{
    struct Case { const char* name; bool repaint; float dx, dy; int expectedZones; };
    // Released without movement or a repaint, the new zone is dropped. With the same 20 pixels
    // down, 17 pixels to the right keeps the zone and 16 does not at this panel size.
    const Case cases[] = { { "released in place",      false, 0.0f,  0.0f,  1 },
                           { "repainted in between",   true,  0.0f,  0.0f,  2 },
                           { "drawn out",              false, 17.0f, 20.0f, 2 },
                           { "drawn out too little",   false, 16.0f, 20.0f, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (ParameterIds::numZones, 1);
        ZonePanelAccess::readZones (panel);

        press ({ 150.0f, 400.0f });
        ASSERT_EQ (numZones(), 2);

        // render stands in for a repaint, which keeps the new zone even when it is released in
        // place.
        if (c.repaint)
            render();

        if (c.dx != 0.0f || c.dy != 0.0f)
            dragBy (c.dx, c.dy);
        release();
        EXPECT_EQ (numZones(), c.expectedZones);
    }
}

TEST_F (ZonePanelTest, ZoneAddedAtTheLeftEdgeCannotBeDrawnOut)
{
    struct Case { const char* name; int zonesBefore; int zonesAfter; };
    const Case cases[] = { { "beside another zone", 1, 1 },
                           { "as the only zone",    0, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setZone (1, 0.35f, 0.05f, 0.65f, 0.7f, true);
        set (ParameterIds::numZones, (float) c.zonesBefore);
        ZonePanelAccess::readZones (panel);

        // The press is close enough to the left edge that the new zone's tlX clamps to 0.
        press ({ 5.0f, 650.0f });
        const auto added = corners (c.zonesBefore + 1);
        EXPECT_EQ (added.tlX, 0.0f);

        dragBy (100.0f, -50.0f);
        // The drag leaves the bottom-right corner where the add put it, so the record stays no
        // wider than two handles.
        EXPECT_EQ (corners (c.zonesBefore + 1).brX, added.brX);
        EXPECT_EQ (corners (c.zonesBefore + 1).brY, added.brY);

        ZonePanelAccess::readZones (panel);
        EXPECT_LE (ZonePanelAccess::zoneRecord (panel, c.zonesBefore).w, 2.0f * hs() / k() + 1.0e-6f);

        release();
        // Release removes the thin zone when another zone exists; as the only zone, it stays.
        EXPECT_EQ (numZones(), c.zonesAfter);
    }
}

TEST_F (ZonePanelTest, ReleaseRemovesTheFirstThinZoneWhateverThePress)
{
    setZone (1, 0.1f, 0.1f, 0.1f, 0.3f);    // made thin by automation
    setZone (2, 0.4f, 0.4f, 0.5f, 0.5f);
    setZone (3, 0.7f, 0.7f, 0.7f, 0.8f);    // thin as well, but later
    set (ParameterIds::numZones, 3);
    ZonePanelAccess::readZones (panel);
    const auto second = corners (2);

    // Clicking zone 2 still removes zone 1 on release, because zone 1 is the first thin zone; zone
    // 2 then moves into slot 1.
    click (innerCentre (1));
    EXPECT_EQ (numZones(), 2);
    EXPECT_FLOAT_EQ (corners (1).tlX, second.tlX);
    EXPECT_FLOAT_EQ (corners (1).brY, second.brY);

    // The remaining thin zone, now the second one, goes on the next click whatever that click
    // targets.
    click (innerCentre (0));
    EXPECT_EQ (numZones(), 1);
}

TEST_F (ZonePanelTest, RemovingAZoneKeepsOrMovesTheSelection)
{
    struct Case { const char* name; int zones, selected, removed; int expectedSelected; bool settingsMove; };
    // Removing the last active zone shifts nothing, and the selection drops to 1. Removing a zone
    // before the selection keeps index 2 while the later zones move down. A selection past the new
    // end is pulled back to 1.
    const Case cases[] = { { "selected last zone",       3, 2, 2, 1, false },
                           { "zone before the selected", 4, 2, 0, 2, true },
                           { "selection beyond the end", 3, 2, 1, 1, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (int n = 1; n <= 8; ++n)
        {
            setZone (n, 0.1f * (float) n, 0.1f, 0.1f * (float) n + 0.05f, 0.5f);
            // Distinct pan values per slot show whether settings move along with positions.
            set (zoneId (n, ParameterIds::pan), 10.0f * (float) n);
        }

        set (ParameterIds::numZones, (float) c.zones);
        set (ParameterIds::selectZone, (float) c.selected);
        ZonePanelAccess::readZones (panel);

        ZonePanelAccess::removeZone (panel, c.removed);
        EXPECT_EQ (numZones(), c.zones - 1);
        EXPECT_EQ (selectedZone(), c.expectedSelected);

        // The zone after the removed one moves into its place, position and settings alike.
        const int number = c.removed + 1;
        // When zones shift, the removed index holds the next zone's corners and pan; when the
        // removed zone was last, the slot keeps its own.
        EXPECT_NEAR (corners (number).tlX, c.settingsMove ? 0.1f * (float) (number + 1) : 0.1f * (float) number, 1.0e-5f);
        EXPECT_EQ (param (zoneId (number, ParameterIds::pan)), 10.0f * (float) (c.settingsMove ? number + 1 : number));
    }
}

TEST_F (ZonePanelTest, TheOnlyZoneIsNeverRemoved)
{
    ZonePanelAccess::readZones (panel);
    WriteRecorder recorder (p);
    ZonePanelAccess::removeZone (panel, 0);
    // Removing the only zone writes no parameter at all.
    EXPECT_TRUE (recorder.ids.isEmpty());
    EXPECT_EQ (numZones(), 1);
}
