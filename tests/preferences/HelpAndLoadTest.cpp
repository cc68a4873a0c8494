// The Help commands and the plug-in load test through the editor's command
// handler: boxes are read through the editor's message box hook, links
// through an injected opener (no browser or mail program starts), and the
// load test's chooser is answered by the test.
#include "editor/BrindlexMenuBar.h"
#include "editor/EditorTestDriving.h"
#include "pluginhost/PluginTestSupport.h"
#include "preferences/HelpDialogs.h"
#include "preferences/PluginLoadTest.h"
#include "support/OutsidePrograms.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

// A message box the editor asked for, kept instead of shown. The test plays the user by calling
// answer with a button's number.
struct ShownBox
{
    juce::String title, message;
    juce::MessageBoxIconType icon;
    juce::StringArray buttons;
    std::function<void (int)> answer;
};

// Shows a real editor window whose ways out are replaced: message boxes, file choosers and links
// all end up in the lists below. The addresses and the opener are shared by the whole process, so
// TearDown has to put them back.
class HelpCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedAddresses = help_links::addresses();
        // Notes the link before it answers, so a failed attempt is listed in opened too.
        help_links::urlOpener() = [this] (const juce::URL& url)
        {
            opened.add (url.toString (true));
            return openerWorks;
        };
        // Fills in the editor pointer. The editor goes with the window, so the pointer must not be
        // used after window.reset().
        window = showEditorWindow (editor);
        editor->showMessageBox = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> answer)
        {
            ShownBox box { o.getTitle(), o.getMessage(), o.getIconType(), {}, std::move (answer) };
            for (int i = 0; i < o.getNumButtons(); ++i)
                box.buttons.add (o.getButtonText (i));
            // The box only joins the list and nothing is answered here, so the command returns
            // with the question still open.
            boxes.push_back (std::move (box));
        };
        editor->launchFileChooser = [this] (const juce::String& title, const juce::File& initial, int flags,
                                            std::function<void (const juce::File&)> onChosen)
        { choosers.push_back ({ title, initial, flags, std::move (onChosen) }); };
        pump (100);
    }

    void TearDown() override
    {
        // The window goes first, while the replaced opener and addresses are still in place. The
        // opener captures this fixture and must not stay behind after it.
        window.reset();
        pump (50);
        help_links::addresses() = savedAddresses;
        help_links::urlOpener() = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };
    }

    struct Chooser
    {
        juce::String title;
        juce::File initial;
        int flags = 0;
        std::function<void (const juce::File&)> onChosen;
    };

    // The load test's report for a chosen file.
    juce::String loadTestReport (const juce::File& chosen)
    {
        // Emptied so that the counts below cover this run alone. The chooser of this run stays in
        // the list afterwards for the caller to look at.
        boxes.clear();
        choosers.clear();
        editor->handleMenuCommand (MenuCommandIds::pluginLoadTest);
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // string, hence EXPECT followed by an early return.
        EXPECT_EQ (choosers.size(), 1u);
        if (choosers.empty())
            return {};
        choosers[0].onChosen (chosen);
        // The report is looked for only after the message loop has run, so the box may come from a
        // posted call.
        pump();
        EXPECT_EQ (boxes.size(), 1u);
        if (boxes.empty())
            return {};
        EXPECT_EQ (boxes[0].title, "Plugin load test");
        EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (boxes[0].buttons, juce::StringArray { "OK" });
        // The chosen path must come back unchanged in the first probe line.
        EXPECT_TRUE (boxes[0].message.startsWith ("Result (same path as Autosampler Load):\n\n[probe] phase=scan_start path="
                                                  + chosen.getFullPathName() + "\n"));
        return boxes[0].message;
    }

    help_links::Addresses savedAddresses;
    juce::StringArray opened;
    // Set to false to play a machine where no program takes the link.
    bool openerWorks = true;
    MainComponent* editor = nullptr;
    std::unique_ptr<juce::DocumentWindow> window;
    std::vector<ShownBox> boxes;
    std::vector<Chooser> choosers;
};

// Checks a successful report for its phases. The times differ from run to run, so the texts stop
// at "ms=". Only the presence of these lines is checked, not their order, except that RESULT=OK
// has to end the report.
void expectEveryPhase (const juce::String& report, const juce::String& format)
{
    for (const auto* line : { "[probe] phase=scan_end status=OK ms=", "[probe] phase=createPluginInstance_start sr=44100.0 block=512\n",
                              " instance=OK", "[probe] phase=setBusesLayout_prepare_start\n", "[probe] phase=prepareToPlay_end ms=",
                              "[probe] phase=releaseResources ms=", "[probe] done OK\n" })
        EXPECT_TRUE (report.contains (line)) << line << "\n" << report;
    EXPECT_TRUE (report.contains (" format=" + format)) << report;
    EXPECT_TRUE (report.endsWith ("[probe] RESULT=OK\n")) << report;
}
} // namespace

