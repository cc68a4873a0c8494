// Finding an EXS zone's sample file in a temporary tree: exact paths, the
// folder indexes of the content folders, and pool files for ".caf" names.

#include "formats/ExsSampleSearch.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
juce::File makeFile (const juce::File& file, size_t bytes = 16)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithData (std::vector<char> (bytes, 1).data(), bytes);
    return file;
}

// A tree with an instrument folder and a content folder that replaces the
// user's shared folders.
struct SearchTree
{
    SearchTree()
    {
        clearExsFolderIndexCache();
        root = testing_support::makeTempFolder ("exs-search");
        exs = makeFile (root.getChildFile ("Instruments/Strings/Cello Legato.exs"));
        content = root.getChildFile ("Logic/EXS Factory Samples");
        content.createDirectory();
        setExsContentFolderSource ([c = content] (const juce::File&) { return juce::Array<juce::File> { c }; });
    }
    ~SearchTree()
    {
        setExsContentFolderSource ({});
        clearExsFolderIndexCache();
    }

    juce::File root, exs, content;
};
} // namespace

TEST (ExsSampleSearch, ExactPathsBeforeTheSearch)
{
    SearchTree t;
    const auto nested = makeFile (t.exs.getSiblingFile ("Samples/Piano/C3.wav"));
    EXPECT_EQ (findExsSampleFile (t.exs, "Samples\\Piano\\C3.wav"), nested);
    EXPECT_EQ (findExsSampleFile (t.exs, "Samples\\\\Piano\\C3.wav"), nested);
    // Named in another case on a case-sensitive file system.
    EXPECT_EQ (findExsSampleFile (t.exs, "samples/PIANO/c3.wav"), nested);

    const auto absolute = makeFile (t.root.getChildFile ("Elsewhere/D3.wav"));
    EXPECT_EQ (findExsSampleFile (t.exs, absolute.getFullPathName()), absolute);
    const auto parent = makeFile (t.root.getChildFile ("Instruments/Shared/E3.wav"));
    EXPECT_EQ (findExsSampleFile (t.exs, "../Shared/E3.wav"), parent);

    // A FIFO or a folder is never a sample: the import would hang or fail.
    const auto fifo = t.root.getChildFile ("Elsewhere/pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (findExsSampleFile (t.exs, fifo.getFullPathName()), juce::File());
    EXPECT_EQ (findExsSampleFile (t.exs, "../Shared"), juce::File());
}

TEST (ExsSampleSearch, ContentFoldersAreSearchedThroughTheirIndex)
{
    SearchTree t;
    const auto deep3 = makeFile (t.content.getChildFile ("a/b/c/c3.wav"));
    EXPECT_EQ (findExsSampleFile (t.exs, "C3.WAV"), deep3);
    EXPECT_EQ (findExsSampleFile (t.exs, "Some Folder\\C3.WAV"), deep3);

    const auto six = makeFile (t.content.getChildFile ("1/2/3/4/5/6/six.wav"));
    makeFile (t.content.getChildFile ("1/2/3/4/5/6/7/seven.wav"));
    clearExsFolderIndexCache();
    EXPECT_EQ (findExsSampleFile (t.exs, "six.wav"), six);
    EXPECT_EQ (findExsSampleFile (t.exs, "seven.wav"), juce::File());

    // The index is kept: a file added later is found only once it is cleared.
    const auto late = makeFile (t.content.getChildFile ("x/late.wav"));
    EXPECT_EQ (findExsSampleFile (t.exs, "late.wav"), juce::File());
    clearExsFolderIndexCache();
    EXPECT_EQ (findExsSampleFile (t.exs, "late.wav"), late);
}

TEST (ExsSampleSearch, TheShallowerOfTwoEqualNamesWins)
{
    SearchTree t;
    makeFile (t.content.getChildFile ("z/deeper/c3.wav"));
    const auto shallow = makeFile (t.content.getChildFile ("a/c3.wav"));
    EXPECT_EQ (findExsSampleFile (t.exs, "c3.wav"), shallow);
}

TEST (ExsSampleSearch, FactorySamplesBesideSamplerInstruments)
{
    SearchTree t;
    const auto exs = makeFile (t.root.getChildFile ("Lib/Sampler Instruments/Orchestra/Horns.exs"));
    const auto sample = makeFile (t.root.getChildFile ("Lib/EXS Factory Samples/Orchestra/x/Horn C3.aif"));
    const auto folders = exsSearchFolders (exs);
    ASSERT_GE (folders.size(), 3);
    EXPECT_EQ (folders[0], exs.getParentDirectory());
    EXPECT_EQ (folders[1], t.root.getChildFile ("Lib/EXS Factory Samples"));
    EXPECT_EQ (folders[2], t.root.getChildFile ("Lib/EXS Factory Samples/Orchestra"));
    EXPECT_EQ (findExsSampleFile (exs, "horn c3.AIF"), sample);
}

TEST (ExsSampleSearch, CafNamesFallBackToTheBestFittingPool)
{
    SearchTree t;
    const auto violin = makeFile (t.exs.getSiblingFile ("Violin Pool.caf"), 70000);
    const auto cello = makeFile (t.exs.getSiblingFile ("Cello Pool.caf"), 70000);
    EXPECT_EQ (findExsSampleFile (t.exs, "strings.caf"), cello);

    // A missing .aif never falls to a pool.
    EXPECT_EQ (findExsSampleFile (t.exs, "strings.aif"), juce::File());

    // A .caf of 65,536 bytes is no candidate; one pool is taken unscored.
    cello.deleteFile();
    makeFile (t.exs.getSiblingFile ("Small.caf"), 65536);
    const auto violinExs = makeFile (t.exs.getSiblingFile ("Violin Solo.exs"));
    EXPECT_EQ (findExsSampleFile (t.exs, "strings.caf"), violin);
    EXPECT_EQ (findExsSampleFile (violinExs, "strings.caf"), violin);
}

TEST (ExsSampleSearch, PoolScoresFollowWordsAndFamilies)
{
    SearchTree t;
    const auto folder = t.exs.getParentDirectory();
    const auto brass = makeFile (folder.getChildFile ("Brass Section.caf"), 70000);
    const auto piano = makeFile (folder.getChildFile ("Grand Piano.caf"), 70000);
    // The sample name's words count as well as the instrument's.
    EXPECT_EQ (chooseExsPoolFile (t.exs, "Samples/Grand Piano 1.caf"), piano);
    EXPECT_EQ (chooseExsPoolFile (t.exs, "brass_hits.caf"), brass);
    // The instrument's whole name inside a pool's name.
    const auto exact = makeFile (folder.getChildFile ("cello legato samples.caf"), 70000);
    EXPECT_EQ (chooseExsPoolFile (t.exs, "x.caf"), exact);

    // Only pools of the other family: no result.
    const auto only = testing_support::makeTempFolder ("exs-family");
    const auto celloExs = makeFile (only.getChildFile ("Cello.exs"));
    makeFile (only.getChildFile ("Violin A.caf"), 70000);
    makeFile (only.getChildFile ("Viola B.caf"), 70000);
    EXPECT_EQ (chooseExsPoolFile (celloExs, "x.caf"), juce::File());
}
