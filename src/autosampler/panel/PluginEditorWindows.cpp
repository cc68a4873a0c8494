/*
 * Opens, sizes and tears down the editor windows of a hosted plug-in, with one window class for
 * JUCE editors and another for CLAP GUIs. showPluginWindow() is the way in: it turns the request
 * away while plug-in processing is off, hands an active CLAP plug-in to its own path, and
 * otherwise builds the layout from the load policy and stored bounds. The windows never delete
 * themselves; a user's close goes back through a callback to the owner, which destroys them. JUCE
 * editor teardown suspends the instance under the runtime's audio lock. Delayed calls hold weak
 * pointers, since a window may close before they run.
 */
#include "autosampler/panel/PluginEditorWindows.h"

#include "autosampler/panel/NativeViews.h"
#include "autosampler/runtime/PluginRuntimeSupervision.h"
#include "platform/RealtimeDeviceFormat.h"
#include "pluginbridge/BrindlexPhClapAudioPluginInstance.h"

namespace
{
const juce::Colour windowBackground (0xff2a2a2e);
const juce::String stabilizingText ("Plugin is still stabilizing. Please wait a moment.");
// Each delay counts from the moment attachEditor() sets the timers, not from the previous pump, so
// the last one is due at 200 ms, just ahead of the size sync at 220 ms.
constexpr int clapPumpDelaysMs[] = { 16, 33, 66, 120, 200 };

juce::String flagText (bool flag)
{
    return flag ? "yes" : "no";
}

// The plain content a CLAP GUI is put into by the plug-in itself.
class ClapEditorContent : public juce::Component
{
public:
    // An opaque component promises to cover its whole area, and the fillAll() below keeps that
    // promise.
    ClapEditorContent() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1a1a1e)); }
};

void enableTopLevelWindows()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i))
            window->setEnabled (true);
}

// A modal component that is no longer on screen (a call-out or box hidden
// under a window that went) would keep every click from the panel.
void releaseHiddenModalComponents()
{
    auto* manager = juce::ModalComponentManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    // Collected first and dismissed afterwards, because ending a modal state changes the manager's
    // list and would shift the indices of the loop. The pointers are safe ones since dismissing
    // one component may delete another.
    juce::Array<juce::Component::SafePointer<juce::Component>> hidden;
    for (int i = 0; i < manager->getNumModalComponents(); ++i)
        if (auto* modal = manager->getModalComponent (i); modal != nullptr && ! modal->isShowing())
            hidden.add (modal);
    for (auto& modal : hidden)
        if (modal != nullptr)
            modal->exitModalState (0);
}

// Swallows whatever the call throws, so the steps after it still run. The CLAP window's destructor
// depends on this: an exception leaving a destructor would end the program, and a throw while the
// resize handler is cleared must not keep close_editor() from being called.
template <typename Call>
void ignoringExceptions (Call&& call)
{
    try
    {
        call();
    }
    catch (...)
    {
    }
}
} // namespace

// Escape is consumed even when no callback is set; other keys return false and travel on to the
// remaining listeners and the editor.
bool EscToClosePluginWindowKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    if (onEscape)
        onEscape();
    return true;
}

// ---- the instrument's editor window ------------------------------------------------

