/*
 * Pins the plugin's saved-state block and the rules for restoring it. The block is a four-byte
 * tag, a little-endian text length, the element text with every parameter in host order, and a
 * closing zero byte. The tests build the expected bytes by hand, using number texts from a local
 * formatter that is itself checked against JUCE's XML writer, and compare them with what the
 * processor saves. Restore cases feed in broken blocks, out-of-range and non-finite numbers, and
 * fixed-size legacy blocks of little-endian floats built by legacyBlock, then read the parameters
 * back through the shared test helpers. Parsing cases hold StateBlock's number and integer readers
 * to JUCE's own string conversions.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "StateTestSupport.h"
#include "StateBlock.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace TestHelpers;
using namespace StateTestSupport;

namespace
{
    // Lists the parameter IDs in the order getParameters returns them, which is the order the
    // saved text must follow. Each parameter is cast to the JUCE ID type with no null check, so
    // this helper needs every parameter to carry an ID.
    std::vector<juce::String> parameterIDs (TessarineAudioProcessor& p)
    {
        std::vector<juce::String> ids;

        for (auto* parameter : p.getParameters())
            ids.push_back (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID);

        return ids;
    }

    // The number text of the saved state, written independently of JUCE: the exponent form at or beyond 1e6
    // and at or below 1e-5, one decimal for whole numbers, otherwise a fixed number of decimals by magnitude;
    // then trailing zeros and the exponent's plus sign and leading zeros go.
    std::string formatNumberText (double v)
    {
        const double magnitude = std::abs (v);
        char buffer[64];

        // Drops trailing zeros but keeps one digit after the point, so "0.5000" becomes "0.5" and
        // "1.000" stops at "1.0".
        auto shortenFraction = [] (std::string s)
        {
            while (s.size() > 2 && s.back() == '0' && s[s.size() - 2] != '.')
                s.pop_back();
            return s;
        };

        // Zero lands here too, since its magnitude is below 1e-5. "%.15e" gives
        // 0.000000000000000e+00, the mantissa shortens to "0.0" and the exponent "00" strips to
        // nothing, so the bare mantissa "0.0" is returned.
        if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        {
            // Fifteen digits after the point give sixteen significant digits. For 0.00001f this
            // prints 9.999999747378752e-06, which the steps below turn into 9.999999747378752e-6.
            std::snprintf (buffer, sizeof (buffer), "%.15e", v);
            std::string text (buffer);
            const auto e = text.find ('e');
            auto mantissa = shortenFraction (text.substr (0, e));
            auto exponent = text.substr (e + 1);
            std::string sign;

            if (exponent[0] == '-')
                sign = "-";

            // Drops the sign character, which %e always prints for the exponent, whether plus or
            // minus.
            exponent = exponent.substr (1);

            while (! exponent.empty() && exponent[0] == '0')
                exponent.erase (0, 1);

            return exponent.empty() ? mantissa : mantissa + "e" + sign + exponent;
        }

        // Whole numbers below 1e6 print with a single decimal, so 1.0 gives "1.0"; larger ones
        // never reach this cast because the exponent branch takes them first.
        if (v == (double) (int) v)
        {
            std::snprintf (buffer, sizeof (buffer), "%.1f", v);
            return buffer;
        }

        // Each limit the magnitude passes removes one decimal: below 1e-4 gives 20 decimals, below
        // 1.0 gives 16, below 1e5 gives 11, and 1e5 up to 1e6 keeps the default 10. For 0.35f the
        // first limit above it is 1.0 at index 4, so it prints with 16 decimals as
        // 0.3499999940395355.
        const double limits[] = { 1.0e-4, 1.0e-3, 1.0e-2, 1.0e-1, 1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0 };
        int decimals = 10;

        for (int i = 0; i < 10; ++i)
        {
            if (magnitude < limits[i])
            {
                decimals = 20 - i;
                break;
            }
        }

        std::snprintf (buffer, sizeof (buffer), "%.*f", decimals, v);
        return shortenFraction (buffer);
    }

    // Builds a legacy block of LegacyStateBlock::size zero bytes. Each given float is stored as
    // its raw bit pattern, lowest byte first, at its byte offset. Unlisted fields stay zero, and
    // each offset must leave four bytes before the end.
    Bytes legacyBlock (const std::vector<std::pair<int, float>>& fields)
    {
        Bytes block (LegacyStateBlock::size, 0);

        for (const auto& [offset, value] : fields)
        {
            uint32_t bits;
            std::memcpy (&bits, &value, 4);

            for (int i = 0; i < 4; ++i)
                block[(size_t) (offset + i)] = (uint8_t) (bits >> (8 * i));
        }

        return block;
    }
}

// Each value is checked twice, against the local formatter and against what JUCE writes for a
// double attribute, so the hand-built blocks below use the same texts the processor saves. The
// float cases keep the error from widening to double, which is why 0.35f needs sixteen decimals.
TEST (StateNumberText, FormatGivesTheKnownTexts)
{
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0.0" }, { 1.0, "1.0" }, { 0.5, "0.5" },
        { (double) 0.35f, "0.3499999940395355" }, { (double) 0.05f, "0.05000000074505806" },
        { (double) 0.65f, "0.6499999761581421" }, { (double) 0.7f, "0.699999988079071" },
        { (double) 0.00001f, "9.999999747378752e-6" },
    };

    for (const auto& [value, text] : cases)
    {
        EXPECT_EQ (formatNumberText (value), text);

        // And JUCE's writer agrees.
        juce::XmlElement e ("x");
        e.setAttribute ("v", value);
        EXPECT_EQ (e.getStringAttribute ("v"), text);
    }
}

TEST (StateBlockFormat, DefaultProcessorSavesTheBlockByteForByte)
{
    TessarineAudioProcessor p;
    const auto ids = parameterIDs (p);
    // The block is compared with 88 parameter attributes after uiHeight, so the count is checked
    // first.
    ASSERT_EQ (ids.size(), 88u);

    // uiHeight comes first and is 0 on a fresh processor; every parameter's normalised value
    // follows in host order.
    std::vector<std::pair<std::string, std::string>> attributes { { "uiHeight", "0" } };

    for (auto* parameter : p.getParameters())
        attributes.emplace_back (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID.toStdString(),
                                 formatNumberText ((double) parameter->getValue()));

    const auto expected = handBuiltBlock ("Tessarine_3.0.0", attributes);
    const auto block = save (p);
    EXPECT_EQ (block, expected);

    // The fields as the format lays them out.
    ASSERT_GT (block.size(), 9u);
    EXPECT_EQ (std::string (block.begin(), block.begin() + 4), "VC2!");
    // The length is four bytes, lowest first. The top byte is widened to unsigned before the
    // 24-bit shift so the result cannot land in the sign bit of an int.
    const uint32_t length = block[4] | (block[5] << 8) | (block[6] << 16) | ((uint32_t) block[7] << 24);
    // The length counts the text only: the whole block minus the 8 header bytes and the closing
    // zero.
    EXPECT_EQ (length, block.size() - 9);
    EXPECT_EQ (block.back(), 0);
    const std::string text (block.begin() + 8, block.end() - 1);
    // The text has no XML declaration and no line breaks. It starts with the element name, then
    // uiHeight, then parAveraging, the first parameter in host order.
    EXPECT_EQ (text.find ("<?xml"), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.rfind ("<Tessarine_3.0.0 uiHeight=\"0\" parAveraging=\"", 0), 0u);

    // Default texts.
    for (const auto& [needle, present] : std::vector<std::pair<std::string, bool>> {
             { " parZ1tlX=\"0.3499999940395355\"", true }, { " parZ1tlY=\"0.05000000074505806\"", true },
             { " parZ1brX=\"0.6499999761581421\"", true }, { " parZ1brY=\"0.699999988079071\"", true },
             { " parZ8tlX=\"0.0\"", true }, { " parZ2brY=\"0.0\"", true }, { " parZ3Ellipse=\"1.0\"", true },
             { " parBypass=\"0.0\"", true }, { " parZ1OnsetGain=\"0.5011872053146362\"", true } })
        EXPECT_EQ (text.find (needle) != std::string::npos, present) << needle;

    // Host order throughout.
    size_t position = 0;
    // Each ID must be found at or after the previous one, which proves host order. The leading
    // space and the =" around the ID keep one ID from matching inside a longer one.
    for (const auto& id : ids)
    {
        const auto found = text.find (" " + id.toStdString() + "=\"", position);
        ASSERT_NE (found, std::string::npos) << id;
        position = found;
    }
}

// Sets the first seven parameters to values that reach each formatter branch, with 1e-7 below the
// exponent limit and 3e-5 just above it in the 20-decimal range. The rest get random values from a
// fixed seed, and the saved block must match the hand-built one exactly.
TEST (StateBlockFormat, EveryValueAHostMaySetIsWrittenInTheNumberFormat)
{
    TessarineAudioProcessor p;
    juce::Random random (7);
    const float specials[] = { 0.0f, 1.0f, 1.0e-7f, 0.00001f, 3.0e-5f, 0.5f, 0.25f };
    int i = 0;

    for (auto* parameter : p.getParameters())
    {
        const float v = i < (int) std::size (specials) ? specials[i] : random.nextFloat();
        parameter->setValueNotifyingHost (v);
        ++i;
    }

    p.uiHeight = 533;

    std::vector<std::pair<std::string, std::string>> attributes { { "uiHeight", "533" } };

    for (auto* parameter : p.getParameters())
        attributes.emplace_back (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID.toStdString(),
                                 formatNumberText ((double) parameter->getValue()));

    EXPECT_EQ (save (p), handBuiltBlock ("Tessarine_3.0.0", attributes));

    // A negative height is saved as written. Reading the block from byte 8 as a C string stops at
    // the closing zero.
    p.uiHeight = -7;
    EXPECT_NE (std::string (reinterpret_cast<const char*> (save (p).data()) + 8).find ("uiHeight=\"-7\""), std::string::npos);
}

// Heights of 1 or more restore as written; zero, negative, unreadable or missing heights give 512.
// 4294967896 is 2^32 + 600, so an int reading that wraps gives 600.
TEST (StateRestore, HeightsZeroMissingOrBelowOneRestoreAs512)
{
    struct { const char* text; int expected; } cases[] = {
        { "600", 600 }, { "1", 1 }, { "0", 512 }, { "-1", 512 }, { "-2147483648", 512 }, { "abc", 512 },
        { nullptr, 512 }, { "4294967896", 600 } /* read as the framework reads an int */,
    };

    for (const auto& c : cases)
    {
        TessarineAudioProcessor p;
        std::vector<std::pair<std::string, std::string>> attributes { { "parBypass", "0.0" } };

        // The height goes in front so the attribute order matches a saved block.
        if (c.text != nullptr)
            attributes.insert (attributes.begin(), { "uiHeight", c.text });

        restore (p, handBuiltBlock ("Tessarine_3.0.0", attributes));
        EXPECT_EQ (p.uiHeight.load(), c.expected) << (c.text != nullptr ? c.text : "(none)");
    }
}

