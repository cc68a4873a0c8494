// The SFZ reader: header walk and inheritance, value rules, comments, paths
// and #include expansion with its limits.
#include "formats/SfzFiles.h"
#include "formats/SfzReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

namespace
{
// Reads text directly, without expanding includes; the SfzIncludes tests run that step first.
std::vector<SfzRegion> readInSfzReader (const juce::String& text)
{
    return readSfzRegions (text);
}

// Keeps the order of the regions, so comparing the result checks the order of the samples as well
// as which ones were built.
juce::StringArray samplesOf (const std::vector<SfzRegion>& regions)
{
    juce::StringArray names;
    for (const auto& r : regions)
        names.add (r.sample);
    return names;
}
} // namespace

TEST (SfzReader, HeadersAndInheritance)
{
    struct Case
    {
        const char* name;
        const char* text;
        std::vector<const char*> samples;
    };
    // A region is kept when it has a non-empty sample once its scope is closed, be it by another
    // header or by the end of the text. That is why the cases put regions last in a group, last in
    // the text and before an unknown header. In the last case the value of sample must still end
    // before "<broken".
    const Case cases[] = {
        { "several headers on one line", "<group> lokey=1 <region> sample=a.wav <region> sample=b.wav", { "a.wav", "b.wav" } },
        { "words inside the brackets and upper case", "<REGION foo> sample=a.wav\n<Region>sample=b.wav", { "a.wav", "b.wav" } },
        { "last region of every group is built", "<group>\n<region>sample=a.wav\n<group>\n<region>sample=b.wav\n<global>\n<region>sample=c.wav",
          { "a.wav", "b.wav", "c.wav" } },
        { "region without sample is dropped", "<region>lokey=1\n<region>sample=\n<region>sample=x.wav", { "x.wav" } },
        { "opcodes before any region are no region", "sample=a.wav\n<control>\nsample=b.wav", {} },
        { "an unknown header closes the region", "<region>sample=a.wav\n<curve>\nsample=b.wav", { "a.wav" } },
        { "a < without > stays with the opcodes", "<region>sample=a.wav <broken lokey=7", { "a.wav" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto regions = readInSfzReader (c.text);
        juce::StringArray expected;
        for (const auto* s : c.samples)
            expected.add (s);
        EXPECT_EQ (samplesOf (regions), expected);
    }

    // A "<" without ">" leaves the line to the opcode parser: lokey still reaches the region.
    EXPECT_EQ (readInSfzReader ("<region>sample=a.wav <broken lokey=7")[0].lokey, 7);
}

TEST (SfzReader, ScopesNestAndEachHeaderResetsTheNarrowerOnes)
{
    // Each region as "sample tune key lovel", "-" for an absent value.
    const auto describe = [] (const std::vector<SfzRegion>& regions)
    {
        // Absent and zero must stay distinct here: an unset opcode prints "-", while lovel=0
        // prints "0".
        juce::StringArray lines;
        const auto text = [] (std::optional<int> v) { return v ? juce::String (*v) : juce::String ("-"); };
        for (const auto& r : regions)
            lines.add (r.sample + " " + text (r.tune) + " " + text (r.key) + " " + text (r.lovel));
        return lines.joinIntoString ("; ");
    };

    struct Case
    {
        const char* name;
        const char* text;
        const char* regions;
    };
    // Narrower scopes win, and a header clears its own scope and those inside it. In the override
    // case region a takes tune 3 from the group over the master's 1, key 2 from the master and
    // lovel 9 from the global, giving "a 3 2 9"; region b changes just the key to 4. The unknown
    // header cases show that ignored opcodes leave the group intact: key=40 still reaches region b
    // after "<curve>key=99".
    const Case cases[] = {
        { "a group forgets the previous group",
          "<group>lovel=0 tune=5\n<region>sample=a\n<group>\n<region>sample=b\n<group>key=40\n<region>sample=c tune=-3",
          "a 5 - 0; b - - -; c -3 40 -" },
        { "a master reaches its groups and is forgotten by the next master",
          "<master>tune=10\n<group>key=1\n<region>sample=a\n<group>\n<region>sample=b\n<master>\n<group>\n<region>sample=c",
          "a 10 1 -; b 10 - -; c - - -" },
        { "a master's opcodes do not reach the region before it",
          "<region>sample=a\n<master>\nkey=5\n<region>sample=b", "a - - -; b - 5 -" },
        { "a group overrides its master, a region its group",
          "<global>lovel=9\n<master>tune=1 key=2\n<group>tune=3\n<region>sample=a\n<region>sample=b key=4",
          "a 3 2 9; b 3 4 9" },
        { "a global is kept by masters and groups, reset by the next global",
          "<global>tune=7\n<master>\n<group>\n<region>sample=a\n<global>\n<region>sample=b", "a 7 - -; b - - -" },
        { "opcodes before any header count as global", "tune=6\n<group>\n<region>sample=a\n<global>\n<region>sample=b",
          "a 6 - -; b - - -" },
        { "an unknown header ends the region and its opcodes are ignored",
          "<group>key=40\n<region>sample=a\n<curve>key=99 tune=1\n<region>sample=b\n<effect>sample=c.wav",
          "a - 40 -; b - 40 -" },
        { "a control scope outlives global headers", "<control>tune=2\n<global>\n<region>sample=a\n<control>\n<region>sample=b",
          "a 2 - -; b - - -" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (describe (readInSfzReader (c.text)), c.regions) << c.name;
}

TEST (SfzReader, SpecialTextsReadInLinearTime)
{
    // Blanks inside a value, many opcodes and many headers: each used to cost
    // a walk over the rest of the text, minutes for these sizes.
    const auto blanks = juce::String::repeatedString (" ", 400000);
    // The opcodes all go into one group that 20000 regions then inherit, so copying or searching
    // the whole set for each region would show up in the time.
    juce::MemoryOutputStream opcodes, regions;
    for (int i = 0; i < 20000; ++i)
    {
        opcodes << "op" << i << "=" << i << "\n";
        regions << "<region>sample=s" << i << ".wav ";
    }
    const auto manyOpcodes = opcodes.toString(), manyRegions = regions.toString();

    struct Case
    {
        const char* name;
        juce::String text;
        size_t regions;
    };
    const Case cases[] = {
        { "blanks in a value", "<region>sample=a" + blanks + "b.wav" + blanks + "lokey=3", 1 },
        { "blanks between headers", "<region>" + blanks + "sample=a.wav" + blanks + "<region>" + blanks, 1 },
        { "many opcodes, then many regions", "<group>" + manyOpcodes + "tune=1\n" + manyRegions, 20000 },
    };
    for (const auto& c : cases)
    {
        // The steady clock is not moved by changes to the system time, which could otherwise make
        // the limit pass or fail by chance.
        const auto started = std::chrono::steady_clock::now();
        const auto regions = readInSfzReader (c.text);
        EXPECT_EQ (regions.size(), c.regions) << c.name;
        // Far above a linear reading, far below a quadratic one.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (5)) << c.name;
    }

    // The timed cases check just the number of regions. These lines check that the values survive
    // too: blanks inside a file name are kept in full, while the run before "lokey" is dropped.
    const auto spaced = readInSfzReader ("<region>sample=a" + blanks + "b.wav" + blanks + "lokey=3")[0];
    EXPECT_EQ (spaced.sample, "a" + blanks + "b.wav");
    EXPECT_EQ (spaced.lokey, 3);
    // The last of the 20000 regions still inherits tune, which was written after the whole block
    // of opcodes.
    EXPECT_EQ (readInSfzReader ("<group>" + manyOpcodes + "tune=1\n" + manyRegions)[19999].tune, 1);
}

TEST (SfzReader, DefaultPathSurvivesGlobalAndGroupHeaders)
{
    // The second region shows a group's path replacing the control's, the third a region's own
    // path replacing the group's. The new master then clears the group, so the fourth falls back
    // to the control's path. Backslashes become slashes, a doubled separator becomes one, and the
    // quotes around "Own" are removed.
    const auto regions = readInSfzReader ("<control>\ndefault_path=Samples\\Piano\\\n<global>\n<master>\n<group>\n<region>sample=A.wav\n"
                               "<group>default_path=Other/\n<region>sample=B.wav\n<region>sample=C.wav default_path=\"Own\\\\x\"\n"
                               "<master>\n<group>\n<region>sample=D.wav");
    ASSERT_EQ (regions.size(), 4u);
    EXPECT_EQ (regions[0].defaultPath, "Samples/Piano/");
    EXPECT_EQ (regions[1].defaultPath, "Other/");
    EXPECT_EQ (regions[2].defaultPath, "Own/x");
    EXPECT_EQ (regions[3].defaultPath, "Samples/Piano/");
}

TEST (SfzReader, OpcodeValuesHoldSpacesAndStopAtTheNextName)
{
    // A word starts a new opcode when "=" follows it. "stray word" has none and so stays in the
    // value of lokey, and "x=" stores an empty value instead of being skipped.
    SfzOpcodeMap map;
    parseSfzOpcodes ("sample=My Piano C4.wav lokey=60 stray word x=  ", map);
    EXPECT_EQ (map["sample"], "My Piano C4.wav");
    EXPECT_EQ (map["lokey"], "60 stray word");
    EXPECT_EQ (map["x"], "");

    // Opcode names are lowered and may hold letters outside ASCII. fromUTF8 is needed because a
    // juce::String built from a plain char pointer expects ASCII.
    SfzOpcodeMap unicode;
    parseSfzOpcodes (juce::String::fromUTF8 ("Sw_Label=Légato fort  größe=1"), unicode);
    EXPECT_EQ (unicode["sw_label"], juce::String::fromUTF8 ("Légato fort"));
    EXPECT_EQ (unicode[juce::String::fromUTF8 ("größe").toStdString()], "1");

    // Both lines belong to the same region: a line break does not close it, a header does.
    const auto regions = readInSfzReader ("<region>sample=x.wav\nsample=y.wav");
    ASSERT_EQ (regions.size(), 1u);
    EXPECT_EQ (regions[0].sample, "y.wav"); // a later line replaces the value
}

TEST (SfzReader, AValueAtTheEndOfTheTextIsReadWithinIt)
{
    // An empty value that ends the text: nothing past the text is read (the
    // sanitizer build of the SFZ fuzz target found four bytes read past it).
    EXPECT_TRUE (readInSfzReader ("<region>sample=").empty());
    EXPECT_TRUE (readInSfzReader ("<region>sample=   ").empty());
    // The parser does store the empty value; dropping a region for its empty sample is decided
    // later, when the region is built.
    SfzOpcodeMap map;
    parseSfzOpcodes ("sample=", map);
    EXPECT_EQ (map["sample"], "");
    // An empty number leaves the field unset and does not cost the region its valid sample.
    const auto regions = readInSfzReader ("<region>sample=a.wav lokey=");
    ASSERT_EQ (regions.size(), 1u);
    EXPECT_EQ (regions[0].sample, "a.wav");
    EXPECT_FALSE (regions[0].lokey.has_value());
}

TEST (SfzReader, ValueRules)
{
    struct NoteCase
    {
        const char* text;
        std::optional<int> note;
    };
    // SFZ names middle C c4.
    const NoteCase notes[] = { { "60", 60 },  { "200", 127 }, { "-5", 0 },   { "+a", 0 },   { "0", 0 },
                               { "c4", 60 },  { "c5", 72 },   { "C#4", 61 }, { "db4", 61 }, { "x", std::nullopt },
                               { "c-1", 0 },  { "cb-1", std::nullopt }, { "b#3", 60 }, { "g9", 127 }, { "g#9", std::nullopt },
                               { "", std::nullopt }, { "\"62\"", 62 }, { "'a3'", 57 } };
    for (const auto& c : notes)
        EXPECT_EQ (parseSfzNoteValue (c.text), c.note) << c.text;

    // Integers are cut to a million, which leaves 5000 alone. The tighter limits of single
    // opcodes, such as tune, are applied when the region is built.
    EXPECT_EQ (parseSfzIntValue ("5000"), 5000);
    EXPECT_EQ (parseSfzIntValue ("99999999999"), 1000000);
    EXPECT_EQ (parseSfzIntValue ("-0"), 0);
    EXPECT_EQ (parseSfzIntValue ("abc"), std::nullopt);
    // A negative frame becomes 0, but a signed zero has no value, unlike a plain "0". Frames are
    // not cut to a million and need 64 bits: 12345678901 does not fit in 32.
    EXPECT_EQ (parseSfzFrameValue ("-10"), 0);
    EXPECT_EQ (parseSfzFrameValue ("+0"), std::nullopt);
    EXPECT_EQ (parseSfzFrameValue ("-0"), std::nullopt);
    EXPECT_EQ (parseSfzFrameValue ("0"), 0);
    EXPECT_EQ (parseSfzFrameValue ("12345678901"), 12345678901LL);

    // The same rules seen through a whole region, with each opcode's own limits on top: tune stops
    // at 2400, transpose at -127 and the velocities at 0 and 127. An unset loopEnd differs from a
    // loop end of 0.
    const auto r = readInSfzReader ("<region>sample=a.wav loop_start=-10 loop_end=+0 tune=5000 transpose=-300 lovel=-4 hivel=300 "
                         "loop_mode=Loop_Continuous key=c5 offset=10 end=99")[0];
    EXPECT_EQ (r.loopStart, 0);
    EXPECT_FALSE (r.loopEnd.has_value());
    EXPECT_EQ (r.tune, 2400);
    EXPECT_EQ (r.transpose, -127);
    EXPECT_EQ (r.lovel, 0);
    EXPECT_EQ (r.hivel, 127);
    EXPECT_EQ (r.loopMode, "loop_continuous");
    EXPECT_EQ (r.key, 72);
    EXPECT_EQ (r.offset, 10);
    EXPECT_EQ (r.end, 99);

    // sw_label is preferred to group_label when both are present; the second line shows
    // group_label used alone, with its outer blanks removed.
    EXPECT_EQ (readInSfzReader ("<region>sample=a.wav sw_label=Legato group_label=X")[0].label, "Legato");
    EXPECT_EQ (readInSfzReader ("<region>sample=a.wav group_label= Fast ")[0].label, "Fast");
}

TEST (SfzReader, CommentsAndPaths)
{
    // The cut is made right at the comment sign, so the blank before it stays. When both signs
    // occur, the earlier one decides.
    EXPECT_EQ (stripSfzLineComments ("lokey=60 // the low key"), "lokey=60 ");
    EXPECT_EQ (stripSfzLineComments ("lokey=60 ; old style"), "lokey=60 ");
    EXPECT_EQ (stripSfzLineComments ("a//b;c"), "a");
    // What follows the sign on that line is lost with it, so the first region has no lokey from
    // its line. The next line is read afresh.
    const auto regions = readInSfzReader ("<region> sample=Piano;C4.wav lokey=1\n<region> sample=http://x/y.wav // remote");
    ASSERT_EQ (regions.size(), 2u);
    EXPECT_EQ (regions[0].sample, "Piano"); // a ";" inside a path cuts it
    EXPECT_EQ (regions[1].sample, "http:");

    // Outer blanks go first, then the quotes, then runs of either separator become one slash. The
    // ".." is kept, because there is no base folder here to resolve it against.
    EXPECT_EQ (normalizeSfzPath ("  \"..\\Samples\\\\A3.wav\" "), "../Samples/A3.wav");
    EXPECT_EQ (normalizeSfzPath ("a////b"), "a/b");
    // A lone carriage return and a pair with a line feed both have to separate lines, or the
    // regions behind them would be joined to the value before.
    EXPECT_EQ (readInSfzReader ("<region>sample=a.wav\r<region>sample=b.wav\r\n<region>sample=c.wav").size(), 3u);
}

//==============================================================================
class SfzIncludes : public ::testing::Test
{
protected:
    // Runs before each test, so files written by one do not turn up in the folder of another.
    void SetUp() override { folder = testing_support::makeTempFolder ("sfz-include"); }

    juce::File write (const juce::String& relative, const juce::String& text)
    {
        auto f = folder.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    // The file is passed along with its text because relative includes start from its folder and
    // messages name it. Depth 0 stands for the top file. On failure the result is empty and the
    // reason is in error.
    juce::String expandFile (const juce::File& file, juce::String& error)
    {
        return expandSfzIncludes (file, file.loadFileAsString(), error, 0);
    }

    juce::File folder;
};

TEST_F (SfzIncludes, NestedIncludesResolveAgainstTheIncludingFile)
{
    // "inner/leaf.sfz" exists below "parts" but not below the top folder, so it is found only when
    // resolved from mid.sfz.
    write ("parts/inner/leaf.sfz", "<region>sample=leaf.wav");
    write ("parts/mid.sfz", "#include \"inner/leaf.sfz\"\n<region>sample=mid.wav");
    // Written on a case-insensitive system: the folder and file differ in case.
    const auto top = write ("top.sfz", "// comment\n#include 'PARTS/Mid.SFZ' ; trailing\n<region>sample=top.wav\n#include \"\"");
    juce::String error;
    const auto text = expandFile (top, error);
    // The top file also ends with an include of an empty name; an empty error shows that it is
    // passed over and not reported as missing.
    EXPECT_TRUE (error.isEmpty()) << error;
    // Included text takes the place of its line, so leaf.wav comes before mid.wav, which follows
    // the include, and top.wav is last.
    EXPECT_EQ (samplesOf (readSfzRegions (text)), (juce::StringArray { "leaf.wav", "mid.wav", "top.wav" }));
    EXPECT_TRUE (text.startsWith ("// comment\n")); // other lines are kept as they are
}

TEST_F (SfzIncludes, DepthTwelveIsReadThirteenFails)
{
    for (const int depth : { 12, 13 })
    {
        SCOPED_TRACE (depth);
        // Each depth has its own folder, because l12.sfz is the last file of one chain and a link
        // in the other.
        auto sub = folder.getChildFile ("d" + juce::String (depth));
        // Builds l1 to the last file, each including the next. With the include in top.sfz, a
        // depth of 12 makes exactly 12 nested includes.
        for (int i = depth; i >= 1; --i)
            write ("d" + juce::String (depth) + "/l" + juce::String (i) + ".sfz",
                   i == depth ? juce::String ("<region>sample=deep.wav")
                              : "#include \"l" + juce::String (i + 1) + ".sfz\"");
        const auto top = write ("d" + juce::String (depth) + "/top.sfz", "#include \"l1.sfz\"");
        juce::String error;
        const auto text = expandFile (top, error);
        if (depth == 12)
        {
            EXPECT_TRUE (error.isEmpty()) << error;
            EXPECT_EQ (readSfzRegions (text).size(), 1u);
        }
        else
        {
            EXPECT_EQ (error, "SFZ #include nesting too deep (max 12).");
            EXPECT_TRUE (text.isEmpty());
        }
    }

    // A file that includes itself needs no check for cycles: the depth limit ends it.
    juce::String error;
    EXPECT_TRUE (expandFile (write ("self.sfz", "#include \"self.sfz\""), error).isEmpty());
    EXPECT_EQ (error, "SFZ #include nesting too deep (max 12).");

    // The error still holds the previous message here, so this also checks that a new failure
    // replaces it. The message shows the path with slashes and the including file by name, without
    // its folder.
    EXPECT_TRUE (expandFile (write ("missing.sfz", "#include \"sub\\none.sfz\""), error).isEmpty());
    EXPECT_EQ (error, "SFZ #include not found: sub/none.sfz (from missing.sfz)");
}

TEST_F (SfzIncludes, FifoDeviceAndFanOutEndAtOnceWithAMessage)
{
    // Opening a FIFO for reading blocks until something writes to it, so the kind of file must be
    // known before it is opened.
    const auto fifo = folder.getChildFile ("pipe.sfz");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Two includes per level over 12 levels: 8190 includes if nothing stopped it.
    for (int i = 1; i <= 12; ++i)
        write ("fan/l" + juce::String (i) + ".sfz",
               i == 12 ? juce::String ("<region>sample=x.wav")
                       : "#include \"l" + juce::String (i + 1) + ".sfz\"\n#include \"l" + juce::String (i + 1) + ".sfz\"");

    // The files are written while the array is being filled, before the first case runs.
    struct Case
    {
        juce::File file;
        const char* expected;
    };
    const Case cases[] = {
        { write ("with-fifo.sfz", "#include \"pipe.sfz\""), "SFZ #include is not a regular file: pipe.sfz (from with-fifo.sfz)" },
        { write ("with-zero.sfz", "#include \"/dev/zero\""), "SFZ #include is not a regular file: /dev/zero (from with-zero.sfz)" },
        { write ("fan/top.sfz", "#include \"l1.sfz\"\n#include \"l1.sfz\""), "SFZ #include limit reached (more than 1000 includes)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        const auto started = std::chrono::steady_clock::now();
        juce::String error;
        EXPECT_TRUE (expandFile (c.file, error).isEmpty());
        // Compares the start of the message, as the limit message may go on after these words.
        EXPECT_TRUE (error.startsWith (c.expected)) << error;
        // "At once": well below what a hang or an exponential walk would take.
        EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (5));
    }

    juce::String text;
    // The reader behind the includes, called directly. It tells a wrong kind of file from one over
    // the given limit: 2000 bytes against 1000.
    EXPECT_EQ (readRegularTextFile (fifo, 1000, text), TextReadResult::notRegular);
    EXPECT_EQ (readRegularTextFile (juce::File ("/dev/zero"), 1000, text), TextReadResult::notRegular);
    EXPECT_EQ (readRegularTextFile (write ("big.txt", juce::String::repeatedString ("x", 2000)), 1000, text),
               TextReadResult::tooLarge);
}

TEST_F (SfzIncludes, PathsAreFoundIgnoringCaseAndHomeIsTilde)
{
    const auto file = write ("Lib/Samples/Piano A3.WAV", "x");
    // The expected file has the spelling found on disk, not the one asked for, since a
    // case-sensitive system could not open the latter.
    EXPECT_EQ (resolveSfzPath (folder, "lib/samples/piano a3.wav"), file);
    // "Lib/Other" was not created: ".." is worked out from the path itself, so the base folder
    // need not exist.
    EXPECT_EQ (resolveSfzPath (folder.getChildFile ("Lib/Other"), "../SAMPLES/piano a3.wav"), file);
    // An absolute path ignores the base folder but gets the same search without regard to case.
    EXPECT_EQ (resolveSfzPath (folder, folder.getFullPathName() + "/LIB/samples/Piano A3.wav"), file);
    EXPECT_EQ (resolveSfzPath (folder, "lib/none.wav"), folder.getChildFile ("lib/none.wav")); // as written when absent

    // The expected folder is read from the environment, so the test holds for whichever account
    // runs it; x.wav need not exist there.
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    EXPECT_EQ (resolveSfzPath (folder, "~/x.wav"), home.getChildFile ("x.wav"));
}
