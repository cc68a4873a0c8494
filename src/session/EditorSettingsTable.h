#pragma once

#include "session/EditorProfileState.h"
#include "session/SessionState.h"

// The editor's own settings that a profile's "editor" object and a session's
// "ui" object both hold, each under the same key in members of the same
// name: the one list through which the editor reads its controls into either
// record and sets them from either. Each file keeps its own order of keys and
// its own read rules; those differ between the two formats.
template <typename Visit>
void forEachSharedEditorSetting (Visit&& visit)
{
    using P = EditorProfileState;
    using U = SessionUiState;
    visit ("expertMode", &P::expertMode, &U::expertMode);
    visit ("headerCollapsed", &P::headerCollapsed, &U::headerCollapsed);
    visit ("selectedLoopAlgorithm", &P::selectedLoopAlgorithm, &U::selectedLoopAlgorithm);
    visit ("selectedHelixAssistPercent", &P::selectedHelixAssistPercent, &U::selectedHelixAssistPercent);
    visit ("selectedHelixBlendPreset", &P::selectedHelixBlendPreset, &U::selectedHelixBlendPreset);
    visit ("namePrefix", &P::namePrefix, &U::namePrefix);
    visit ("expertEditorPlaybackUseLoop", &P::expertEditorPlaybackUseLoop, &U::expertEditorPlaybackUseLoop);
    visit ("exportFormatId", &P::exportFormatId, &U::exportFormatId);
    visit ("wavetableProfileId", &P::wavetableProfileId, &U::wavetableProfileId);
    visit ("tailModeId", &P::tailModeId, &U::tailModeId);
    visit ("exportPeak", &P::exportPeak, &U::exportPeak);
    visit ("loopOnRelease", &P::loopOnRelease, &U::loopOnRelease);
    visit ("expertReleaseTail", &P::expertReleaseTail, &U::expertReleaseTail);
    visit ("exportLoopOnly", &P::exportLoopOnly, &U::exportLoopOnly);
    visit ("exportMono", &P::exportMono, &U::exportMono);
    visit ("midiInId", &P::midiInId, &U::midiInId);
    visit ("livePlayModeId", &P::livePlayModeId, &U::livePlayModeId);
    visit ("liveFadeIn", &P::liveFadeIn, &U::liveFadeIn);
    visit ("liveFadeOut", &P::liveFadeOut, &U::liveFadeOut);
    visit ("liveAttack", &P::liveAttack, &U::liveAttack);
    visit ("liveRelease", &P::liveRelease, &U::liveRelease);
    visit ("liveMonoMonitor", &P::liveMonoMonitor, &U::liveMonoMonitor);
    visit ("liveReverbId", &P::liveReverbId, &U::liveReverbId);
    visit ("globalCrossfade", &P::globalCrossfade, &U::globalCrossfade);
    visit ("expertHeaderLayoutVersion", &P::expertHeaderLayoutVersion, &U::expertHeaderLayoutVersion);
    visit ("expertHeaderTabIndex", &P::expertHeaderTabIndex, &U::expertHeaderTabIndex);
    visit ("waveformZoom", &P::waveformZoom, &U::waveformZoom);
    visit ("importLoopModeId", &P::importLoopModeId, &U::importLoopModeId);
}

inline void copySharedEditorSettings (const EditorProfileState& from, SessionUiState& to)
{
    forEachSharedEditorSetting ([&] (const char*, auto profile, auto session) { to.*session = from.*profile; });
}

inline void copySharedEditorSettings (const SessionUiState& from, EditorProfileState& to)
{
    forEachSharedEditorSetting ([&] (const char*, auto profile, auto session) { to.*profile = from.*session; });
}
