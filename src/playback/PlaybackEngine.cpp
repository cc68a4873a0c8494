/*
 * Opens the output device on a background thread, reports how it went, and passes audition and
 * live-play control calls to the playback source. Each open gets a new generation number, and only
 * the newest generation may set the state, so a late result from an older open cannot overwrite
 * it. A timer marks an open that takes too long as timed out, while its thread carries on.
 * Default-output changes arrive through the hot-plug listener and are posted to the message thread
 * as a reconnect. Work that outlives a call carries a shared alive flag, which the destructor
 * clears before it waits for the open threads.
 */
#include "playback/PlaybackEngine.h"

#include "platform/AudioOutputOpenFailure.h"

#include <exception>
#include <utility>

namespace
{
const char* const openFailedText = "Audio device initialisation failed.";
const char* const openStalledText = "Audio initialisation timed out (device open stalled).";
const char* const noDeviceText = "No audio output device is available.";

juce::String describeOpenException (std::exception_ptr thrown)
{
    try
    {
        // Rethrowing is the way to get at the type behind an exception_ptr. The pointer must not
        // be null, so call this only from inside a catch block. A std::exception adds its what()
        // text after the fixed sentence; other types have no text to read.
        std::rethrow_exception (thrown);
    }
    catch (const std::exception& e)
    {
        return juce::String (openFailedText) + " " + juce::String (e.what());
    }
    catch (...)
    {
        return openFailedText;
    }
}
} // namespace

// Opens no device and registers no listener; those wait for startAudioInitAsync and
// installHotplugListener. The alive flag is shared so that callbacks already posted can still read
// it after the engine is gone.
PlaybackEngine::PlaybackEngine (std::shared_ptr<platform::DefaultOutputWatcher> watcher)
    : aliveToken (std::make_shared<std::atomic<bool>> (true)),
      outputWatcher (std::move (watcher))
{
    source.gainSource = &outputGain;
    player.setSource (&source);
}

PlaybackEngine::~PlaybackEngine()
{
    hotplugEnabled = false;
    // Cleared before the joins below: an open thread that finishes from here on returns without
    // reporting, and results or reconnects still queued on the message thread see false and leave
    // the engine alone.
    aliveToken->store (false);
    openWatchdog.stopTimer();

    // Ends the notifications while the engine is still whole, since the listener holds a raw
    // pointer to it and to hotplugEnabled.
    hotplugListener.reset();

    // The open threads work on this object: wait for every one of them. A hung
    // open delays this until the driver returns.
    std::vector<OpenAttempt> attempts;
    {
        const std::lock_guard lock (openThreadsMutex);
        attempts.swap (openThreads);
    }
    for (auto& attempt : attempts)
        if (attempt.thread.joinable())
            attempt.thread.join();

    {
        const std::lock_guard lock (deviceMutex);
        closeDeviceLocked();
    }

    // source is declared after player and so is destroyed first. Detaching it here keeps player
    // from using a dead source in its own destructor.
    player.setSource (nullptr);
    aliveToken.reset();
}

//==============================================================================
void PlaybackEngine::startAudioInitAsync()
{
    // Idle, Failed and TimedOut all lead to a new open. After TimedOut the old thread may still
    // hold deviceMutex, so the new attempt then waits for it, and its watchdog counts that wait
    // too.
    const auto state = initState.load();
    if (state == AudioInitState::Starting || state == AudioInitState::Running)
        return;

    beginOpenAttempt();
}

void PlaybackEngine::reconnectAudio()
{
    {
        // The stop comes before the state check, so the preview ends even when an open is already
        // in flight and no new one begins.
        const std::lock_guard lock (source.mutex);
        source.stopPreviewLocked();
    }

    if (initState.load() == AudioInitState::Starting)
        return;

    beginOpenAttempt();
}

bool PlaybackEngine::canPostToMessageThread() const
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

