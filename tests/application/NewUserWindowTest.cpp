// The real program under a window manager (openbox) on the test's X server,
// from a settings folder nobody has used, driven with xdotool as a new user
// would: New upload, pick notes, find loops, then switch the theme, the mode
// and One Shot back to Loop, and click into a Root box and out. Every card's
// buttons must show the active palette, Zoom must stay, and the card must
// read as before. The steps' screenshots are kept in test-artefacts.
//
// Where to click is taken from an editor in this process that is sized and
// switched exactly as the program's window: the same layout code places both.
#include "support/ScreenCapture.h"

#include "looks/ThemePalette.h"
#include "settings/AppSettings.h"
#include "editor/EditorTestDriving.h"
#include "editor/ImportDialogWindow.h"
#include "editor/ImportModeDialog.h"
#include "editor/MainComponent.h"
#include "editor/SampleCardComponent.h"
#include "editor/SampleCardLookAndFeels.h"
#include "editor/UnsavedChanges.h"

#include "ClickThroughSupport.h"
#include "LaunchSupport.h"
#include "MenuWindows.h"
#include "support/TestEnvironment.h"
#include "support/WindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace
{
using namespace click_through;
using namespace launch_support;
using namespace std::chrono_literals;

using editor_test::pump;

bool installedInNewUserWindow (const char* program)
{
    return juce::File ("/usr/bin").getChildFile (program).existsAsFile();
}

// openbox for as long as this lives.
class WindowManager
{
public:
    explicit WindowManager (const juce::File& home)
    {
        pid = spawnProgram ("/usr/bin/openbox", {}, { "DISPLAY=" + testing_support::testDisplay(),
                                                      "HOME=" + home.getFullPathName(), "PATH=/usr/bin:/bin" },
                            home.getChildFile ("openbox.txt"));
        // The program must not map its window before openbox holds the screen;
        // the earlier openbox on this server left its root properties behind,
        // so only the selection tells.
        for (int i = 0; i < 200 && pid > 0 && ! testing_support::windowManagerOwnsScreen(); ++i)
            std::this_thread::sleep_for (50ms);
    }

    ~WindowManager()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    bool running() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0 && testing_support::windowManagerOwnsScreen(); }

private:
    pid_t pid = -1;
};

// A looped note as the shadow editor's card: the layout needs only the name and the loop.
SampleModel modelNote (const juce::String& name, int root)
{
    auto s = editor_test::loopedNote (root, 48000);
    s.fileName = name;
    return s;
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The program's window as the user sees it, with the place of the editor in it.
class NewUserWindowProgramWindow
{
public:
    NewUserWindowProgramWindow (unsigned long id, int menuBarHeight) : window (id), top (menuBarHeight) {}

    juce::Image capture() const { return editor_test::captureX11WindowImage (window); }

    juce::Image settledCapture (const juce::String& artefact) const
    {
        // Two equal captures in a row: nothing is still being drawn.
        auto previous = capture();
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            std::this_thread::sleep_for (300ms);
            auto next = capture();
            if (next.isValid() && previous.isValid() && sameIn (next, previous, next.getBounds()))
                break;
            previous = next;
        }
        save (previous, artefact);
        return previous;
    }

    static bool sameIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        return differences (a, b, area).isEmpty();
    }

    // Where two captures differ inside the area: empty when nowhere. The
    // first one is kept as an artefact with the differing pixels marked.
    static juce::String differences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area,
                                     const juce::String& artefact = {})
    {
        if (a.getBounds() != b.getBounds())
            return "different sizes";
        area = area.getIntersection (a.getBounds());
        auto marked = a.createCopy();
        juce::StringArray spots;
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    if (count++ < 6)
                        spots.add (juce::String (x) + "," + juce::String (y));
                    marked.setPixelAt (x, y, juce::Colours::magenta);
                }
        if (count > 0 && artefact.isNotEmpty())
            save (marked, artefact);
        return count == 0 ? juce::String() : juce::String (count) + " pixels, at " + spots.joinIntoString (" ");
    }


    static void save (const juce::Image& image, const juce::String& name)
    {
        const auto folder = testing_support::binaryDir().getChildFile ("test-artefacts");
        folder.createDirectory();
        const auto file = folder.getChildFile ("new-user-window-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (image.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << name;
    }

    // In the window's pixels, where a component of the shadow editor lies.
    juce::Rectangle<int> onScreen (const juce::Component& c, const MainComponent& editor) const
    {
        return editor.getLocalArea (&c, c.getLocalBounds()).translated (0, top);
    }

    void click (juce::Point<int> at) const
    {
        run ({ "xdotool", "mousemove", "--window", juce::String ((juce::int64) window), juce::String (at.x),
               juce::String (at.y), "click", "1" });
        std::this_thread::sleep_for (400ms);
    }

    void click (const juce::Component& c, const MainComponent& editor) const { click (onScreen (c, editor).getCentre()); }

    unsigned long window;
    int top;
};

