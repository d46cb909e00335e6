/*
 * Writes and reads the saved state block, which is an 8-byte header of magic and text length, one
 * line of XML, and a closing zero byte. Reading checks the header, bounds the text by both the
 * stored length and the bytes present, and parses it only after XmlReaderMirror accepts the
 * decoded text. The earlier version's 800-byte float block is turned into attributes of the
 * current parameters. A restored element's height, values and numbers are read with parsers that
 * follow the framework's but avoid its integer overflows.
 */
#include "StateBlock.h"
#include "ParameterIds.h"
#include "XmlReaderMirror.h"

#include <cmath>
#include <cstring>

const juce::String StateBlock::tagName { "Tessarine_3.0.0" };
const juce::Identifier StateBlock::heightAttribute { "uiHeight" };

namespace
{
    // Takes the four bytes at offset as a little-endian 32-bit pattern and copies its bits into a
    // float, so a stored NaN or infinity comes back unchanged for the callers to test.
    float readLittleEndianFloat (const void* block, int offset)
    {
        const auto bits = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block, offset));
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
}

//==============================================================================
void StateBlock::write (const juce::XmlElement& element, juce::MemoryBlock& destData)
{
    // Emptying first makes the block's final size exactly what the stream wrote, which the length
    // computed below relies on.
    destData.reset();

    {
        // The framework's copyXmlToBinary would put an XML declaration before the element.
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) magic);
        // Four bytes are reserved for the length, which is known only once the text has been
        // written.
        out.writeInt (0);
        element.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        // The zero byte belongs to the block but is not counted in the stored length.
        out.writeByte (0);
    }

    // The stream has gone out of scope by now, so destData holds its final size. That size minus
    // the 8-byte header and the zero byte gives the length: a 40-byte text makes a 49-byte block
    // and a length of 40.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destData.getSize() - 9);
    destData.copyFrom (&length, 4, sizeof (length));
}

std::unique_ptr<juce::XmlElement> StateBlock::read (const void* data, int sizeInBytes)
{
    // The magic is compared as little-endian, as write stores it. A block of 8 bytes or fewer has
    // no room for text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // The length is read as signed, so a stored value of 2^31 or more turns negative and is
    // refused below.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    // The framework copies the text into a string of its own, which ends it with a zero byte.
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);
    // With sizeInBytes 20 and a stored length of 40, only the 12 bytes actually present are read.
    return parseText (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, numBytes));
}

std::unique_ptr<juce::XmlElement> StateBlock::parseText (const juce::String& text)
{
    // Texts the mirror's walk rejects never reach juce::parseXML.
    if (! XmlReaderMirror::isSafeToParse (text))
        return {};

    // The parser gets the same decoded text that the walk checked, not the original string.
    return juce::parseXML (XmlReaderMirror::rewriteAsDecoded (text));
}

//==============================================================================
void StateBlock::convertLegacyState (const void* legacyBlock, juce::XmlElement& element)
{
    using namespace ParameterIds;
    using Block = LegacyStateBlock;

    // A non-finite value adds no attribute for that parameter.
    auto add = [&element] (const juce::String& parameterID, float value)
    {
        if (std::isfinite (value))
            element.setAttribute (juce::Identifier (parameterID), (double) value);
    };

    auto stored = [legacyBlock] (int offset) { return readLittleEndianFloat (legacyBlock, offset); };

    // The earlier version kept the zone count and selection as eighths.
    const float zoneSteps = std::floor (8.0f * stored (Block::numZonesOffset) + 0.5f);
    const float selectSteps = std::floor (8.0f * stored (Block::selectZoneOffset) + 0.5f);

    add (averaging, stored (Block::averagingOffset));
    add (intensity, stored (Block::intensityOffset));
    add (pointSize, stored (Block::pointSizeOffset));
    // Selection steps become sevenths, so 2 steps give 2/7 (about 0.286) and 7 steps give 1.
    add (selectZone, selectSteps * (float) (1.0 / 7.0));
    // The zone count stays in eighths, so 2 steps give 0.25.
    add (numZones, zoneSteps * 0.125f);
    add (solo, stored (Block::soloOffset));
    // The earlier block holds no invert setting, so it is always written as off.
    add (invert, 0.0f);
    add (bypass, stored (Block::bypassOffset));

    for (int z = 0; z < ZoneMap::numZones; ++z)
    {
        // Each zone takes 40 bytes starting at byte 64, so zone z = 2 starts at 144.
        const int base = Block::zonesOffset + Block::zoneStride * z;
        // Zone parameter IDs count from 1 while z counts from 0.
        const int n = z + 1;

        // Its y axis ran upwards and its pan was half a turn away from ours.
        const float storedPan = stored (base + 28);

        add (zone (n, onsetGain), stored (base + 16));
        add (zone (n, sustainGain), stored (base + 20));
        add (zone (n, onsetLength), stored (base + 24));
        // A stored 0.75 becomes 0.25, 0.2 becomes 0.7, and exactly 0.5 becomes 1.0.
        add (zone (n, pan), storedPan > 0.5f ? storedPan - 0.5f : storedPan + 0.5f);
        add (zone (n, lock), stored (base + 32));
        add (zone (n, ellipse), stored (base + 36));
        add (zone (n, topLeftX), stored (base));
        // A stored top-left y of 0.2 becomes 0.8.
        add (zone (n, topLeftY), 1.0f - stored (base + 4));
        add (zone (n, bottomRightX), stored (base + 8));
        add (zone (n, bottomRightY), 1.0f - stored (base + 12));
    }
}

