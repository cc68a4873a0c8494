#pragma once

#include "platform/JsonReader.h"
#include "session/SessionState.h"

#include <juce_core/juce_core.h>

// The "session.json" document: building it from the editor's content and
// reading it back into new samples and editor state. No files are touched here.

inline constexpr int sessionFormatVersion = 2;
inline constexpr const char* sessionAppVersion = "2.1.0";
inline constexpr const char* sessionJsonName = "session.json";
inline constexpr const char* sessionAudioFolderName = "audio";

// "sample-0001.wav" for position 1 (four digits, more from 10000 on).
juce::String sessionAudioFileName (int position);

// Local time with three decimals of seconds and the UTC offset ("Z" when zero).
juce::String formatSessionTimestamp (juce::Time time);

// The whole document. The n-th sample object names audio/sample-n.wav.
juce::var buildSessionDocument (const std::vector<SampleModel>& samples,
                                const SessionUiState& ui,
                                juce::Time savedAt);

// The document as written to disk: one line of UTF-8 JSON.
juce::String sessionDocumentText (const std::vector<SampleModel>& samples,
                                  const SessionUiState& ui,
                                  juce::Time savedAt);

// An int as jsonValueToInt64 (platform/JsonReader.h) reads it, held to int's
// range: text by its leading integer.
int jsonToInt (const juce::var& value) noexcept;

// A loop snapshot from its stored object (missing members give 0, false, "equal").
LoopSnapshot readLoopSnapshot (const juce::var& object);

// Reads the members of one sample object into a sample whose audio, rate,
// channel count and length are already set, then checks the loop and trim
// values against the audio (checkSampleAgainstAudio).
void readSampleMembers (const juce::DynamicObject& object, SampleModel& sample);

// Keeps every frame position inside the audio: loop points, trims, sustain and
// locked output lengths, crossfades and the four loop snapshots. A loop that
// collapses takes the loop-derived state with it.
void checkSampleAgainstAudio (SampleModel& sample);

// Keeps a snapshot's loop inside a sample of the given frame count.
void checkSnapshotAgainstLength (LoopSnapshot& snapshot, juce::int64 frames);

// How the open applies the stored "ui" object to the editor state.
struct SessionUiReadContext
{
    int exportTargetId = 1; // the export target selector's item id at open time
};

struct SessionUiReadOutcome
{
    // No "globalCrossfade" with X-ray selected: the slider takes 50 and the
    // editor applies the global crossfade to the samples after the cards exist.
    bool globalCrossfadeDefaulted = false;
};

// Applies a stored "ui" object over the editor state ui (members the object
// lacks keep their value or take their stated default). samples is the new set:
// batch snapshot slots must match its size and are checked against its audio.
SessionUiReadOutcome readUiObject (const juce::DynamicObject& object,
                                   SessionUiState& ui,
                                   const std::vector<SampleModel>& samples,
                                   const SessionUiReadContext& context);

// The focused sample after an open: -1 for an empty set, else clamped into it.
int clampSelectedSampleIndex (int index, size_t sampleCount) noexcept;

// A document nested deeper than this is refused before parsing, as every JSON
// file is (platform/JsonReader.h).
inline constexpr int maximumSessionJsonDepth = maximumJsonDepth;
inline constexpr int maximumSessionJsonContainers = maximumJsonContainers;

// A session.json beyond this size cannot come from a real save (ten thousand
// samples take a few tens of megabytes); it is refused before it is loaded.
inline constexpr juce::int64 maximumSessionJsonBytes = juce::int64 (256) << 20;

// Parses the text as JSON (parseScreenedJson); false when it is not an object
// or the screen refused it (refusal, when given, then says why, as there).
bool parseSessionJson (const juce::String& text, juce::var& root, juce::String* refusal = nullptr);

// The same for the bytes of a file: they must be valid UTF-8 (a byte-order mark
// is skipped), as juce::String walks past the end of broken sequences.
bool parseSessionJson (const juce::MemoryBlock& bytes, juce::var& root, juce::String* refusal = nullptr);