// Texts that read as NaN or infinity, including exponents too large for a double, count as missing
// and leave the fresh value 0.35. Other numbers are clamped to 0..1, and leading spaces or
// trailing text around a number are accepted.
TEST (StateRestore, NonFiniteValuesAreMissingAndOthersAreClampedToTheUnitRange)
{
    struct { const char* text; float expected; } cases[] = {
        { "nan", 0.35f }, { "NaN", 0.35f }, { "inf", 0.35f }, { "-inf", 0.35f }, { "1e999", 0.35f },
        { "1e99999999999", 0.35f }, { "1.5", 1.0f }, { "-0.5", 0.0f }, { "1e-99999999999", 0.0f },
        { "0.25", 0.25f }, { "abc", 0.0f } /* the framework reads text without a number as 0 */,
        { " 0.75xyz", 0.75f },
    };

    for (const auto& c : cases)
    {
        TessarineAudioProcessor p;
        restore (p, handBuiltBlock ("Tessarine_3.0.0", { { "parZ1tlX", c.text } }));
        EXPECT_EQ (valueOf (p, "parZ1tlX"), c.expected) << c.text;
        EXPECT_TRUE (std::isfinite (p.getParameterValue ("parZ1tlX"))) << c.text;
    }

    // Out of range values reach the integer and boolean parameters clamped too.
    TessarineAudioProcessor p;
    // parNumZones 7.5 clamps to a normalised 1, which reads back as 8, and parSelectZone -3 clamps
    // to 0, its first index.
    restore (p, handBuiltBlock ("Tessarine_3.0.0", { { "parNumZones", "7.5" }, { "parSelectZone", "-3" }, { "parZ2OnsetGain", "2" } }));
    EXPECT_EQ (p.getParameterValue ("parNumZones"), 8.0f);
    EXPECT_EQ (p.getParameterValue ("parSelectZone"), 0.0f);
    EXPECT_EQ (valueOf (p, "parZ2OnsetGain"), 1.0f);
}

