/*
 * Clicks the logo and checks that exactly one address was launched through the fixture's recorder,
 * that the logo stays untoggled and that no value popup appears; the bypass button, clicked the
 * same way, toggles and sets its parameter to 1.
 */
#include "EditorFixture.h"

namespace
{
    struct MakerLinkTest  : public EditorFixture {};
}

TEST_F (MakerLinkTest, LogoOpensTheMakersPageWithoutTogglingOrPopup)
{
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);
    pump();

    EditorAccess::logoButton (e).triggerClick();
    pump();

    ASSERT_EQ (launchedUrls.size(), 1);
    EXPECT_EQ (launchedUrls[0], "https://korvalis.example");
    EXPECT_FALSE (EditorAccess::logoButton (e).getToggleState());
    EXPECT_FALSE (popup.isVisible());

    // Every other image button flips when clicked.
    EditorAccess::bypassButton (e).triggerClick();
    pump();
    EXPECT_TRUE (EditorAccess::bypassButton (e).getToggleState());
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parBypass"), 1.0f);
}