// A window of the program other than the main one, found by its title.
std::optional<juce::String> waitForWindowNamed (const juce::String& title, int quarterSeconds = 60)
{
    for (int attempt = 0; attempt < quarterSeconds; ++attempt)
    {
        const auto ids = run ({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });
        if (ids.isNotEmpty())
            return juce::StringArray::fromLines (ids)[0];
        std::this_thread::sleep_for (250ms);
    }
    return std::nullopt;
}

int windowHeight (const juce::String& id)
{
    const auto lines = juce::StringArray::fromLines (run ({ "xdotool", "getwindowgeometry", "--shell", id }));
    for (auto& line : lines)
        if (line.startsWith ("HEIGHT="))
            return line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
    return 0;
}

void clickInWindowInNewUserWindow (const juce::String& id, juce::Point<int> at)
{
    run ({ "xdotool", "mousemove", "--window", id, juce::String (at.x), juce::String (at.y), "click", "1" });
    std::this_thread::sleep_for (400ms);
}

// Where the import mode dialog's buttons lie in its window, from the same
// dialog opened here.
struct ImportDialogSpots
{
    juce::Point<int> findNewLoops, xray;
};

ImportDialogSpots importDialogSpots()
{
    auto* window = launchImportDialogWindow (std::make_unique<ImportModeDialogComponent> (false, 0, [] (ImportDialogSelection) {}),
                                             "Import Mode", nullptr);
    pump (100);
    auto* dialog = dynamic_cast<ImportModeDialogComponent*> (window->getContentComponent());
    ImportDialogSpots spots;
    spots.findNewLoops = window->getLocalPoint (&dialog->findNewLoopButton, dialog->findNewLoopButton.getLocalBounds().getCentre());
    dialog->findNewLoopButton.triggerClick();
    pump (100);
    spots.xray = window->getLocalPoint (&dialog->xrayButton, dialog->xrayButton.getLocalBounds().getCentre());
    window->exitModalState (0);
    delete window;
    pump (50);
    return spots;
}


// Where "Don't Save" lies in the question the program asks when it quits
// with unsaved samples, from the same question asked here.
AlertButtonSpot dontSaveSpot()
{
    showUnsavedChangesAlert (nullptr, makeUnsavedChangesQuestion ({}, "quitting"), [] (UnsavedChangesChoice) {});
    return buttonInShownAlert ("Don't Save");
}

// Where Choose lies in the folder chooser that Folder opens, from the shadow
// editor's own chooser (JUCE's dialog, the same size everywhere).
juce::Point<int> chooseSpot (MainComponent& shadow)
{
    shadow.folderButton.onClick();
    pump (100);
    juce::Point<int> spot;
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
    {
        if (auto* choose = editor_test::findTextButton (*dialog, "Choose"))
            spot = dialog->getLocalPoint (choose, choose->getLocalBounds().getCentre());
        dialog->exitModalState (0);
    }
    pump (100);
    return spot;
}

// Where Replace lies in the question the program asks when the chosen folder
// holds an earlier export: the shadow editor asks it about the same folder.
AlertButtonSpot replaceSpot (MainComponent& shadow, const juce::File& folder)
{
    shadow.launchFileChooser = [folder] (const juce::String&, const juce::File&, int,
                                         std::function<void (const juce::File&)> onChosen) { onChosen (folder); };
    shadow.folderButton.onClick();
    shadow.launchFileChooser = nullptr;
    return buttonInShownAlert ("Replace");
}

