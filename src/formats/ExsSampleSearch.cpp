/*
 * Locates a sample by trying ever looser matches and stops at the first regular file: the path
 * resolved from the instrument, then in each search folder the relative path, the bare name and
 * the recursive index, and last the scored .caf choice. findExsSampleFile drives this, and
 * exsSearchFolders supplies the folders and their priority. The indexes and the replaceable folder
 * source share one state behind a mutex; neither the directory walks nor the source function run
 * while that lock is held.
 */
#include "formats/ExsSampleSearch.h"

#include "formats/SfzFiles.h"
#include "formats/SfzReader.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
using FolderIndex = std::unordered_map<std::string, juce::File>;

struct SearchState
{
    // Guards both members below. Indexes are const behind a shared_ptr, so a search can go on
    // using one after it has been cleared from the map.
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const FolderIndex>> indexes;
    ExsContentFolderSource contentFolders;
};

SearchState& state()
{
    static SearchState s;
    return s;
}

std::string key (const juce::String& text) { return text.toStdString(); }

juce::Array<juce::File> defaultContentFolders (const juce::File& exsFile)
{
    const auto apps = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Audio Music Apps");
    const auto factory = apps.getChildFile ("EXS Factory Samples");
    return { apps, factory, factory.getChildFile (exsFile.getParentDirectory().getFileName()) };
}

// Breadth first to maxExsIndexDepth; the first file of a lower-case name wins.
std::shared_ptr<const FolderIndex> buildIndex (const juce::File& root)
{
    auto index = std::make_shared<FolderIndex>();
    std::deque<std::pair<juce::File, int>> queue { { root, 0 } };
    while (! queue.empty())
    {
        const auto [folder, depth] = queue.front();
        queue.pop_front();
        // The root has depth 0, so files six folders below it are indexed; folders at depth 7 are
        // queued but dropped here.
        if (depth > maxExsIndexDepth)
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                               juce::File::findFilesAndDirectories))
        {
            const auto file = entry.getFile();
            // emplace leaves an existing name alone, and as the walk is breadth first, a file
            // nearer the root beats a deeper one of the same name.
            if (entry.isDirectory())
                queue.emplace_back (file, depth + 1);
            else
                index->emplace (key (file.getFileName().toLowerCase()), file);
        }
    }
    return index;
}

std::shared_ptr<const FolderIndex> indexOf (const juce::File& folder)
{
    const auto path = key (folder.getFullPathName());
    auto& s = state();
    {
        std::lock_guard<std::mutex> lock (s.mutex);
        if (const auto it = s.indexes.find (path); it != s.indexes.end())
            return it->second;
    }
    auto built = buildIndex (folder); // outside the lock: a content tree is large
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.indexes.emplace (path, std::move (built)).first->second; // an index stored meanwhile stays
}

juce::File regularOrNothing (const juce::File& file) { return isRegularFile (file) ? file : juce::File(); }

juce::String baseNameLower (const juce::String& name)
{
    return name.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false).toLowerCase();
}

// A strings family clash (cello/bass against violin/viola) rules a pool out.
int familyScore (const juce::String& a, const juce::String& b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    const auto low = [] (const juce::String& s)
    { return (s.contains ("cello") || s.contains ("bass")) && ! (s.contains ("violin") || s.contains ("viola")); };
    const auto high = [] (const juce::String& s)
    { return (s.contains ("violin") || s.contains ("viola")) && ! (s.contains ("cello") || s.contains ("bass")); };
    // A text that names both families, or neither, clashes with nothing. The penalty dwarfs what
    // matching words add, so a pool with a clash stays below the cut in chooseExsPoolFile.
    return (low (a) && high (b)) || (high (a) && low (b)) ? -500000 : 0;
}

// Words under 4 characters are ignored, and the candidate must already be lower case. "strings"
// adds 3 * 7 + 4 = 25; from 14 characters on, a word adds 44 at most.
int wordScore (const juce::String& text, const juce::String& candidate)
{
    int score = 0;
    for (auto word : juce::StringArray::fromTokens (text, " _-.\t", ""))
    {
        word = word.trim().toLowerCase();
        if (word.length() >= 4 && candidate.contains (word))
            score += juce::jmin (3 * word.length(), 40) + 4;
    }
    return score;
}

// e is the instrument's name, r the sample's and c the pool's, all lower case without extension.
// For e "solo strings", r "strings_01" and c "solo strings pool" the words give 16 + 25 + 25 and
// the contained instrument name 70, 136 in all. The length checks keep very short names from
// earning the containment bonus.
int poolScore (const juce::String& e, const juce::String& r, const juce::String& c)
{
    int score = familyScore (e, c) + familyScore (r, c) + wordScore (e, c) + wordScore (r, c);
    if (e.length() > 3)
    {
        if (c.contains (e))
            score += 70;
        else if (e.contains (c) && c.length() > 3)
            score += 50;
    }
    return score;
}
} // namespace

