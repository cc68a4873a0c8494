#pragma once

// An editor in its window on fresh settings, for the Preferences window as the
// editor opens it.
#include "editor/EditorTestDriving.h"
#include "preferences/PreferencesWindow.h"

#include <gtest/gtest.h>

class PreferencesInEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        getUserSettings()->clear();
        saveSettingsNow();
        window = editor_test::showEditorWindow (editor);
        editor_test::pump (100);
    }

    void TearDown() override
    {
        window.reset();
        editor_test::pump (50);
        getUserSettings()->clear();
        saveSettingsNow();
    }

    PreferencesContent& content()
    {
        auto* w = editor->getPreferencesWindow();
        EXPECT_NE (w, nullptr);
        return *w->getPreferencesContent();
    }

    MainComponent* editor = nullptr;
    std::unique_ptr<juce::DocumentWindow> window;
};