PluginUiWindow::PluginUiWindow (PluginEditorWindows& ownerToUse, juce::AudioPluginInstance& instance, float scaleToUse,
                                std::function<void()> onCloseToUse, juce::String key, juce::File file, bool persist,
                                bool simple)
    : juce::DocumentWindow ("Plugin UI", windowBackground, juce::DocumentWindow::closeButton, true),
      owner (ownerToUse), onClose (std::move (onCloseToUse)), sizeKey (std::move (key)), sizesFile (std::move (file)),
      persistBounds (persist), simpleEmbed (simple), scale (scaleToUse)
{
    isVst3 = instance.getPluginDescription().pluginFormatName == "VST3";
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (false);
    setOpaque (true);

    // The editor can be null for a plug-in without a GUI, and a generic parameter editor then
    // takes its place, so the code below has a component to work with either way.
    auto* shown = instance.createEditorIfNeeded();
    if (shown == nullptr)
        shown = new juce::GenericAudioProcessorEditor (instance);
    // The scale goes in before the window adopts the editor, because setContentOwned() with true
    // sizes the window from the content. The owner passes 0.5 or 1.0; 1.0 fails the test, so a
    // full-size editor is left without a scale call.
    if (scale < 0.999f)
        shown->setScaleFactor (scale);
    shown->setOpaque (true);
    setContentOwned (shown, true);

    const auto saved = PluginUiSizes (sizesFile, sizesLog()).loadPluginUiSizes (persistBounds, sizeKey);
    const auto layout = layoutPluginUiWindow (simpleEmbed, shown->isResizable(),
                                              { shown->getWidth(), shown->getHeight() }, persistBounds, saved);
    if (simpleEmbed)
    {
        setResizable (layout.resizable, layout.cornerResizer);
        simpleConstrainer.setSizeLimits (layout.minimumSize.x, layout.minimumSize.y, layout.maximumSize.x,
                                         layout.maximumSize.y);
        setConstrainer (&simpleConstrainer);
        setSize (layout.size.x, layout.size.y);
    }
    else
    {
        setResizable (layout.resizable, false);
    }
    // Position is settled in order of rising priority: stored bounds or centring first, then the
    // owner's placement, which moves the window but keeps its size. The placement has to come
    // after the size is final because it fits that width and height, and before setVisible() so
    // the window does not appear in one spot and jump to another.
    if (layout.restoredBounds.has_value())
    {
        if (simpleEmbed)
            setBounds (*layout.restoredBounds);
        else
            setTopLeftPosition (layout.restoredBounds->getPosition());
    }
    else if (layout.centre)
    {
        centreWithSize (getWidth(), getHeight());
    }
    if (const auto position = fitPluginWindowOnScreen (owner.pluginWindowPlacement, getWidth(), getHeight()))
        setTopLeftPosition (*position);
    setVisible (true);

    if (! simpleEmbed)
    {
        // The nudge is posted, not done here, so it runs after construction; the safe pointer
        // turns it into nothing if the editor is gone by then. An editor of 600 x 400 goes to 600
        // x 401 and back to 600 x 400, so it gets two real size changes and ends as it began.
        editor = shown;
        // Some editors draw their first frame only after a size change.
        juce::MessageManager::callAsync (
            [weakEditor = juce::Component::SafePointer<juce::Component> (shown)]
            {
                if (weakEditor == nullptr || weakEditor->getWidth() <= 0 || weakEditor->getHeight() <= 0)
                    return;
                weakEditor->setSize (weakEditor->getWidth(), weakEditor->getHeight() + 1);
                weakEditor->setSize (weakEditor->getWidth(), weakEditor->getHeight() - 1);
                weakEditor->repaint();
            });
    }

    escListener = std::make_unique<EscToClosePluginWindowKeyListener>();
    escListener->onEscape = [this] { closeButtonPressed(); };
    addKeyListener (escListener.get());
}

// The order matters: the listener is detached before it is destroyed, since the component keeps
// only a raw pointer to it, and the bounds are saved while the window still has its content. The
// editor itself dies last, in clearContentComponent(), after the plain pointer to it has been
// dropped.
PluginUiWindow::~PluginUiWindow()
{
    removeKeyListener (escListener.get());
    escListener.reset();
    saveBounds();
    editor = nullptr;
    clearContentComponent();
}

// The callback refers to the owner and not to this window, so it may be used only while the owner
// lives.
PluginStoreLog PluginUiWindow::sizesLog() const
{
    return [&windows = owner] (const juce::String& line) { windows.appendDiagnostics (line); };
}

void PluginUiWindow::saveBounds()
{
    PluginUiSizes (sizesFile, sizesLog()).savePluginUiSize (persistBounds, sizeKey, getBounds());
}

void PluginUiWindow::moved()
{
    juce::DocumentWindow::moved();
    if (persistBounds)
        saveBounds();
}

// The callback is taken out and cleared, so a second close, say Escape followed by the title bar
// button, finds nothing to call. It is posted because it leads to the deletion of this window,
// which must not happen while this method or the key listener that called it is still on the
// stack.
void PluginUiWindow::closeButtonPressed()
{
    setVisible (false);
    auto callback = std::move (onClose);
    onClose = nullptr;
    if (callback)
        juce::MessageManager::callAsync (std::move (callback));
}

// ---- the CLAP editor window --------------------------------------------------------

ClapPluginEditorWindow::ClapPluginEditorWindow (const juce::String& title, Host hostToUse)
    : juce::DocumentWindow (title, windowBackground, juce::DocumentWindow::closeButton, true), host (std::move (hostToUse))
{
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (false);
    // Fixed in size until the plug-in has been attached and asked; setResizableFromPlugin() then
    // makes the choice.
    setResizable (false, false);
    escListener = std::make_unique<EscToClosePluginWindowKeyListener>();
    escListener->onEscape = [this] { closeButtonPressed(); };
    addKeyListener (escListener.get());
}

