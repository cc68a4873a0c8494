#pragma once

// Whether the audio an import is about to decode fits in the memory this
// process can still have. Checked before decoding, so an import that cannot
// fit is refused with a message instead of failing halfway (or aborting), and
// the current set stays as it was. Any thread.

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// The least of: the memory the system reports available, the address space
// left under this process's limit (RLIMIT_AS) and what its control group may
// still use. A very large number when nothing is known.
juce::int64 importMemoryAvailableBytes();

// The bytes of float audio decoding `file` gives (frames x channels x 4, a mono
// file counted as two channels when monoAsTwo); 0 when no reader takes it.
// Opens only the file's header.
juce::int64 decodedAudioBytes (const juce::File& file, juce::AudioFormatManager& formats, bool monoAsTwo);
juce::int64 decodedAudioBytes (const std::vector<juce::File>& files, juce::AudioFormatManager& formats, bool monoAsTwo);

// Empty when neededBytes of audio with room for the import's own work (a
// quarter more and 32 MB) fit in availableBytes; otherwise "Not enough memory
// to import <what>: it needs about <audio and room> MB (<audio> MB of audio and
// room to work on it), but only <m> MB are free."
juce::String importMemoryRefusal (juce::int64 neededBytes, const juce::String& what,
                                  juce::int64 availableBytes = importMemoryAvailableBytes());

// The status when memory ran out while an import read its files anyway (the
// check is an estimate; other programs take memory too).
constexpr const char* importOutOfMemoryText = "Not enough memory to import these files. Nothing was changed.";
