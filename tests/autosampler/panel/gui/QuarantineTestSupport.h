#pragma once

// A panel's quarantine over a folder of stores, and ways to find and answer
// the windows and boxes it opens.
#include "autosampler/pluginknowledge/ScanTestFixture.h"
#include "autosampler/panel/EffectCatalog.h"
#include "autosampler/panel/PluginQuarantineControls.h"
#include "PanelRowTestSupport.h"

namespace quarantine_test
{
// The same pump as the row tests', so files of both kinds can share a unit.
using panel_row_test::pump;

struct Panel : ScanFixture
{
    Panel() : catalog (stores.fxCacheFile, stores.log, {})
    {
        owner.setSize (900, 600);
        controls = std::make_unique<PluginQuarantineControls> (owner, stores, instruments, catalog);
        controls->actions.showStatus = [this] (const juce::String& t) { status = t; };
        controls->actions.showProgress = [this] (const juce::String& t) { progress = t; };
    }

    juce::PluginDescription plugin (const juce::String& name, bool instrument, int uid, const juce::String& format = "VST3")
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = format;
        d.fileOrIdentifier = bundle (name + (format == "CLAP" ? ".clap" : ".vst3")).getFullPathName();
        d.isInstrument = instrument;
        d.uniqueId = uid;
        return d;
    }

    juce::Component owner;
    EffectCatalog catalog;
    std::unique_ptr<PluginQuarantineControls> controls;
    juce::String status, progress;
};

// Top-level windows with this title.
inline juce::Array<juce::TopLevelWindow*> windowsNamed (const juce::String& title)
{
    juce::Array<juce::TopLevelWindow*> found;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i); w->getName() == title)
            found.add (w);
    return found;
}

inline juce::AlertWindow* openAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

inline juce::Button* buttonIn (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// Clicks a button of the open alert; false when no alert or no such button.
inline bool answerAlert (const juce::String& buttonText)
{
    auto* alert = openAlert();
    if (alert == nullptr)
        return false;
    auto* button = buttonIn (*alert, buttonText);
    if (button == nullptr)
        return false;
    button->triggerClick();
    pump (60);
    return true;
}
} // namespace quarantine_test
