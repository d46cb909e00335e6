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

    // Replaces the block's contents with the block of this element.
    static void write (const juce::XmlElement& element, juce::MemoryBlock& destData);

    // The framework's reading of a block (juce::AudioProcessor::getXmlFromBinary) with its limits; null for a
    // block that is not one, whose text does not parse, or whose text the XML reader cannot read safely.
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    // Parses the text of a block as the framework does (juce::parseXML), the text as the framework's UTF-8
    // decoding reads it, unless the XML reader could not read it safely (XmlReaderMirror).
    static std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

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
