#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// The stored (uncompressed) ZIP of a Bitwig ".multisample": "multisample.xml"
// first, then the WAV files under their entry names, UTF-8 names, one
// modification time for every entry. No ZIP64: an archive beyond 32-bit
// sizes and offsets or 65535 entries is refused, never written wrapped.

// ZIP's CRC-32, continued from a previous value (0 to start).
std::uint32_t updateZipCrc32 (std::uint32_t crc, const void* data, size_t numBytes) noexcept;

// MS-DOS time and date of a local time (years clamped to 1980..2107).
std::uint16_t dosTime (const juce::Time& localTime) noexcept;
std::uint16_t dosDate (const juce::Time& localTime) noexcept;

// Whether an archive of these entries fits the 32-bit ZIP format.
bool multisampleArchiveFits (std::uint64_t entryCount, std::uint64_t archiveBytes) noexcept;

struct MultisampleArchiveEntry
{
    juce::String entryName;
    juce::File source;          // empty for the document
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t localHeaderOffset = 0;
};

// The checked entry list: the document, then every file with its CRC from a
// streamed pass. Nothing when the document is empty, the lists differ in
// length, a file is missing, empty or unreadable, or the archive would not
// fit; nothing is written either way.
std::optional<std::vector<MultisampleArchiveEntry>> prepareMultisampleArchive (
    const juce::MemoryBlock& document, const juce::Array<juce::File>& files, const juce::StringArray& entryNames);

// Writes the archive to a stream, copying each file in blocks. False when a
// write fails or a file no longer holds what the CRC pass read.
bool writeMultisampleArchiveEntries (juce::OutputStream& out, std::vector<MultisampleArchiveEntry>& entries,
                                     const juce::MemoryBlock& document, const juce::Time& modificationTime);
