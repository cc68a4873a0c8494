/*
 * Checks the light and dark colour palettes against fixed tables, both by field and by position in
 * memory, and then checks that those colours reach a look-and-feel and the editor. The plain test
 * compares freshly built palettes with paletteTable, while the fixture tests go through the global
 * darkThemeEnabled flag and the user settings, which outlive a single test. For that reason the
 * fixture resets both around each test. expectLookAndFeelFollows is the common last step: it looks
 * up the ids in appliedIds and compares them with the palette a test expects to be active.
 */
#include "looks/BrindlexLookAndFeel.h"
#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "editor/MainComponent.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
struct PaletteEntry
{
    const char* name;
    // A pointer to member, so one row can read the same field from the light palette and from the
    // dark one.
    juce::uint32 ThemePalette::*member;
    juce::uint32 light;
    juce::uint32 dark;
};

// Builds the message text and the member pointer from one word, so a row can't report one field
// while testing another, and a misspelt field doesn't compile.
#define ENTRY(name, light, dark) { #name, &ThemePalette::name, light, dark }
// Row order matters: row i is compared with the i-th 32-bit value of the struct, so rows must
// stand in the order the fields are declared. Values are ARGB, so 0xff151518 is fully opaque.
const PaletteEntry paletteTable[] = {
    ENTRY (windowBackground, 0xfff4f4f5, 0xff151518),
    ENTRY (panelBackground, 0xffe9e8e4, 0xff1c1c20),
    ENTRY (surfaceBackground, 0xfff2f1ed, 0xff2a2a30),
    ENTRY (popupBackground, 0xfff5f3ef, 0xff313138),
    ENTRY (controlBackground, 0xfff7f6f3, 0xff38383f),
    ENTRY (controlRaised, 0xfffaf9f7, 0xff38383f),
    ENTRY (controlRecessed, 0xffd6d5d1, 0xff151518),
    ENTRY (controlPressed, 0xffcccbc7, 0xff1a1a1e),
    ENTRY (border, 0xffc8c7c3, 0xff3e3e44),
    ENTRY (borderStrong, 0xffb8b7b3, 0xff4e4e55),
    ENTRY (textPrimary, 0xff2a2926, 0xffe8e8ed),
    ENTRY (textSecondary, 0xff5a5955, 0xffc4c4cc),
    ENTRY (textMuted, 0xff8a8985, 0xff9a9aa3),
    ENTRY (textDisabled, 0xffa5a4a0, 0xffb4b4bc),
    ENTRY (accent, 0xff4a9aea, 0xff4a9aea),
    ENTRY (accentPressed, 0xff3580cc, 0xff3580cc),
    ENTRY (accentBright, 0xff4a95e5, 0xff6ab8f0),
    ENTRY (landingCardFill, 0xffffffff, 0xff2a2a30),
    ENTRY (landingCardBorder, 0xffe2e2e5, 0xff4e4e55),
    ENTRY (spare19, 0xfffcfcfd, 0xff313138),
    ENTRY (spare20, 0xff17181b, 0xffe8e8ed),
    ENTRY (spare21, 0xff6b7078, 0xff9a9aa3),
    ENTRY (secondaryButtonOff, 0xffd6d5d1, 0xff1a1a1e),
    ENTRY (secondaryButtonTextOff, 0xff8a8985, 0xffc4c4cc),
    ENTRY (spare24, 0xfffaf9f7, 0xff38383f),
    ENTRY (spare25, 0xff2a2926, 0xffe8e8ed),
    ENTRY (spare26, 0xfff5f5f6, 0xff1a1a1e),
    ENTRY (spare27, 0xffeef2f8, 0xff38383f),
    ENTRY (spare28, 0xffcfd3da, 0xff4e4e55),
    ENTRY (spare29, 0xff8ca0c5, 0xff9a9aa3),
    ENTRY (waveformBackground, 0xfffafafa, 0xff1a1a1e),
    ENTRY (waveformBorder, 0xffe8e8eb, 0xff3e3e44),
    ENTRY (waveformStroke, 0xff111111, 0xffa8b0bc),
    ENTRY (spare33, 0xff111111, 0xff889099),
    ENTRY (cardButtonBackground, 0xfff7f6f3, 0xff38383f),
    ENTRY (spare35, 0xffc8c7c3, 0xff4e4e55),
    ENTRY (cardButtonText, 0xff2a2926, 0xffe8e8ed),
};
#undef ENTRY

