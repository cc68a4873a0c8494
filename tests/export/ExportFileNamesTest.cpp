#include "export/ExportFileNames.h"
#include "model/ExportNames.h"
#include "model/FileNameSanitiser.h"

#include <gtest/gtest.h>

TEST (ExportFileNames, NamesStayOnePathComponentInsideTheExport)
{
    const struct { const char* in; const char* out; } cases[] = {
        { "Pad C3", "Pad C3" },
        { "..", "fallback" },
        { ".", "fallback" },
        { "...", "fallback" },
        { "", "fallback" },
        { "  ", "fallback" },
        { "../../etc/passwd", "_.._etc_passwd" },
        { "a/b\\c", "a_b_c" },
        { "C:\\x", "C__x" },
        { "bell\x07" "name", "bell_name" },
        { "nul\x1f", "nul_" },
        { ".hidden", "hidden" },
        { ". C3", "C3" },
        { "Pad..wav", "Pad..wav" },
    };

    for (const auto& c : cases)
    {
        const auto safe = makeSafeExportFileName (juce::String::fromUTF8 (c.in), "fallback");
        EXPECT_EQ (safe, juce::String::fromUTF8 (c.out)) << c.in;
        EXPECT_TRUE (isSafeExportFileName (safe)) << c.in;
        EXPECT_FALSE (safe.containsAnyOf ("/\\")) << c.in;
    }

    // An unsafe fallback is made safe too, and nothing at all gives "_".
    EXPECT_EQ (makeSafeExportFileName ("..", "a/b"), "a_b");
    EXPECT_EQ (makeSafeExportFileName ("", ".."), "_");

    EXPECT_FALSE (isSafeExportFileName (".."));
    EXPECT_FALSE (isSafeExportFileName ("a/b"));
    EXPECT_FALSE (isSafeExportFileName (""));
}

TEST (ExportFileNames, LongNamesAreCutOnCharacterBoundaries)
{
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 300);
    const auto safe = makeSafeExportFileName (longName, "x");
    EXPECT_LE (safe.getNumBytesAsUTF8(), 200u);
    EXPECT_EQ (safe, juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 100));
}

TEST (ExportFileNamer, ClashesAreDisambiguatedIgnoringCase)
{
    ExportFileNamer namer ("decent");
    EXPECT_EQ (namer.claimFileBase ("Pad C3"), "Pad C3");
    EXPECT_EQ (namer.claimFileBase ("pad c3"), "pad c3 (2)");
    EXPECT_EQ (namer.claimFileBase ("Pad/C3"), "Pad_C3");
    EXPECT_EQ (namer.claimFileBase ("Pad_C3"), "Pad_C3 (2)");
    EXPECT_EQ (namer.claimFileBase ("Pad C3 (2)"), "Pad C3 (2) (2)");
    EXPECT_EQ (namer.claimFileBase (".."), "sample");
    EXPECT_EQ (namer.claimFileBase (""), "sample (2)");
    EXPECT_EQ (namer.disambiguatedCount(), 4);
}

TEST (ExportFileNamer, TargetRulesComeBeforeTheClashCheck)
{
    // Bitwig stores "#" as "s": "C#3" and "Cs3" would be one file.
    const auto bitwig = makeDistinctExportFileBases ({ "Pad C#3", "Pad Cs3" }, "bitwig");
    EXPECT_EQ (bitwig, (juce::StringArray { "Pad C#3", "Pad Cs3 (2)" }));

    // SFZ names lose what SFZ readers cannot read back, then stay distinct.
    const auto sfz = makeDistinctExportFileBases ({ "Lead vel=3", "Lead vel_3", "Cost $5" }, "other");
    EXPECT_EQ (sfz, (juce::StringArray { "Lead vel_3", "Lead vel_3 (2)", "Cost _5" }));

    // Other targets keep "=" and "$".
    EXPECT_EQ (makeDistinctExportFileBases ({ "Lead vel=3" }, "decent"), juce::StringArray { "Lead vel=3" });
}

TEST (ExportFileNames, ClashDetection)
{
    EXPECT_FALSE (hasClashingExportFileNames ({ "a.wav", "b.wav" }));
    EXPECT_TRUE (hasClashingExportFileNames ({ "a.wav", "b.wav", "A.WAV" }));
    EXPECT_EQ (bitwigSampleName ("Pad C#3.wav"), "Pad Cs3.wav");
}

// Base names from a session or a typed patch name end up as file names: a
// name of dots never gives a hidden file, and a name of millions of
// characters is cut like any other (each step is linear in the name).
TEST (ExportFileNamer, OddBaseNamesGiveVisibleBoundedFiles)
{
    const auto huge = juce::String::repeatedString ("Pad ", 900000); // 3.6 million characters
    const struct { const char* what; juce::String base; } bases[] = {
        { "dot-dot", ".." },
        { "dot-space", ". " },
        { "dot-dot-slash", "../x" },
        { "dots and blanks", " . . ." },
        { "3.6 million characters", huge },
        { "3.6 million dots", juce::String::repeatedString (".", 3600000) },
    };
    const char* const targets[] = { "op-xy", "bento", "tonverk", "exs", "other", "wav", "decent", "bitwig" };

    for (const auto& b : bases)
        for (const auto* target : targets)
        {
            SampleModel s;
            s.rootNote = 60;
            ExportFileNamer namer (target);
            const auto exportName = buildExportNameForTarget (s, 0, target, b.base, false, false).value_or (b.base);
            const auto file = namer.claimFileBase (exportName) + ".wav";
            EXPECT_FALSE (file.startsWithChar ('.')) << b.what << " / " << target << ": " << file;
            EXPECT_TRUE (isSafeExportFileName (file)) << b.what << " / " << target << ": " << file;
            EXPECT_LE (file.getNumBytesAsUTF8(), 255u) << b.what << " / " << target;
        }

    // The patch name gives the preset file's stem the same way.
    EXPECT_EQ (makeSafeExportFileName ("..", "preset"), "preset");
    EXPECT_EQ (makeSafeExportFileName (".. Strings", "preset"), "Strings");
    EXPECT_EQ (asciiPresetName (huge).length(), huge.trim().length());
    EXPECT_EQ (sanitiseFileName (huge + "\t\t:"), huge + "_");
}
