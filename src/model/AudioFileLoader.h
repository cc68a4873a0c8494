#pragma once

#include "model/SampleModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

// Decodes one audio file into a SampleModel with the loop and root note the
// file carries (decoder metadata, AIFF markers, WAV `smpl`, AIFF `MARK`/`INST`,
// the `smpl` chunk a FLAC file kept) and the note, velocity, dynamics, round
// robin and export name its name gives.
//
// Loop ends are exclusive here whatever the file stores: WAV `smpl` ends (the
// last frame played) gain one frame, AIFF and CAF markers (frame boundaries)
// are taken as they are, so a file loads with exactly the loop its writer set.
//
// `formats` is the caller's manager with the basic formats registered
// (registerBasicAudioFormats). Failure: no value and, when `error` is not null,
// "Unsupported or unreadable file: " or "Failed to read audio data: " with the
// full path.
std::optional<SampleModel> loadAudioFileWithLoop (const juce::File& file,
                                                  juce::AudioFormatManager& formats,
                                                  juce::String* error);

// The file's own loop, clamped into the audio. True when a loop of at least two
// frames was found; start and end are 0 unless both were found.
bool readLoopPoints (const juce::File& file, juce::int64& loopStart, juce::int64& loopEnd);

// The first key (in table order) whose lower-case name holds both words and
// whose value starts with an integer. Keys naming a marker identifier
// ("Loop0StartIdentifier") hold an id, not a frame, and are passed over.
std::optional<int> findMetadataIntByWords (const juce::StringPairArray& metadata,
                                           const juce::String& firstWord,
                                           const juce::String& secondWord);

// The offset of the cue marker whose "Cue<i>Identifier" equals the value of
// identifierKey (i from 0 to 511).
std::optional<int> resolveCueOffset (const juce::StringPairArray& metadata, const juce::String& identifierKey);

// Removes "_consolidated", "-consolidated" and " consolidated" (up to 8 times)
// and trailing separators.
juce::String stripConsolidatedSuffix (const juce::String& name);

// Shared by the audio readers: why a file that no format could open is
// unreadable ("" when there is nothing more to say), and a whole-file read
// that refuses lengths the file cannot hold.
juce::String describeUnreadableAudioFile (const juce::File& file);

// A decoder for a file whose chunk layout is sound (null when it is refused or
// no format reads it). A WAV or AIFF whose data chunk claims more than the file
// holds reads the whole frames that are there.
std::unique_ptr<juce::AudioFormatReader> createCheckedReader (juce::AudioFormatManager& formats, const juce::File& file);

bool readAllFrames (juce::AudioFormatReader& reader, const juce::File& file, juce::AudioBuffer<float>& audio);
