#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The state block of the earlier version: 800 bytes of little-endian floats, read by offset.
struct LegacyStateBlock
{
    static constexpr int size = 800;

    static constexpr int numZonesOffset = 24;
    static constexpr int selectZoneOffset = 28;
    static constexpr int intensityOffset = 32;
    static constexpr int pointSizeOffset = 36;
    static constexpr int averagingOffset = 40;
    static constexpr int bypassOffset = 44;
    static constexpr int soloOffset = 48;

    // Zone z (0..7) starts at zonesOffset + zoneStride * z with tlX, tlY, brX, brY, OnsetGain, SustainGain,
    // OnsetLength, Pan, Lock, Ellipse.
    static constexpr int zonesOffset = 64;
    static constexpr int zoneStride = 40;
};

// The saved state block: "VC2!", the text's length as a 32-bit little-endian number, one line of XML holding a
// single element, and a zero byte; and the reading of such blocks and of the earlier version's block.
class StateBlock
{
public:
    static const juce::String tagName;
    static const juce::Identifier heightAttribute;

    // The editor height a restore gives when the block has none, or none that an editor can take.
    static constexpr int defaultHeight = 512;

    // Deepest element nesting a block may have; the XML reader recurses once per level, on the host's thread.
    static constexpr int maximumNesting = 32;

    // Replaces the block's contents with the block of this element.
    static void write (const juce::XmlElement& element, juce::MemoryBlock& destData);

    // The framework's reading of a block (juce::AudioProcessor::getXmlFromBinary) with its limits; null for a
    // block that is not one, whose text does not parse, or whose text the XML reader cannot read safely.
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    // Parses the text of a block as the framework does (juce::parseXML), after rewriteAsDecoded and unless
    // isSafeToParse refuses it.
    static std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

    // The text with every character written out again as the UTF-8 decoder reads it, up to the first zero.
    // The XML reader moves over a multi-byte character by what its lead byte announces, while the decoder
    // stops at the first byte that does not continue it; in a text with a character cut short (at its end,
    // or by any other byte) the reader would step past the text's end. Well-formed text comes back as it was.
    static juce::String rewriteAsDecoded (const juce::String& text);

    // False for a text that would make juce::XmlDocument nest deeper than maximumNesting, read past the end
    // of the text (a hexadecimal character reference cut off by the end), expand entities from a document
    // type definition (which can recurse without end), read an entity's name as elements, or loop for ever
    // (text after a processing instruction inside an element).
    static bool isSafeToParse (const juce::String& text);

    // Adds to the element, per parameter that the 800-byte block holds, the converted normalised value. A
    // stored value that is not a finite number, or whose conversion is not, is left out.
    static void convertLegacyState (const void* legacyBlock, juce::XmlElement& element);

    // The tag, compared ignoring case, and at least one attribute.
    static bool isStateElement (const juce::XmlElement& element);

    // The editor height the element restores: "uiHeight" read as the framework reads an integer;
    // defaultHeight for none or a value below 1.
    static int readHeight (const juce::XmlElement& element);

    // The saved normalised value of a parameter, clamped to 0..1; none when the attribute is missing or
    // is not a finite number.
    static std::optional<float> readValue (const juce::XmlElement& element, const juce::String& parameterID);

    // A number as juce::String::getDoubleValue reads it, without the framework's integer overflow on
    // exponents of ten or more digits (such exponents are out of range: infinity or zero).
    static double readNumber (const juce::String& text);

    // An integer as juce::String::getIntValue reads it, without its overflow on the lowest int.
    static int readInteger (const juce::String& text);

    static constexpr juce::uint32 magic = 0x21324356;
};
