#include "EditorFixture.h"
#include "InfoPanelTestAccess.h"

namespace
{
    struct HelpRoutingTest  : public EditorFixture {};
}

TEST_F (HelpRoutingTest, HelpOverlayFollowsTheToggleAndTheMouse)
{
    auto& e = open();
    auto& overlay = EditorAccess::displayPanel (e).helpOverlay;

    // Help off: hovering shows no help.
    hover (EditorAccess::panDials (e)[0]);
    EXPECT_FALSE (overlay.isVisible());
    leave (EditorAccess::panDials (e)[0]);

    // Switching it on shows the toggle's own help at once.
    EditorAccess::helpButton (e).setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (InfoPanelAccess::helpTitle (overlay), "Information switch:");

    leave (EditorAccess::helpButton (e));
    EXPECT_FALSE (overlay.isVisible());

    hover (EditorAccess::sustainGainDials (e)[0]);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (InfoPanelAccess::helpTitle (overlay), "Sustain gain:");
    leave (EditorAccess::sustainGainDials (e)[0]);
    EXPECT_FALSE (overlay.isVisible());

    hover (EditorAccess::lockButtons (e)[0]);
    EXPECT_EQ (InfoPanelAccess::helpTitle (overlay), "Lock button:");

    // Switching help off hides it at once.
    EditorAccess::helpButton (e).setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (HelpRoutingTest, AControlWithoutHelpShowsThePreviousTextAgainWithoutItsPicture)
{
    auto& e = open();
    auto& overlay = EditorAccess::displayPanel (e).helpOverlay;
    EditorAccess::helpButton (e).setToggleState (true, juce::sendNotificationSync);

    hover (EditorAccess::sustainGainDials (e)[0]);
    ASSERT_TRUE (InfoPanelAccess::showPicture (overlay));
    leave (EditorAccess::sustainGainDials (e)[0]);

    // The logo has no help text: the overlay keeps the dial's title and body and shows them again.
    hover (EditorAccess::logoButton (e));
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (InfoPanelAccess::helpTitle (overlay), "Sustain gain:");
    EXPECT_FALSE (InfoPanelAccess::showPicture (overlay));
}