// Each broken block must leave the processor untouched. uiHeight stays 0 rather than the 512 that
// a restore without a height gives, which shows that no attribute was read at all.
TEST (StateRestore, BlocksThatAreNoStateChangeNothing)
{
    const std::string valid = "<Tessarine_3.0.0 uiHeight=\"700\" parBypass=\"1.0\"/>";

    // The cases cover no data, a header with no text, a zero length, a length with the top bit
    // set, a changed tag byte, text that is not XML, text cut off mid-element, and a zero byte at
    // offset 12, four bytes into the tag name.
    struct { const char* what; Bytes block; } cases[] = {
        { "empty", {} },
        { "8 bytes", Bytes { 'V', 'C', '2', '!', 1, 0, 0, 0 } },
        { "length 0", blockWithText ("", 0) },
        { "negative length", blockWithText (valid, 0x80000000u) },
        { "wrong magic", [&] { auto b = blockWithText (valid); b[3] = '?'; return b; }() },
        { "not XML", blockWithText ("Tessarine_3.0.0 parBypass=1") },
        { "cut off", blockWithText (valid.substr (0, 30)) },
        { "zero byte in the tag", [&] { auto b = blockWithText (valid); b[12] = 0; return b; }() },
    };

    for (const auto& c : cases)
    {
        TessarineAudioProcessor p;
        restore (p, c.block);
        EXPECT_EQ (valueOf (p, "parBypass"), 0.0f) << c.what;
        EXPECT_EQ (p.uiHeight.load(), 0) << c.what;
    }

    TessarineAudioProcessor p;
    // A null pointer with a nonzero size is refused too.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (p.uiHeight.load(), 0);
}

