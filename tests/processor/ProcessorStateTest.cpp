/*
 * Saves and restores the processor's state through the shared save and restore helpers. Random
 * host values must come back bit for bit and save again to identical bytes, with the zone map and
 * engine settings following them. The tag is matched without regard to case, and a block with
 * another tag restores no values. Values missing from a block keep their current value, while the
 * host still hears every parameter once and with no gestures. With an editor open, a restore sizes
 * it from the stored height. It does so directly on the message thread, or through a posted call
 * from another thread, which must do nothing if the editor or the processor is gone first.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "StateTestSupport.h"
#include "TessarineAudioProcessorEditor.h"

#include <cstring>
#include <thread>

using namespace TestHelpers;
using namespace StateTestSupport;

namespace
{
    // Collects each parameter's normalised value as its raw bit pattern. Comparisons are then
    // exact, with no float tolerance, and values that differ in the last bit or only in the sign
    // of zero still count as different.
    std::vector<uint32_t> valueBits (TessarineAudioProcessor& p)
    {
        std::vector<uint32_t> bits;

        for (auto* parameter : p.getParameters())
        {
            const float v = parameter->getValue();
            uint32_t b;
            std::memcpy (&b, &v, 4);
            bits.push_back (b);
        }

        return bits;
    }

    // Keeps a processor with its editor open. The destructor tells the processor the editor is
    // going before the unique_ptr deletes it, unless closeEditor has already done both.
    struct RestoreWithEditor  : public ::testing::Test
    {
        TessarineAudioProcessor p;
        std::unique_ptr<juce::AudioProcessorEditor> editor { p.createEditorIfNeeded() };

        ~RestoreWithEditor() override
        {
            if (editor != nullptr)
                p.editorBeingDeleted (editor.get());
        }

        void closeEditor()
        {
            p.editorBeingDeleted (editor.get());
            editor.reset();
        }
    };

    // Listens to one parameter, recording every value it is notified of and counting gesture
    // notifications, begins and ends alike.
    struct NotificationCounter  : public juce::AudioProcessorParameter::Listener
    {
        std::vector<float> values;
        int gestures = 0;
        void parameterValueChanged (int, float v) override      { values.push_back (v); }
        void parameterGestureChanged (int, bool) override       { ++gestures; }
    };
}

TEST (StateRoundTrip, RandomHostValuesComeBackBitForBitAndSaveTheSameBytes)
{
    // Twenty seeds, each setting every parameter to a random normalised value through the host's
    // notifying path.
    for (int seed = 1; seed <= 20; ++seed)
    {
        TessarineAudioProcessor original;
        juce::Random random (seed);

        for (auto* parameter : original.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());

        // The height differs per seed and is nonzero, so its round trip is checked separately from
        // the zero case below.
        original.uiHeight = 600 + seed;
        const auto first = save (original);

        TessarineAudioProcessor restored;
        restore (restored, first);

        EXPECT_EQ (valueBits (restored), valueBits (original)) << "seed " << seed;
        EXPECT_EQ (restored.uiHeight.load(), 600 + seed);
        // The restored processor must save to the very bytes it was restored from.
        EXPECT_EQ (save (restored), first) << "seed " << seed;

        // The engine and the zone map followed the restored parameters.
        EXPECT_EQ (std::memcmp (ProcessorAccess::zoneMap (restored).data(), ProcessorAccess::zoneMap (original).data(), ZoneMap::numCells), 0);

        // Eight zones. The engine's per-zone onset gain and rotation cosine must match the
        // original's, showing that the restore reached the engine and not just the parameters.
        for (size_t z = 0; z < 8; ++z)
        {
            EXPECT_EQ (ProcessorAccess::engine (restored).zoneSettings[z].onsetGain.load(), ProcessorAccess::engine (original).zoneSettings[z].onsetGain.load());
            EXPECT_EQ (ProcessorAccess::engine (restored).zoneSettings[z].rotCos.load(), ProcessorAccess::engine (original).zoneSettings[z].rotCos.load());
        }
    }
}

TEST (StateRoundTrip, ProcessorWithoutEditorSavesHeightZeroWhichRestoresAs512)
{
    TessarineAudioProcessor p;
    // A fresh processor's height is 0, and that 0 is what goes into the block.
    const auto block = save (p);

    TessarineAudioProcessor restored;
    restore (restored, block);
    // A stored height of zero restores as 512.
    EXPECT_EQ (restored.uiHeight.load(), 512);

    // From then on the block holds 512 and round-trips unchanged.
    const auto second = save (restored);
    TessarineAudioProcessor third;
    restore (third, second);
    EXPECT_EQ (save (third), second);
}

TEST (StateRestore, TagIsComparedIgnoringCaseAndOtherTagsChangeNothing)
{
    // Case is ignored, but the version is part of the tag: "Tessarine_2.0.0" restores nothing.
    struct { const char* tag; bool restores; } cases[] = {
        { "Tessarine_3.0.0", true }, { "TESSARINE_3.0.0", true }, { "tessarine_3.0.0", true },
        { "Tessarine_2.0.0", false }, { "Other", false },
    };

    for (const auto& c : cases)
    {
        TessarineAudioProcessor p;
        restore (p, handBuiltBlock (c.tag, { { "uiHeight", "700" }, { "parBypass", "1.0" }, { "parZ1tlX", "0.25" } }));
        EXPECT_EQ (valueOf (p, "parBypass"), c.restores ? 1.0f : 0.0f) << c.tag;
        EXPECT_EQ (valueOf (p, "parZ1tlX"), c.restores ? 0.25f : 0.35f) << c.tag;
        // A rejected block leaves the height at the constructor's 0, and the engine's bypass flag
        // follows parBypass only when the values are restored.
        EXPECT_EQ (p.uiHeight.load(), c.restores ? 700 : 0) << c.tag;
        EXPECT_EQ (ProcessorAccess::engine (p).bypassed.load(), c.restores) << c.tag;
    }

    TessarineAudioProcessor p;
    restore (p, handBuiltBlock ("Tessarine_3.0.0", {}));
    // An element with the right tag but no attributes leaves the height at 0, unlike the block
    // below.
    EXPECT_EQ (p.uiHeight.load(), 0) << "an element without attributes changes nothing";
}

TEST (StateRestore, MissingValuesKeepTheirValueAndTheHostIsToldOfEveryParameterWithoutGestures)
{
    TessarineAudioProcessor p;
    setNormalised (p, "parZ3Pan", 0.5f);
    setNormalised (p, "parIntensity", 0.8f);
    const float pan = valueOf (p, "parZ3Pan");
    const float intensity = valueOf (p, "parIntensity");

    // One counter per parameter, 88 in all: eight globals plus ten for each of eight zones.
    std::vector<NotificationCounter> counters (88);
    for (int i = 0; i < 88; ++i)
        p.getParameters()[i]->addListener (&counters[(size_t) i]);

    const int dispatchedBefore = ProcessorAccess::parameterChangesDispatched (p);
    // The block gives only parBypass and an attribute no parameter has. The unknown one is
    // ignored.
    restore (p, handBuiltBlock ("Tessarine_3.0.0", { { "parBypass", "1.0" }, { "unknown", "0.5" } }));

    EXPECT_EQ (valueOf (p, "parZ3Pan"), pan);
    EXPECT_EQ (valueOf (p, "parIntensity"), intensity);
    EXPECT_EQ (valueOf (p, "parBypass"), 1.0f);

    for (int i = 0; i < 88; ++i)
    {
        // Each parameter, changed or not, gets exactly one value notification, carrying its
        // current value, and no gesture begins or ends.
        ASSERT_EQ (counters[(size_t) i].values.size(), 1u) << i;
        EXPECT_EQ (counters[(size_t) i].values[0], p.getParameters()[i]->getValue()) << i;
        EXPECT_EQ (counters[(size_t) i].gestures, 0) << i;
        p.getParameters()[i]->removeListener (&counters[(size_t) i]);
    }

    // The processor's own dispatch counts only parBypass, the one parameter whose value moved.
    EXPECT_EQ (ProcessorAccess::parameterChangesDispatched (p) - dispatchedBefore, 1) << "only the changed parameter reaches the dispatch";
    // An element with attributes but no uiHeight gives 512, the same as a stored height of zero.
    EXPECT_EQ (p.uiHeight.load(), 512);
}

TEST_F (RestoreWithEditor, RestoreSizesAnOpenEditorFromTheHeight)
{
    ASSERT_NE (editor, nullptr);
    // The position set here must survive every resize below.
    editor->setTopLeftPosition (10, 20);

    // The width is the height times 1.28, rounded down: 533 gives 682.24, so 682, and 512 gives
    // 655.36, so 655.
    struct { int height, width; } cases[] = { { 600, 768 }, { 512, 655 }, { 533, 682 }, { 800, 1024 } };

    for (const auto& c : cases)
    {
        restore (p, handBuiltBlock ("Tessarine_3.0.0", { { "uiHeight", std::to_string (c.height) } }));
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (10, 20, c.width, c.height)) << c.height;
    }

    // Also when the element restores nothing; but not for a block that gives no element.
    editor->setSize (100, 100);
    restore (p, handBuiltBlock ("Other", { { "uiHeight", "700" } }));
    // With another tag no values are restored, yet the editor is resized from the held height, 800
    // from the last case.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (10, 20, 1024, 800));

    editor->setSize (100, 100);
    // An empty block yields no element at all, so the editor keeps the size just set.
    restore (p, blockWithText ("", 0));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (10, 20, 100, 100));

    // A damaged block's huge or tiny height is stored, but the open window keeps to the sizes it allows.
    restore (p, handBuiltBlock ("Tessarine_3.0.0", { { "uiHeight", "2000000000" } }));
    EXPECT_EQ (p.uiHeight.load(), 2000000000);
    // The stored height is kept as given, but the editor is clamped to its allowed sizes: at most
    // 1024 by 800, at least 512 by 400.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (10, 20, 1024, 800));
    restore (p, handBuiltBlock ("Tessarine_3.0.0", { { "uiHeight", "3" } }));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (10, 20, 512, 400));
}

TEST_F (RestoreWithEditor, RestoreOnAnotherThreadLeavesTheResizeToTheMessageThread)
{
    ASSERT_NE (editor, nullptr);
    editor->setSize (100, 100);

    // The restore runs on a thread that is not the message thread, so it may only post the resize.
    std::thread host ([this] { restore (p, handBuiltBlock ("Tessarine_3.0.0", { { "uiHeight", "600" } })); });
    host.join();

    EXPECT_EQ (p.uiHeight.load(), 600);
    EXPECT_EQ (editor->getHeight(), 100) << "not touched off the message thread";

    // Running the message loop for 100 ms delivers the posted resize.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (editor->getWidth(), 768);
    EXPECT_EQ (editor->getHeight(), 600);
}

TEST_F (RestoreWithEditor, AnEditorClosedBeforeThePostedResizeIsLeftAlone)
{
    std::thread host ([this] { restore (p, handBuiltBlock ("Tessarine_3.0.0", { { "uiHeight", "600" } })); });
    host.join();

    // The resize is still pending when the editor closes. The posted call must find no editor and
    // do nothing.
    closeEditor();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (p.getActiveEditor(), nullptr);

    // And a processor deleted with a resize pending takes it along.
    auto other = std::make_unique<TessarineAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> otherEditor (other->createEditorIfNeeded());
    std::thread host2 ([&other] { restore (*other, handBuiltBlock ("Tessarine_3.0.0", { { "uiHeight", "600" } })); });
    host2.join();
    other->editorBeingDeleted (otherEditor.get());
    otherEditor.reset();
    other.reset();
    // The processor is gone before the loop runs its posted resize. The test passes if delivering
    // the loop touches nothing freed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
