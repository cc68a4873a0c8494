// A question box given a size that leaves its buttons out is laid out again
// with every button inside; a box that shows its buttons is left alone.
#include "application/AlertButtonsKept.h"
#include "editor/EditorTestDriving.h"

#include <gtest/gtest.h>

namespace
{
juce::AlertWindow* openAlert()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); alert != nullptr && alert->isVisible())
            return alert;
    return nullptr;
}

bool everyButtonInside (juce::AlertWindow& alert)
{
    int buttons = 0;
    for (auto* child : alert.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
        {
            ++buttons;
            if (! alert.getLocalBounds().contains (child->getBounds()))
                return false;
        }
    return buttons == 3;
}
} // namespace

TEST (AlertButtonsKept, ABoxCutOffBelowItsTextGetsItsButtonsBack)
{
    for (const bool kept : { false, true })
    {
        SCOPED_TRACE (kept ? "kept" : "not kept");
        juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, "Save changes?",
                                               "The samples in this session have changes that are not saved.\n\n"
                                               "Save them before quitting? If you don't save, the changes are lost.",
                                               "Save", "Don't Save", "Cancel", nullptr,
                                               juce::ModalCallbackFunction::create ([] (int) {}));
        ASSERT_TRUE (editor_test::pumpUntil ([] { return openAlert() != nullptr; }, 5000));
        auto* alert = openAlert();
        editor_test::pump (100);
        ASSERT_TRUE (everyButtonInside (*alert));
        const auto full = alert->getBounds();

        AlertButtonsKept keeper;
        keeper.checkOpenAlerts();
        EXPECT_EQ (keeper.restored(), 0) << "a whole box was laid out again";

        // The size of the box before its buttons were added.
        alert->setSize (full.getWidth(), full.getHeight() / 2);
        editor_test::pump (100);
        ASSERT_FALSE (everyButtonInside (*alert));
        if (kept)
        {
            keeper.checkOpenAlerts();
            editor_test::pump (100);
                EXPECT_EQ (keeper.restored(), 1);
            EXPECT_TRUE (everyButtonInside (*alert));
            // Laid out afresh: every button inside, the window as big as the box.
            ASSERT_NE (alert->getPeer(), nullptr);
            EXPECT_EQ (alert->getPeer()->getBounds().getHeight(), alert->getHeight());
        }
        else
        {
            EXPECT_FALSE (everyButtonInside (*alert)) << "the box mended itself";
        }
        alert->exitModalState (0);
        editor_test::pump (100);
    }
}