// What a folder export left on the disk: every visible file under the folder
// by its path in it, with its modification time; empty while the export is
// still under way (its hidden staging folder is there) or no preset is in.
std::map<juce::String, juce::Time> finishedExport (const juce::File& folder)
{
    std::map<juce::String, juce::Time> files;
    bool preset = false;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories
                                                                                   | juce::File::ignoreHiddenFiles))
        if (entry.getFile().existsAsFile())
        {
            files[entry.getFile().getRelativePathFrom (folder)] = entry.getModificationTime();
            preset = preset || ! entry.getFile().hasFileExtension ("wav");
        }
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().startsWithChar ('.'))
            return {};
    return preset ? files : std::map<juce::String, juce::Time> {};
}

// Waits for the export's files to be on the disk and to stay as they are.
std::map<juce::String, juce::Time> waitForExport (const juce::File& folder,
                                                  const std::function<bool (const std::map<juce::String, juce::Time>&)>& done)
{
    std::map<juce::String, juce::Time> last;
    for (int attempt = 0; attempt < 240; ++attempt)
    {
        auto now = finishedExport (folder);
        if (! now.empty() && done (now) && now == last)
            return now;
        last = std::move (now);
        std::this_thread::sleep_for (500ms);
    }
    return {};
}

juce::String listed (const std::map<juce::String, juce::Time>& files)
{
    juce::StringArray names;
    for (const auto& [name, time] : files)
        names.add (name);
    return names.joinIntoString (", ");
}

// The card buttons whose colours the theme sets, with the fill and text the
// active palette gives them.
struct ButtonLook
{
    juce::Colour fill, text;
};

ButtonLook neutralCardButton()
{
    if (darkThemeEnabled)
        return { themeEntry (34), themeEntry (36) };
    return { juce::Colour (cardLightColours::buttonBackground), juce::Colour (cardLightColours::buttonText) };
}

// The most common colour inside the button and whether its text colour shows.
void checkButtonColours (const juce::Image& image, juce::Rectangle<int> area, const juce::String& what,
                         const ButtonLook& look)
{
    std::map<juce::uint32, int> counts;
    int textPixels = 0;
    const auto inner = area.reduced (4);
    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        for (int x = inner.getX(); x < inner.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            ++counts[c.getARGB()];
            // Text: far from the fill, towards the text colour (white on
            // white has none).
            if (distance (c, look.fill) > 150 && distance (c, look.text) < distance (c, look.fill))
                ++textPixels;
        }
    ASSERT_FALSE (counts.empty()) << what;
    const auto fill = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; })->first;
    EXPECT_LT (distance (juce::Colour (fill), look.fill), 12)
        << what << " is filled with " << juce::Colour (fill).toDisplayString (false) << ", the palette gives "
        << look.fill.toDisplayString (false);
    EXPECT_GE (textPixels, 6) << what << ": its text in " << look.text.toDisplayString (false) << " does not show";
}

void checkCards (const juce::Image& image, const NewUserWindowProgramWindow& window, MainComponent& shadow, const juce::String& step)
{
    const auto look = neutralCardButton();
    for (int i = 0; i < (int) shadow.samples.size(); ++i)
    {
        auto* card = shadow.sampleCardAt (i);
        ASSERT_NE (card, nullptr);
        for (auto* b : { &card->moveBothToggle, &card->snapshotResetButton, &card->applyToAllButton,
                         &card->playFromStartButton, &card->playFullButton })
        {
            ASSERT_TRUE (b->isVisible()) << b->getButtonText();
            checkButtonColours (image, window.onScreen (*b, shadow),
                                step + ", card " + juce::String (i + 1) + " \"" + b->getButtonText() + "\"", look);
        }
        // Zoom: the slider's track is drawn, not an empty panel.
        const auto zoom = window.onScreen (card->zoomSlider, shadow);
        ASSERT_FALSE (zoom.isEmpty()) << step;
        std::set<juce::uint32> colours;
        for (int x = zoom.getX(); x < zoom.getRight(); ++x)
            colours.insert (image.getPixelAt (x, zoom.getCentreY()).getARGB());
        EXPECT_GE (colours.size(), 3u) << step << ", card " << i + 1 << ": no Zoom slider at " << zoom.toString();
    }
}