void PlaybackEngine::beginOpenAttempt()
{
    // Collects threads that are done, so the list does not grow with each reconnect. A stalled
    // thread is left in it and does not block this call.
    reapFinishedOpenThreads();

    // The first attempt is generation 1, so the initial 0 in lastOpenedGeneration matches no
    // attempt.
    const auto generation = ++initGeneration;
    initState = AudioInitState::Starting;

    {
        const std::lock_guard lock (errorMutex);
        // An old message left here would keep openStalled from storing its own, as it writes only
        // into an empty lastError.
        lastError.clear();
    }

    const bool viaMessageThread = canPostToMessageThread();

    // Without a message thread no timer fires; the open thread reports itself.
    if (viaMessageThread)
        openWatchdog.arm (generation, openWatchdogMs);

    // Shared between the thread and its list entry: entries move when the vector grows, but the
    // flag stays where it is.
    auto finished = std::make_shared<std::atomic<bool>> (false);
    std::thread thread ([this, generation, viaMessageThread, finished]
    {
        runOpenAttempt (generation, viaMessageThread);
        // Set as the thread's last step, so the join in reapFinishedOpenThreads has next to
        // nothing left to wait for.
        finished->store (true);
    });

    const std::lock_guard lock (openThreadsMutex);
    openThreads.push_back ({ std::move (thread), std::move (finished) });
}

void PlaybackEngine::OpenWatchdog::arm (std::int64_t generation, int ms)
{
    armedGeneration = generation;
    // Starting a running timer restarts its countdown, so the previous attempt's deadline is
    // dropped along with its generation.
    startTimer (ms);
}

void PlaybackEngine::OpenWatchdog::timerCallback()
{
    // A JUCE timer repeats until stopped; this makes it fire once per arm.
    stopTimer();
    engine.openStalled (armedGeneration);
}

void PlaybackEngine::openStalled (std::int64_t generation)
{
    // Nothing stops the timer when an open completes. An open done after 300 ms still gets this
    // call at 4500 ms, finds Running or Failed and changes nothing.
    if (initGeneration.load() != generation || initState.load() != AudioInitState::Starting)
        return;

    {
        const std::lock_guard lock (errorMutex);
        if (lastError.isEmpty())
            lastError = openStalledText;
    }
    // The generation stays the same, so this is not final: if the driver returns later and no
    // newer attempt has begun, applyOpenResult replaces TimedOut with Running or Failed.
    initState = AudioInitState::TimedOut;
}

// Body of an open thread. deviceMutex is held for the whole open, so attempts take turns, and is
// released before the result is reported: applyOpenResult may try that same mutex, which a thread
// must not do while it already owns it.
void PlaybackEngine::runOpenAttempt (std::int64_t generation, bool viaMessageThread)
{
    bool success = false;
    juce::String error;

    {
        const std::lock_guard lock (deviceMutex);
        // An exception from a driver would end the process on this thread: it
        // becomes a failed open, and the half-made device goes.
        try
        {
            closeDeviceLocked();
            success = openAudioDevice (error);
        }
        catch (...)
        {
            success = false;
            error = describeOpenException (std::current_exception());
            try
            {
                // Closing can throw as well. Swallowing that keeps the first error as the one
                // reported and lets nothing escape the thread.
                closeDeviceLocked();
            }
            catch (...)
            {
            }
        }
        // Recorded for failed opens too: it names the last attempt that touched the device, which
        // applyOpenResult compares before closing anything.
        lastOpenedGeneration = generation;
    }

    // Ensures that a Failed state comes with a message.
    if (! success && error.isEmpty())
        error = openFailedText;

    auto alive = aliveToken;
    if (! alive->load())
        return;

    if (viaMessageThread && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        juce::MessageManager::callAsync ([this, alive, generation, success, error]
        {
            // This may run after the engine is destroyed. The lambda owns its copy of the flag, so
            // the test is valid even then, and the engine is touched only if it is still true.
            if (alive->load())
                applyOpenResult (generation, success, error);
        });
        return;
    }

    // Nobody would ever deliver a posted result: report it from here.
    applyOpenResult (generation, success, error);
}

