// The searchable call-outs over the panel's plug-in choosers. A row picked
// in a call-out reaches its chooser a turn later, by the identifier string
// its item stood for when the call-out opened: the lists may be rebuilt in
// between (the search closing, a scan ending), which moves the item ids.
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/panel/PluginChooserCallout.h"

#include <map>

namespace
{
constexpr int noPluginItemId = 1;

using Identifiers = std::map<int, juce::String>;

// What an instrument chooser's item stands for now.
juce::String instrumentItemIdentifier (const AutosamplerComponent& panel, int layer, int itemId)
{
    return itemId > noPluginItemId ? panel.chooserLists.itemIdentifier (layer, itemId) : juce::String();
}

// What an effect chooser's item stands for now.
juce::String fxItemIdentifier (const AutosamplerComponent& panel, int slot, int itemId)
{
    const auto& catalog = panel.effectCatalog;
    const auto& indices = catalog.fxSlotCatalogIndices[(size_t)slot];
    const int position = itemId - 2;
    if (position < 0 || position >= indices.size())
        return {};
    const int index = indices.getUnchecked (position);
    return index >= 0 && index < catalog.fxCatalog.size() ? catalog.fxCatalog.getReference (index).createIdentifierString()
                                                          : juce::String();
}

Identifiers identifiersOf (const std::vector<PluginChooserCallout::Entry>& rows,
                           const std::function<juce::String (int)>& identifierOf)
{
    Identifiers identifiers;
    for (const auto& row : rows)
        if (! row.separator && row.id > noPluginItemId)
            identifiers[row.id] = identifierOf (row.id);
    return identifiers;
}

// The call-out's answer: the picked id with the identifier its row named,
// handed to `apply` a turn later, and only while the panel still exists.
using Apply = std::function<void (AutosamplerComponent&, int id, const juce::String& identifier)>;
std::function<void (int)> answerLater (AutosamplerComponent& panel, Identifiers identifiers, Apply apply)
{
    return [safe = juce::Component::SafePointer<AutosamplerComponent> (&panel), identifiers = std::move (identifiers),
            apply = std::move (apply)] (int id)
    {
        const auto found = identifiers.find (id);
        const auto identifier = found != identifiers.end() ? found->second : juce::String();
        juce::MessageManager::callAsync (
            [safe, apply, id, identifier]
            {
                if (auto* panel = safe.getComponent())
                    apply (*panel, id, identifier);
            });
    };
}

// The call-out box, over `parent` and pointing at `target`, as JUCE's own
// asynchronous box: it closes itself once the program is no longer active.
void launch (std::unique_ptr<PluginChooserCallout> callout, juce::Rectangle<int> target, juce::Component& parent,
             bool aboveOverlays = false)
{
    auto* content = callout.get();
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (callout), target, &parent);
    box.setLookAndFeel (&PluginChooserCalloutLookAndFeel::shared());
    // Above a guided tour's overlay, which keeps itself on top of its siblings.
    if (aboveOverlays)
        box.setAlwaysOnTop (true);
    box.toFront (false);
    if (content->isShowing())
        content->searchField.grabKeyboardFocus();
}
} // namespace