// The declared length of 100000 is far beyond the data and the closing zero is removed, yet the
// text is read up to the end of what was given.
TEST (StateRestore, LengthBeyondTheDataIsReadUpToItsEnd)
{
    const std::string text = "<Tessarine_3.0.0 uiHeight=\"700\" parBypass=\"1.0\"/>";
    auto block = blockWithText (text, 100000);
    block.pop_back();    // no zero byte either

    TessarineAudioProcessor p;
    restore (p, block);
    EXPECT_EQ (valueOf (p, "parBypass"), 1.0f);
    EXPECT_EQ (p.uiHeight.load(), 700);

    // A shorter length ends the text early; a zero byte does too.
    TessarineAudioProcessor q;
    // Here the length stops just before "<junk", so the trailing text is never parsed.
    restore (q, blockWithText (text + "<junk", (uint32_t) text.size()));
    EXPECT_EQ (valueOf (q, "parBypass"), 1.0f);
}

// The last byte given is 0xF0, a UTF-8 lead byte, with no closing zero after it; the element
// before it must still restore.
TEST (StateRestore, TextEndingInAMultiByteLeadByteIsReadWithinTheBlock)
{
    // The block ends right after the lead byte; the framework's decoder would read beyond it.
    const std::string text = "<Tessarine_3.0.0 parBypass=\"1.0\"/>\xF0";
    auto block = blockWithText (text);
    block.pop_back();

    TessarineAudioProcessor p;
    restore (p, block);
    EXPECT_EQ (valueOf (p, "parBypass"), 1.0f) << "the element before it is read as before";
}

