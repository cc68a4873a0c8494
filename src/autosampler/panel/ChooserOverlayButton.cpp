#include "autosampler/panel/ChooserOverlayButton.h"

ChooserOverlayButton::ChooserOverlayButton()
{
    setButtonText ({});
    // A click here leaves the focus where it is (an open search field keeps it).
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
}

ChooserOverlayButton::~ChooserOverlayButton()
{
    if (auto* c = chooser.getComponent())
        c->removeComponentListener (this);
}

void ChooserOverlayButton::attachTo (juce::ComboBox& c)
{
    if (auto* old = chooser.getComponent())
        old->removeComponentListener (this);
    chooser = &c;
    c.setInterceptsMouseClicks (false, false);
    c.addComponentListener (this);
    follow();
}

void ChooserOverlayButton::follow()
{
    auto* c = chooser.getComponent();
    if (c == nullptr)
        return;
    auto* parent = c->getParentComponent();
    if (parent != getParentComponent())
    {
        if (auto* old = getParentComponent())
            old->removeChildComponent (this);
        // Right above the combo box, so whatever lies over the combo box lies over this too.
        if (parent != nullptr)
            parent->addChildComponent (this, parent->getIndexOfChildComponent (c) + 1);
    }
    setBounds (c->getBounds());
    setVisible (c->isVisible());
    refreshEnabledState();
}

void ChooserOverlayButton::refreshEnabledState()
{
    if (! enabledWhen)
    {
        if (auto* c = chooser.getComponent())
            setEnabled (c->isEnabled());
        return;
    }
    const bool enabled = enabledWhen();
    setEnabled (enabled);
    // setAlpha tells the listeners only when the value changes.
    setAlpha (enabled ? 1.0f : 0.55f);
}

void ChooserOverlayButton::componentBeingDeleted (juce::Component& c)
{
    c.removeComponentListener (this);
    chooser = nullptr;
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}