AutosamplerComponent::ChooserCallout AutosamplerComponent::instrumentChooserCallout (int layer)
{
    auto& chooser = layer == 1 ? pluginLayers.layer2Chooser : pluginControls.layer1Chooser;
    if (! chooser.isEnabled())
        return {};
    const auto& search = layer == 1 ? pluginControls.layer2SearchFilter : pluginControls.layer1SearchFilter;
    auto rows = chooser_callout::layerChooserRows (chooser);
    const auto identifiers = identifiersOf (rows, [this, layer] (int id) { return instrumentItemIdentifier (*this, layer, id); });

    auto onChosen = answerLater (*this, identifiers,
                                 [layer] (AutosamplerComponent& panel, int id, const juce::String& identifier)
                                 {
                                     auto& box = layer == 1 ? panel.pluginLayers.layer2Chooser
                                                            : panel.pluginControls.layer1Chooser;
                                     if (id == noPluginItemId)
                                     {
                                         box.setSelectedId (noPluginItemId, juce::sendNotificationSync);
                                         return;
                                     }
                                     // The item that names the picked instrument now;
                                     // nothing when the list no longer offers it.
                                     for (int i = 0; identifier.isNotEmpty() && i < box.getNumItems(); ++i)
                                         if (const auto itemId = box.getItemId (i);
                                             instrumentItemIdentifier (panel, layer, itemId).equalsIgnoreCase (identifier))
                                         {
                                             box.setSelectedId (itemId, juce::sendNotificationSync);
                                             return;
                                         }
                                 });

    const auto area = getLocalArea (&chooser, chooser.getLocalBounds());
    auto callout = std::make_unique<PluginChooserCallout> (search, std::move (rows), std::move (onChosen),
                                                           13.0f * autoLookAndFeel.uiScale);
    // While a guided tour asks for the chooser its overlay lies over the
    // panel: the call-out opens above it, in the panel's parent.
    juce::Component& host = tourKeepsPluginChoosersEnabled && getParentComponent() != nullptr ? *getParentComponent() : *this;
    const auto size = chooser_callout::layerCalloutSize (area.getWidth(), getHeight(), area.getBottom());
    callout->setSize (size.x, size.y);
    return { std::move (callout), host.getLocalArea (this, area.withTop (area.getBottom() - 1).withHeight (1)), &host };
}

void AutosamplerComponent::openInstrumentChooserCallout (int layer)
{
    auto callout = instrumentChooserCallout (layer);
    if (callout.content != nullptr)
        launch (std::move (callout.content), callout.target, *callout.host, callout.host != this);
}

void AutosamplerComponent::openFxChooserCallout (int slot)
{
    if (! juce::isPositiveAndBelow (slot, EffectSlots::slotCount))
        return;
    auto& chooser = effectSlots.fxSlotChoosers[(size_t)slot];
    if (! chooser.isEnabled())
        return;
    auto rows = chooser_callout::fxChooserRows (chooser);
    const auto identifiers = identifiersOf (rows, [this, slot] (int id) { return fxItemIdentifier (*this, slot, id); });

    auto onChosen = answerLater (*this, identifiers,
                                 [slot] (AutosamplerComponent& panel, int id, const juce::String& identifier)
                                 {
                                     if (id == noPluginItemId)
                                         panel.effectSlots.fxSlotChoosers[(size_t)slot].setSelectedId (
                                             noPluginItemId, juce::sendNotificationSync);
                                     else if (identifier.isNotEmpty())
                                         panel.effectSlots.pickFxSlotEffect (slot, identifier);
                                 });

    // Inside the FX chain popup while it is open, pointing at the chooser's
    // right edge; otherwise below the chooser on the panel.
    auto* popup = fxChainPopup.fxChainPopup.get();
    juce::Component& parent = popup != nullptr ? static_cast<juce::Component&> (*popup) : *this;
    const auto area = parent.getLocalArea (&chooser, chooser.getLocalBounds());
    const int width = chooser_callout::fxCalloutWidth (chooser.getWidth());
    // Without the popup `area` is in the panel's coordinates already.
    const int height = popup != nullptr ? chooser_callout::fxCalloutHeightInPopup (popup->getHeight())
                                        : chooser_callout::layerCalloutSize (chooser.getWidth(), getHeight(), area.getBottom()).y;
    const auto target = popup != nullptr ? area.withLeft (area.getRight() - 1).withWidth (1)
                                         : area.withTop (area.getBottom() - 1).withHeight (1);

    dismissOpenCallOuts();
    // Effect call-outs open with an empty search.
    auto callout = std::make_unique<PluginChooserCallout> (juce::String(), std::move (rows), std::move (onChosen),
                                                           13.0f * autoLookAndFeel.uiScale);
    callout->setSize (width, height);
    launch (std::move (callout), target, parent);
}