void setExsContentFolderSource (ExsContentFolderSource source)
{
    // Indexes are keyed by folder path, not by source, so they need no clearing when the source
    // changes.
    std::lock_guard<std::mutex> lock (state().mutex);
    state().contentFolders = std::move (source);
}

void clearExsFolderIndexCache()
{
    std::lock_guard<std::mutex> lock (state().mutex);
    state().indexes.clear();
}

juce::Array<juce::File> exsSearchFolders (const juce::File& exsFile)
{
    const auto folder = exsFile.getParentDirectory();
    juce::Array<juce::File> candidates { folder };

    // For ".../Sampler Instruments/Strings/x.exs" this adds ".../EXS Factory Samples" and its
    // "Strings" sub-folder.
    const auto parent = folder.getParentDirectory();
    if (parent.getFileName().containsIgnoreCase ("Sampler Instruments"))
    {
        const auto factory = parent.getParentDirectory().getChildFile ("EXS Factory Samples");
        candidates.add (factory);
        candidates.add (factory.getChildFile (folder.getFileName()));
    }

    // Copied under the lock and called after it, so a slow source holds up no other thread and may
    // itself call a function that locks, such as clearExsFolderIndexCache.
    ExsContentFolderSource source;
    {
        std::lock_guard<std::mutex> lock (state().mutex);
        source = state().contentFolders;
    }
    candidates.addArray (source ? source (exsFile) : defaultContentFolders (exsFile));

    juce::Array<juce::File> folders;
    for (const auto& f : candidates)
        if (f.isDirectory())
            folders.addIfNotAlreadyThere (f);
    return folders;
}

juce::File chooseExsPoolFile (const juce::File& exsFile, const juce::String& sampleName)
{
    juce::Array<juce::File> pools;
    for (const auto& entry : juce::RangedDirectoryIterator (exsFile.getParentDirectory(), false, "*",
                                                           juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file.getFileName().endsWithIgnoreCase (".caf") && isRegularFile (file) && file.getSize() > minExsPoolBytes)
            pools.addIfNotAlreadyThere (file);
    }
    // A single pool is taken without scoring, even if its name suggests another family.
    if (pools.size() <= 1)
        return pools.isEmpty() ? juce::File() : pools.getFirst();

    const auto path = normalizeSfzPath (sampleName);
    const auto e = exsFile.getFileNameWithoutExtension().toLowerCase();
    const auto r = baseNameLower (path.isNotEmpty() ? path : sampleName);
    int best = 0, bestScore = 0;
    for (int i = 0; i < pools.size(); ++i)
    {
        const int score = poolScore (e, r, pools[i].getFileNameWithoutExtension().toLowerCase());
        // The first pool sets the mark even with a negative score; on a tie the earlier one stays.
        if (i == 0 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    // One family clash costs 500000, so this cut refuses the best pool when every pool clashes.
    return bestScore >= -99999 ? regularOrNothing (pools[best]) : juce::File();
}

juce::File findExsSampleFile (const juce::File& exsFile, const juce::String& sampleName)
{
    const auto path = normalizeSfzPath (sampleName);
    const auto folder = exsFile.getParentDirectory();

    // Absolute ("/", "~") or relative to the instrument.
    if (path.isNotEmpty())
        if (const auto f = regularOrNothing (resolveSfzPath (folder, path)); f != juce::File())
            return f;

    const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
    for (const auto& searchFolder : exsSearchFolders (exsFile))
    {
        if (path.isNotEmpty() && ! path.startsWith ("/") && ! path.startsWith ("~"))
            if (const auto f = regularOrNothing (searchFolder.getChildFile (path)); f != juce::File())
                return f;
        if (fileName.trim().isEmpty())
            continue;
        if (const auto f = regularOrNothing (searchFolder.getChildFile (fileName)); f != juce::File())
            return f;
        const auto index = indexOf (searchFolder);
        // The index may be older than the folder's present content, so a hit is checked on disk
        // again.
        if (const auto hit = index->find (key (fileName.toLowerCase())); hit != index->end())
            if (const auto f = regularOrNothing (hit->second); f != juce::File())
                return f;
    }

    // A name without a dot counts as its own extension, so a plain "caf" also reaches the pool
    // choice.
    const auto extension = fileName.containsChar ('.') ? fileName.fromLastOccurrenceOf (".", false, false) : fileName;
    if (extension.toLowerCase() != "caf")
        return {};
    return chooseExsPoolFile (exsFile, sampleName);
}
