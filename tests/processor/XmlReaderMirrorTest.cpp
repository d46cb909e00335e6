#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "XmlReaderMirror.h"

using namespace StateTestSupport;

TEST (StateParsing, TextIsRewrittenAsTheDecoderReadsIt)
{
    // Well-formed text, multi-byte characters included, comes back as it was.
    const auto wellFormed = juce::String::fromUTF8 ("<a b=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\"/>");
    EXPECT_EQ (XmlReaderMirror::rewriteAsDecoded (wellFormed).toStdString(), wellFormed.toStdString());

    // A character cut short takes only the bytes that continue it, so the reader's steps and the decoder agree.
    struct { const char* text; const char* expected; } cases[] = {
        { "<a>x\xc9", "<a>x\t" },
        { "<a b=\"\xe2\x82" "A\"/>", "<a b=\"\xc2\x82" "A\"/>" },
        { "<a>\xf0\xf0\xf0-->", "<a>" },    // decodes as a zero: the text ends there
    };

    for (const auto& c : cases)
        EXPECT_EQ (XmlReaderMirror::rewriteAsDecoded (juce::String::fromUTF8 (c.text)).toStdString(), std::string (c.expected)) << c.text;
}

TEST (StateParsing, DeepNestingIsRefusedBeforeParsing)
{
    auto nested = [] (int levels)
    {
        std::string text = "<Tessarine_3.0.0 parBypass=\"1.0\">";
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return text + "</Tessarine_3.0.0>";
    };

    // The element itself is one level; 31 more are read, 32 more are not.
    for (const auto& [levels, restores] : { std::pair { 31, true }, std::pair { 32, false }, std::pair { 1000000, false } })
    {
        TessarineAudioProcessor p;
        restore (p, blockWithText (nested (levels)));
        EXPECT_EQ (valueOf (p, "parBypass"), restores ? 1.0f : 0.0f) << levels;
    }

    // Unclosed nesting, and nesting hidden behind text, attributes and comments, counts the same.
    std::string unclosed = "<Tessarine_3.0.0 parBypass=\"1.0\">";
    for (int i = 0; i < 1000000; ++i)
        unclosed += "<a x='</a>'>t<!-- </a> -->";

    EXPECT_FALSE (XmlReaderMirror::isSafeToParse (unclosed));
    TessarineAudioProcessor p;
    restore (p, blockWithText (unclosed));
    EXPECT_EQ (valueOf (p, "parBypass"), 0.0f);

    // Many siblings are no nesting.
    std::string siblings = "<Tessarine_3.0.0 parBypass=\"1.0\">";
    for (int i = 0; i < 1000; ++i)
        siblings += "<a><b/></a>";
    siblings += "</Tessarine_3.0.0>";
    EXPECT_TRUE (XmlReaderMirror::isSafeToParse (siblings));
}

TEST (StateParsing, TextsTheXmlReaderCannotReadSafelyAreRefused)
{
    struct { const char* text; bool safe; } cases[] = {
        { "<a b=\"1\"/>", true },
        { "<a b=\"&#x31;\"/>", true },
        { "<a>&lt;&amp;&#60;&#x3c;</a>", true },
        { "<a><![CDATA[<b><b><b>]]></a>", true },
        { "<?xml version=\"1.0\"?><a b=\"1\"/>", true },
        { "<a b=\"&#x", false },                    // the reader steps past the end
        { "<a>&#x12", false },
        { "<a>&#x12;</a>&#x", true },               // after the element: never read
        { "<a>&<b><b>;</a>", false },               // an entity name read as elements
        { "<!DOCTYPE a [<!ENTITY x \"&?x;\">]><a>&x;</a>", false },    // entity expansion without end
        { "<a><?x?>t</a>", false },                 // the reader loops for ever
        { "<a> <?y?> <!-- c -->u</a>", false },
        { "<a>t<?x?><b/> <?y?></a>", true },       // followed by elements or the end tag it is read
        { "", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (XmlReaderMirror::isSafeToParse (juce::String::fromUTF8 (c.text)), c.safe) << c.text;
}
