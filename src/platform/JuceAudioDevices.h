#pragma once

// juce_audio_devices.h includes juce_graphics whenever that module is part of
// the build, which headless targets cannot see. On this platform the audio
// device classes need nothing from it, so headless code includes the module
// through this header.
#pragma push_macro ("JUCE_MODULE_AVAILABLE_juce_graphics")
#undef JUCE_MODULE_AVAILABLE_juce_graphics
#include <juce_audio_devices/juce_audio_devices.h>
#pragma pop_macro ("JUCE_MODULE_AVAILABLE_juce_graphics")
