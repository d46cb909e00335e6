/*
 * Decides whether a text may be handed to juce::parseXML. The text is rewritten as its decoded
 * code points, and Walk then steps through it as the framework's XML reader would, without
 * building anything. Walk counts the element levels the reader would recurse through and rejects
 * nesting beyond maximumNesting. It also rejects a DOCTYPE, a hex character entity that runs into
 * the text's end, a text entity whose name starts with '<', and text that would make the reader
 * loop on a processing instruction. All helpers advance one shared cursor in place and report
 * through two shared flags, outOfData and unsafe, which callers check after each step.
 */
#include "XmlReaderMirror.h"

// Follows juce::XmlDocument's reading of a text (JUCE 7.0.5) step by step without building anything, to
// find the texts it cannot read safely or cannot finish reading. It walks the text exactly as the reader
// does, so it sees the nesting the reader would recurse through, not a guess from counting brackets.
class XmlReaderMirror::Walk
{
public:
    explicit Walk (juce::String::CharPointerType text) : input (text) {}

    bool isSafe (int maximumNesting)
    {
        // An empty text has nothing to walk and passes.
        if (input.isEmpty())
            return true;

        // The optional header.
        skipNextWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

            // With no "?>" the walk accepts the text, since nothing after the unclosed header is
            // checked.
            if (headerEnd.isEmpty())
                return true;

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        // A document type definition brings entity expansion, which can recurse without end.
        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return false;

        // Only an open tag, ended by '>' rather than "/>", has children to read and so starts a
        // level.
        auto tag = readStartTag();

        if (unsafe)
            return false;

        // The reader recurses once per element whose children it reads; this counts those levels.
        int depth = (tag == Tag::open) ? 1 : 0;

        while (depth > 0)
        {
            // Checked at the top of each pass, so with a limit of 3 the fourth nested open tag is
            // rejected on the following pass.
            if (depth > maximumNesting)
                return false;

            // Saved so a run of text can start back before its whitespace, and so a step that
            // consumed nothing can be detected.
            auto preWhitespaceInput = input;
            skipNextWhiteSpace();

            // Once the text has ended, each pass unwinds one open level until depth reaches 0.
            if (outOfData)
            {
                --depth;
                continue;
            }

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    // The closing name is not matched against the open tag. Without a '>' the
                    // cursor stays put, but the level still closes, so the loop always ends.
                    auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                    if (closeTag >= 0)
                        input += closeTag + 1;

                    --depth;
                    continue;
                }

                if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    skipCData();
                    continue;
                }

                tag = readStartTag();

                if (unsafe)
                    return false;

                // A '<' that starts no tag name ends the element, as the reader gives up on it
                // there.
                if (tag == Tag::none)
                    --depth;
                else if (tag == Tag::open)
                    ++depth;

                continue;
            }

            // The run of text starts back at the saved position, whitespace included.
            input = preWhitespaceInput;
            const bool complete = readText();

            if (unsafe)
                return false;

            // Text after a processing instruction: the reader skips the instruction, goes back to read
            // text, finds the instruction's '<' at once and starts again, without end.
            if (complete && input == preWhitespaceInput)
                return false;

            // Text that ran into the end, or an entity that ended the data, closes this level.
            if (! complete)
                --depth;
        }

        return true;
    }

