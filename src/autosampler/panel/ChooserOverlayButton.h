#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A transparent button laid over a combo box: the combo box only shows its
// choice and every click over it reaches this button's onClick. It follows
// the combo box into its parent and keeps its bounds, visibility and enabled
// state, so the layout and the refreshers need only look after the combo box.
class ChooserOverlayButton : public juce::TextButton, private juce::ComponentListener
{
public:
    ChooserOverlayButton();
    ~ChooserOverlayButton() override;

    // Covers `chooser` from now on; it stops taking mouse clicks itself.
    void attachTo (juce::ComboBox& chooser);
    juce::ComboBox* getChooser() const { return chooser.getComponent(); }

    void paintButton (juce::Graphics&, bool, bool) override {}

    // When set, it decides the enabled state in place of the chooser's own,
    // and a disabled button shows at alpha 0.55; asked again whenever the
    // chooser changes and by refreshEnabledState.
    std::function<bool()> enabledWhen;
    void refreshEnabledState();

private:
    void follow();
    void componentMovedOrResized (juce::Component&, bool, bool) override { follow(); }
    void componentVisibilityChanged (juce::Component&) override { follow(); }
    void componentEnablementChanged (juce::Component&) override { follow(); }
    void componentParentHierarchyChanged (juce::Component&) override { follow(); }
    void componentBeingDeleted (juce::Component&) override;

    juce::Component::SafePointer<juce::ComboBox> chooser;
};