// The resize handler is cleared before the GUI closes, so that a request made during
// close_editor() has no handler to reach. The native parent still exists at this point: the
// content and the window are torn down by the base class after this body has finished.
ClapPluginEditorWindow::~ClapPluginEditorWindow()
{
    removeKeyListener (escListener.get());
    escListener.reset();
    if (auto* clap = plugin())
    {
        ignoringExceptions ([clap] { clap->set_resize_request_handler ({}); });
        ignoringExceptions ([clap] { clap->close_editor(); });
    }
}

// Asks the host each time and keeps no pointer, because the timers of this window may fire after
// the plug-in has been unloaded. Null means there is nothing to talk to, and callers have to test
// for it.
ph::IPlugin* ClapPluginEditorWindow::plugin() const
{
    return host.plugin ? host.plugin() : nullptr;
}

void ClapPluginEditorWindow::log (const juce::String& line) const
{
    if (host.diagnostics)
        host.diagnostics (line);
}

void ClapPluginEditorWindow::open()
{
    // Until this is set, resized() does the base class's layout and nothing else; from here on,
    // size changes reach the plug-in code as well.
    opened = true;
    const auto first = firstClapContentBounds (mainDisplayUserArea());
    setContentOwned (new ClapEditorContent(), false);
    setAlwaysOnTop (false);
    setResizable (false, false);
    setContentComponentSize (first.getWidth(), first.getHeight());
    if (const auto position = fitPluginWindowOnScreen (host.placement, getWidth(), getHeight()))
        setTopLeftPosition (*position);
    else
        setCentrePosition (first.getCentre());
    setVisible (true);
    // The GUI needs a native view to sit in, which exists only once the window is on the desktop,
    // so attaching waits until after setVisible(). Closing the window within these 100 ms makes
    // the call do nothing.
    juce::Timer::callAfterDelay (100,
                                 [safe = juce::Component::SafePointer<ClapPluginEditorWindow> (this)]
                                 {
                                     if (safe != nullptr)
                                         safe->attachEditor();
                                 });
}

// JUCE calls this from inside setSize(), so applyingSize tells the two sources apart: code that
// carries out the plug-in's wish sets it around the call, while a drag by the user arrives with it
// false and goes to windowResized().
void ClapPluginEditorWindow::resized()
{
    const bool fromPlugin = applyingSize;
    juce::DocumentWindow::resized();
    if (! opened)
        return;
    // A size that came from the plug-in is not sent back, but the GUI's
    // windows still follow the content.
    if (fromPlugin)
        relayoutContentView();
    else
        windowResized();
}

void ClapPluginEditorWindow::closeButtonPressed()
{
    // The owner deletes this window: nothing may follow.
    if (onUserClose)
        onUserClose();
}

// The content is a child component, so getPeer() returns the peer of the window around it. The
// result is 0 when there is no content or the window is not on the desktop.
NativeView ClapPluginEditorWindow::contentView() const
{
    if (getContentComponent() == nullptr)
        return 0;
    auto* peer = getContentComponent()->getPeer();
    return peer != nullptr ? getWindowContentView (peer->getNativeHandle()) : 0;
}

