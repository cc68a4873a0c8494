#pragma once

class AutosamplerComponent;

// The plug-in and scan rows' controls shown in Expert with the plug-in source
// only (the quarantine buttons, the instrument list's format switches) and
// those never shown here (the VST2 and half-size editor switches).
void refreshPluginRowVisibility (AutosamplerComponent& panel);

// The light palette's fixed colours of Easy, or of Expert.
void applyLightWorkflowColours (AutosamplerComponent& panel, bool easy);
