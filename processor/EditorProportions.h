#pragma once

// What a state restore needs of an open editor beyond juce::AudioProcessorEditor: the proportions it
// keeps, from which the restored height gives the width. Declared on this side so that the processor
// depends on nothing of the editor's.
class EditorProportions
{
public:
    virtual ~EditorProportions() = default;

    // Width / height of the editor's design size.
    virtual float getAspectRatio() const noexcept = 0;
};