// Hooks the GUI into the window in a fixed order. The resize handler is installed before
// open_editor(), as a plug-in may ask for a size while it opens, and is removed again if opening
// returns null or throws. In both failures the window stays up with its plain content. On success
// the preferred size, the resizable state and the layout follow, and later passes are scheduled.
void ClapPluginEditorWindow::attachEditor()
{
    auto* clap = plugin();
    if (clap == nullptr || getContentComponent() == nullptr)
        return;
    auto* peer = getContentComponent()->getPeer();
    if (peer == nullptr)
        return;
    auto* handle = peer->getNativeHandle();
    if (handle == nullptr)
    {
        log ("showPluginWindow: CLAP - no native handle (peer)");
        return;
    }
    const auto parent = getWindowContentView (handle);
    const juce::Component::SafePointer<ClapPluginEditorWindow> safe (this);
    try
    {
        clap->set_resize_request_handler (
            [safe] (uint32_t width, uint32_t height)
            {
                // Any thread: only the numbers cross to the message thread.
                juce::MessageManager::callAsync (
                    [safe, width, height]
                    {
                        if (safe != nullptr)
                            safe->onResizeRequest ((int)width, (int)height);
                    });
            });
        if (clap->open_editor (reinterpret_cast<void*> (parent)) == nullptr)
        {
            clap->set_resize_request_handler ({});
            log ("showPluginWindow: CLAP open_editor returned null");
            return;
        }
        log ("showPluginWindow: CLAP editor attached");
        applyPreferredSize();
        setResizableFromPlugin();
        nudgeEditorLayout();
        relayoutContentView();
    }
    catch (...)
    {
        if (auto* current = plugin())
            ignoringExceptions ([current] { current->set_resize_request_handler ({}); });
        log ("showPluginWindow: CLAP open_editor exception");
        return;
    }

    // One pump runs from the message queue and five more follow by timer, giving the plug-in
    // chances to finish work it put off to the main thread. The sync at 220 ms then reads its size
    // again, which may have changed in between.
    juce::MessageManager::callAsync (
        [safe]
        {
            if (safe != nullptr)
                safe->pumpMainThread();
        });
    for (const int delay : clapPumpDelaysMs)
        juce::Timer::callAfterDelay (delay,
                                     [safe]
                                     {
                                         if (safe != nullptr)
                                             safe->pumpMainThread();
                                     });
    juce::Timer::callAfterDelay (220,
                                 [safe]
                                 {
                                     if (safe != nullptr)
                                         safe->syncEditorSize();
                                 });
}

void ClapPluginEditorWindow::pumpMainThread()
{
    if (auto* clap = plugin())
        ignoringExceptions ([clap] { clap->pump_main_thread(); });
}

void ClapPluginEditorWindow::setResizableFromPlugin()
{
    auto* clap = plugin();
    if (clap == nullptr)
        return;
    const bool canResize = clap->editor_can_resize();
    // Leaving early when nothing changes avoids rebuilding the native window and moving the GUI's
    // views for no gain.
    if (isResizable() == canResize)
        return;
    // The native title bar's window is rebuilt for the change: the GUI's
    // windows move across instead of going down with the old one.
    const auto children = takeSubviews (contentView());
    // The flag keeps size changes caused by the rebuild from being sent to the plug-in as if the
    // user had made them. Afterwards contentView() has to be asked again, since the view fetched
    // before setResizable() belonged to the old window.
    applyingSize = true;
    setResizable (canResize, canResize);
    applyingSize = false;
    adoptSubviews (contentView(), children);
    relayoutContentView();
}

// Repeats the sizing steps of attachEditor(), this time after a pump, so a size the plug-in
// settled on only after opening is picked up.
void ClapPluginEditorWindow::syncEditorSize()
{
    auto* clap = plugin();
    if (clap == nullptr)
        return;
    ignoringExceptions ([clap] { clap->pump_main_thread(); });
    applyPreferredSize();
    setResizableFromPlugin();
    nudgeEditorLayout();
    relayoutContentView();
}

// Sizes below 80 on either side are ignored here and the window keeps what it has; a request
// through onResizeRequest() has no such test. applyingSize is not set by this method, so a real
// change runs through windowResized(): if the limits cut a wish of 1400 x 900 down, a resizable
// GUI is told the smaller size there.
void ClapPluginEditorWindow::applyPreferredSize()
{
    auto* clap = plugin();
    uint32_t width = 0, height = 0;
    if (clap != nullptr && clap->editor_size (width, height) && width >= 80 && height >= 80)
        applyEditorSize (true, (int)width, (int)height, true);
}

// Makes the GUI lay itself out by confirming its own size and then moving the window by one pixel.
// With a content of 800 x 600 and a border of 0 x 28 the window goes to 801 x 628 and back to 800
// x 628. applyingSize keeps both steps from being reported as user resizes. The closing
// set_editor_size() sends the content's size, which the limits may have made smaller than the
// plug-in's own.
void ClapPluginEditorWindow::nudgeEditorLayout()
{
    auto* clap = plugin();
    uint32_t width = 0, height = 0;
    if (clap == nullptr || ! clap->editor_size (width, height) || width < 80 || height < 80)
        return;
    clap->set_editor_size (width, height);
    ignoringExceptions ([clap] { clap->pump_main_thread(); });
    relayoutSubviews (contentView());

    auto* content = getContentComponent();
    if (content == nullptr || content->getWidth() <= 80 || content->getHeight() <= 80)
        return;
    const auto border = getContentComponentBorder();
    const int contentWidth = content->getWidth(), contentHeight = content->getHeight();
    applyingSize = true;
    setSize (contentWidth + border.getLeftAndRight() + 1, contentHeight + border.getTopAndBottom());
    setSize (contentWidth + border.getLeftAndRight(), contentHeight + border.getTopAndBottom());
    applyingSize = false;
    clap->set_editor_size ((uint32_t)contentWidth, (uint32_t)contentHeight);
    ignoringExceptions ([clap] { clap->pump_main_thread(); });
    relayoutSubviews (contentView());
}

