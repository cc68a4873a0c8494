#include "editor/EditorFileChooser.h"

#include "editor/MainComponent.h"

#include <memory>

namespace
{
// JUCE centres a dialog over the editor before it shows it, but under a
// window manager the box can still come up elsewhere: on a busy machine
// openbox now and then maps it at the screen's top-left corner, and JUCE
// takes that place from the window manager's report. For a short while after
// it opens, a dialog found away from the editor is centred over it again;
// once it has stayed over the editor for half a second, or after two
// seconds, it is left where it is (the user may move it).
struct DialogPlacementWatch
{
    juce::Component::SafePointer<juce::TopLevelWindow> dialog;
    juce::Component::SafePointer<juce::Component> owner;
    int looks = 0, looksOver = 0, moves = 0;
};

constexpr int placementLookMs = 50, placementLooks = 40, placementLooksSettled = 10, placementMoves = 5;

bool liesOver (juce::Rectangle<int> shown, juce::Rectangle<int> owner)
{
    if (shown.getWidth() <= owner.getWidth() && shown.getHeight() <= owner.getHeight())
        return owner.contains (shown);
    return owner.contains (shown.getCentre());
}

void lookAtDialogPlacement (std::shared_ptr<DialogPlacementWatch> watch)
{
    auto* dialog = watch->dialog.getComponent();
    auto* owner = watch->owner.getComponent();
    if (dialog == nullptr || owner == nullptr || ++watch->looks > placementLooks)
        return;
    if (dialog->isShowing() && owner->isShowing())
    {
        if (liesOver (dialog->getScreenBounds(), owner->getScreenBounds()))
        {
            if (++watch->looksOver >= placementLooksSettled)
                return;
        }
        else
        {
            watch->looksOver = 0;
            if (watch->moves++ < placementMoves)
                dialog->centreAroundComponent (owner, dialog->getWidth(), dialog->getHeight());
        }
    }
    juce::Timer::callAfterDelay (placementLookMs, [watch] { lookAtDialogPlacement (watch); });
}

// The dialog just opened (the modal one) is kept over the editor while the
// window manager places it.
void keepOpenedDialogOverEditor (MainComponent& editor)
{
    auto* dialog = dynamic_cast<juce::TopLevelWindow*> (juce::Component::getCurrentlyModalComponent());
    if (dialog == nullptr || ! dialog->isOnDesktop())
        return;
    auto watch = std::make_shared<DialogPlacementWatch>();
    watch->dialog = dialog;
    watch->owner = &editor;
    juce::Timer::callAfterDelay (placementLookMs, [watch] { lookAtDialogPlacement (watch); });
}
} // namespace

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
    runEditorFileChooser (editor, holder, std::make_unique<juce::FileChooser> (title, initialFile, pattern, native),
                          flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
                          { onChosen (finished.getResult()); });

    // JUCE's own browser opens inside an initial file that is an existing
    // folder, with an empty name. A save dialog proposing the name of a folder
    // that exists (an earlier folder export) starts beside it with that name.
    if (! native && (flags & juce::FileBrowserComponent::saveMode) != 0 && initialFile.isDirectory())
        if (auto* browser = shownFileBrowser())
        {
            browser->setRoot (initialFile.getParentDirectory());
            browser->setFileName (initialFile.getFileName());
        }
}

juce::FileBrowserComponent* shownFileBrowser()
{
    // JUCE's dialog enters its modal state as it is launched.
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    if (dialog == nullptr)
        return nullptr;

    std::function<juce::FileBrowserComponent* (juce::Component&)> find = [&find] (juce::Component& parent)
        -> juce::FileBrowserComponent*
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
                return browser;
            if (auto* inner = find (*child))
                return inner;
        }
        return nullptr;
    };
    return find (*dialog);
}

void runEditorFileChooser (MainComponent& editor, std::unique_ptr<juce::FileChooser> MainComponent::*holder,
                           std::unique_ptr<juce::FileChooser> chooser, int flags,
                           std::function<void (const juce::FileChooser&)> onFinished)
{
    editor.*holder = std::move (chooser);
    auto* launched = (editor.*holder).get();
    launched->launchAsync (flags, [safe = juce::WeakReference<MainComponent> (&editor), holder, launched,
                                   onFinished = std::move (onFinished)] (const juce::FileChooser& finished)
    {
        auto* owner = safe.get();
        if (owner == nullptr || (owner->*holder).get() != launched)
            return;

        // The chooser is still inside this call: it is released once the call is over.
        std::shared_ptr<juce::FileChooser> done (std::move (owner->*holder));
        juce::MessageManager::callAsync ([done] {});
        onFinished (finished);
    });
    keepOpenedDialogOverEditor (editor);
}

void askYesNo (MainComponent& editor, const juce::String& title, const juce::String& message,
               const juce::String& confirmText, std::function<void (bool)> onAnswer)
{
    if (editor.askToConfirm)
    {
        editor.askToConfirm (title, message, confirmText, std::move (onAnswer));
        return;
    }

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, confirmText, "Cancel",
                                        &editor,
                                        juce::ModalCallbackFunction::create (
                                            [safe = juce::WeakReference<MainComponent> (&editor),
                                             onAnswer = std::move (onAnswer)] (int result)
                                            {
                                                if (safe.get() != nullptr)
                                                    onAnswer (result == 1);
                                            }));
    keepOpenedDialogOverEditor (editor);
}
