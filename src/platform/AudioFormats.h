#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Registers the program's basic audio formats: JUCE's (WAV, AIFF, FLAC, Ogg
// Vorbis here) and the Core Audio Format reader, which JUCE provides only on
// macOS.
void registerBasicAudioFormats (juce::AudioFormatManager& manager);