// Views the palette as a flat array, which lets a test notice two swapped fields that lookups by
// name would accept. The copy takes its length from the palette, so the struct must consist of
// exactly 37 colours, 37 * 4 = 148 bytes.
std::array<juce::uint32, 37> rawColours (const ThemePalette& palette)
{
    std::array<juce::uint32, 37> raw {};
    std::memcpy (raw.data(), &palette, sizeof (palette));
    return raw;
}

// Colour ids the palette sets on a look-and-feel, with the entry each takes.
struct IdEntry
{
    int id;
    juce::uint32 ThemePalette::*member; // nullptr: opaque white
};

// A colour id added to or dropped from the palette's application needs the same change here. Ids
// outside this list, such as TextButton::buttonColourId, are expected to keep their colour.
const IdEntry appliedIds[] = {
    { juce::Label::textColourId, &ThemePalette::textPrimary },
    { juce::TextEditor::textColourId, &ThemePalette::textPrimary },
    { juce::TextEditor::backgroundColourId, &ThemePalette::controlBackground },
    { juce::TextEditor::outlineColourId, &ThemePalette::border },
    { juce::TextEditor::focusedOutlineColourId, &ThemePalette::accent },
    { juce::TextEditor::highlightedTextColourId, &ThemePalette::textPrimary },
    { juce::ComboBox::textColourId, &ThemePalette::textPrimary },
    { juce::ComboBox::backgroundColourId, &ThemePalette::controlBackground },
    { juce::ComboBox::outlineColourId, &ThemePalette::border },
    { juce::ComboBox::arrowColourId, &ThemePalette::textMuted },
    { juce::PopupMenu::backgroundColourId, &ThemePalette::popupBackground },
    { juce::PopupMenu::textColourId, &ThemePalette::textPrimary },
    { juce::PopupMenu::highlightedBackgroundColourId, &ThemePalette::accent },
    { juce::PopupMenu::highlightedTextColourId, nullptr },
    { juce::TooltipWindow::backgroundColourId, &ThemePalette::popupBackground },
    { juce::TooltipWindow::textColourId, &ThemePalette::textPrimary },
    { juce::TooltipWindow::outlineColourId, &ThemePalette::border },
    { juce::TextButton::textColourOffId, &ThemePalette::textPrimary },
    { juce::TextButton::textColourOnId, &ThemePalette::textPrimary },
    { juce::ToggleButton::textColourId, &ThemePalette::textPrimary },
    { juce::ListBox::textColourId, &ThemePalette::textPrimary },
    { juce::ListBox::backgroundColourId, &ThemePalette::windowBackground },
};

void expectLookAndFeelFollows (juce::LookAndFeel& lf, const ThemePalette& palette, const char* theme)
{
    for (const auto& entry : appliedIds)
    {
        // The null test must come first, since reading through a null member pointer is undefined.
        const juce::uint32 expected = entry.member == nullptr ? 0xffffffff : palette.*(entry.member);
        EXPECT_EQ (lf.findColour (entry.id).getARGB(), expected) << theme << " id 0x" << std::hex << entry.id;
    }
}

// The flag is global and the settings are stored, so a theme chosen in one test would otherwise
// carry over into the next.
class ThemeSwitch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        darkThemeEnabled = false;
        getUserSettings()->clear();
    }

    void TearDown() override
    {
        darkThemeEnabled = false;
        getUserSettings()->clear();
    }
};
} // namespace