void PlaybackEngine::applyOpenResult (std::int64_t generation, bool success, const juce::String& error)
{
    if (generation != initGeneration.load())
    {
        // A newer attempt owns the device now. Close what this one opened, unless
        // the newer one is already at work on the device (it closes it itself).
        std::unique_lock lock (deviceMutex, std::try_to_lock);
        // Say generation 1 timed out and 2 has begun. If 2 holds the mutex, the try fails and this
        // thread does not wait on a driver. If the mutex is free and the last opener is 1, its
        // device is closed here. If the last opener is 2, the device is the new one and must stay.
        if (lock.owns_lock() && lastOpenedGeneration == generation)
            closeDeviceLocked();
        return;
    }

    {
        const std::lock_guard lock (errorMutex);
        // Written before the state, so a caller that sees Failed and then asks for the error finds
        // the matching text.
        lastError = success ? juce::String() : error;
    }
    initState = success ? AudioInitState::Running : AudioInitState::Failed;
}

void PlaybackEngine::reapFinishedOpenThreads()
{
    const std::lock_guard lock (openThreadsMutex);
    for (auto it = openThreads.begin(); it != openThreads.end();)
    {
        if (it->finished->load())
        {
            // Destroying a std::thread that is still joinable ends the process, so the join must
            // come before the erase.
            it->thread.join();
            it = openThreads.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void PlaybackEngine::closeDeviceLocked()
{
    // Undoes the addAudioCallback of a successful open. It also runs at the start of each attempt,
    // when there may be nothing to remove or close. The caller holds deviceMutex.
    removeAudioCallback (&player);
    closeAudioDevice();
}

bool PlaybackEngine::openAudioDevice (juce::String& errorOut)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    // Empty names let JUCE fill in the default device, and a buffer size of 0 lets it choose the
    // size.
    setup.outputDeviceName = {};
    setup.inputDeviceName = {};
    setup.sampleRate = 48000.0;
    setup.bufferSize = 0;
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = false;
    setup.outputChannels.clear();
    setup.useDefaultOutputChannels = savedDeviceSetup == nullptr;

    int outputChannels = 2;
    if (savedDeviceSetup != nullptr && savedDeviceSetup->hasAttribute ("audioDeviceOutChans"))
    {
        juce::BigInteger mask;
        mask.parseString (savedDeviceSetup->getStringAttribute ("audioDeviceOutChans"), 2);
        const auto highest = mask.getHighestBit();
        // The count must reach the highest enabled channel, not just match the number of set bits:
        // "1100" sets two bits, but its highest is bit 3, so 4 channels are requested. "11" gives
        // 2, and an empty mask, whose highest bit is -1, also gives 2.
        outputChannels = highest >= 2 ? highest + 1 : 2;
    }

    // No inputs are requested. The true lets JUCE fall back to a default device when the saved one
    // cannot be opened.
    const auto error = initialise (0, outputChannels, savedDeviceSetup.get(), true, {}, &setup);

    if (error.isNotEmpty())
    {
        errorOut = platform::describeAudioOutputOpenFailure (attemptedOutputName(), error);
        return false;
    }

    // JUCE reports success without opening anything when no device exists.
    if (getCurrentAudioDevice() == nullptr)
    {
        errorOut = noDeviceText;
        return false;
    }

    // Last step, so the failure returns above leave the player unattached. Adding it prepares the
    // source, which takes source.mutex; a caller holding that mutex would deadlock here.
    addAudioCallback (&player);
    return true;
}

juce::String PlaybackEngine::attemptedOutputName()
{
    // A device that failed to open leaves the setup as it was: its name is
    // then the type's default, the one the open tried.
    auto name = getAudioDeviceSetup().outputDeviceName;
    if (name.isEmpty())
        if (auto* type = getCurrentDeviceTypeObject())
        {
            // In these JUCE calls false asks for outputs rather than inputs.
            const auto names = type->getDeviceNames (false);
            const auto index = type->getDefaultDeviceIndex (false);
            // With no devices the default index can be -1. The check rejects that as well as an
            // index past the end, and the name stays empty.
            if (juce::isPositiveAndBelow (index, names.size()))
                name = names[index];
        }
    return name;
}

juce::String PlaybackEngine::getLastError()
{
    // Returns a copy made under the lock, since an open thread can write lastError itself when
    // there is no message thread.
    const std::lock_guard lock (errorMutex);
    return lastError;
}

//==============================================================================
void PlaybackEngine::installHotplugListener()
{
    if (hotplugListener != nullptr)
        return;

    hotplugEnabled = false;

    if (outputWatcher == nullptr)
        outputWatcher = platform::createSystemDefaultOutputWatcher();

    hotplugListener = std::make_unique<HotplugDefaultOutputListener> (aliveToken, this, &hotplugEnabled, outputWatcher);
    hotplugListener->registerWithWatcher();
    // Turned on only after registration, so a notification that arrives while the listener is
    // being installed is ignored.
    hotplugEnabled = true;
}

PlaybackEngine::HotplugDefaultOutputListener::HotplugDefaultOutputListener (std::shared_ptr<std::atomic<bool>> alive,
                                                                            PlaybackEngine* e,
                                                                            const std::atomic<bool>* enabledFlag,
                                                                            std::shared_ptr<platform::DefaultOutputWatcher> w)
    : aliveToken (std::move (alive)), engine (e), enabled (enabledFlag), watcher (std::move (w))
{
}

PlaybackEngine::HotplugDefaultOutputListener::~HotplugDefaultOutputListener()
{
    // Outside our own mutex: the watcher waits for a notification in flight,
    // and that notification takes our mutex.
    if (registered && watcher != nullptr)
        watcher->removeListener (&propertyProc, this);
    registered = false;

    {
        const std::lock_guard lock (mutex);
        // propertyProc reads this pointer under the same mutex, so it sees either a usable engine
        // or null.
        engine = nullptr;
    }
    aliveToken.reset();
}

void PlaybackEngine::HotplugDefaultOutputListener::registerWithWatcher()
{
    // Not under our mutex: a notification holds the watcher's lock and then
    // takes ours, so taking them the other way round could deadlock. Only the
    // message thread touches `registered`.
    if (! registered && watcher != nullptr)
        registered = watcher->addListener (&propertyProc, this);
}

int PlaybackEngine::HotplugDefaultOutputListener::propertyProc (void* clientData)
{
    // Counted per thread: a notification raised from within another on the same thread returns at
    // once, while other threads are not held back.
    static thread_local int depth = 0;
    if (depth > 0)
        return 0;

    ++depth;
    // Lowers the count on every return path below. A missed decrement would make this thread
    // ignore all later notifications.
    const juce::ScopeGuard leave { [] { --depth; } };

    auto* listener = static_cast<HotplugDefaultOutputListener*> (clientData);
    if (listener == nullptr || listener->enabled == nullptr || ! listener->enabled->load())
        return 0;

    std::unique_lock lock (listener->mutex);
    if (listener->engine == nullptr || listener->aliveToken == nullptr || ! listener->aliveToken->load())
        return 0;

    auto alive = listener->aliveToken;
    auto* engine = listener->engine;
    // Both values are copied by now, so the listener's mutex is not held while posting. The lambda
    // uses only these copies and does not need the listener to exist when it runs.
    lock.unlock();

    juce::MessageManager::callAsync ([alive, engine]
    {
        if (alive->load())
            engine->reconnectAudio();
    });
    return 0;
}

//==============================================================================
void PlaybackEngine::setPreviewSample (SampleModel* sample)
{
    const std::lock_guard lock (source.mutex);
    source.setPreviewSampleLocked (sample);
}

void PlaybackEngine::playFull()
{
    const std::lock_guard lock (source.mutex);
    source.startPlaybackMode (PlaybackMode::Full);
}

void PlaybackEngine::playFromStart()
{
    const std::lock_guard lock (source.mutex);
    source.startPlaybackMode (PlaybackMode::FromStart);
}

void PlaybackEngine::playLoop()
{
    const std::lock_guard lock (source.mutex);
    source.startPlaybackMode (PlaybackMode::Loop);
}

void PlaybackEngine::stopPreview()
{
    const std::lock_guard lock (source.mutex);
    source.stopPreviewLocked();
}

void PlaybackEngine::setEditInProgress (bool on)
{
    const std::lock_guard lock (source.mutex);
    source.setEditInProgressLocked (on);
}

//==============================================================================
void PlaybackEngine::noteOn (int note, int sampleIndex, int velocity)
{
    const std::vector<SampleModel>* samples = nullptr;
    juce::String presetGroupId;
    int mode = 0;
    double rate = 0.0;

    {
        const std::lock_guard lock (source.mutex);

        // An enabled wavetable takes precedence over the sample set. Its voice needs no
        // preparation, so it starts under this first lock.
        if (source.wavetableReadyForNotesLocked())
        {
            source.startWavetableVoiceLocked (note, velocity);
            return;
        }

        if (! source.liveEnabled || source.liveSamples == nullptr || source.liveSamples->empty())
            return;

        samples = source.liveSamples;
        presetGroupId = source.activePresetGroupId;
        mode = source.livePlayMode;
        // The mode and rate are captured with the set because the starts depend on them, and
        // either may change before the second lock, for instance when a device opens at another
        // rate.
        rate = source.sampleRate;
    }

    // The set is only changed on this thread, so it can be read unlocked; the
    // sorting and lists of the choice and the reads of the voices' starts never
    // hold up the audio thread.
    const auto choice = prepareLiveNoteChoice (*samples, presetGroupId, note, sampleIndex, velocity);
    // A negative index means no sample was chosen for this note, so the costlier start calculation
    // is skipped.
    if (choice.sampleIndex < 0)
        return;
    const auto starts = prepareSampleVoiceStarts (*samples, choice, note, velocity, mode, rate);

    // The second lock covers just the recheck and the start of the voice.
    const std::lock_guard lock (source.mutex);

    // Switched off or handed a different set meanwhile: the choice is void.
    if (! source.liveEnabled || source.liveSamples != samples)
        return;

    source.startSampleVoiceLocked (note, choice, velocity, &starts);
}

void PlaybackEngine::noteOff (int note, bool respectLatch)
{
    const std::lock_guard lock (source.mutex);
    source.noteOffLocked (note, respectLatch);
}

void PlaybackEngine::setWavetable (const float* data, int tableCount, int frameLength, bool enable)
{
    // Every condition must hold; a null pointer, no tables or frames shorter than 8 values switch
    // the wavetable off instead of failing.
    const bool enabled = data != nullptr && enable && tableCount > 0 && frameLength > 7;

    // Copy outside the lock; the old bank is freed outside it too.
    std::vector<float> bank;
    if (enabled)
        bank.assign (data, data + (size_t) tableCount * (size_t) frameLength);

    {
        const std::lock_guard lock (source.mutex);
        source.wavetableEnabled = enabled;
        // The swap only exchanges the buffers, so the audio thread is not held up by a copy. When
        // disabling, bank is empty and the old data leaves the source the same way.
        source.wavetableData.swap (bank);
        source.wavetableTableCount = enabled ? tableCount : 0;
        source.wavetableFrameLength = enabled ? frameLength : 0;

        // Keeps the position within the new bank: with 4 tables the range is 0 to 3, so an old
        // position of 5.5 becomes 3. Without a bank, the voices lose their wavetable mark instead.
        if (enabled)
            source.wavetablePosition = juce::jlimit (0.0, (double) (tableCount - 1), source.wavetablePosition);
        else
            for (auto& v : source.voices)
                v.wavetable = false;
    }
}

void PlaybackEngine::setLivePlaySettings (int mode, bool attackOn, bool releaseOn,
                                          float attack, float release, int reverb)
{
    const std::lock_guard lock (source.mutex);
    source.livePlayMode = mode;
    source.attackEnabled = attackOn;
    source.releaseEnabled = releaseOn;
    // Both times are in milliseconds and end up above zero: an attack of 0 is stored as 1, a
    // release of 9000 as 6000.
    source.attackMs = juce::jlimit (1.0f, 1200.0f, attack);
    source.releaseMs = juce::jlimit (10.0f, 6000.0f, release);
    source.reverbLevel = reverb;
}
