#pragma once

#include <juce_core/juce_core.h>

// Words for the user saying why a write into folder failed, from the error
// number of the failed call: "The disk is full.", "The folder "..." does not
// exist.", "The folder "..." is read-only." and the like. Empty for 0.
juce::String describeWriteFailure (int errorNumber, const juce::File& folder);

// The same words when no error number is at hand (a folder that could not be
// made, a writer that gave up): looks at the folder itself. A generic
// sentence when nothing there explains the failure.
juce::String diagnoseWriteFailure (const juce::File& folder);

// A file output stream that notices every failed or short write, the last
// buffer and the flush to the disk included (juce::FileOutputStream lets a
// short write of its buffer pass unreported). Writes after the first failure
// are dropped; finish() tells whether every byte arrived, and why not.
class CheckedFileOutputStream final : public juce::OutputStream
{
public:
    enum class Open
    {
        replaceContent, // create or truncate
        createNew       // fail when anything stands at the path (no link is followed)
    };

    explicit CheckedFileOutputStream (const juce::File& file, Open how = Open::replaceContent, int permissions = 0666);
    ~CheckedFileOutputStream() override; // closes without syncing when finish() was not called

    bool openedOk() const noexcept { return fd >= 0; }

    enum class Sync
    {
        toDisk,
        no // a scratch file read back soon and never kept: the page cache serves
    };

    // Writes what is buffered, syncs the file to the disk (unless told not
    // to) and closes it. Ok only when the file opened and every write, the
    // sync and the close succeeded; otherwise the message is
    // describeWriteFailure's sentence.
    juce::Result finish (Sync sync = Sync::toDisk);

    // Ok until the first failure.
    juce::Result getStatus() const;

    void flush() override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeOut (const char* data, size_t numBytes);
    void fail (int errorNumber);

    juce::File file;
    int fd = -1;
    int firstError = 0;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutputStream)
};
