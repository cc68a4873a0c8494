#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
// A small tmpfs mounted on a fresh folder for one test, to stand in for a
// full or read-only disk. Mounting needs root (as in CI); where it is not
// allowed isMounted() is false and whyNot() says why, for GTEST_SKIP.
class SmallDisk
{
public:
    SmallDisk (const juce::String& name, juce::int64 bytes, bool readOnly = false);
    ~SmallDisk();

    bool isMounted() const noexcept { return mounted; }
    const juce::String& whyNot() const noexcept { return reason; }
    const juce::File& folder() const noexcept { return mountPoint; }

    // Writes one file that takes all the space left (a few bytes may stay).
    void fill();

    // Makes the mounted disk read-only (or writable again), keeping its files.
    bool setReadOnly (bool readOnly);

    juce::int64 bytesFree() const;

private:
    juce::File mountPoint;
    juce::String options;
    bool mounted = false;
    juce::String reason;
};
// The names directly in folder, hidden ones included, sorted; and a file's bytes.
// What the full-disk tests compare before and after a failed write.
juce::StringArray namesIn (const juce::File& folder);
juce::MemoryBlock bytesOf (const juce::File& file);
} // namespace testing_support