void ClapPluginEditorWindow::relayoutContentView()
{
    const auto view = contentView();
    if (auto* content = getContentComponent())
    {
        // The native views are fitted in scaled units, while JUCE's bounds are logical: a content
        // of 800 x 600 at a factor of 1.5 gives 1200 x 900.
        const auto physical = content->getScreenBounds().toFloat() * (float)content->getDesktopScaleFactor();
        fitSubviewsToBounds (view, juce::roundToInt (physical.getWidth()), juce::roundToInt (physical.getHeight()));
    }
    relayoutSubviews (view);
}

// Turns a wished content size into a window size, first by the display's limits and then by the
// main window's, adding the border each time: content 900 x 700 with a border of 0 x 28 needs a
// window of 900 x 728. The second setSize() runs only if the main window's limit changed the
// content; without a limiting window the first result stands.
void ClapPluginEditorWindow::applyEditorSize (bool limitToMainWindow, int width, int height, bool place)
{
    const auto userArea = mainDisplayUserArea();
    auto content = clapEditorContentSize (width, height, userArea);
    const auto border = getContentComponentBorder();
    const juce::Point<int> borderSize (border.getLeftAndRight(), border.getTopAndBottom());
    setSize (content.x + borderSize.x, content.y + borderSize.y);

    auto* top = limitToMainWindow && host.limitingWindow ? host.limitingWindow() : nullptr;
    if (top != nullptr && getContentComponent() != nullptr)
    {
        const auto limited = limitClapContentToMainWindow (content, borderSize, { top->getWidth(), top->getHeight() });
        if (limited != content)
        {
            content = limited;
            setSize (content.x + borderSize.x, content.y + borderSize.y);
        }
    }
    // Resizes of a window already in use stop here, so it stays where the user put it and only its
    // size changes.
    if (! place)
        return;
    if (limitToMainWindow)
        if (const auto position = fitPluginWindowOnScreen (host.placement, getWidth(), getHeight()))
        {
            setTopLeftPosition (*position);
            return;
        }
    // The fallback point is the centre of the default first bounds, 80, 80, 1200, 800: 80 + 600 =
    // 680 and 80 + 400 = 480.
    setCentrePosition (userArea.has_value() ? userArea->getCentre() : juce::Point<int> (680, 480));
}

// The plug-in's wish is applied with applyingSize set, so the resulting resized() fits the native
// views but does not send the size back and start a loop.
void ClapPluginEditorWindow::onResizeRequest (int width, int height)
{
    applyingSize = true;
    applyEditorSize (true, width, height, false);
    applyingSize = false;
}

// Settles a size that came from the window. If a fixed GUI of 800 x 600 meets a content of 900 x
// 600, nothing is sent, and reading its size back returns the window to 800 x 600. A resizable one
// is sent 900 x 600; should it settle on 896 x 600, the window follows to that.
void ClapPluginEditorWindow::windowResized()
{
    auto* clap = plugin();
    auto* content = getContentComponent();
    if (clap == nullptr || content == nullptr)
        return;
    const int width = content->getWidth(), height = content->getHeight();
    const auto applyPluginSize = [&]
    {
        uint32_t w = 0, h = 0;
        if (! clap->editor_size (w, h))
            return;
        if ((int)w == width && (int)h == height)
            return;
        applyingSize = true;
        applyEditorSize (true, (int)w, (int)h, false);
        applyingSize = false;
    };
    // A GUI that cannot resize snaps the window back; one that can takes the
    // window's size and may adjust it. A size it already has is not sent
    // back: the window manager's late report of a size the plug-in asked for
    // arrives here too.
    uint32_t current = 0, currentHeight = 0;
    const bool hasSize = clap->editor_size (current, currentHeight) && (int)current == width
                         && (int)currentHeight == height;
    if (clap->editor_can_resize() && width > 0 && height > 0 && ! hasSize)
        clap->set_editor_size ((uint32_t)width, (uint32_t)height);
    applyPluginSize();
    relayoutContentView();
}