// Fills every legacy field: the globals at offsets 24 to 48 and eight zones of ten floats, 40
// bytes apart from offset 64, with values that differ per zone. It also writes 0.9 into bytes the
// converter skips, to show they change nothing.
TEST (StateLegacy, EveryFieldIsConverted)
{
    std::vector<std::pair<int, float>> fields = {
        { 24, 0.25f }, { 28, 0.125f }, { 32, 0.61f }, { 36, 0.62f }, { 40, 0.63f }, { 44, 1.0f }, { 48, 1.0f },
    };

    for (int z = 0; z < 8; ++z)
    {
        const int base = 64 + 40 * z;
        const float k = 0.01f * (float) z;
        fields.insert (fields.end(), { { base, 0.1f + k }, { base + 4, 0.2f + k }, { base + 8, 0.3f + k }, { base + 12, 0.4f + k },
                                       { base + 16, 0.5f + k }, { base + 20, 0.6f + k }, { base + 24, 0.7f + k },
                                       { base + 28, z % 2 ? 0.75f : 0.25f }, { base + 32, 1.0f }, { base + 36, 0.0f } });
    }

    // Bytes that are not read.
    fields.insert (fields.end(), { { 0, 0.9f }, { 20, 0.9f }, { 52, 0.9f }, { 60, 0.9f }, { 384, 0.9f }, { 796, 0.9f } });

    TessarineAudioProcessor p;
    // parInvert is set beforehand to show that the conversion writes it back as 0 rather than
    // leaving it as it was.
    setNormalised (p, "parInvert", 1.0f);
    restore (p, legacyBlock (fields));

    // A stored 0.25 becomes the normalised zone count and reads back as 2 zones. The stored
    // selection 0.125 is scaled by 8/7 to 1/7, which is index 1.
    EXPECT_EQ (valueOf (p, "parNumZones"), 0.25f);
    EXPECT_EQ (p.getParameterValue ("parNumZones"), 2.0f);
    EXPECT_EQ (valueOf (p, "parSelectZone"), 1.0f / 7.0f);
    EXPECT_EQ (p.getParameterValue ("parSelectZone"), 1.0f);
    // Continuous parameters are compared after a round trip through their range, since the range
    // may snap the stored value.
    EXPECT_EQ (valueOf (p, "parIntensity"), p.parameters.getParameter ("parIntensity")->convertTo0to1 (p.parameters.getParameter ("parIntensity")->convertFrom0to1 (0.61f)));
    EXPECT_EQ (valueOf (p, "parPointSize"), p.parameters.getParameter ("parPointSize")->convertTo0to1 (p.parameters.getParameter ("parPointSize")->convertFrom0to1 (0.62f)));
    EXPECT_EQ (valueOf (p, "parAveraging"), p.parameters.getParameter ("parAveraging")->convertTo0to1 (p.parameters.getParameter ("parAveraging")->convertFrom0to1 (0.63f)));
    EXPECT_EQ (valueOf (p, "parBypass"), 1.0f);
    EXPECT_EQ (valueOf (p, "parSolo"), 1.0f);
    EXPECT_EQ (valueOf (p, "parInvert"), 0.0f);
    // The legacy layout has no height, so the missing-height rule gives 512.
    EXPECT_EQ (p.uiHeight.load(), 512);

    for (int z = 0; z < 8; ++z)
    {
        const int n = z + 1;
        const float k = 0.01f * (float) z;
        auto id = [n] (const char* suffix) { return ParameterIds::zone (n, suffix); };
        SCOPED_TRACE (n);

        EXPECT_EQ (valueOf (p, id ("tlX")), 0.1f + k);
        // Y corners are stored flipped, so each parameter is one minus the stored value, while X
        // corners and gains pass through unchanged.
        EXPECT_EQ (valueOf (p, id ("tlY")), 1.0f - (0.2f + k));
        EXPECT_EQ (valueOf (p, id ("brX")), 0.3f + k);
        EXPECT_EQ (valueOf (p, id ("brY")), 1.0f - (0.4f + k));
        EXPECT_EQ (valueOf (p, id ("OnsetGain")), 0.5f + k);
        EXPECT_EQ (valueOf (p, id ("SustainGain")), 0.6f + k);
        // The onset length is compared as a plain value rounded to a whole number.
        EXPECT_EQ (p.getParameterValue (id ("OnsetLength")), std::round (p.parameters.getParameterRange (id ("OnsetLength")).convertFrom0to1 (0.7f + k)));
        // Pan is stored mirrored: a zone that stores 0.75 expects the round trip of 0.25, and the
        // reverse.
        EXPECT_EQ (valueOf (p, id ("Pan")), p.parameters.getParameter (id ("Pan"))->convertTo0to1 (p.parameters.getParameter (id ("Pan"))->convertFrom0to1 (z % 2 ? 0.25f : 0.75f)));
        EXPECT_EQ (valueOf (p, id ("Lock")), 1.0f);
        EXPECT_EQ (valueOf (p, id ("Ellipse")), 0.0f);
    }
}

