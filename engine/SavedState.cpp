#include "engine/OndelProcessor.h"
#include "engine/SliceAnalysis.h"
#include "engine/TextNumbers.h"

#include <algorithm>
#include <string_view>

namespace
{
const juce::Identifier samplePathKey { "samplePath" };
const juce::Identifier orderKey { "order" };
const juce::Identifier selectedSliceKey { "selectedSlice" };
const juce::Identifier sliceStartsKey { "sliceStarts" };
const juce::Identifier sampleLengthKey { "sampleLength" };
const juce::Identifier rateKey { "qx_rate" };

/** The root attributes that describe the loaded sample and its selection. */
const juce::Identifier sampleKeys[] = { samplePathKey, orderKey, sliceStartsKey, sampleLengthKey, selectedSliceKey };

juce::String joinNumbers (const std::vector<int>& numbers)
{
    juce::StringArray parts;

    for (auto number : numbers)
        parts.add (juce::String (number));

    return parts.joinIntoString (",");
}

/** The stored slice starts, when they are what a cut of a sample of this
    many frames gives: whole numbers, the first 0, strictly rising, inside the
    sample, at most maxCount of them. Empty otherwise: the sample is cut again. */
std::vector<int> storedSliceStarts (const juce::ValueTree& state, int numFrames, int maxCount)
{
    if (ondel::parseWholeNumber (state.getProperty (sampleLengthKey).toString()) != numFrames)
        return {};

    juce::StringArray tokens;
    tokens.addTokens (state.getProperty (sliceStartsKey).toString(), ",", "");

    if (tokens.isEmpty() || tokens.size() > maxCount)
        return {};

    std::vector<int> starts;

    for (const auto& token : tokens)
    {
        const auto start = ondel::parseWholeNumber (token);
        const bool inPlace = starts.empty() ? start == 0 : start > starts.back();

        if (! inPlace || start >= numFrames)
            return {};

        starts.push_back (start);
    }

    return starts;
}

/** The framework reads the numbers of every child of the root (a parameter's
    value, the vary amounts and rate) with a reader that overflows on a long
    exponent. */
void boundNumberTexts (juce::XmlElement& root)
{
    for (auto* child : root.getChildIterator())
        for (int i = 0; i < child->getNumAttributes(); ++i)
            if (const auto& value = child->getAttributeValue (i); value.containsAnyOf ("eE"))
                child->setAttribute (child->getAttributeName (i), ondel::withBoundedExponent (value));
}

/** A stored amount as a usable one: out of range clamps, anything that is not
    a number counts as no amount. */
float restoredAmount (const juce::var& stored)
{
    const auto amount = (float) stored.toString().getDoubleValue();
    return amount > 0.0f ? juce::jmin (amount, 0.5f) : 0.0f;
}

/** The bytes getXmlFromBinary would hand to the framework's XML reader; empty
    when it reads none. */
std::string_view storedText (const void* data, int sizeInBytes)
{
    constexpr int headerSize = 8;

    if (sizeInBytes <= headerSize)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textBytes = juce::jmin (sizeInBytes - headerSize, length);

    if (textBytes <= 0)
        return {};

    return { static_cast<const char*> (data) + headerSize, (size_t) textBytes };
}

/** Whether text starts with start (given in lower case), in any ASCII case. */
bool startsWithIgnoringCase (std::string_view text, std::string_view start)
{
    const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };

    return text.size() >= start.size()
        && std::equal (start.begin(), start.end(), text.begin(), [&] (char a, char b) { return a == lower (b); });
}

/** The reader expands the entities of a document type declaration, and one that
    refers to itself recurses until the stack overflows; the state has none.
    The reader takes a declaration only after "<!DOCTYPE" in that case, and
    named references are refused below, so ASCII case covers what it reads. */
bool declaresEntities (std::string_view text)
{
    for (auto at = text.find ("<!"); at != std::string_view::npos; at = text.find ("<!", at + 2))
        if (startsWithIgnoringCase (text.substr (at), "<!doctype") || startsWithIgnoringCase (text.substr (at), "<!entity"))
            return true;

    return false;
}

/** Whether an '&' starts one of the references the writer uses. The reader
    takes anything else up to the next ';' anywhere in the text as an entity
    name, and one that starts with '<' as markup: either would hide from the
    markup scan where elements really open and close. */