// ---- the windows' owner ------------------------------------------------------------

PluginEditorWindows::PluginEditorWindows (AutosamplerRuntime& runtimeToUse) : runtime (runtimeToUse)
{
    findLoadedPluginDescription = [this] { return runtime.findLoadedPluginDescription (0); };
    makePolicy = [this] (const juce::PluginDescription& description)
    {
        // Stands in while the runtime has no stores, so a policy can still be made from the
        // description and the allow list.
        static const PluginStabilityStore noHistory ({}, {});
        return makePluginLoadPolicy (description, runtime.stores != nullptr ? runtime.stores->stability : noHistory,
                                     runtime.nativeUiAllowList);
    };
    runtime.isPluginEditorWindowOpen = [this] { return pluginEditorWindow != nullptr || clapEditorWindow != nullptr; };
}

// The runtime's query captures this object, so it is unhooked before the windows go and cannot be
// called on a destroyed owner.
PluginEditorWindows::~PluginEditorWindows()
{
    runtime.isPluginEditorWindowOpen = nullptr;
    deletePluginEditorWindow();
}

void PluginEditorWindows::appendDiagnostics (const juce::String& line) const
{
    if (runtime.log != nullptr)
        runtime.log->appendPluginHostDiagnostics (line);
}

// Null covers both no instance and an instance that is not the CLAP bridge; dynamic_cast accepts a
// null pointer. showPluginWindow() takes it as the sign to go on with the JUCE editor.
ph::IPlugin* PluginEditorWindows::getActiveClapPlugin() const
{
    auto* instance = layer1Instance ? layer1Instance() : nullptr;
    if (auto* bridge = dynamic_cast<BrindlexPhClapAudioPluginInstance*> (instance))
        return bridge->getPlugin();
    return nullptr;
}

void PluginEditorWindows::showPluginWindow()
{
    const auto status = [this] (const juce::String& text)
    {
        if (showStatus)
            showStatus (text);
    };
    if (! runtime.pluginProcessingEnabled.load())
    {
        // After the isolated host's give-up nothing settles any more.
        const bool gaveUp = isolatedHostGaveUp && isolatedHostGaveUp();
        status (gaveUp ? juce::String (PluginRuntimeSupervision::repeatedFailureText) : stabilizingText);
        return;
    }
    // Has to be asked before the general case: the CLAP bridge is an audio plug-in instance too
    // and would otherwise be given a JUCE editor window.
    if (auto* clap = getActiveClapPlugin())
    {
        showClapPluginWindow (*clap);
        return;
    }
    auto* instance = layer1Instance ? layer1Instance() : nullptr;
    if (instance == nullptr || runtime.layer1RealtimeProcessor.load() == nullptr)
    {
        status (stabilizingText);
        return;
    }
    if (pluginEditorWindow != nullptr)
    {
        pluginEditorWindow->setVisible (true);
        pluginEditorWindow->toFront (true);
        return;
    }

    const auto description = findLoadedPluginDescription ? findLoadedPluginDescription() : juce::PluginDescription();
    const auto policy = makePolicy ? makePolicy (description) : PluginLoadPolicy();
    const auto& identifier = runtime.loadedPluginIdentifier;
    const bool vital = description.name.contains ("Vital") || loadedPluginName.contains ("Vital");
    const bool roland = description.manufacturerName.contains ("Roland")
                        || description.fileOrIdentifier.contains ("jp.co.roland") || identifier.contains ("jp.co.roland");
    // The texts are joined and lowered so that a model is found whichever of the fields carries
    // its name and however that name is capitalised.
    const bool rolandMinimal = roland
                               && matchesRolandModelList ((description.name + " " + description.fileOrIdentifier + " "
                                                           + loadedPluginName + " " + identifier + " "
                                                           + description.manufacturerName)
                                                              .toLowerCase());
    const bool userLeanAuUi = (description.pluginFormatName == "AudioUnit" || loadedPluginFormat == "AudioUnit")
                              && minimalAuHostUi;
    // One of the four reasons is enough for the simple layout. The half-size option applies to the
    // normal layout alone, so a simple window keeps scale 1.0 even when pluginUiHalf is set.
    const bool simpleEmbed = vital || rolandMinimal || userLeanAuUi || policy.simpleUiEmbed;
    const float scale = ! simpleEmbed && pluginUiHalf ? 0.5f : 1.0f;

    appendDiagnostics ("showPluginWindow: begin");
    appendDiagnostics ("showPluginWindow: policy risk=" + describePluginRisk (policy.risk)
                       + " genericEditor=" + flagText (policy.genericEditor)
                       + " pauseDeviceOnUiOpen=" + flagText (policy.pauseDeviceOnUiOpen)
                       + " pauseDeviceOnUiClose=" + flagText (policy.pauseDeviceOnUiClose)
                       + " persistUiBounds=" + flagText (! policy.noPersistUiBounds) + " vitalSimpleEmbed=" + flagText (vital)
                       + " rolandMinimalHostUi=" + flagText (rolandMinimal) + " userLeanAuUi=" + flagText (userLeanAuUi)
                       + " policySimpleUiEmbed=" + flagText (policy.simpleUiEmbed) + " simpleEmbed=" + flagText (simpleEmbed));

    // Stays set while the window is built. The catch below swallows every exception, so the reset
    // at the end is reached on failure as well.
    runtime.editorOpening = true;
    const bool devicePaused = policy.pauseDeviceOnUiOpen && previewDeviceManager != nullptr;
    try
    {
        if (devicePaused)
            previewDeviceManager->closeAudioDevice();
        const bool pauseOnClose = policy.pauseDeviceOnUiClose && ! runtime.sourceIsHardwareMode.load();
        // The callback runs later from the message queue, when the owner may already be gone,
        // hence the weak reference. Whether to pause the device is decided now, at opening; a
        // later switch of the hardware mode does not change it for this window.
        auto onClose = [weak = juce::WeakReference<PluginEditorWindows> (this), pauseOnClose]
        {
            if (auto* self = weak.get())
                self->closePluginWindow (pauseOnClose);
        };
        auto window = std::make_unique<PluginUiWindow> (*this, *instance, scale, std::move (onClose), identifier,
                                                        sizesFile, ! policy.noPersistUiBounds, simpleEmbed);
        pluginEditorWindow = std::move (window);
        appendDiagnostics ("showPluginWindow: success");
        if (devicePaused)
        {
            previewDeviceManager->restartLastAudioDevice();
            appendDiagnostics ("showPluginWindow: restartLastAudioDevice invoked after UI open");
        }
    }
    catch (...)
    {
        appendDiagnostics ("showPluginWindow: exception while opening the editor window");
        if (devicePaused)
            previewDeviceManager->restartLastAudioDevice();
    }
    runtime.editorOpening = false;
}