// Reads the converter's XML directly. Offsets 92, 132 and 172 are the pan fields of zones 1 to 3,
// and the pairs fixed here are 0.75 to 0.25, 0.25 to 0.75 and 0.5 to 1.0.
TEST (StateLegacy, ConversionsOfTheCountsPanAndY)
{
    juce::XmlElement xml ("x");
    const auto block = legacyBlock ({ { 24, 0.25f }, { 28, 0.125f }, { 68, 0.2f }, { 92, 0.75f }, { 132, 0.25f }, { 172, 0.5f } });
    StateBlock::convertLegacyState (block.data(), xml);

    EXPECT_EQ ((float) xml.getDoubleAttribute ("parNumZones"), 0.25f);
    EXPECT_EQ ((float) xml.getDoubleAttribute ("parSelectZone"), (float) (1.0 / 7.0));
    EXPECT_EQ ((float) xml.getDoubleAttribute ("parZ1tlY"), 1.0f - 0.2f);
    EXPECT_EQ ((float) xml.getDoubleAttribute ("parZ1Pan"), 0.25f);
    EXPECT_EQ ((float) xml.getDoubleAttribute ("parZ2Pan"), 0.75f);
    EXPECT_EQ ((float) xml.getDoubleAttribute ("parZ3Pan"), 1.0f);
    // parInvert is written as the text "0.0", no uiHeight is written, and the count of 88 matches
    // the parameter count asserted above.
    EXPECT_EQ (xml.getStringAttribute ("parInvert"), "0.0");
    EXPECT_FALSE (xml.hasAttribute ("uiHeight"));
    EXPECT_EQ (xml.getNumAttributes(), 88);

    // A stored selection of 1 gives 8/7, which the integer parameter limits to its highest index.
    TessarineAudioProcessor p;
    // 1 times 8/7 is past the top index, so the restored integer parameter is clamped to 7.
    restore (p, legacyBlock ({ { 28, 1.0f } }));
    EXPECT_EQ (p.getParameterValue ("parSelectZone"), 7.0f);
}

// Values that are non-finite after conversion are dropped, so the NaN intensity keeps the value
// set before the restore. 3e38 times 8/7 overflows a float, so parSelectZone stays 0. Finite
// values are clamped: tlX 2 gives 1, tlY 1 - 3e38 gives 0, and an onset gain of -1 gives 0.
TEST (StateLegacy, NonFiniteStoredValuesAreMissingAndOthersClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    TessarineAudioProcessor p;
    setNormalised (p, "parIntensity", 0.3f);
    const float intensity = valueOf (p, "parIntensity");

    restore (p, legacyBlock ({ { 32, nan }, { 36, inf }, { 24, -inf }, { 64, 2.0f }, { 68, 3.0e38f }, { 80, -1.0f }, { 28, 3.0e38f } }));

    EXPECT_EQ (valueOf (p, "parIntensity"), intensity);
    EXPECT_EQ (valueOf (p, "parPointSize"), 0.375f);
    EXPECT_EQ (valueOf (p, "parNumZones"), 0.125f);
    EXPECT_EQ (valueOf (p, "parSelectZone"), 0.0f) << "8 x 3e38 is no finite number";
    EXPECT_EQ (valueOf (p, "parZ1tlX"), 1.0f);
    EXPECT_EQ (valueOf (p, "parZ1tlY"), 0.0f);
    EXPECT_EQ (valueOf (p, "parZ1OnsetGain"), 0.0f);

    // Whatever was stored, every parameter ends finite and inside 0..1.
    for (auto* parameter : p.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()) && parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);
}

// Every text must read exactly as JUCE's getDoubleValue reads it, with NaN counted equal to NaN.
// The texts cover signs, leading spaces, a hex prefix, truncated and padded exponents, over-long
// digit runs and empty text.
TEST (StateParsing, NumbersAndIntegersAreReadAsTheFrameworkReadsThem)
{
    const char* texts[] = { "0.5", "1", "-0.25", " 7e-1", "1e5", ".5", "+.5", "0x10", "nan", "-inf", "5e", "1e+0009",
                            "12345678901234567890123", "0.3499999940395355", "9.999999747378752e-6", "", "abc" };

    for (auto* text : texts)
    {
        const double expected = juce::String (text).getDoubleValue();
        const double actual = StateBlock::readNumber (text);
        EXPECT_TRUE (actual == expected || (std::isnan (actual) && std::isnan (expected))) << text;
    }

    // Exponents too large for a double give infinity of the matching sign, and exponents too small
    // give zero, even with many padding zeros.
    EXPECT_EQ (StateBlock::readNumber ("1e99999999999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (StateBlock::readNumber ("-2e0000000000099999999999"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ (StateBlock::readNumber ("1e-99999999999"), 0.0);

    for (auto* text : { "600", "-5", " 12abc", "abc", "2147483647", "4294967296" })
        EXPECT_EQ (StateBlock::readInteger (text), juce::String (text).getIntValue()) << text;

    // The most negative int reads back exactly, without overflowing on the way.
    EXPECT_EQ (StateBlock::readInteger ("-2147483648"), std::numeric_limits<int>::min());
}
