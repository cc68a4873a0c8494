#include "editor/MainComponent.h"

#include "playback/LiveNoteChoice.h"

bool MainComponent::startLivePlayNote (int note, int velocity)
{
    if (! livePlayEnabled.load())
        return false;

    juce::String group;
    {
        std::lock_guard<std::mutex> lock (playbackEngine.source.mutex);
        group = playbackEngine.source.activePresetGroupId;
    }
    if (prepareLiveNoteChoice (samples, group, note, -1, velocity).sampleIndex < 0)
        return false;

    playbackEngine.noteOn (note, -1, velocity);
    return true;
}