// Closes whichever kind of window is open and does nothing to a missing one. The member is emptied
// first, so the runtime's query already answers that no JUCE editor is open during teardown. The
// audio lock is held to suspend the instance and announce the editor's end, then released while
// the window is destroyed, which also saves its bounds; the suspension covers that gap until
// processing resumes under the lock.
void PluginEditorWindows::deletePluginEditorWindow()
{
    closeClapEditor();
    if (pluginEditorWindow == nullptr)
        return;
    auto window = std::move (pluginEditorWindow);
    auto* instance = layer1Instance ? layer1Instance() : nullptr;
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        if (instance != nullptr)
        {
            instance->suspendProcessing (true);
            if (auto* shown = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent()))
                instance->editorBeingDeleted (shown);
        }
    }
    window.reset();
    if (instance != nullptr)
    {
        const juce::ScopedLock scoped (runtime.pluginAudioLock);
        instance->suspendProcessing (false);
    }
    enableTopLevelWindows();
}

// The work is posted so that it runs after the caller has removed the window. Focus comes last,
// once windows are enabled and hidden modal components no longer hold the input.
void PluginEditorWindows::editorClosedByUser()
{
    juce::MessageManager::callAsync (
        [weak = juce::WeakReference<PluginEditorWindows> (this)]
        {
            auto* self = weak.get();
            if (self == nullptr)
                return;
            enableTopLevelWindows();
            releaseHiddenModalComponents();
            if (self->returnFocusToPanel)
                self->returnFocusToPanel();
        });
}