TEST_F (HelpCommands, EveryHelpCommandIsOfferedAndTheLoadTestHasNoItem)
{
    for (const int id : { 1013, 1015, 1018, 1019, 1020 })
        EXPECT_TRUE (MainComponent::isMenuCommandAvailable (id)) << id;
    for (int index = 0; index < 4; ++index)
    {
        // The predicate says yes to every command, and even then no menu may list 1018, although
        // the command itself is available above.
        const auto menu = BrindlexMenuBar::getMenuForIndex (index, [] (int) { return true; });
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            EXPECT_NE (it.getItem().itemID, 1018);
    }
}

TEST_F (HelpCommands, AboutShowsTheVersionWithoutAnIcon)
{
    editor->handleMenuCommand (MenuCommandIds::aboutBrindlex);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "About Brindlex");
    EXPECT_EQ (boxes[0].message, "Brindlex\nVersion 2.1.0");
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (boxes[0].buttons, juce::StringArray { "OK" });
}

TEST_F (HelpCommands, ContactOpensTheMailProgramOrShowsTheAddress)
{
    // Set before the command, as the link opened below has to carry this address.
    help_links::addresses().supportMail = "help@brindlex.test";
    editor->handleMenuCommand (MenuCommandIds::contactSupport);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "You need help?");
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (boxes[0].buttons, (juce::StringArray { "Support & Contact", "Close" }));
    EXPECT_EQ (boxes[0].message, "Use \"Support & Contact\" to open your mail app with our address already filled in.\n\n"
                                 "Nothing is sent until you press send in your mail program.");

    // Buttons are numbered as in JUCE's own boxes: 1 is the first and 0 the last.
    boxes[0].answer (0); // Close
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (boxes.size(), 1u);

    boxes[0].answer (1);
    ASSERT_EQ (opened.size(), 1);
    // The space in the subject has to be written as %20 to be valid in a link.
    EXPECT_EQ (opened[0], "mailto:help@brindlex.test?subject=Brindlex%20Support");
    EXPECT_EQ (boxes.size(), 1u);

    // No mail program: the address is shown instead.
    openerWorks = false;
    // Answers the first box a second time. The opener now reports failure, and that is what brings
    // up the second box.
    boxes[0].answer (1);
    ASSERT_EQ (boxes.size(), 2u);
    EXPECT_EQ (boxes[1].title, "Contact & support");
    EXPECT_EQ (boxes[1].message, "Could not open your mail app.\n\nEmail us at:\nhelp@brindlex.test");
    EXPECT_EQ (boxes[1].buttons, juce::StringArray { "OK" });

    // A build without an address offers only Close.
    help_links::addresses().supportMail = {};
    // The address is read again for each command, so emptying it takes effect without a new
    // editor.
    editor->handleMenuCommand (MenuCommandIds::contactSupport);
    ASSERT_EQ (boxes.size(), 3u);
    EXPECT_EQ (boxes[2].buttons, juce::StringArray { "Close" });
}