bool isCharacterReference (std::string_view afterAmpersand)
{
    for (auto name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (startsWithIgnoringCase (afterAmpersand, name))
            return true;

    if (afterAmpersand.empty() || afterAmpersand[0] != '#')
        return false;

    const bool hex = afterAmpersand.size() > 1 && (afterAmpersand[1] == 'x' || afterAmpersand[1] == 'X');
    const auto digits = afterAmpersand.substr (hex ? 2 : 1);
    const auto isDigit = [hex] (char c) { return hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c) >= 0
                                                     : c >= '0' && c <= '9'; };
    // The reader's own limit on a reference's digits.
    const size_t maxDigits = hex ? 8 : 12;
    size_t count = 0;

    while (count < digits.size() && count <= maxDigits && isDigit (digits[count]))
        ++count;

    return count > 0 && count <= maxDigits && count < digits.size() && digits[count] == ';';
}

bool referencesAreCharacters (std::string_view text)
{
    for (auto at = text.find ('&'); at != std::string_view::npos; at = text.find ('&', at + 1))
        if (! isCharacterReference (text.substr (at + 1)))
            return false;

    return true;
}

/** Reads the text the way the framework's XML reader does, just far enough to
    know where it skips comments, processing instructions, CDATA and quoted
    values, and where a tag opens, ends empty or closes. Expects text without
    entity declarations and with character references only. */
class MarkupScan
{
public:
    explicit MarkupScan (std::string_view textToScan) : text (textToScan) {}

    /** False when the reader would nest deeper than maxDepth (it descends one
        call per level, and a deep enough text overflows the stack), would loop
        forever, or when a tag holds what the scan cannot place (the reader
        refuses most of those itself; the rest the writer never writes). */
    bool isSafe (int maxDepth)
    {
        int depth = 0;

        for (;;)
        {
            pos = text.find ('<', pos);

            if (pos == std::string_view::npos)
                return true;

            // Inside an element, the reader skips a processing instruction when
            // it looks for the next tag, but then goes back before it to read
            // text, and so never gets past one that text follows.
            if (depth > 0 && startsWith ("<?"))
                return false;

            if (startsWith ("<!--") || startsWith ("<?") || startsWith ("<![CDATA["))
            {
                if (! skipSpecial())
                    return true; // unterminated: the reader reads no further
            }
            else if (startsWith ("</"))
            {
                depth = juce::jmax (0, depth - 1);

                if (! skipPast (">", 2))
                    return true;
            }
            else
            {
                ++pos;

                if (++depth > maxDepth)
                    return false;

                switch (readTag())
                {
                    case Tag::open:     break;
                    case Tag::empty:    --depth; break;
                    case Tag::ended:    return true;
                    case Tag::unknown:  return false;
                }
            }
        }
    }

private:
    enum class Tag { open, empty, ended, unknown };
    enum class Space { ok, ended, foreign };

    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    char at (size_t index) const { return index < text.size() ? text[index] : '\0'; }
    bool startsWith (std::string_view start) const { return text.substr (pos, start.size()) == start; }

    bool skipPast (std::string_view marker, size_t offset)
    {
        const auto found = text.find (marker, pos + offset);

        if (found == std::string_view::npos)
            return false;

        pos = found + marker.size();
        return true;
    }

    /** A comment, a processing instruction or CDATA at pos: false when it
        does not end. */
    bool skipSpecial()
    {
        if (startsWith ("<!--"))
            return skipPast ("-->", 4);

        if (startsWith ("<?"))
            return skipPast ("?>", 2);

        return skipPast ("]]>", 9);
    }

    /** What the reader skips inside a tag: white space, comments and
        processing instructions. Its white-space test for control characters
        and characters beyond ASCII depends on the C library's locale, so those
        are foreign here. */
    Space skipSpace()
    {
        for (;;)
        {
            while (pos < text.size() && juce::CharacterFunctions::isWhitespace (text[pos]))
                ++pos;

            if (pos >= text.size())
                return Space::ended;

            if (const auto c = (unsigned char) text[pos]; c >= 0x80 || c < 0x20)
                return Space::foreign;

            if (! startsWith ("<!--") && ! startsWith ("<?"))
                return Space::ok;

            if (! skipSpecial())
                return Space::ended;
        }
    }