// The clean-up queued first runs only after this method returns to the message loop. With pausing,
// the device is closed before the editor is destroyed, so no audio callback overlaps the teardown;
// it is restarted next, because re-arming reads the rate and block size of the running device. The
// owner's callback comes last on both paths.
void PluginEditorWindows::closePluginWindow (bool pauseDeviceOnClose)
{
    editorClosedByUser();
    if (! pauseDeviceOnClose || previewDeviceManager == nullptr)
    {
        deletePluginEditorWindow();
        if (layer1EditorClosedByUser)
            layer1EditorClosedByUser();
        return;
    }
    appendDiagnostics ("closePluginWindow: pausing device for safe AU editor teardown");
    previewDeviceManager->closeAudioDevice();
    deletePluginEditorWindow();
    previewDeviceManager->restartLastAudioDevice();
    appendDiagnostics ("closePluginWindow: device restarted after editor teardown");
    rearmPluginForRealtime();
    if (layer1EditorClosedByUser)
        layer1EditorClosedByUser();
}

void PluginEditorWindows::rearmPluginForRealtime()
{
    const juce::ScopedLock scoped (runtime.pluginAudioLock);
    auto* instance = layer1Instance ? layer1Instance() : nullptr;
    // The isolated host plays a plug-in it runs: this instance stays unprepared.
    if (instance == nullptr || runtime.sourceIsHardwareMode.load() || runtime.isolatedRequested.load())
        return;
    // Without a device, two channels and the last prepared rate and block size are used. A device
    // with no active outputs still counts as one channel.
    int channels = 2;
    if (auto* device = previewDeviceManager != nullptr ? previewDeviceManager->getCurrentAudioDevice() : nullptr)
    {
        runtime.preparedSampleRate = realtimePrepareSampleRate (device->getCurrentSampleRate());
        runtime.preparedBlockSize = realtimePrepareBlockSize (device->getCurrentBufferSizeSamples(),
                                                              device->getAvailableBufferSizes());
        channels = juce::jmax (1, device->getActiveOutputChannels().countNumberOfSetBits());
    }
    try
    {
        // The state flags change only after the preparation has returned. If it throws, they keep
        // their former values and the failure is logged.
        runtime.preparePluginForRealtime (*instance, channels, true);
        runtime.preparedForRealtime = true;
        runtime.settleUntilMs = 0;
        runtime.firstCbPending = true;
    }
    catch (...)
    {
        appendDiagnostics ("closePluginWindow: re-arm failed");
    }
}

// ---- CLAP ----------------------------------------------------------------------------

void PluginEditorWindows::showClapPluginWindow (ph::IPlugin& plugin)
{
    if (! plugin.has_editor())
    {
        if (showStatus)
            showStatus ("CLAP: this plugin reports no editor (extension missing or not supported).");
        return;
    }
    if (clapEditorWindow != nullptr)
    {
        clapEditorWindow->toFront (true);
        return;
    }
    try
    {
        clapEditorWindow.reset();
        ClapPluginEditorWindow::Host host;
        // The callbacks look up the plug-in, placement and main window at the time of each call,
        // so changes made while the window is open are seen. They capture this object, which owns
        // the window and so outlives it.
        host.plugin = [this] { return getActiveClapPlugin(); };
        host.placement = [this] (int width, int height) -> std::optional<juce::Point<int>>
        {
            return pluginWindowPlacement ? pluginWindowPlacement (width, height) : std::nullopt;
        };
        host.limitingWindow = [this] { return topLevelWindow ? topLevelWindow() : nullptr; };
        host.diagnostics = [this] (const juce::String& line) { appendDiagnostics (line); };
        clapEditorWindow = std::make_unique<ClapPluginEditorWindow> ("Plugin UI", std::move (host));
        clapEditorWindow->onUserClose = [this]
        {
            closeClapEditor();
            editorClosedByUser();
        };
        clapEditorWindow->open();
    }
    catch (...)
    {
        // A failure may come after the window exists, so the plug-in's handler is cleared first
        // and the window is then destroyed, leaving the next attempt to start from none.
        if (auto* clap = getActiveClapPlugin())
            ignoringExceptions ([clap] { clap->set_resize_request_handler ({}); });
        clapEditorWindow.reset();
        appendDiagnostics ("showPluginWindow: CLAP window/exception during setup");
        if (showStatus)
            showStatus ("CLAP: could not open plugin window.");
    }
}

// The handler is cleared here and once more in the window's destructor; the repeat only sets an
// empty handler again. With no window open the reset does nothing, which lets
// deletePluginEditorWindow() call this without a check.
void PluginEditorWindows::closeClapEditor()
{
    if (auto* plugin = getActiveClapPlugin())
        ignoringExceptions ([plugin] { plugin->set_resize_request_handler ({}); });
    // The window closes the GUI as it goes.
    clapEditorWindow.reset();
}
