/*
 * Opens the CLAP synth's editor inside a real X11 window and follows it through sizing,
 * main-thread callbacks and closing. The plug-in's log shows which calls reached it, and the
 * window's child count shows whether the editor is there. Callbacks arrive only while the test
 * pumps the main thread.
 */
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include "X11ParentWindow.h"

#include <chrono>
#include <thread>

using namespace plugintest;

namespace
{

// The parent window is declared before the synth and so outlives it, even when a test ends early
// with the editor still open.
class ClapEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        synth = ph::clap_load (installedClap(), 0, error);
        EXPECT_NE (synth, nullptr) << error;
    }

    ParentWindow parent;
    PluginLog log;
    std::shared_ptr<ph::IPlugin> synth;
};

TEST_F (ClapEditor, OpensInsideTheParentAndServesFdTimerAndResize)
{
    ASSERT_NE (parent.display, nullptr);
    ASSERT_NE (synth, nullptr);
    ASSERT_TRUE (synth->has_editor());

    uint32_t width = 0, height = 0;
    // With no editor open there is no size to report or set.
    EXPECT_FALSE (synth->editor_size (width, height));
    EXPECT_FALSE (synth->set_editor_size (200, 200));
    EXPECT_FALSE (synth->editor_can_resize());

    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    synth->set_resize_request_handler ([&] (uint32_t w, uint32_t h) { resizeRequests.emplace_back (w, h); });

    // X11 windows are integer ids; the editor interface takes them as a pointer-sized handle.
    auto* parentHandle = reinterpret_cast<void*> (parent.window);
    ASSERT_EQ (synth->open_editor (parentHandle), parentHandle);
    EXPECT_EQ (parent.childCount(), 1u);
    EXPECT_TRUE (log.contains ("on_main_thread")) << "the request made while creating is served by open_editor";
    ASSERT_TRUE (synth->editor_size (width, height));
    EXPECT_EQ (width, 400u);
    EXPECT_EQ (height, 300u);

    log.clear();
    // One pixel under 80 on either side is refused before the plug-in is asked, so no can_resize
    // appears in the log until the 80 by 80 request.
    EXPECT_FALSE (synth->set_editor_size (79, 300));
    EXPECT_FALSE (synth->set_editor_size (300, 79));
    EXPECT_FALSE (log.contains ("can_resize"));
    EXPECT_TRUE (synth->set_editor_size (80, 80));
    EXPECT_TRUE (log.contains ("can_resize"));
    EXPECT_TRUE (log.contains ("set_size 80 80"));
    EXPECT_TRUE (synth->editor_can_resize());

    // Pumps until all three callbacks have come. The ten-second limit turns a missing one into a
    // failed check instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while ((! log.contains ("on_fd") || ! log.contains ("on_timer") || resizeRequests.empty()) &&
           std::chrono::steady_clock::now() < deadline)
    {
        synth->pump_main_thread();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    EXPECT_TRUE (log.contains ("on_fd"));
    EXPECT_TRUE (log.contains ("on_timer"));
    ASSERT_EQ (resizeRequests.size(), 1u);
    EXPECT_EQ (resizeRequests[0], std::make_pair (420u, 320u));
    EXPECT_TRUE (log.contains ("request_resize accepted"));

    synth->close_editor();
    EXPECT_EQ (parent.childCount(), 0u);
    EXPECT_FALSE (synth->editor_size (width, height));
    synth.reset();
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
}

TEST_F (ClapEditor, DestroyingWithTheEditorOpenClosesItFirst)
{
    ASSERT_NE (parent.display, nullptr);
    ASSERT_NE (synth, nullptr);
    // Active and with its editor open, the synth has the most to undo when it is destroyed.
    ASSERT_TRUE (synth->activate (48000.0, 64));
    ASSERT_NE (synth->open_editor (reinterpret_cast<void*> (parent.window)), nullptr);
    synth.reset();
    EXPECT_EQ (parent.childCount(), 0u);
    EXPECT_TRUE (log.rules().empty()) << log.rules().front();
    EXPECT_EQ (log.lines().back(), "entry.deinit");
}

} // namespace