// Folder, Choose in the program's folder chooser, then the same again: the
// second time the program asks its own Replace question, answered Replace.
// The folder on the disk is checked after each export, and one click on File
// after each export opens its menu.
void exportTwiceThenOpenFile (const NewUserWindowProgramWindow& window, MainComponent& shadow, const juce::File& documents,
                              const juce::String& tag)
{
    const menu_windows::BarGeometry bar (windowBoundsOnScreen (window.window));

    // Back to Easy, where the header shows Zip and Folder (Expert keeps them
    // on its Export tab). Clicked again when the header did not change.
    const auto expert = window.capture();
    shadow.easyModeButton.triggerClick();
    pump (50);
    const auto folderArea = window.onScreen (shadow.folderButton, shadow);
    ASSERT_TRUE (shadow.folderButton.isVisible() && ! folderArea.isEmpty());
    bool easy = false;
    for (int attempt = 0; attempt < 4 && ! easy; ++attempt)
    {
        window.click (shadow.easyModeButton, shadow);
        easy = ! NewUserWindowProgramWindow::sameIn (window.settledCapture (tag + "8-easy"), expert, folderArea);
    }
    ASSERT_TRUE (easy) << "Easy did not bring the header back";
    const auto choose = chooseSpot (shadow);
    ASSERT_NE (choose, juce::Point<int>()) << "no Choose button in the folder chooser";

    // A first click can go to the window manager's focus hand-over: click again
    // only when no chooser opened.
    auto openChooser = [&] (const juce::String& step) -> std::optional<juce::String>
    {
        std::optional<juce::String> chooser;
        for (int attempt = 0; attempt < 4 && ! chooser; ++attempt)
        {
            window.click (shadow.folderButton, shadow);
            chooser = waitForWindowNamed ("Export Folder", 40);
        }
        if (chooser)
        {
            std::this_thread::sleep_for (500ms);
            NewUserWindowProgramWindow::save (editor_test::captureX11WindowImage ((unsigned long) chooser->getLargeIntValue()),
                                 tag + step);
        }
        return chooser;
    };
    // Choose again while the chooser is still there after a while.
    auto pressChoose = [&] (const juce::String& chooser)
    {
        for (int attempt = 0; attempt < 4 && waitForWindowNamed ("Export Folder", 1).has_value(); ++attempt)
        {
            clickInWindowInNewUserWindow (chooser, choose);
            for (int wait = 0; wait < 20 && waitForWindowNamed ("Export Folder", 1).has_value(); ++wait)
                std::this_thread::sleep_for (250ms);
        }
        return ! waitForWindowNamed ("Export Folder", 1).has_value();
    };

    // The first export: the chooser proposes a new folder in Documents.
    const auto first = openChooser ("9-export-chooser-first");
    ASSERT_TRUE (first.has_value()) << "Folder opened no chooser";
    ASSERT_TRUE (pressChoose (*first)) << "Choose did not close the chooser";
    ASSERT_FALSE (waitForWindowNamed ("Replace existing export\\?", 2).has_value())
        << "a new folder is replaced without asking";
    juce::File folder;
    for (int attempt = 0; attempt < 120 && folder == juce::File(); ++attempt)
    {
        const auto made = documents.findChildFiles (juce::File::findDirectories, false);
        if (made.size() == 1)
            folder = made[0];
        else
            std::this_thread::sleep_for (250ms);
    }
    ASSERT_NE (folder, juce::File()) << "no export folder in " << documents.getFullPathName();
    const auto exported = waitForExport (folder, [] (auto&) { return true; });
    ASSERT_FALSE (exported.empty()) << "the export did not finish in " << folder.getFullPathName();
    int wavs = 0;
    for (const auto& [name, time] : exported)
        wavs += name.endsWithIgnoreCase (".wav") ? 1 : 0;
    EXPECT_EQ (wavs, 2) << listed (exported);
    window.settledCapture (tag + "10-exported");
    EXPECT_TRUE (menu_windows::fileOpensAtTheFirstClick (bar, "after-export"));

    // The second export: beside the first with its name, and the program's
    // own question about the folder, never the chooser's about a "file".
    const auto replace = replaceSpot (shadow, folder);
    ASSERT_TRUE (replace.found()) << "no Replace button in the question";
    const auto second = openChooser ("11-export-chooser-again");
    ASSERT_TRUE (second.has_value()) << "Folder opened no chooser the second time";
    ASSERT_TRUE (pressChoose (*second)) << "Choose did not close the chooser the second time";
    auto question = waitForWindowNamed ("Replace existing export\\?");
    ASSERT_TRUE (question.has_value()) << "no Replace question about the earlier export";
    EXPECT_FALSE (waitForWindowNamed ("File already exists", 1).has_value());
    std::this_thread::sleep_for (300ms);
    NewUserWindowProgramWindow::save (editor_test::captureX11WindowImage ((unsigned long) question->getLargeIntValue()),
                         tag + "12-replace-question");
    // Answered again while it is still shown, as a busy machine can drop the first click.
    for (int attempt = 0; attempt < 10 && question.has_value(); ++attempt)
    {
        clickInWindowInNewUserWindow (*question, placedIn (*question, replace));
        question = waitForWindowNamed ("Replace existing export\\?", 4);
    }
    ASSERT_FALSE (question.has_value()) << "Replace did not answer the question";

    // Every file written anew, in the same folder under the same names.
    const auto again = waitForExport (folder, [&] (const auto& files)
    {
        for (const auto& [name, time] : files)
            if (auto earlier = exported.find (name); earlier != exported.end() && time <= earlier->second)
                return false;
        return true;
    });
    ASSERT_FALSE (again.empty()) << "the second export did not replace the files in " << folder.getFullPathName()
                                 << " (" << listed (finishedExport (folder)) << ")";
    EXPECT_EQ (listed (again), listed (exported));
    EXPECT_EQ (documents.findChildFiles (juce::File::findDirectories, false).size(), 1);
    window.settledCapture (tag + "13-exported-again");
    EXPECT_TRUE (menu_windows::fileOpensAtTheFirstClick (bar, "after-replace-and-export"));
}
} // namespace