TEST (ThemePalette, EveryColourOfBothThemesInItsPlace)
{
    const auto light = rawColours (buildLightThemePalette());
    const auto dark = rawColours (buildDarkThemePalette());
    // Stops the test before the loop, whose index also runs through the two 37-element arrays.
    ASSERT_EQ (std::size (paletteTable), 37u);

    for (size_t i = 0; i < std::size (paletteTable); ++i)
    {
        const auto& row = paletteTable[i];
        EXPECT_EQ (light[i], row.light) << "light #" << i << " " << row.name;
        EXPECT_EQ (dark[i], row.dark) << "dark #" << i << " " << row.name;
        EXPECT_EQ (buildLightThemePalette().*(row.member), row.light) << row.name;
        EXPECT_EQ (buildDarkThemePalette().*(row.member), row.dark) << row.name;
    }
}

TEST_F (ThemeSwitch, ActivePaletteFollowsTheFlagAndNeverChanges)
{
    // Keeps the address as well as the colours: switching away and back must return the same
    // object, so references held by callers stay valid.
    const auto* light = &getThemePalette();
    EXPECT_EQ (rawColours (*light), rawColours (buildLightThemePalette()));

    darkThemeEnabled = true;
    const auto* dark = &getThemePalette();
    EXPECT_EQ (rawColours (*dark), rawColours (buildDarkThemePalette()));

    darkThemeEnabled = false;
    EXPECT_EQ (&getThemePalette(), light);
    darkThemeEnabled = true;
    EXPECT_EQ (&getThemePalette(), dark);
    EXPECT_EQ (rawColours (*dark), rawColours (buildDarkThemePalette()));
}

TEST_F (ThemeSwitch, ApplyingAPaletteReplacesItsIdsAndKeepsTheRest)
{
    // Red stands on an id the palette sets and must vanish; 0xff123456 stands on one it doesn't
    // set and must survive. The same object takes light and then dark, so the second pass also
    // proves that earlier palette colours are overwritten.
    juce::LookAndFeel_V4 lf;
    lf.setColour (juce::Label::textColourId, juce::Colours::red);
    lf.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff123456));

    for (bool dark : { false, true })
    {
        const auto palette = dark ? buildDarkThemePalette() : buildLightThemePalette();
        applyThemePaletteToLookAndFeel (lf, palette);
        expectLookAndFeelFollows (lf, palette, dark ? "dark" : "light");
        EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff123456u);
    }
}

TEST_F (ThemeSwitch, EditorReadsTheStoredThemeAndItsSwitchRecoloursAndStores)
{
    // Stored before the editor is built, because the constructor is where the setting is expected
    // to be read. The inner scope destroys that editor before the next one exists.
    getUserSettings()->setValue (SettingsKeys::uiDarkThemeEnabled, true);
    {
        MainComponent editor;
        EXPECT_TRUE (darkThemeEnabled);
        expectLookAndFeelFollows (editor.getBrindlexLookAndFeel(), buildDarkThemePalette(), "stored dark");
    }

    MainComponent editor;
    editor.onThemeToggle (false);
    EXPECT_FALSE (darkThemeEnabled);
    // The fallback is true, so a false result can only come from a stored value and not from an
    // absent key.
    EXPECT_FALSE (getUserSettings()->getBoolValue (SettingsKeys::uiDarkThemeEnabled, true));
    expectLookAndFeelFollows (editor.getBrindlexLookAndFeel(), buildLightThemePalette(), "switched to light");

    editor.onThemeToggle (true);
    EXPECT_TRUE (darkThemeEnabled);
    expectLookAndFeelFollows (editor.getBrindlexLookAndFeel(), buildDarkThemePalette(), "switched to dark");

    // Saved at once: the file already holds the new theme.
    auto xml = juce::parseXML (getUserSettings()->getFile());
    // parseXML returns null for an absent or malformed file, so this has to stop the test before
    // the pointer is used.
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("uiDarkThemeEnabled"));

    // Switching back gives exactly the first colours again.
    editor.onThemeToggle (false);
    expectLookAndFeelFollows (editor.getBrindlexLookAndFeel(), buildLightThemePalette(), "back to light");
}

TEST_F (ThemeSwitch, WithoutASettingTheEditorStartsLight)
{
    // SetUp has emptied the settings, so no theme key exists and the editor must fall back to
    // light.
    MainComponent editor;
    EXPECT_FALSE (darkThemeEnabled);
    expectLookAndFeelFollows (editor.getBrindlexLookAndFeel(), buildLightThemePalette(), "default");
}
