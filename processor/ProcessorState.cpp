#include "ProcessorState.h"
#include "StateBlock.h"
#include "EditorProportions.h"

#include <limits>

ProcessorState::ProcessorState (juce::AudioProcessor& p, std::atomic<int>& height)
    : processor (p), uiHeight (height)
{
}

void ProcessorState::save (juce::MemoryBlock& destData) const
{
    juce::XmlElement xml (StateBlock::tagName);
    writeStateXml (xml);
    StateBlock::write (xml, destData);
}

void ProcessorState::writeStateXml (juce::XmlElement& xml) const
{
    xml.setTagName (StateBlock::tagName);
    xml.setAttribute (StateBlock::heightAttribute, uiHeight.load());

    for (auto* parameter : processor.getParameters())
        if (auto* withID = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter))
            xml.setAttribute (juce::Identifier (withID->paramID), (double) parameter->getValue());
}

void ProcessorState::restore (const void* data, int sizeInBytes)
{
    std::unique_ptr<juce::XmlElement> xml;

    // Any block of exactly this size is the earlier version's.
    if (sizeInBytes == LegacyStateBlock::size && data != nullptr)
    {
        xml = std::make_unique<juce::XmlElement> (StateBlock::tagName);
        StateBlock::convertLegacyState (data, *xml);
    }
    else
    {
        xml = StateBlock::read (data, sizeInBytes);
    }

    if (xml == nullptr)
        return;

    if (StateBlock::isStateElement (*xml))
    {
        uiHeight = StateBlock::readHeight (*xml);

        // Host order: "parNumZones" redraws every zone from the corners still in place, then each zone's
        // corners redraw that zone as they change. A missing value is set to itself, so the host hears of it.
        for (auto* parameter : processor.getParameters())
        {
            if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            {
                const float value = StateBlock::readValue (*xml, withID->paramID).value_or (parameter->getValue());

                // setValueNotifyingHost without a change gesture around it.
                parameter->setValue (value);
                parameter->sendValueChangedMessageToListeners (value);
            }
        }
    }

    resizeEditorAfterRestore();
}

void ProcessorState::resizeEditorAfterRestore()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        editorResizer.cancelPendingUpdate();
        resizeEditorToHeight();
        return;
    }

    // Components belong to the message thread: the editor is looked up there, so one that has been closed
    // in between, or was never open, is never touched.
    editorResizer.triggerAsyncUpdate();
}

void ProcessorState::resizeEditorToHeight()
{
    auto* editor = processor.getActiveEditor();
    auto* proportions = dynamic_cast<EditorProportions*> (editor);

    if (editor == nullptr || proportions == nullptr)
        return;

    // A damaged block can carry any height; the window keeps to the sizes its constrainer allows, as
    // when it opens (a height it cannot have would also have it lay out gigantic images).
    int height = uiHeight;

    if (auto* constrainer = editor->getConstrainer())
        height = juce::jlimit (constrainer->getMinimumHeight(), juce::jmax (constrainer->getMinimumHeight(), constrainer->getMaximumHeight()), height);

    // Truncated toward zero; the width can then never overflow.
    const float width = (float) height * proportions->getAspectRatio();
    const int truncatedWidth = width < 2147483520.0f ? (int) width : std::numeric_limits<int>::max();

    editor->setBounds (editor->getX(), editor->getY(), truncatedWidth, height);
}
