/*
 * Pins the text that sessionDocumentText and writeOneLineJson produce: member order and types,
 * spacing, escaping, number forms and the values worked out at save time. Where a whole session is
 * needed, makeFullSession supplies it and one fixed time goes in with it, so the text can be
 * searched directly or parsed back and compared. The member list is held against a golden text
 * file, and jq reads the same text as a second parser, so jq must be installed. A change to the
 * stored members has to change the golden file and the counts expected here together.
 */
#include "SessionFixtures.h"

#include "session/SessionDocument.h"
#include "platform/JsonWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

using namespace session_fixtures;

namespace
{
// juce::Time counts months from 0, so 11 is December, and it takes the fields as local time. The
// timestamp test relies on both when it expects 2026-12-16T04:05:06.789.
const juce::Time fixedTimeInSessionDocument (2026, 11, 16, 4, 5, 6, 789);

// Adds one "block key type" line per member in the order the parser met them, which makes the
// golden comparison sensitive to order. The var passed in must hold a JSON object, whose member
// list is read directly.
void describe (const juce::String& block, const juce::var& object, juce::StringArray& lines)
{
    for (const auto& member : object.getDynamicObject()->getProperties())
        lines.add (block + " " + member.name.toString() + " " + jsonTypeName (member.value));
}

juce::StringArray goldenLinesInSessionDocument()
{
    // A file that cannot be read loads as empty text. The list is then empty and the golden
    // comparison fails instead of passing unnoticed.
    const auto file = juce::File (BRINDLEX_SOURCE_DIR).getChildFile ("tests/session/golden/session-json-structure.txt");
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
        if (line.isNotEmpty() && ! line.startsWith ("#"))
            lines.add (line);
    return lines;
}

// The keys of one golden block, in order.
juce::StringArray goldenKeys (const juce::String& block)
{
    juce::StringArray keys;
    // The first word is the block and the second the key, so a line "ui exportPeak double" gives
    // exportPeak for the block "ui". The whole first word has to match.
    for (const auto& line : goldenLinesInSessionDocument())
        if (line.upToFirstOccurrenceOf (" ", false, false) == block)
            keys.add (line.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false));
    return keys;
}

juce::var parseInSessionDocument (const juce::String& text)
{
    juce::var v;
    // A parse failure is recorded and prints the text, but it does not end the test: the caller
    // still gets a var back.
    EXPECT_TRUE (juce::JSON::parse (text, v).wasOk()) << text;
    return v;
}
} // namespace

