#pragma once

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

// The editor tests' fixture: one session, closed after each test, with the mouse moves the editor hears.
struct EditorFixture  : public ::testing::Test,
                        public EditorTestSupport::EditorSession
{
    using Rect = juce::Rectangle<int>;

    void TearDown() override    { close(); }

    // Delivers posted messages: the zone selector's first change notification among them.
    static void pump (int milliseconds = 40)        { EditorTestSupport::pump (milliseconds); }
    static bool pumpUntil (const std::function<bool()>& done)  { return EditorTestSupport::pumpUntil (done); }

    void hover (juce::Component& component)         { editor->mouseEnter (EditorTestSupport::eventFor (component)); }
    void leave (juce::Component& component)         { editor->mouseExit (EditorTestSupport::eventFor (component)); }

    // The six controls of a zone (0..7).
    std::vector<juce::Component*> zoneControls (int zoneIndex)
    {
        auto& e = *editor;
        const auto i = (size_t) zoneIndex;
        return { &EditorAccess::onsetGainDials (e)[i], &EditorAccess::sustainGainDials (e)[i],
                 &EditorAccess::onsetLengthDials (e)[i], &EditorAccess::panDials (e)[i],
                 &EditorAccess::lockButtons (e)[i], &EditorAccess::ellipseButtons (e)[i] };
    }

    // The zones whose six controls all show; a zone that shows only some of them fails the test.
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
};