TEST (NewUserWindow, SwitchesKeepEveryCardInThePaletteAndTheRootBoxAsItWas)
{
    ASSERT_TRUE (installedInNewUserWindow ("openbox") && installedInNewUserWindow ("xdotool")) << "scripts/install-deps.sh installs openbox and xdotool";

    for (const bool startDark : { false, true })
    {
        SCOPED_TRACE (startDark ? "started dark" : "started light");
        const juce::String tag = startDark ? "dark-start-" : "light-start-";
        auto home = testing_support::makeTempFolder ("new-user-window");
        WindowManager windowManager (home);
        ASSERT_TRUE (windowManager.running()) << home.getChildFile ("openbox.txt").loadFileAsString();

        // The privacy question answered, the first-start size of a 1600 x 1000 area.
        auto settings = home.getChildFile (".config/Brindlex/Brindlex.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n")
                                  + "  <VALUE name=\"sentryConsentAsked\" val=\"1\"/>\n"
                                  + "  <VALUE name=\"firstRunGuidedToursNeverAutoShow\" val=\"1\"/>\n"
                                  + "  <VALUE name=\"mainWindowBounds\" val=\"20,20,1600,1000\"/>\n"
                                  + "  <VALUE name=\"uiDarkThemeEnabled\" val=\"" + (startDark ? "1" : "0") + "\"/>\n"
                                  + "</PROPERTIES>\n");
        // Exports are proposed in Documents.
        home.getChildFile ("Documents").createDirectory();
        editor_test::writeSteadyNote (home, "Pad A2.wav", 110.0);
        editor_test::writeSteadyNote (home, "Pad C3.wav", 130.81);

        const auto spots = importDialogSpots();
        const auto dontSave = dontSaveSpot();
        ASSERT_TRUE (dontSave.found());
        const auto bounds = runAndClose (home, [&] (unsigned long id)
        {
            // The shadow editor, sized as the program's content. A busy machine
            // can still be resizing the window when it first looks settled, so
            // the size is taken again before each judgement.
            const int menuBar = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
            NewUserWindowProgramWindow window (id, menuBar);
            darkThemeEnabled = startDark;
            MainComponent shadow;
            const auto followWindowSize = [&]
            {
                Display* display = XOpenDisplay (nullptr);
                if (display == nullptr)
                    return;
                XWindowAttributes attributes {};
                XGetWindowAttributes (display, (Window) id, &attributes);
                XCloseDisplay (display);
                if (shadow.getWidth() != attributes.width || shadow.getHeight() != attributes.height - menuBar)
                    shadow.setSize (attributes.width, attributes.height - menuBar);
                shadow.resized();
            };
            followWindowSize();

            window.settledCapture (tag + "1-landing");

            // New upload, every note of the home folder, find new loops with X-ray.
            // A first click can go to the window manager's focus hand-over: as
            // a user would, click again when nothing opened.
            std::optional<juce::String> chooser;
            for (int attempt = 0; attempt < 4 && ! chooser; ++attempt)
            {
                window.click (shadow.importButton, shadow);
                chooser = waitForWindowNamed ("Import audio files or folders", 40);
            }
            ASSERT_TRUE (chooser.has_value());
            const auto geometry = run ({ "xdotool", "getwindowgeometry", "--shell", *chooser });
            const auto size = juce::StringArray::fromLines (geometry);
            const int cw = size[3].fromFirstOccurrenceOf ("=", false, false).getIntValue();
            const int ch = size[4].fromFirstOccurrenceOf ("=", false, false).getIntValue();
            clickInWindowInNewUserWindow (*chooser, { cw / 2, ch / 2 });
            run ({ "xdotool", "key", "--window", *chooser, "ctrl+a", "Return" });

            const auto modeDialog = waitForWindowNamed ("Import Mode");
            ASSERT_TRUE (modeDialog.has_value()) << "no import mode question";
            // A busy machine can drop a click while the dialog takes focus: the
            // window grows when the algorithms unfold, and goes once one is chosen.
            const int foldedHeight = windowHeight (*modeDialog);
            for (int attempt = 0; attempt < 4 && windowHeight (*modeDialog) <= foldedHeight; ++attempt)
            {
                clickInWindowInNewUserWindow (*modeDialog, spots.findNewLoops);
                for (int wait = 0; wait < 20 && windowHeight (*modeDialog) <= foldedHeight; ++wait)
                    std::this_thread::sleep_for (250ms);
            }
            ASSERT_GT (windowHeight (*modeDialog), foldedHeight) << "\"Find New Loops\" did not unfold the algorithms";
            for (int attempt = 0; attempt < 4 && waitForWindowNamed ("Import Mode", 1).has_value(); ++attempt)
            {
                clickInWindowInNewUserWindow (*modeDialog, spots.xray);
                for (int wait = 0; wait < 20 && waitForWindowNamed ("Import Mode", 1).has_value(); ++wait)
                    std::this_thread::sleep_for (250ms);
            }

            // The import expands the header as it starts.
            shadow.samples = { modelNote ("Pad A2.wav", 45), modelNote ("Pad C3.wav", 48) };
            shadow.headerCollapsed = false;
            shadow.rebuildSampleCards();
            shadow.resized();
            pump (50);

            // The cards are there once the first root box shows its note.
            auto image = window.settledCapture (tag + "2-imported");
            bool cardsShown = false;
            for (int attempt = 0; attempt < 60 && ! cardsShown; ++attempt)
            {
                followWindowSize();
                const auto root = window.onScreen (shadow.sampleCardAt (0)->rootEditor, shadow);
                cardsShown = distance (image.getPixelAt (root.getX() + 4, root.getCentreY()),
                                       startDark ? themeEntry (4) : juce::Colour (0xfff7f6f3)) < 12;
                if (! cardsShown)
                {
                    std::this_thread::sleep_for (500ms);
                    image = window.settledCapture (tag + "2-imported");
                }
            }
            ASSERT_TRUE (cardsShown) << "no cards after the import (test-artefacts new-user-window-" << tag << "2), "
                                     << (waitForWindowNamed ("Import Mode", 1).has_value() ? "the import mode question still open"
                                                                                          : "the shadow editor placed at " + shadow.getBounds().toString());
            checkCards (image, window, shadow, "after the import");

            // The theme, switched live.
            // The switch's sun half for light, its moon half for dark.
            const auto toggle = window.onScreen (shadow.themeToggleButton, shadow);
            window.click ({ startDark ? toggle.getX() + toggle.getWidth() / 4 : toggle.getRight() - toggle.getWidth() / 4,
                            toggle.getCentreY() });
            shadow.themeToggleButton.onToggle (! startDark);
            pump (50);
            image = window.settledCapture (tag + "3-theme-switched");
            checkCards (image, window, shadow, "after the theme switch");

            // Expert, then One Shot and back to Loop for the whole set.
            window.click (shadow.expertModeButton, shadow);
            shadow.expertModeButton.triggerClick();
            pump (50);
            const auto expert = window.settledCapture (tag + "4-expert");
            checkCards (expert, window, shadow, "in Expert");

            window.click (shadow.oneShotModeButton, shadow);
            shadow.oneShotModeButton.triggerClick();
            pump (50);
            window.settledCapture (tag + "5-one-shot");
            window.click (shadow.loopModeButton, shadow);
            shadow.loopModeButton.triggerClick();
            pump (50);
            image = window.settledCapture (tag + "6-loop-again");
            checkCards (image, window, shadow, "after One Shot and back to Loop");
            const auto cardsArea = window.onScreen (shadow.cardsViewport, shadow);
            // A few pixels of the texts' smoothing may come out differently
            // (measured: about 50); a missing control is hundreds.
            const auto changed = NewUserWindowProgramWindow::differences (image, expert, cardsArea, tag + "6-differences");
            EXPECT_LT (changed.upToFirstOccurrenceOf (" ", false, false).getIntValue(), 200)
                << "the cards do not look as before One Shot: " << changed << " (test-artefacts new-user-window-" << tag
                << "4 and 6)";

            // Into the first Root box and out on the card's empty middle.
            const auto beforeRoot = image;
            auto& card = *shadow.sampleCardAt (0);
            window.click (card.rootEditor, shadow);
            const auto root = window.onScreen (card.rootEditor, shadow);
            window.click ({ root.getX() + 400, root.getBottom() + 14 }); // the card, beside its Seamless Match bar
            image = window.settledCapture (tag + "7-root-box-left");
            // The name, the info line and the note in the box (inside its frame,
            // which the box's own editor draws a shade differently at the corners).
            for (auto area : { window.onScreen (card.exportNameLabel, shadow), window.onScreen (card.infoLabel, shadow),
                               window.onScreen (card.rootEditor, shadow).reduced (3) })
                EXPECT_EQ (NewUserWindowProgramWindow::differences (image, beforeRoot, area, tag + "7-differences"), "")
                    << "the card's name or root changed (test-artefacts new-user-window-" << tag << "7)";

            if (! startDark)
                exportTwiceThenOpenFile (window, shadow, home.getChildFile ("Documents"), tag);

            // Quitting asks about the unsaved samples: they are not kept.
            requestWindowClose (id);
            const auto question = waitForWindowNamed ("Save changes\\?");
            ASSERT_TRUE (question.has_value()) << "no question about the unsaved samples";
            clickInWindowInNewUserWindow (*question, placedIn (*question, dontSave));
            // A busy machine can show the question before it takes clicks: answer
            // again while it is still there.
            for (int again = 0; again < 10 && waitForWindowNamed ("Save changes\\?", 4).has_value(); ++again)
                if (const auto still = waitForWindowNamed ("Save changes\\?", 1))
                    clickInWindowInNewUserWindow (*still, placedIn (*still, dontSave));
            if (const auto unanswered = waitForWindowNamed ("Save changes\\?", 1))
                ADD_FAILURE() << "\"Don't Save\" at " << dontSave.toString() << " did not answer the question, its window "
                              << run ({ "xdotool", "getwindowgeometry", *unanswered }).replace ("\n", "; ");
        });
        EXPECT_TRUE (bounds.has_value());
        darkThemeEnabled = false;
    }
}
