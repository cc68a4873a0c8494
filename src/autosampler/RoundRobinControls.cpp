#include "autosampler/RoundRobinControls.h"

#include "autosampler/PanelControlKit.h"

RoundRobinControls::RoundRobinControls()
{
    roundRobinToggle.setClickingTogglesState (true);
    panel_kit::caption (randomizeCaption, "Randomize sample variations");
    panel_kit::caption (multipleRoundsCaption, "Multiple velocity rounds");
    panel_kit::caption (linkInfoLabel, {});
    panel_kit::segmented ({ &independentButton, &linkedButton }, 7501);
    independentButton.setToggleState (true, juce::dontSendNotification);
}

void RoundRobinControls::addTo (juce::Component& panel)
{
    panel_kit::addAll (panel, { &roundRobinToggle, &randomizeCaption, &setupButton, &realRoundRobinButton,
                                &multipleRoundsCaption, &independentButton, &linkedButton, &linkInfoLabel });
}
