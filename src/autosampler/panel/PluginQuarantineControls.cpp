/*
 * Runs the panel's quarantine window and its dialog for picking plug-ins to quarantine, passing
 * the actual work to the actions object. A refresh of the quarantine store reloads the open
 * window, and scan progress reaches that window once a retry was started from it. Callbacks given
 * to windows and dialogs check a shared alive flag before they touch this object, because they can
 * be called after it is destroyed.
 */
#include "autosampler/panel/PluginQuarantineControls.h"

PluginQuarantineControls::PluginQuarantineControls (juce::Component& owner, PluginStores& pluginStores,
                                                    juce::KnownPluginList& instrumentList, EffectList& effectList)
    : actions (pluginStores, instrumentList, effectList), panel (owner), stores (pluginStores), instruments (instrumentList),
      effects (effectList)
{
    // The store is only referenced and keeps this callback, which captures this object; the
    // destructor has to take it back.
    stores.quarantine.onViewRefreshed = [this]
    {
        if (quarantineWindow != nullptr)
            if (auto* content = quarantineWindow->getListContent())
                content->reloadEntries();
    };
}

// The flag drops first, so a callback fired while the window is torn down does nothing. The
// store's callback goes before the window it would reload.
PluginQuarantineControls::~PluginQuarantineControls()
{
    *alive = false;
    stores.quarantine.onViewRefreshed = nullptr;
    quarantineWindow.reset();
}

void PluginQuarantineControls::showQuarantineWindow()
{
    // At most one window exists: a second request shows the present one again with fresh entries.
    if (quarantineWindow != nullptr)
    {
        quarantineWindow->setVisible (true);
        quarantineWindow->toFront (true);
        if (auto* content = quarantineWindow->getListContent())
            content->reloadEntries();
        return;
    }

    std::weak_ptr<bool> weak = alive;
    // Two tests in one: the lock fails once the flag itself is freed, and the value is false from
    // the start of the destructor on.
    const auto here = [weak] { const auto owner = weak.lock(); return owner != nullptr && *owner; };
    QuarantineListContent::Callbacks callbacks;
    callbacks.entries = [this, here] { return here() ? stores.quarantine.quarantineEntries : juce::StringArray(); };
    callbacks.retry = [this, here] (const juce::String& path)
    {
        if (! here())
            return false;
        // Raised before the retry is called, so progress reported during that call already reaches
        // the window.
        windowFollowsScan = true;
        return retryQuarantinedPlugin && retryQuarantinedPlugin (path);
    };
    callbacks.restore = [this, here] (const juce::String& path) { return here() && actions.restoreQuarantinedPlugin (path); };
    quarantineWindow = std::make_unique<QuarantineWindow> (std::move (callbacks),
                                                           [this, here]
                                                           {
                                                               if (! here())
                                                                   return;
                                                               // Progress that still arrives after the close then
                                                               // goes to no window, and a window opened later
                                                               // starts without following.
                                                               windowFollowsScan = false;
                                                               quarantineWindow.reset();
                                                           });
    quarantineWindow->setVisible (true);
}

void PluginQuarantineControls::clearQuarantine()
{
    actions.clearQuarantine();
}

void PluginQuarantineControls::showScanProgress (const juce::String& text)
{
    if (windowFollowsScan && quarantineWindow != nullptr)
        if (auto* content = quarantineWindow->getListContent())
            content->showResult (text);
}

void PluginQuarantineControls::showHidePluginsDialog()
{
    auto instrumentCopy = instruments.getTypes();
    auto fxCopy = effects.fxList.getTypes();
    if (instrumentCopy.isEmpty() && fxCopy.isEmpty())
    {
        if (actions.showStatus)
            actions.showStatus ("No plugins in the list.");
        return;
    }
    // A remembered choice, 0 to 2, skips the question.
    if (hidePluginsCatalogMode >= 0)
    {
        openHidePluginsDialog (std::move (instrumentCopy), std::move (fxCopy));
        return;
    }
    std::weak_ptr<bool> weak = alive;
    askCatalogMode (&panel,
                    [this, weak, instrumentCopy, fxCopy] (int chosen)
                    {
                        const auto owner = weak.lock();
                        // A dismissed question gives -1 and leaves the mode unset, so the next
                        // request asks again.
                        if (owner == nullptr || ! *owner || chosen < 0 || chosen > 2)
                            return;
                        // Stored before the dialog opens, which reads its starting mode from this
                        // member.
                        hidePluginsCatalogMode = chosen;
                        openHidePluginsDialog (instrumentCopy, fxCopy);
                    });
}

void PluginQuarantineControls::openHidePluginsDialog (juce::Array<juce::PluginDescription> instrumentCopy,
                                                      juce::Array<juce::PluginDescription> fxCopy)
{
    std::weak_ptr<bool> weak = alive;
    const auto here = [weak] { const auto owner = weak.lock(); return owner != nullptr && *owner; };
    // The mode is clamped for the dialog only: a stored 7 would open it as 2 while the member
    // keeps 7 until the dialog reports a change.
    auto content = std::make_unique<HidePluginsDialogContent> (
        std::move (instrumentCopy), std::move (fxCopy), juce::jlimit (0, 2, hidePluginsCatalogMode),
        [this, here] (int mode)
        {
            if (here())
                hidePluginsCatalogMode = mode;
        },
        [this, here] (juce::Array<juce::PluginDescription> selection)
        {
            if (here())
                actions.quarantineSelectedPlugins (std::move (selection));
        });
    launchHidePluginsDialog (&panel, std::move (content));
}