bool StateBlock::isStateElement (const juce::XmlElement& element)
{
    // An element with the right tag but no attributes is not taken as state.
    return element.getNumAttributes() > 0 && element.getTagName().equalsIgnoreCase (tagName);
}

int StateBlock::readHeight (const juce::XmlElement& element)
{
    // A text with no leading digits reads as 0, so it falls back to defaultHeight.
    const int height = element.hasAttribute (heightAttribute.toString())
                           ? readInteger (element.getStringAttribute (heightAttribute))
                           : 0;

    // 0 is what a processor whose editor was never opened saves; below that the block is damaged.
    return height < 1 ? defaultHeight : height;
}

std::optional<float> StateBlock::readValue (const juce::XmlElement& element, const juce::String& parameterID)
{
    if (! element.hasAttribute (parameterID))
        return std::nullopt;

    const double value = readNumber (element.getStringAttribute (parameterID));

    if (! std::isfinite (value))
        return std::nullopt;

    // Clamping happens in double before narrowing, so 1e300 becomes 1.0 and never overflows the
    // float.
    return (float) juce::jlimit (0.0, 1.0, value);
}

double StateBlock::readNumber (const juce::String& text)
{
    // Walk the number as the framework reads it: sign, digits with at most one point, then an exponent.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    bool anyDigit = false;
    bool pointFound = false;

    for (;; ++p)
    {
        if (p.isDigit())
            anyDigit = true;
        else if (*p == '.' && ! pointFound)
            pointFound = true;
        else
            break;
    }

    // Without a digit before it, an 'e' does not start an exponent, and the number goes to
    // getDoubleValue unchanged.
    if (anyDigit && (*p == 'e' || *p == 'E'))
    {
        ++p;

        if (*p == '-' || *p == '+')
            ++p;

        // Leading zeros are skipped so they do not count toward the digit limit: "1e00000000005"
        // has a one-digit exponent.
        while (*p == '0')
            ++p;

        // The text up to this point, sign and mantissa included, is kept and nine nines replace
        // the long exponent. For example, "1e-12345678901" is read as "1e-999999999", which is
        // zero.
        const auto firstDigit = p;
        int numDigits = 0;

        while (p.isDigit())
        {
            ++p;
            ++numDigits;
        }

        // The framework gathers exponent digits in an int; nine nines are as far out of range as any longer
        // exponent and stay within it.
        if (numDigits > 9)
            return (juce::String (text.getCharPointer(), firstDigit) + "999999999").getDoubleValue();
    }

    // Exponents of nine digits or fewer, and texts without one, take the framework's reading
    // directly.
    return text.getDoubleValue();
}

int StateBlock::readInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    // Only '-' counts as a sign here; a leading '+' ends the digits at once and gives 0.
    const bool isNegative = *p == '-';

    if (isNegative)
        ++p;

    juce::uint32 value = 0;

    for (;;)
    {
        const auto c = p.getAndAdvance();

        if (c < '0' || c > '9')
            break;

        // Accumulating in unsigned wraps modulo 2^32 rather than overflowing a signed int. So
        // "-2147483648" gives 0 - 2147483648 in unsigned, which converts to the lowest int.
        value = value * 10 + (juce::uint32) (c - '0');
    }

    return (int) (isNegative ? 0u - value : value);
}
