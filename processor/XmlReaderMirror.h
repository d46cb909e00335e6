#pragma once

#include <juce_core/juce_core.h>

// What the framework's XML reader (juce::XmlDocument, JUCE 7.0.5) would do with a text, found without
// reading it: the texts it cannot read safely or cannot finish reading, and the text as its UTF-8 decoding
// sees it. A saved state comes from the host, so any text may arrive; the restore lets the framework parse
// only a text this passes.
class XmlReaderMirror
{
public:
    // Deepest element nesting a text may have; the reader recurses once per level, on the host's thread.
    static constexpr int maximumNesting = 32;

    // The text with every character written out again as the UTF-8 decoder reads it, up to the first zero.
    // The XML reader moves over a multi-byte character by what its lead byte announces, while the decoder
    // stops at the first byte that does not continue it; in a text with a character cut short (at its end,
    // or by any other byte) the reader would step past the text's end. Well-formed text comes back as it was.
    static juce::String rewriteAsDecoded (const juce::String& text);

    // False for a text that, as rewriteAsDecoded gives it, would make the reader nest deeper than
    // maximumNesting, read past the end of the text (a hexadecimal character reference cut off by the end),
    // expand entities from a document type definition (which can recurse without end), read an entity's
    // name as elements, or loop for ever (text after a processing instruction inside an element).
    static bool isSafeToParse (const juce::String& text);

private:
    class Walk;
};
