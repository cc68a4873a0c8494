#pragma once

#include "preferences/AutosamplerHardwareLink.h"

#include <memory>

class AutosamplerComponent;

// The Preferences window's view of the autosampler panel's hardware source:
// the panel's input device manager, its hardware input's selectors and lists
// and its note previews' MIDI output. The editor makes one for each real panel
// it installs and lets it go before the panel goes.
std::unique_ptr<AutosamplerHardwareLink> makePanelHardwareLink (AutosamplerComponent& panel);