TEST_F (HelpCommands, WalkthroughTwiceIsOneWindowAndAClosedOneComesBackFresh)
{
    editor->handleMenuCommand (MenuCommandIds::walkthrough);
    pump();
    // Turns null when the window is deleted, so the test can wait for that without touching freed
    // memory.
    juce::Component::SafePointer<juce::DialogWindow> first (editor->getWalkthroughWindow());
    ASSERT_NE (first.getComponent(), nullptr);
    EXPECT_EQ (first->getName(), "Walkthrough");
    EXPECT_TRUE (first->isAlwaysOnTop());
    auto* content = dynamic_cast<LinkDialogContent*> (first->getContentComponent());
    ASSERT_NE (content, nullptr);
    // No page address in this build: the button cannot open anything.
    EXPECT_FALSE (content->openPageButton.isEnabled());

    // At its own size the parts fill the inner height exactly.
    auto alone = makeWalkthroughDialogContent();
    EXPECT_EQ (alone->getWidth(), 460);
    EXPECT_EQ (alone->getHeight(), 160);
    alone->resized();
    // Margins of 16 leave 460 - 32 = 428 across. Downwards, 16 + 24 and a gap of 10 give 50, 50 +
    // 48 and a gap of 14 give 112, and the buttons end at 112 + 32 = 144, which is 160 - 16. The
    // close button starts at 16 + 180 + 10 = 206.
    EXPECT_EQ (alone->headingLabel.getBounds(), juce::Rectangle<int> (16, 16, 428, 24));
    EXPECT_EQ (alone->messageLabel.getBounds(), juce::Rectangle<int> (16, 50, 428, 48));
    EXPECT_EQ (alone->openPageButton.getBounds(), juce::Rectangle<int> (16, 112, 180, 32));
    EXPECT_EQ (alone->closeButton.getBounds(), juce::Rectangle<int> (206, 112, 100, 32));

    editor->handleMenuCommand (MenuCommandIds::walkthrough);
    pump();
    // The second command must bring back the window that is already open, not replace it.
    EXPECT_EQ (editor->getWalkthroughWindow(), first.getComponent());

    // Closed by its title bar: the framework deletes it, and the editor lets go.
    first->closeButtonPressed();
    // The window is deleted later from the message loop, not inside closeButtonPressed, so the
    // test waits up to five seconds.
    ASSERT_TRUE (pumpUntil ([&] { return first == nullptr; }, 5000));
    EXPECT_EQ (editor->getWalkthroughWindow(), nullptr);

    // Set only after the first window has gone. The new window opening this page shows that its
    // content was built anew.
    help_links::addresses().walkthroughPage = "https://brindlex.test/walkthrough";
    editor->handleMenuCommand (MenuCommandIds::walkthrough);
    pump();
    auto* fresh = editor->getWalkthroughWindow();
    ASSERT_NE (fresh, nullptr);
    auto* freshContent = dynamic_cast<LinkDialogContent*> (fresh->getContentComponent());
    ASSERT_NE (freshContent, nullptr);
    freshContent->openPageButton.triggerClick();
    // The click is only posted by triggerClick; the link is opened in here.
    pump();
    EXPECT_EQ (opened, juce::StringArray { "https://brindlex.test/walkthrough" });

    // Close dismisses it through the framework.
    juce::Component::SafePointer<juce::DialogWindow> watch (fresh);
    freshContent->closeButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return watch == nullptr; }, 5000));
    EXPECT_EQ (editor->getWalkthroughWindow(), nullptr);
}

TEST_F (HelpCommands, UpdatesDialogStatesTheVersionAndTheEditorTakesAnOpenOneDown)
{
    // Needed before the dialog is made, because without a page address its button would have
    // nothing to open.
    help_links::addresses().downloadsPage = "https://brindlex.test/downloads";
    editor->handleMenuCommand (MenuCommandIds::checkForUpdates);
    pump();
    juce::Component::SafePointer<juce::DialogWindow> updates (editor->getUpdatesWindow());
    ASSERT_NE (updates.getComponent(), nullptr);
    EXPECT_EQ (updates->getName(), "Check for updates");
    auto* content = dynamic_cast<LinkDialogContent*> (updates->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->messageLabel.getText(), "You are running Brindlex 2.1.0.");
    EXPECT_EQ (content->openPageButton.getButtonText(), "Open downloads & release notes");
    // Wider than the 180 of the walkthrough's button, as this label is longer.
    EXPECT_EQ (content->openPageButton.getWidth(), 260);
    content->openPageButton.triggerClick();
    pump();
    EXPECT_EQ (opened, juce::StringArray { "https://brindlex.test/downloads" });

    // The editor going takes the open window with it.
    window.reset();
    pump();
    EXPECT_EQ (updates.getComponent(), nullptr);
}