TEST (SessionDocument, MembersFollowTheGoldenOrderAndTypes)
{
    const auto content = makeFullSession();
    const auto text = sessionDocumentText (content.samples, content.ui, fixedTimeInSessionDocument);
    const auto doc = parseInSessionDocument (text);

    juce::StringArray lines;
    describe ("root", doc, lines);
    describe ("ui", doc["ui"], lines);
    describe ("sample", doc["samples"][0], lines);
    describe ("snapshot", doc["samples"][0]["loopSnapshots"][0], lines);
    // One comparison over the joined lines catches a missing, extra, moved or retyped member and
    // shows both lists when it fails.
    EXPECT_EQ (lines.joinIntoString ("\n"), goldenLinesInSessionDocument().joinIntoString ("\n"));

    // Every sample and snapshot object has the same shape, and the arrays their fixed sizes.
    for (int i = 0; i < doc["samples"].size(); ++i)
    {
        juce::StringArray sampleLines;
        describe ("sample", doc["samples"][i], sampleLines);
        // The golden comparison looks at the first sample, so this count guards the later ones,
        // such as the mono sample.
        EXPECT_EQ (sampleLines.size(), 52);
        EXPECT_EQ (doc["samples"][i]["loopSnapshots"].size(), 4);
    }
    EXPECT_EQ (doc["ui"]["batchLoopSnapshots"].size(), 4);
    EXPECT_EQ (doc["ui"]["batchLoopSnapshotFilled"].size(), 4);
    // A filled slot holds one snapshot per sample, and the fixture has three samples.
    EXPECT_EQ (doc["ui"]["batchLoopSnapshots"][0].size(), 3);
    // Audio names count from 1, so the sample at index 1 is number 2.
    EXPECT_EQ (doc["samples"][1]["audioFile"].toString(), "audio/sample-0002.wav");
    EXPECT_EQ ((int) doc["formatVersion"], 2);
    EXPECT_EQ (doc["appVersion"].toString(), "2.1.0");

    // An independent parser agrees on validity and member order.
    const auto folder = testing_support::makeTempFolder ("session-doc");
    const auto file = folder.getChildFile ("session.json");
    // Written as UTF-8 without a byte order mark and with line endings left alone, so jq reads
    // exactly the bytes under test.
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    juce::String output;
    // keys_unsorted keeps the order of the file, where plain keys would sort and hide a moved
    // member. With -r the four joined key lists come out as four bare lines.
    ASSERT_EQ (runProgram ({ "jq", "-e", "-r",
                             "[(keys_unsorted|join(\",\")), (.ui|keys_unsorted|join(\",\")), "
                             "(.samples[0]|keys_unsorted|join(\",\")), (.samples[0].loopSnapshots[0]|keys_unsorted|join(\",\"))] | .[]",
                             file.getFullPathName() }, output), 0) << output;
    // The trailing line break is cut first, as it would otherwise add an empty fifth line.
    const auto jqLines = juce::StringArray::fromLines (output.trimEnd());
    ASSERT_EQ (jqLines.size(), 4);
    EXPECT_EQ (jqLines[0], goldenKeys ("root").joinIntoString (","));
    EXPECT_EQ (jqLines[1], goldenKeys ("ui").joinIntoString (","));
    EXPECT_EQ (jqLines[2], goldenKeys ("sample").joinIntoString (","));
    EXPECT_EQ (jqLines[3], goldenKeys ("snapshot").joinIntoString (","));
}

