#include "editor/EditorFileChooser.h"

#include "editor/MainComponent.h"

void showEditorFileChooser (MainComponent& editor, std::unique_ptr<juce::FileChooser> MainComponent::*holder,
                            const juce::String& title, const juce::File& initialFile, const juce::String& pattern,
                            int flags, std::function<void (const juce::File&)> onChosen)
{
    if (editor.launchFileChooser)
    {
        editor.launchFileChooser (title, initialFile, flags, std::move (onChosen));
        return;
    }

    // Linux has no native dialog worth depending on; JUCE's own browser is used there.
   #if JUCE_LINUX
    constexpr bool native = false;
   #else
    constexpr bool native = true;
   #endif
    editor.*holder = std::make_unique<juce::FileChooser> (title, initialFile, pattern, native);
    auto* chooser = (editor.*holder).get();
    chooser->launchAsync (flags, [safe = juce::WeakReference<MainComponent> (&editor), holder, chooser,
                                  onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
    {
        const auto result = finished.getResult();
        auto* owner = safe.get();
        if (owner == nullptr || (owner->*holder).get() != chooser)
            return;

        // The chooser is still inside this call: it is released once the call is over.
        std::shared_ptr<juce::FileChooser> done (std::move (owner->*holder));
        juce::MessageManager::callAsync ([done] {});
        onChosen (result);
    });
}
