#include "export/MultisampleArchiveFile.h"

#include "platform/SafeFileReplace.h"
#include "export/writers/MultisampleArchive.h"

bool writeMultisampleArchive (const juce::File& destination, const void* document, size_t documentBytes,
                              const juce::Array<juce::File>& files, const juce::StringArray& entryNames,
                              const juce::Time& modificationTime)
{
    if (document == nullptr || documentBytes == 0 || destination.isDirectory())
        return false;

    const juce::MemoryBlock documentBlock (document, documentBytes);
    auto entries = prepareMultisampleArchive (documentBlock, files, entryNames);
    if (! entries)
        return false;

    return replaceFileWithStream (destination, [&] (juce::OutputStream& out)
    {
        return writeMultisampleArchiveEntries (out, *entries, documentBlock, modificationTime);
    });
}
