#include "EditorFixture.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
    struct LockCouplingTest  : public EditorFixture
    {
        // The coupled gain is set from a message of its own, after the moving notification has returned.
        bool couplingLands (const juce::String& id, float decibels)
        {
            return pumpUntil ([&] { return std::abs (processor.getParameterValue (id) - decibels) < 1.0e-4f; });
        }
    };
}

TEST_F (LockCouplingTest, LockCouplesTheTwoGainsInDecibels)
{
    auto& e = open();
    auto& popup = EditorAccess::valuePopup (e);
    pump();

    processor.setParameterValue ("parZ2Lock", 1.0f);
    ASSERT_TRUE (EditorAccess::lockButtons (e)[1].getToggleState());

    EditorAccess::onsetGainDials (e)[1].setValue (-12.0, juce::sendNotificationSync);
    ASSERT_TRUE (couplingLands ("parZ2SustainGain", -12.0f));
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2SustainGain"), -12.0f);
    EXPECT_EQ (EditorAccess::sustainGainDials (e)[1].getValue(), -12.0);

    // The popup ends at the dial that was moved.
    EXPECT_EQ (popup.getText(), "-12 dB");
    EXPECT_EQ (popup.getBounds().getCentreX(), EditorAccess::onsetGainDials (e)[1].getBounds().getCentreX());

    EditorAccess::sustainGainDials (e)[1].setValue (-3.5, juce::sendNotificationSync);
    ASSERT_TRUE (couplingLands ("parZ2OnsetGain", -3.5f));
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2OnsetGain"), -3.5f);
    EXPECT_EQ (popup.getBounds().getCentreX(), EditorAccess::sustainGainDials (e)[1].getBounds().getCentreX());

    // Automation of a locked gain is copied too.
    processor.setParameterValue ("parZ2OnsetGain", -20.0f);
    ASSERT_TRUE (couplingLands ("parZ2SustainGain", -20.0f));
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2SustainGain"), -20.0f);

    // Other zones are never touched.
    for (int n : { 1, 3, 8 })
    {
        EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ" + juce::String (n) + "OnsetGain"), 0.0f) << n;
        EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ" + juce::String (n) + "SustainGain"), 0.0f) << n;
    }

    // Unlocked, the dials are independent.
    EditorAccess::lockButtons (e)[1].setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2Lock"), 0.0f);
    EditorAccess::onsetGainDials (e)[1].setValue (-30.0, juce::sendNotificationSync);
    pump();
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2OnsetGain"), -30.0f);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ2SustainGain"), -20.0f);
}

TEST_F (LockCouplingTest, OpeningOnALockedZoneWithUnequalGainsGivesBothTheOnsetGain)
{
    // Automation reached the two gains separately while no editor was open.
    processor.setParameterValue ("parZ3Lock", 1.0f);
    processor.setParameterValue ("parZ3OnsetGain", -6.0f);
    processor.setParameterValue ("parZ3SustainGain", -3.0f);

    // The onset gain's dial is bound first and couples at once: its attachment's first value comes from
    // the editor's constructor, not from inside a parameter's notification.
    auto& e = open();
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ3SustainGain"), -6.0f);
    EXPECT_EQ (EditorAccess::sustainGainDials (e)[2].getValue(), -6.0);

    pump();
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ3OnsetGain"), -6.0f);
    EXPECT_FLOAT_EQ (processor.getParameterValue ("parZ3SustainGain"), -6.0f);
}

namespace
{
    // How deeply the notifications of a zone's two gain parameters run inside one another. A parameter
    // calls its newest listener first and the processor's listeners after all of its own, so a listener
    // added after the editor's attachments sees each notification begin and the processor listener sees
    // it end.
    class GainNotificationDepth  : private juce::AudioProcessorParameter::Listener,
                                   private juce::AudioProcessorListener
    {
    public:
        GainNotificationDepth (TessarineAudioProcessor& p, std::initializer_list<juce::String> ids)
            : processor (p)
        {
            for (const auto& id : ids)
            {
                auto* parameter = processor.parameters.getParameter (id);
                parameter->addListener (this);
                watched.add (parameter);
            }

            processor.addListener (this);
        }

        ~GainNotificationDepth() override
        {
            processor.removeListener (this);

            for (auto* parameter : watched)
                parameter->removeListener (this);
        }

        int deepest() const     { return deepestSeen.load(); }

    private:
        bool isWatched (int index) const
        {
            for (auto* parameter : watched)
                if (parameter->getParameterIndex() == index)
                    return true;

            return false;
        }

        void parameterValueChanged (int, float) override
        {
            deepestSeen = juce::jmax (deepestSeen.load(), ++depth);
        }

        void parameterGestureChanged (int, bool) override {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (isWatched (index))
                --depth;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        TessarineAudioProcessor& processor;
        juce::Array<juce::AudioProcessorParameter*> watched;
        std::atomic<int> depth { 0 }, deepestSeen { 0 };
    };
}

TEST_F (LockCouplingTest, CouplingNestsNoGainNotificationInsideTheOther)
{
    auto& e = open();
    pump();
    processor.setParameterValue ("parZ4Lock", 1.0f);

    GainNotificationDepth depth (processor, { "parZ4OnsetGain", "parZ4SustainGain" });

    // Automation of either gain, on the message thread and from another thread; nested, the onset gain's
    // listener lock would be held while the sustain gain's is taken, and the other way round.
    processor.setParameterValue ("parZ4OnsetGain", -9.0f);
    ASSERT_TRUE (couplingLands ("parZ4SustainGain", -9.0f));

    processor.setParameterValue ("parZ4SustainGain", -15.0f);
    ASSERT_TRUE (couplingLands ("parZ4OnsetGain", -15.0f));

    std::thread automation ([this] { processor.setParameterValue ("parZ4OnsetGain", -4.0f); });
    automation.join();
    ASSERT_TRUE (couplingLands ("parZ4SustainGain", -4.0f));

    // And a drag of a dial.
    EditorAccess::sustainGainDials (e)[3].setValue (-27.0, juce::sendNotificationSync);
    ASSERT_TRUE (couplingLands ("parZ4OnsetGain", -27.0f));

    pump();
    EXPECT_EQ (depth.deepest(), 1);
    EXPECT_EQ (EditorAccess::onsetGainDials (e)[3].getValue(), -27.0);
    EXPECT_EQ (EditorAccess::sustainGainDials (e)[3].getValue(), -27.0);
}