TEST_F (HelpCommands, LoadTestProbesTheTestSynths)
{
    for (const auto& [path, format] : { std::make_pair (plugintest::installedVst3(), juce::String ("VST3")),
                                        std::make_pair (plugintest::installedClap(), juce::String ("CLAP")) })
    {
        // Adds the plug-in's path to failures inside the helper, which would otherwise not tell
        // which round failed.
        SCOPED_TRACE (path);
        const auto report = loadTestReport (juce::File (path));
        expectEveryPhase (report, format);
    }
    // The chooser: its title warns, it starts in ~/.vst3, and folders (bundles) can be chosen.
    ASSERT_EQ (choosers.size(), 1u);
    EXPECT_EQ (choosers[0].title, plugin_load_test::chooserTitle);
    EXPECT_TRUE (choosers[0].title.contains ("may freeze"));
    EXPECT_EQ (choosers[0].initial, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3"));
    EXPECT_NE (choosers[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
}

TEST_F (HelpCommands, LoadTestOfAPlainFolderFailsTheScanAndCancelShowsNothing)
{
    // The folder exists, so the path gets past the check for a missing file and fails in the scan
    // itself.
    const auto folder = testing_support::makeTempFolder ("not-a-plugin");
    const auto report = loadTestReport (folder);
    EXPECT_TRUE (report.contains ("[probe] phase=scan_end status=FAIL ms=")) << report;
    EXPECT_TRUE (report.contains (" err=No plugin format accepts this path.\n")) << report;
    EXPECT_TRUE (report.endsWith ("[probe] RESULT=SCAN_FAIL\n")) << report;
    // A failed scan has to end the probe before it tries to create anything.
    EXPECT_FALSE (report.contains ("createPluginInstance"));

    boxes.clear();
    choosers.clear();
    editor->handleMenuCommand (MenuCommandIds::pluginLoadTest);
    ASSERT_EQ (choosers.size(), 1u);
    // An empty file is how the chooser reports that it was cancelled.
    choosers[0].onChosen (juce::File());
    pump();
    EXPECT_TRUE (boxes.empty());

    // A path gone by the time it is chosen ends silently too.
    editor->handleMenuCommand (MenuCommandIds::pluginLoadTest);
    // The cancelled chooser is still first in the list, so the new one is taken from the end.
    choosers.back().onChosen (folder.getChildFile ("gone.vst3"));
    pump();
    EXPECT_TRUE (boxes.empty());
}

// Runs in a process of its own (the fault is read once, when the plug-in's
// factory is first used): see LoadTestReportsAPluginThatCannotBeCreated.
TEST_F (HelpCommands, FaultyClapInItsOwnProcess)
{
    // In a normal run of all tests the variable is not set and this test skips itself. The value
    // has to match the one the test below passes on.
    if (juce::SystemStats::getEnvironmentVariable ("BRINDLEX_TEST_PLUGIN_FAULT", {}) != "null@create")
        GTEST_SKIP() << "runs only in the process the test below starts";
    const auto report = loadTestReport (juce::File (plugintest::installedClap()));
    EXPECT_TRUE (report.contains ("[probe] phase=scan_end status=OK")) << report;
    EXPECT_TRUE (report.contains (" instance=NULL")) << report;
    EXPECT_TRUE (report.endsWith ("[probe] RESULT=CREATE_FAIL\n")) << report;
    // Without an instance there is nothing to prepare or release, so none of the later phases may
    // appear.
    for (const auto* absent : { "setBusesLayout", "prepareToPlay", "releaseResources" })
        EXPECT_FALSE (report.contains (absent)) << report;
}

// Starts this same test program again with the fault set and a filter for one test, so the factory
// is first used with the fault in place and the other tests here never see it.
TEST (LoadTestFault, LoadTestReportsAPluginThatCannotBeCreated)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const auto output = testing_support::makeTempFolder ("fault-run").getChildFile ("out.txt");
    juce::StringArray environment;
    // The child starts with an empty environment, so only these variables are handed on, and those
    // that are empty or unset are left out.
    for (const auto& name : { "HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "PATH", "TMPDIR" })
        if (const auto value = juce::SystemStats::getEnvironmentVariable (name, {}); value.isNotEmpty())
            environment.add (juce::String (name) + "=" + value);
    environment.add ("BRINDLEX_TEST_PLUGIN_FAULT=null@create");
    // With -i, env drops the inherited environment, takes the NAME=value words that follow and
    // then runs the program named after them.
    juce::StringArray command { "/usr/bin/env", "-i" };
    command.addArray (environment);
    command.addArray ({ self.getFullPathName(), "--gtest_filter=HelpCommands.FaultyClapInItsOwnProcess" });

    juce::ChildProcess child;
    ASSERT_TRUE (testing_support::startProgram (child, command));
    // Read before waiting: a child that fills the output pipe would otherwise block and never
    // finish.
    const auto text = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (120000));
    EXPECT_EQ (child.getExitCode(), 0u) << text;
    // The exit code alone is not enough, since a skipped test also ends with 0. The text has to
    // show that one test really ran and passed.
    EXPECT_TRUE (text.contains ("[  PASSED  ] 1 test")) << text;
    EXPECT_FALSE (text.contains ("SKIPPED")) << text;
}
