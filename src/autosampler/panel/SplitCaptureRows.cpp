#include "autosampler/panel/SplitCaptureRows.h"

#include "autosampler/panel/CaptionLabelStyle.h"
#include "autosampler/panel/PanelControlKit.h"

#include <utility>

SplitCaptureRows::SplitCaptureRows()
{
    for (auto [label, text] : { std::pair { &lengthCaption, "LENGTH (S)" }, std::pair { &loopModeCaption, "LOOP MODE" },
                                std::pair { &monoCaption, "MONO" }, std::pair { &releaseFadeCaption, "RELEASE FADE" } })
    {
        label->setText (text, juce::dontSendNotification);
        styleCaptionLabel (*label);
    }
    for (int layer = 0; layer < 2; ++layer)
    {
        auto& row = rows[(size_t)layer];
        panel_kit::caption (row.caption, "Layer " + juce::String (layer + 1));
        panel_kit::caption (row.sustainCaption, "Sustain");
        panel_kit::caption (row.fadeCaption, "Fade");
        row.sustain.setRange (0.1, 300.0, 0.1);
        row.sustain.setValue (4.0, juce::dontSendNotification);
        row.fade.setRange (0.0, 10.0, 0.01);
        panel_kit::segmented ({ &row.loop, &row.oneShot }, 7401 + layer);
        row.loop.setToggleState (true, juce::dontSendNotification);
        row.mono.setClickingTogglesState (true);
    }
    lastL1NoteToggle.setClickingTogglesState (true);
}

void SplitCaptureRows::addTo (juce::Component& panel)
{
    panel_kit::addAll (panel, { &lengthCaption, &loopModeCaption, &monoCaption, &releaseFadeCaption, &lastL1NoteToggle });
    for (auto& row : rows)
        panel_kit::addAll (panel, { &row.caption, &row.sustainCaption, &row.sustain, &row.loop, &row.oneShot,
                                    &row.fadeCaption, &row.fade, &row.mono });
}