TEST (SessionDocument, IsOneLineOfRawUtf8InTheOneLineForm)
{
    const auto content = makeFullSession(); // names and texts hold umlauts, quotes, tabs and line breaks
    const auto text = sessionDocumentText (content.samples, content.ui, fixedTimeInSessionDocument);
    const std::string bytes = text.toStdString();

    EXPECT_TRUE (text.startsWith ("{\"formatVersion\": 2, \"appVersion\": \"2.1.0\", \"savedAt\": \""));
    EXPECT_TRUE (text.endsWith ("}"));
    // The fixture's export names contain a line break, so this also shows that it was escaped.
    EXPECT_EQ (bytes.find ('\n'), std::string::npos);
    EXPECT_EQ (bytes.find ('\r'), std::string::npos);
    // With start position 0, rfind can match at the very front only, so this asks whether the text
    // begins with a byte order mark.
    EXPECT_NE (bytes.rfind ("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE (bytes.find ("Fl\xc3\xbcgel C3 v1.wav"), std::string::npos);
    EXPECT_EQ (bytes.find ("\\u"), std::string::npos);
    // In a raw string \n is a backslash and the letter n. This is the escaped form of the quotes,
    // line break and backslash in the fixture's exportName.
    EXPECT_NE (bytes.find (R"(\"Pad\"\n\\ )"), std::string::npos);

    // Outside strings every separator is ", " and every key is followed by ": ".
    std::string outside;
    // Collects the characters outside quotes, so commas and colons inside names cannot disturb the
    // spacing check. For {"a": "x, y"} the result is "{: }".
    bool inString = false;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (inString)
        {
            // Skips the character after a backslash, so an escaped quote does not end the string.
            if (bytes[i] == '\\') ++i;
            else if (bytes[i] == '"') inString = false;
            continue;
        }
        if (bytes[i] == '"') { inString = true; continue; }
        outside += bytes[i];
    }
    for (size_t i = 0; i < outside.size(); ++i)
    {
        if (outside[i] == ',' || outside[i] == ':')
        {
            // At the last character, i + 1 is the string's terminating zero, so a trailing
            // separator fails here without reading out of range.
            ASSERT_EQ (outside[i + 1], ' ') << outside.substr (i, 20);
        }
    }
    // Together with the check above, this means exactly one space after a separator.
    EXPECT_EQ (outside.find ("  "), std::string::npos);
}

TEST (SessionDocument, JsonWriterEscapesAndNumbersAreValidJson)
{
    juce::Array<juce::var> values;
    // The literal for "Straße" is split because a hex escape takes in as many hex digits as
    // follow, and the letter e is one.
    const char* const texts[] = { "plain", "quote \" backslash \\ slash /", "line\nfeed\rreturn\ttab",
                                  "\b\f\x01\x1f", "del \x7f", "Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x8e\xb9", "" };
    for (auto* t : texts)
        values.add (juce::String::fromUTF8 (t));
    const double doubles[] = { 48000.0, 0.0, -0.3, 1.0e-7, 1.0e20, 123456.789, -6.0, 0.1 };
    for (auto d : doubles)
        values.add (d);
    // JSON has no form for these two; both are expected as null.
    values.add (std::numeric_limits<double>::quiet_NaN());
    values.add (std::numeric_limits<double>::infinity());
    // This is 2 to the power of 53 plus 1, which a double cannot hold, so a detour through double
    // would change the last digit.
    values.add ((juce::int64) 9007199254740993LL);
    values.add (-2147483647 - 1);
    values.add (true);
    values.add (juce::var());
    // Broken UTF-8 (as a file name from disk may hold) becomes U+FFFD.
    values.add (juce::String::fromUTF8 ("cut \xe2\x82", 6));
    // The length counts bytes: 10 for "surrogate ", 3 for the broken sequence and 1 for the mark.
    // Each broken byte becomes its own U+FFFD, so three are expected here and two in the text
    // before.
    values.add (juce::String::fromUTF8 ("surrogate \xed\xa0\x80!", 14));

    const auto text = writeOneLineJson (values);
    // The ".0" keeps a whole-numbered double a double when it is read back.
    EXPECT_TRUE (text.contains ("48000.0, ")) << text;
    EXPECT_TRUE (text.contains ("null, null, 9007199254740993, -2147483648, true, null, ")) << text;
    EXPECT_TRUE (text.endsWith (juce::String::fromUTF8 ("\"cut \xef\xbf\xbd\xef\xbf\xbd\", \"surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd!\"]"))) << text;

    const auto folder = testing_support::makeTempFolder ("session-json");
    const auto file = folder.getChildFile ("values.json");
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
    juce::String output;
    ASSERT_EQ (runProgram ({ "jq", "-e", "-c", "length", file.getFullPathName() }, output), 0) << text << "\n" << output;
    EXPECT_EQ (output.trim(), juce::String (values.size()));

    // Read back, every text and every finite double is what was written.
    const auto back = parseInSessionDocument (text);
    // One index runs through both loops, since the doubles were added right after the texts: texts
    // at 0 to 6, doubles at 7 to 14.
    int i = 0;
    for (auto* t : texts)
        EXPECT_EQ (back[i++].toString(), juce::String::fromUTF8 (t));
    for (auto d : doubles)
        EXPECT_DOUBLE_EQ ((double) back[i++], d);
}

TEST (SessionDocument, DerivedValues)
{
    EXPECT_EQ (loopAlgorithmName (0), "flux");
    EXPECT_EQ (loopAlgorithmName (1), "xray");
    EXPECT_EQ (loopAlgorithmName (2), "helix");
    // Numbers outside the known three fall back to helix.
    EXPECT_EQ (loopAlgorithmName (7), "helix");
    EXPECT_EQ (loopAlgorithmName (-1), "helix");

    // The first toggle that is on gives the id, counted from 1; with none on the id is 1.
    EXPECT_EQ (liveReverbIdFromToggles ({ false, false, false, false }), 1);
    EXPECT_EQ (liveReverbIdFromToggles ({ false, true, false, true }), 2);
    EXPECT_EQ (liveReverbIdFromToggles ({ false, false, false, true }), 4);
    EXPECT_EQ (liveReverbIdFromToggles ({ true, true, true, true }), 1);

    // The first number decides which of the other two comes back: 12 picks the 5, and 3 picks the
    // 9.
    EXPECT_EQ (exportFormatIdForSave (12, 5, 9), 5);
    EXPECT_EQ (exportFormatIdForSave (3, 5, 9), 9);

    // Four digits is a minimum width, so number 10000 simply grows to five.
    EXPECT_EQ (sessionAudioFileName (1), "sample-0001.wav");
    EXPECT_EQ (sessionAudioFileName (9999), "sample-9999.wav");
    EXPECT_EQ (sessionAudioFileName (10000), "sample-10000.wav");

    auto content = makeFullSession();
    content.samples[0].loopBoundsAuthority = 5;
    content.samples[0].sampleRate = std::numeric_limits<double>::quiet_NaN();
    content.samples[1].sampleRate = 500.0;
    // Slot 0 no longer matches the set, slot 1 is not filled, slot 2 matches.
    content.ui.batchLoopSnapshots[0].pop_back();
    // The three snapshots stay in slot 1 and just the flag is cleared, so the empty array expected
    // below shows that the flag decides.
    content.ui.batchLoopSnapshotFilled[1] = false;
    content.ui.selectedLoopAlgorithm = 7;
    const auto doc = parseInSessionDocument (sessionDocumentText (content.samples, content.ui, fixedTimeInSessionDocument));

    // An authority of 5 is stored as 0, while the 1 of the next sample is kept.
    EXPECT_EQ ((int) doc["samples"][0]["loopBoundsAuthority"], 0);
    EXPECT_EQ ((int) doc["samples"][1]["loopBoundsAuthority"], 1);
    EXPECT_TRUE (doc["samples"][0]["sampleRate"].isVoid());
    EXPECT_EQ ((double) doc["samples"][1]["sampleRate"], 500.0);
    EXPECT_EQ ((int) doc["samples"][1]["numberOfChannels"], 1);
    EXPECT_EQ (doc["ui"]["selectedLoopAlgorithm"].toString(), "helix");
    // Slot 0 has two snapshots left for three samples. It is stored empty and its flag as false,
    // although the flag was still set in the state.
    EXPECT_EQ (doc["ui"]["batchLoopSnapshots"][0].size(), 0);
    EXPECT_EQ (doc["ui"]["batchLoopSnapshots"][1].size(), 0);
    EXPECT_EQ (doc["ui"]["batchLoopSnapshots"][2].size(), 3);
    EXPECT_FALSE ((bool) doc["ui"]["batchLoopSnapshotFilled"][0]);
    EXPECT_FALSE ((bool) doc["ui"]["batchLoopSnapshotFilled"][1]);
    EXPECT_TRUE ((bool) doc["ui"]["batchLoopSnapshotFilled"][2]);
}

TEST (SessionDocument, SavedAtIsLocalIsoTimeWithMillisecondsAndOffset)
{
    const auto text = formatSessionTimestamp (fixedTimeInSessionDocument).toStdString();
    // The offset depends on the time zone of the machine, so both Z and a signed offset are
    // accepted.
    EXPECT_TRUE (std::regex_match (text, std::regex (R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d))"))) << text;
    // The first 23 characters run up to the milliseconds and leave out the offset, so they are the
    // same in any zone.
    EXPECT_EQ (text.substr (0, 23), "2026-12-16T04:05:06.789");
}
