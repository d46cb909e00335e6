/*
 * Runs every registered Google Test with the JUCE support environment installed.
 */
#include "JuceTestSupport.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceTestSupport::Environment());
    return RUN_ALL_TESTS();
}
