#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The quarantine window's content: the entries, one a row, with "Retry
// Selected" and "Restore Selected" for the selected one.
class QuarantineListContent : public juce::Component, public juce::ListBoxModel
{
public:
    struct Callbacks
    {
        std::function<juce::StringArray()> entries;
        std::function<bool (const juce::String& path)> retry;
        std::function<bool (const juce::String& path)> restore;
    };

    explicit QuarantineListContent (Callbacks callbacks);
    ~QuarantineListContent() override;

    // Takes the entries again (trimmed, blanks dropped), keeps the selected row
    // when it is still there, else selects the first; no rows, no selection.
    void reloadEntries();
    // Both buttons are enabled exactly when a row is selected whose path (its
    // text before the first " | ") is not empty.
    void updateSelectionButtons();
    // The line above the list shows a retry's progress or result; empty
    // text brings the instructions back.
    void showResult (const juce::String& text);
    static constexpr const char* instructionsText = "Select a quarantined plugin, then retry or restore it.";

    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    const juce::StringArray& getEntries() const noexcept { return entries; }

    juce::ListBox list { "Quarantine List" };
    juce::TextButton retryButton { "Retry Selected" }, restoreButton { "Restore Selected" };
    juce::Label hint;

private:
    juce::String selectedPath() const;

    Callbacks callbacks;
    juce::StringArray entries;
};

// The "Quarantine" window: always on top, closed by its close button only,
// which hides it and tells the owner (who deletes it).
class QuarantineWindow : public juce::DocumentWindow
{
public:
    QuarantineWindow (QuarantineListContent::Callbacks callbacks, std::function<void()> onClose);
    ~QuarantineWindow() override;

    void closeButtonPressed() override;

    QuarantineListContent* getListContent() const;

private:
    std::function<void()> onClose;
};
