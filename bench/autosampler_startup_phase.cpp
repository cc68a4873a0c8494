// The autosampler panel's last construction phase (`runStartupPhase`: the
// plug-in stores, the chooser fill of 2,000 instruments, the effect catalog
// of 300 effects, the first control state, the devices on a fake device type,
// the capture buffer) against the plug-in stores' start-up load
// (`loadPluginStoresAtStartup`) alone on the same files (LargePluginStores.h).
//
// Each iteration times one pass of each, in alternating order. `x_startup`
// is the ratio of the medians (target: at most 1.5).
#include "LargePluginStores.h"
#include "PassTimes.h"
#include "autosampler/panel/AutosamplerComponent.h"
#include "autosampler/runtime/FakeDeviceTypes.h"
#include "autosampler/pluginknowledge/PluginListUpkeep.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int instrumentCount = 2000, effectCount = 300;

void BM_StartupPhaseVsStoresLoad (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = juce::File::createTempFile ("startup-phase-bench");
    folder.createDirectory();
    writeLargePluginStores (folder);
    {
        AutosamplerComponentSetup setup;
        setup.storeFolder = folder;
        AutosamplerComponent panel (std::move (setup),
                                    [] (juce::AudioDeviceManager& m)
                                    {
                                        m.addAudioDeviceType (std::make_unique<source_test::FakeDeviceType> (
                                            "Fake", std::make_shared<fake_audio::FakeDeviceScript>()));
                                    });
        panel.setSize (1300, 900);
        if (panel.knownPluginList.getNumTypes() != instrumentCount || panel.effectCatalog.fxList.getNumTypes() != effectCount)
            state.SkipWithError ("the panel did not load the stores");

        PluginStores stores (folder, {});
        juce::KnownPluginList instruments;
        EffectCatalog catalog (stores.fxCacheFile, stores.log, {});
        PluginHostFlags flags;
        const auto loadAlone = [&]
        {
            PluginStartupState startup (stores, instruments, catalog, flags);
            loadPluginStoresAtStartup (startup);
        };

        std::vector<double> phaseTimes, loadTimes;
        bool phaseFirst = true;
        for (auto _ : state)
        {
            double phase = 0.0, load = 0.0;
            if (phaseFirst)
            {
                phase = timed ([&] { panel.runStartupPhase(); });
                load = timed (loadAlone);
            }
            else
            {
                load = timed (loadAlone);
                phase = timed ([&] { panel.runStartupPhase(); });
            }
            phaseFirst = ! phaseFirst;
            if (instruments.getNumTypes() != instrumentCount)
                state.SkipWithError ("the stores did not load alone");
            if (panel.pluginControls.layer1Chooser.getNumItems() != instrumentCount + 1)
                state.SkipWithError ("the phase did not fill the instrument chooser");
            phaseTimes.push_back (phase);
            loadTimes.push_back (load);
            state.SetIterationTime (phase);
            // The phase's posted restyle runs outside the timing.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        state.counters["phase_ms"] = median (phaseTimes) * 1000.0;
        state.counters["stores_ms"] = median (loadTimes) * 1000.0;
        state.counters["x_startup"] = median (phaseTimes) / median (loadTimes);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_StartupPhaseVsStoresLoad)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
