/*
 * Drives one VST3 editor through its life inside an X11 parent window: open, refuse a second
 * opening, resize from the plug-in's side, close, reopen, and destroy while open. The test pumps
 * the main thread in a loop and reads the progress of the callbacks from the plug-in log.
 */
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include "X11ParentWindow.h"

#include <chrono>
#include <thread>

using namespace plugintest;

namespace
{

TEST (Vst3Editor, EmbedsInTheParentAndRunsItsFdTimerAndResizeThroughTheFrame)
{
    // Declared before the synth, as is the log, so both outlive it.
    ParentWindow parent;
    ASSERT_NE (parent.display, nullptr);
    PluginLog log;
    std::string error;
    auto synth = ph::vst3_load (installedVst3(), 0, error);
    ASSERT_NE (synth, nullptr) << error;
    ASSERT_TRUE (synth->has_editor());

    auto* parentHandle = reinterpret_cast<void*> (parent.window);
    ASSERT_EQ (synth->open_editor (parentHandle), parentHandle);
    EXPECT_EQ (synth->open_editor (parentHandle), nullptr) << "one editor at most";
    EXPECT_EQ (parent.childCount(), 1u);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (synth->editor_size (width, height));
    EXPECT_EQ (width, 400u);
    EXPECT_EQ (height, 300u);
    EXPECT_FALSE (synth->editor_can_resize());
    EXPECT_FALSE (synth->set_editor_size (500, 400));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // All three lines must appear; the 10 second limit turns a missing callback into failed checks
    // below instead of an endless loop.
    while ((! log.contains ("onFDIsSet") || ! log.contains ("onTimer") || ! log.contains ("onSize")) &&
           std::chrono::steady_clock::now() < deadline)
    {
        synth->pump_main_thread();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_TRUE (log.contains ("onFDIsSet"));
    EXPECT_TRUE (log.contains ("onTimer"));
    EXPECT_TRUE (log.contains ("onSize 420 320"));
    ASSERT_TRUE (synth->editor_size (width, height));
    EXPECT_EQ (width, 420u);

    synth->close_editor();
    EXPECT_EQ (parent.childCount(), 0u);
    EXPECT_FALSE (synth->editor_size (width, height));
    ASSERT_NE (synth->open_editor (parentHandle), nullptr) << "opens again after closing";
    synth.reset();
    EXPECT_EQ (parent.childCount(), 0u) << "destruction closes the open editor";
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
    // Resetting the handle also unloads the module, whose exit line must come last.
    EXPECT_EQ (log.lines().back(), "ModuleExit");
}

} // namespace
