/*
 * Checks how a list of chosen paths becomes import work, and how a mode button becomes import
 * settings. Collection expands folders and filters by extension, while classification splits
 * usable files by kind; each is tested against its own temp folder. Results are compared as whole
 * lists, so order and repeats matter as much as membership. The extension checks use made-up
 * paths, so they hold only while the predicates judge the name and not the disk.
 */
#include "import/ImportFileList.h"
#include "import/ImportSelection.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The content is a single character that no audio or instrument reader would accept, so the tests
// built on it need collection and classification to work without parsing the files.
juce::File touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("x");
    return file;
}

juce::StringArray names (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray result;
    for (const auto& f : files)
        result.add (f.getRelativePathFrom (root));
    return result;
}
} // namespace

TEST (ImportFileList, SupportedExtensionsIgnoreCase)
{
    // Only the last extension counts, so "a.wav.txt" fails, and a bare "wav" has no dot and
    // therefore no extension.
    const struct
    {
        const char* name;
        bool supported;
    } cases[] = {
        { "a.wav", true },   { "a.WAV", true },      { "a.Aif", true },   { "a.aiff", true }, { "a.flac", true },
        { "a.caf", true },   { "a.Sfz", true },      { "a.exs", true },   { "a.elmulti", true }, { "a.SF2", true },
        { "a.wave", false }, { "a.mp3", false },     { "a.ogg", false },  { "wav", false },   { "a.wav.txt", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSupportedImportFile (juce::File ("/nowhere/" + juce::String (c.name))), c.supported) << c.name;

    // The audio route reads ".wave" although the collection never passes it.
    EXPECT_TRUE (isPlainAudioImportFile (juce::File ("/x/a.WAVE")));
    EXPECT_FALSE (isPlainAudioImportFile (juce::File ("/x/a.sfz")));
}

TEST (ImportFileList, FoldersAreWalkedAndTheResultSortedByPathIgnoringCase)
{
    const auto root = testing_support::makeTempFolder ("collect");
    touch (root.getChildFile ("Drums/b.wav"));
    touch (root.getChildFile ("Drums/deep/A.FLAC"));
    touch (root.getChildFile ("Drums/.hidden.aif"));
    touch (root.getChildFile ("Drums/notes.txt"));
    touch (root.getChildFile ("drums2/c.sfz"));
    root.getChildFile ("Empty").createDirectory();
    touch (root.getChildFile ("readme.md"));

    // The folders go in with drums2 first, so the expected order can't come from the input order.
    // '/' sorts before '2', which puts everything under Drums ahead of drums2. The missing file
    // stays because a directly named path needs only a supported extension, while readme.md is
    // dropped.
    const auto list = collectImportableFiles ({ root.getChildFile ("drums2"), root.getChildFile ("Drums"),
                                                root.getChildFile ("Empty"), root.getChildFile ("readme.md"),
                                                root.getChildFile ("missing.WAV") });
    EXPECT_EQ (names (list, root),
               juce::StringArray ({ "Drums/.hidden.aif", "Drums/b.wav", "Drums/deep/A.FLAC", "drums2/c.sfz",
                                    "missing.WAV" }));

    EXPECT_TRUE (collectImportableFiles ({ root.getChildFile ("Empty") }).isEmpty());

    // Duplicates stay.
    const auto twice = collectImportableFiles ({ root.getChildFile ("Drums/b.wav"), root.getChildFile ("Drums/b.wav") });
    EXPECT_EQ (twice.size(), 2);
}

TEST (ImportFileList, ClassifiesUsableFilesByKindInListOrder)
{
    const auto root = testing_support::makeTempFolder ("classify");
    const auto sfz = touch (root.getChildFile ("kit.SFZ"));
    const auto sf2 = touch (root.getChildFile ("bank.sf2"));
    const auto exs = touch (root.getChildFile ("inst.Exs"));
    const auto wav = touch (root.getChildFile ("one.WAV"));
    const auto wave = touch (root.getChildFile ("two.wave"));
    const auto elmulti1 = touch (root.getChildFile ("first.elmulti"));
    const auto elmulti2 = touch (root.getChildFile ("second.elmulti"));

    // The list starts with an elmulti that doesn't exist, so elmulti1 wins only if missing files
    // are skipped. The folder at the end lands in no group, and wav, listed twice, appears twice
    // among the audio files.
    const auto kinds = classifyImportFiles ({ elmulti1.getSiblingFile ("gone.elmulti"), wav, sfz, sf2, exs, wave,
                                              elmulti1, elmulti2, wav, root });
    EXPECT_EQ (kinds.sfzFiles, juce::Array<juce::File> ({ sfz }));
    EXPECT_EQ (kinds.sf2Files, juce::Array<juce::File> ({ sf2 }));
    EXPECT_EQ (kinds.exsFiles, juce::Array<juce::File> ({ exs }));
    EXPECT_EQ (kinds.audioFiles, juce::Array<juce::File> ({ wav, wave, wav }));
    EXPECT_EQ (kinds.elmultiFile, elmulti1); // the first usable one
    EXPECT_TRUE (kinds.hasExs());
    EXPECT_TRUE (kinds.hasElmulti());

    const auto none = classifyImportFiles ({ wav });
    EXPECT_FALSE (none.hasExs());
    EXPECT_FALSE (none.hasElmulti());

    // The path lookup ignores case: the upper-cased path still finds inst.Exs.
    EXPECT_TRUE (importListContainsPath ({ exs }, exs.getFullPathName().toUpperCase()));
    EXPECT_FALSE (importListContainsPath ({ exs }, sfz.getFullPathName()));
}

TEST (ImportSelection, EachButtonGivesItsModeAndAlgorithm)
{
    // Algorithm is 2 in each row except flux and xray, even where the mode is not 1. Cancel is the
    // row with mode -1, and it drops the silence toggle whichever way it is set.
    const struct
    {
        ImportModeButton button;
        int mode, algorithm;
    } rows[] = {
        { ImportModeButton::keepExisting, 0, 2 }, { ImportModeButton::flux, 1, 0 },    { ImportModeButton::xray, 1, 1 },
        { ImportModeButton::helix, 1, 2 },        { ImportModeButton::oneShot, 2, 2 }, { ImportModeButton::cancel, -1, 2 },
    };
    for (const auto& row : rows)
        for (const bool toggle : { false, true })
        {
            const auto s = importSelectionForButton (row.button, toggle);
            EXPECT_EQ (s.mode, row.mode);
            EXPECT_EQ (s.algorithm, row.algorithm);
            const bool cancel = row.button == ImportModeButton::cancel;
            EXPECT_EQ (s.removeLeadingSilence, cancel ? false : toggle);
            EXPECT_EQ (s.cancelled(), cancel);
        }
}
