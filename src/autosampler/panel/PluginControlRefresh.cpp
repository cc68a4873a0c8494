/*
 * Computes the looks of the plug-in rows from the state passed in and writes them to the controls.
 * For a load button, showLoadButtonLook sets text and enabled state and passes the colours on to
 * applyLoadedButtonStyle. For the status line, describePluginPathStatus first turns the inputs
 * into text and colours without touching a component, and showPluginPathStatus then puts the
 * result on a label.
 */
#include "autosampler/panel/PluginControlRefresh.h"
#include "looks/ComponentColours.h"

#include "autosampler/panel/AutosamplerTheme.h"
#include "autosampler/runtime/InstrumentLoader.h"
#include "autosampler/panel/ChangeIfDifferent.h"

namespace
{
void setButtonColours (juce::TextButton& button, juce::Colour fill, juce::Colour text)
{
    // The on and off colours are the same, so the button's toggle state does not change its look.
    setColours (button, { { juce::TextButton::buttonColourId, fill },
                          { juce::TextButton::buttonOnColourId, fill },
                          { juce::TextButton::textColourOffId, text },
                          { juce::TextButton::textColourOnId, text } });
}

// 255 - k * (255 - v) per colour channel, truncated.
juce::Colour lightened (juce::Colour c, float k)
{
    // With k below 1 each channel moves towards 255. For k = 0.8695652 a channel of 100 becomes
    // 255 - 134.78, truncated to 120, while 255 stays 255. The factor must stay within 0 to 1 to
    // keep the result in a byte.
    const auto channel = [k] (juce::uint8 v) { return (juce::uint8)(255.0f - k * (255.0f - (float)v)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// f * v per colour channel, truncated.
juce::Colour darkened (juce::Colour c, float f)
{
    // For f = 0.8333333 a channel of 225 gives 187.5 at most and is stored as 187. Alpha is passed
    // through unchanged.
    const auto channel = [f] (juce::uint8 v) { return (juce::uint8)(f * (float)v); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

// The loaded look returns early; the other branch must restore alpha to 1.0, since the same button
// may have been dimmed to 0.92 on an earlier refresh.
void applyLoadedButtonStyle (juce::TextButton& button, bool loaded)
{
    if (loaded)
    {
        if (darkThemeEnabled)
        {
            const auto& p = getThemePalette();
            setButtonColours (button, juce::Colour (p.controlRecessed), juce::Colour (p.textSecondary));
        }
        else
        {
            setButtonColours (button, juce::Colour (0xfff4f4f6), juce::Colour (0xff9a9aa3));
        }
        setAlphaIfChanged (button, 0.92f);
        return;
    }
    setAlphaIfChanged (button, 1.0f);
    applyThemedButtonColours (button);
}

// Compares two fields and not the identifier, so two entries with the same name and format both
// match. A null instance matches nothing.
bool pluginInstanceMatchesNameAndFormat (const juce::PluginDescription& description, const juce::AudioPluginInstance* instance)
{
    if (instance == nullptr)
        return false;
    const auto own = instance->getPluginDescription();
    return own.name == description.name && own.pluginFormatName == description.pluginFormatName;
}

void showLoadButtonLook (juce::TextButton& button, bool loaded, const juce::String& notLoadedText)
{
    const juce::String text = loaded ? juce::String ("Loaded") : notLoadedText;
    if (button.getButtonText() != text)
    {
        button.setButtonText (text);
        button.repaint();
    }
    // Disabling a loaded button has a further effect: a test such as isEnabledAllTheWay then
    // answers false for it.
    button.setEnabled (! loaded);
    applyLoadedButtonStyle (button, loaded);
}

bool instrumentRowShowsLoaded (const juce::PluginDescription& selected, const juce::AudioPluginInstance* instance,
                               const juce::String& loadedKey)
{
    if (instance == nullptr)
        return false;
    // The empty-key test keeps a missing record from counting as a match. The key helps when the
    // instance reports another identifier than the entry it was loaded from.
    return pluginInstanceMatchesIdentifier (selected, instance)
           || (loadedKey.isNotEmpty() && loadedKey == selected.createIdentifierString());
}

bool isEnabledAllTheWay (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}

// The tests run in order of precedence and the first match wins: a hardware source hides all
// plug-in states, and an opening UI is reported even while a load is running. Moving a test
// changes which message appears when several flags are set.
PluginPathStatus describePluginPathStatus (const PluginPathStatusInputs& in, bool dark, const ThemePalette& palette)
{
    const auto baseBackground = juce::Colour (dark ? palette.controlBackground : 0xffffffffu);
    const auto baseOutline = juce::Colour (dark ? palette.border : 0x33000000u);
    const auto baseText = juce::Colour (dark ? palette.textSecondary : 0xff6b6b68u);
    const auto accent = juce::Colour (dark ? palette.accent : 0xff2a7de1u);

    // Each share says how far the neutral colour moves towards the tint: 0.08 takes the background
    // 8 percent of the way. The text colour is used as given.
    const auto toward = [&] (juce::Colour tint, float backgroundShare, float outlineShare, juce::Colour text, const char* label)
    {
        return PluginPathStatus { label, baseBackground.interpolatedWith (tint, backgroundShare),
                                  baseOutline.interpolatedWith (tint, outlineShare), text };
    };

    if (in.hardwareSource)
        return toward (accent, 0.08f, 0.14f, dark ? lightened (accent, 0.8695652f) : accent.withMultipliedSaturation (0.65f),
                       "Path: Hardware Active");
    if (in.uiOpening)
        return toward (accent, 0.10f, 0.22f, dark ? lightened (accent, 0.89285713f) : darkened (accent, 0.8333333f),
                       "Path: UI Opening");
    if (in.autoBypassed)
        return toward (juce::Colour (0xffcf5353), 0.12f, 0.18f, juce::Colour (dark ? 0xffd25f5fu : 0xffb44848u),
                       "Path: Safety Bypassed");
    if (in.loadRunning)
        return toward (juce::Colour (0xffbf8a2e), 0.10f, 0.18f, juce::Colour (dark ? 0xffc49441u : 0xffa17426u),
                       "Path: Plugin Loading");
    // Everything below may assume a loaded instrument. This state keeps the neutral colours,
    // without a tint.
    if (! in.instrumentLoaded)
        return { "Path: No Plugin", baseBackground, baseOutline, baseText };

    const auto hosted = dark ? lightened (accent, 0.9090909f) : darkened (accent, 0.8064516f);
    // All three conditions are needed; with any other host state, playback that is not enabled
    // falls through to the output test and then to "Path: Starting".
    if (! in.playbackEnabled && in.isolatedRequested && in.runtimeHostState == 0)
        return toward (accent, 0.07f, 0.16f, hosted, "Path: Isolated Host Failed");
    // Nothing sounds without an output, however the plug-in is hosted.
    if (! in.previewOutputOpen)
        return toward (juce::Colour (0xffcf5353), 0.12f, 0.18f, juce::Colour (dark ? 0xffd25f5fu : 0xffb44848u),
                       "Path: No Audio Output");
    // Playback is tested first, so an instrument prepared for realtime still reads "Path:
    // Starting" until playback is enabled.
    juce::String text = ! in.playbackEnabled       ? "Path: Starting"
                        : ! in.preparedForRealtime ? "Path: Plugin Loaded"
                                                   : "Path: Realtime Armed";
    // The suffix joins whichever text was chosen, for example "Path: Realtime Armed (Isolated)".
    if (in.isolatedHostRunning)
        text << " (Isolated)";
    // The helper takes a plain character pointer, so it is called for the colours with an empty
    // label and the assembled string is filled in afterwards.
    auto status = toward (accent, 0.07f, 0.16f, hosted, "");
    status.text = text;
    return status;
}

void showPluginPathStatus (juce::Label& label, const PluginPathStatus& status)
{
    if (label.getText() != status.text)
        label.setText (status.text, juce::dontSendNotification);
    setColours (label, { { juce::Label::backgroundColourId, status.background },
                         { juce::Label::outlineColourId, status.outline },
                         { juce::Label::textColourId, status.textColour } });
}