private:
    enum class Tag { none, empty, open };

    using CharPointer = juce::String::CharPointerType;

    static bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        // Code points below 160 are looked up here, one 32-bit word per 32 code points (5 words
        // cover 160). Any others fall back to the letter-or-digit test below.
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        if ((int) c >= 0 && (int) c < (int) juce::numElementsInArray (legalChars) * 32)
            return (legalChars[c >> 5] & (1u << (c & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    static CharPointer findEndOfToken (CharPointer p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;

        return p;
    }

    juce::juce_wchar readNextChar() noexcept
    {
        auto c = input.getAndAdvance();

        // At the terminator the cursor steps back onto the zero, so every later read sees the end
        // again.
        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                break;
            }

            if (*input == '<')
            {
                // Comments and processing instructions between elements are skipped as whitespace.
                // An unclosed one sets outOfData.
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        break;
                    }

                    input += closeComment + 3;
                    continue;
                }

                if (input[1] == '?')
                {
                    input += 2;
                    auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));

                    if (closeBracket < 0)
                    {
                        outOfData = true;
                        break;
                    }

                    input += closeBracket + 2;
                    continue;
                }
            }

            break;
        }
    }

    void skipCData()
    {
        // Steps over "<![CDATA[", nine characters, which the caller has already matched.
        input += 9;

        for (;;)
        {
            auto c0 = *input;

            if (c0 == 0)
            {
                outOfData = true;
                break;
            }

            if (c0 == ']' && input[1] == ']' && input[2] == '>')
            {
                input += 3;
                break;
            }

            ++input;
        }
    }

    void readEntity (bool inText)
    {
        ++input;

        // The five named entities are matched ignoring case and are only stepped over.
        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("amp;"), 4) == 0)       { input += 4; return; }
        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("quot;"), 5) == 0)      { input += 5; return; }
        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("apos;"), 5) == 0)      { input += 5; return; }
        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("lt;"), 3) == 0)        { input += 3; return; }
        if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII ("gt;"), 3) == 0)        { input += 3; return; }

        if (*input == '#')
        {
            ++input;

            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;

                while (input[0] != ';')
                {
                    // At most 8 hex digits are consumed: the ninth digit, or any non-hex
                    // character, ends the run.
                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                        break;

                    ++input;
                }

                // The reader steps over the character that ended the digits, even the text's end.
                if (input.isEmpty())
                {
                    unsafe = true;
                    return;
                }

                // Steps past the ';' or whichever character ended the digits.
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;

                for (;;)
                {
                    const auto firstChar = input[0];

                    // The cursor stays on the terminator, and the caller's next read reports the
                    // end.
                    if (firstChar == 0)
                        return;

                    if (firstChar == ';' || ++numChars > 12)
                        break;

                    ++input;
                }

                ++input;
            }

            return;
        }

        // Any other entity name runs up to the next ';'. With none, the data is treated as ended.
        auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');

        if (closingSemiColon < 0)
        {
            outOfData = true;
            return;
        }

        // In text, an entity whose name starts with '<' is read again as elements, with no limit.
        if (inText && *input == '<' && closingSemiColon > 1)
        {
            unsafe = true;
            return;
        }

        input += closingSemiColon + 1;
    }

    void readQuotedString()
    {
        // The first character read is the opening quote, '"' or '\'', and the string ends at the
        // same character.
        auto quote = readNextChar();

        while (! outOfData && ! unsafe)
        {
            auto c = readNextChar();

            if (c == quote)
                break;

            // Stepping back leaves the '&' under the cursor, or the first character of a plain
            // run.
            --input;

            if (c == '&')
            {
                readEntity (false);
                continue;
            }

            for (;;)
            {
                auto character = *input;

                if (character == quote)
                {
                    ++input;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }

    Tag readStartTag()
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return Tag::none;

        ++input;
        auto endOfToken = findEndOfToken (input);

        // Whitespace between '<' and the name is allowed. If the name is still missing after it,
        // this is no tag.
        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);

            if (endOfToken == input)
                return Tag::none;
        }

        input = endOfToken;

        for (;;)
        {
            skipNextWhiteSpace();
            auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Tag::empty;
            }

            if (c == '>')
            {
                ++input;
                return Tag::open;
            }

            // Any other character stops the attributes, and the tag counts as empty: it opens no
            // level.
            if (! isIdentifierChar (c))
                return Tag::empty;

            input = findEndOfToken (input);
            skipNextWhiteSpace();

            // An attribute name not followed by '=' ends the tag the same way.
            if (readNextChar() != '=')
                return Tag::empty;

            skipNextWhiteSpace();
            auto nextChar = *input;

            if (nextChar != '"' && nextChar != '\'')
                return Tag::empty;

            // Reading stops early if readQuotedString hits the end of the text or a rejected
            // entity.
            readQuotedString();

            if (unsafe)
                return Tag::empty;
        }
    }

    // A run of text between elements; false when the reader would give up on the element.
    bool readText()
    {
        for (;;)
        {
            auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                    if (closeComment < 0)
                    {
                        outOfData = true;
                        return false;
                    }

                    input += closeComment + 3;
                    continue;
                }

                return true;
            }

            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
            {
                readEntity (true);

                if (unsafe)
                    return false;

                continue;
            }

            for (;; ++input)
            {
                auto nextChar = *input;

                if (nextChar == '\r' && input[1] == '\n')
                    continue;

                if (nextChar == '<' || nextChar == '&')
                    break;

                if (nextChar == 0)
                {
                    outOfData = true;
                    return false;
                }
            }
        }
    }

    // The single read position that every helper advances.
    CharPointer input;
    // Set once the text's end has been reached; it is never cleared during a walk.
    bool outOfData = false;
    // Set when a construct makes the text rejected; each caller returns false once it sees this.
    bool unsafe = false;
};

//==============================================================================
juce::String XmlReaderMirror::rewriteAsDecoded (const juce::String& text)
{
    // Each code point is re-encoded as UTF-8, stopping at the first zero. The walk and the parser
    // therefore read the same characters.
    juce::MemoryOutputStream out;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == 0)
            break;

        out.appendUTF8Char (c);
    }

    return out.toUTF8();
}

bool XmlReaderMirror::isSafeToParse (const juce::String& text)
{
    // The walk runs on the rewritten text, which is what parseText hands to the parser.
    return Walk (rewriteAsDecoded (text).getCharPointer()).isSafe (maximumNesting);
}