    /** A name; false when there is none, or when it runs into a character
        beyond ASCII (the reader's test for those depends on the locale). */
    bool readName()
    {
        const auto start = pos;

        while (isNameChar (at (pos)))
            ++pos;

        return pos > start && (unsigned char) at (pos) < 0x80;
    }

    /** A tag from just after its '<', the way the reader's element parser
        goes through it. */
    Tag readTag()
    {
        if (! isNameChar (at (pos)))
            if (const auto space = skipSpace(); space != Space::ok)
                return space == Space::ended ? Tag::ended : Tag::unknown;

        if (! readName())
            return Tag::unknown;

        for (;;)
        {
            if (const auto space = skipSpace(); space != Space::ok)
                return space == Space::ended ? Tag::ended : Tag::unknown;

            if (startsWith ("/>"))
            {
                pos += 2;
                return Tag::empty;
            }

            if (startsWith (">"))
            {
                ++pos;
                return Tag::open;
            }

            if (! readName())
                return Tag::unknown;

            if (const auto space = skipSpace(); space != Space::ok)
                return space == Space::ended ? Tag::ended : Tag::unknown;

            if (at (pos) != '=')
                return Tag::unknown;

            ++pos;

            if (const auto space = skipSpace(); space != Space::ok)
                return space == Space::ended ? Tag::ended : Tag::unknown;

            const auto quote = at (pos);

            // An unquoted value ends the element there, without children.
            if (quote != '"' && quote != '\'')
                return Tag::empty;

            const auto closing = text.find (quote, pos + 1);

            if (closing == std::string_view::npos)
                return Tag::ended;

            pos = closing + 1;
        }
    }

    std::string_view text;
    size_t pos = 0;
};

/** How deep a stored text may nest. The state is two levels deep (the root and
    its children); the rest leaves room for children that a restore carried
    along, and stays far below what the reader's recursion can take on the
    stack of any thread a host restores on. */
constexpr int maxNesting = 16;

/** Whether the framework's XML reader can be handed the text at all. It steps
    through it as UTF-8 and, on a broken sequence, can step past its end; it
    expands declared entities and descends into elements by recursion, with no
    limit; and it can loop forever. A text it cannot read safely is not in the
    format. */
bool isReadableText (std::string_view text)
{
    if (text.empty())
        return true;

    if (! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
        return false;

    // The reader stops at the first zero byte.
    const auto read = text.substr (0, text.find ('\0'));

    return ! declaresEntities (read) && referencesAreCharacters (read) && MarkupScan (read).isSafe (maxNesting);
}

int restoredRate (const juce::ValueTree& varyTree)
{
    if (! varyTree.hasProperty (rateKey))
        return qx::vary::defaultRateIndex;

    const auto lastRow = (double) qx::vary::rateTable.size() - 1.0;
    const auto rate = varyTree.getProperty (rateKey).toString().getDoubleValue();
    return rate > 0.0 ? (int) juce::jmin (rate, lastRow) : 0;
}
} // namespace

void OndelProcessor::resetNonFiniteParameters()
{
    // A value that is not a number would reach the audio and the saved state as one.
    for (auto* p : getParameters())
        if (! std::isfinite (p->getValue()))
            p->setValueNotifyingHost (p->getDefaultValue());
}

void OndelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A host may have set one through its own parameter calls.
    resetNonFiniteParameters();

    auto tree = parameters.copyState();
    tree.removeChild (tree.getChildWithName (qx::vary::Model::stateId()), nullptr);

    juce::ValueTree varyTree { qx::vary::Model::stateId() };

    for (int i = 0; i < juce::jmin (vary.getNumSlots(), qx::vary::Model::maxSlots); ++i)
    {
        const auto amount = vary.amounts[i].load();

        if (auto* p = vary.parameters[(size_t) i]; p != nullptr && amount > 0.0f)
            varyTree.setProperty (p->getParameterID(), (double) amount, nullptr);
    }

    if (const auto rate = vary.rateIndex.load(); rate != qx::vary::defaultRateIndex)
        varyTree.setProperty (rateKey, rate, nullptr);

    tree.appendChild (varyTree, nullptr);

    auto xml = tree.createXml();

    if (xml == nullptr)
        return;

    {
        const juce::ScopedLock messageSide (sampleLock);

        if (sampleData != nullptr)
        {
            xml->setAttribute (samplePathKey, sampleData->path);
            xml->setAttribute (orderKey, joinNumbers (sampleData->order));
            // The slices as cut: cutting again on restore may draw other vary offsets.
            xml->setAttribute (sliceStartsKey, joinNumbers (sampleData->sliceStarts));
            xml->setAttribute (sampleLengthKey, sampleData->buffer != nullptr ? sampleData->buffer->getNumSamples() : 0);
            xml->setAttribute (selectedSliceKey, selectedSlice.load());
        }
        else
        {
            // A sample a restore could not find is kept for when it is back,
            // with the slice that was selected in it.
            for (const auto& key : sampleKeys)
            {
                if (missingSample.contains (key))
                    xml->setAttribute (key, missingSample[key].toString());
                else
                    xml->removeAttribute (key);
            }

            if (! missingSample.contains (selectedSliceKey))
                xml->setAttribute (selectedSliceKey, selectedSlice.load());
        }
    }

    copyXmlToBinary (*xml, destData);
}

void OndelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! isReadableText (storedText (data, sizeInBytes)))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (ondel::ids::stateType))
        return;

    boundNumberTexts (*xml);

    const juce::ScopedLock messageSide (sampleLock);

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    resetNonFiniteParameters();

    const auto varyTree = parameters.state.getChildWithName (qx::vary::Model::stateId());

    for (int i = 0; i < qx::vary::Model::maxSlots; ++i)
    {
        auto* p = i < vary.getNumSlots() ? vary.parameters[(size_t) i] : nullptr;
        vary.amounts[i].store (p != nullptr && varyTree.isValid() ? restoredAmount (varyTree.getProperty (p->getParameterID()))
                                                                   : 0.0f);
    }

    vary.rateIndex.store (varyTree.isValid() ? restoredRate (varyTree) : qx::vary::defaultRateIndex);
    vary.updateActiveCount();

    // Re-slice the current sample now, with the restored values, before it is
    // replaced. Hosts may restore from a thread of their own, where the
    // framework's handleUpdateNowIfNeeded must not be called: this is the same
    // step, and sampleLock keeps it apart from a re-slice on the message thread.
    if (isUpdatePending())
    {
        cancelPendingUpdate();
        handleAsyncUpdate();
    }

    const auto path = parameters.state.getProperty (samplePathKey).toString();

    // Only an absolute path names a file: a relative one would depend on the
    // host's working directory.
    const bool loaded = path.isNotEmpty() && juce::File::isAbsolutePath (path)
                     && juce::File (path).existsAsFile() && loadSampleFile (juce::File (path));

    if (! loaded)
    {
        publishSampleData ({}, true);

        // A file that is away (a drive not mounted, another machine) is kept,
        // so that saving now does not forget it.
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && ! juce::File (path).isDirectory())
            for (const auto& key : sampleKeys)
                if (parameters.state.hasProperty (key))
                    missingSample.set (key, parameters.state.getProperty (key));

        return;
    }

    // No cut gives more slices than the restored setting asks for.
    const auto maxCount = juce::jmin (maxSlices, ondel::sliceCountForChoice (getRawValue (ondel::ids::sliceCount)));

    if (auto starts = storedSliceStarts (parameters.state, sampleData->buffer->getNumSamples(), maxCount);
        ! starts.empty() && starts != sampleData->sliceStarts)
    {
        auto copy = std::make_shared<ondel::SampleData> (*sampleData);
        copy->sliceStarts = std::move (starts);
        copy->order = ondel::makeIdentityOrder (copy->getNumSlices());
        publishSampleData (std::move (copy), false);
    }

    setSliceOrderFromText (parameters.state.getProperty (orderKey).toString());

    const auto selected = ondel::parseLeadingInt (parameters.state.getProperty (selectedSliceKey).toString());
    selectedSlice.store (selected < 0 ? 0 : juce::jmin (selected, sampleData->getNumSlices() - 1));
}
