/*
 * Builds the archive in two stages: prepareMultisampleArchive turns the inputs into an entry list
 * or refuses them, then replaceFileWithStream runs the writer that streams those entries out. Each
 * failed check returns before the second stage starts.
 */
#include "export/MultisampleArchiveFile.h"

#include "platform/SafeFileReplace.h"
#include "export/writers/MultisampleArchive.h"

namespace
{
// Why the entry list was refused: the first sample file that cannot go in, or the size.
juce::String whyNotPrepared (const juce::Array<juce::File>& files, const juce::StringArray& entryNames)
{
    // Called only after the preparation has failed, to find a message by looking at the inputs
    // again. The counts come first, then the first missing or empty file; the last text covers a
    // refusal that none of these tests explains.
    if (files.size() != entryNames.size())
        return "The sample files and their names do not match.";
    for (const auto& file : files)
    {
        if (! file.existsAsFile())
            return "The sample file \"" + file.getFullPathName() + "\" is missing.";
        if (file.getSize() == 0)
            return "The sample file \"" + file.getFullPathName() + "\" is empty.";
    }
    return "The archive would be too large for the ZIP format, or a sample file could not be read.";
}
} // namespace

juce::Result writeMultisampleArchive (const juce::File& destination, const void* document, size_t documentBytes,
                                      const juce::Array<juce::File>& files, const juce::StringArray& entryNames,
                                      const juce::Time& modificationTime)
{
    if (document == nullptr || documentBytes == 0)
        return juce::Result::fail ("The multisample document is empty.");
    if (const auto why = whyNoFileCanGoTo (destination); why.isNotEmpty())
        return juce::Result::fail (why);

    // A named local because the preparation and the writer lambda both use this block.
    const juce::MemoryBlock documentBlock (document, documentBytes);
    auto entries = prepareMultisampleArchive (documentBlock, files, entryNames);
    if (! entries)
        return juce::Result::fail (whyNotPrepared (files, entryNames));

    return replaceFileWithStream (destination, [&] (juce::OutputStream& out)
    {
        return writeMultisampleArchiveEntries (out, *entries, documentBlock, modificationTime);
    });
}
