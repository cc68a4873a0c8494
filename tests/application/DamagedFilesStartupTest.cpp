// The real program started on a data folder whose stores or settings file a
// crash, a full disk or an editor damaged: it starts as usual, the damaged
// file is kept (beside, as "<name>.bak", when the program read it), and the
// stores that were whole stay as they were.
#include "LaunchSupport.h"

#include "settings/AppSettings.h"
#include "autosampler/pluginknowledge/PluginQuarantineActions.h"
#include "autosampler/pluginknowledge/PluginStores.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
const char* const damagedFileNames[] = {
    "Brindlex.settings",
    "plugin-stability.xml",
    "plugin-host-flags.xml",
    "plugin-cache.xml",
    "plugin-fx-cache.xml",
    "plugin-format-preferences.xml",
    "plugin-ui-sizes.xml",
    "plugin-quarantine-descriptions.xml",
};

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// Whole files of every store and the settings, as the program writes them,
// naming bundles that exist so that the start keeps every entry.
std::map<juce::String, std::string> wholeFiles (const juce::File& home)
{
    const auto work = home.getChildFile ("whole");
    work.deleteRecursively();
    PluginStores stores (work, {});
    juce::PluginDescription synth;
    synth.name = synth.descriptiveName = "Synth";
    synth.pluginFormatName = "VST3";
    synth.manufacturerName = "Maker";
    synth.category = "Instrument";
    synth.fileOrIdentifier = home.getChildFile ("plugins/Synth.vst3").getFullPathName();
    synth.uniqueId = 77;
    synth.isInstrument = true;
    synth.numOutputChannels = 2;
    juce::File (synth.fileOrIdentifier).createDirectory();
    auto echo = synth;
    echo.name = echo.descriptiveName = "Echo";
    echo.category = "Fx|Delay";
    echo.fileOrIdentifier = home.getChildFile ("plugins/Echo.vst3").getFullPathName();
    echo.uniqueId = 78;
    echo.isInstrument = false;
    echo.numInputChannels = 2;
    juce::File (echo.fileOrIdentifier).createDirectory();

    // Bundle times known already: a start that works them out anew (when the
    // host flags cannot be read) finds nothing to add.
    for (const auto& d : { synth, echo })
        stores.stability.pluginStabilityMtimes.set (d.fileOrIdentifier.toLowerCase(), "1700000000000");
    stores.stability.recordPluginStabilityOutcome (synth, "ok", "license-prompt");
    PluginHostFlags flags;
    flags.pluginScanLastIncludedInstruments = flags.pluginScanLastIncludedFx = true;
    savePluginHostFlags (stores.hostFlagsFile, flags, {});
    juce::KnownPluginList instruments, effects;
    instruments.addType (synth);
    effects.addType (echo);
    savePluginListCache (stores.instrumentCacheFile, instruments, {});
    savePluginListCache (stores.fxCacheFile, effects, {});
    stores.formatPreferences.rememberLoadedFormat (synth);
    stores.uiSizes.savePluginUiSize (true, synth.createIdentifierString(), { 10, 20, 640, 480 });
    addQuarantinedDescriptions (work.getChildFile ("plugin-quarantine-descriptions.xml"), { echo }, {});
    {
        auto options = makeSettingsOptions();
        options.doNotSave = true;
        juce::PropertiesFile settings (work.getChildFile ("Brindlex.settings"), options);
        settings.setValue ("sentryConsentAsked", true);
        settings.setValue ("uiScalePct", 100.0);
        saveSettingsFile (settings);
    }

    std::map<juce::String, std::string> files;
    for (const auto* name : damagedFileNames)
        files[name] = bytesOf (work.getChildFile (name));
    work.deleteRecursively();
    return files;
}

struct Damage
{
    const char* name;
    std::function<std::string (const std::string& whole)> bytes; // none: a folder in the file's place
};

std::vector<Damage> damages()
{
    return {
        { "empty", [] (const std::string&) { return std::string(); } },
        { "truncated", [] (const std::string& whole) { return whole.substr (0, whole.size() / 2); } },
        { "random bytes", [] (const std::string&)
          {
              juce::Random random (71);
              std::string bytes (700, '\0');
              for (auto& b : bytes)
                  b = (char) random.nextInt (256);
              return bytes;
          } },
        { "instruction in content", [] (const std::string&) { return std::string ("<ROOT><?\?>x"); } },
        { "100,000 deep", [] (const std::string&)
          {
              std::string text = "<ROOT>";
              for (int i = 0; i < 100000; ++i)
                  text += "<a>";
              return text;
          } },
        { "cut UTF-8", [] (const std::string& whole)
          {
              const auto cut = whole.rfind ('"');
              return whole.substr (0, cut == std::string::npos ? 0 : cut + 1) + "caf\xc3";
          } },
        { "a folder in its place", {} },
    };
}
} // namespace

TEST (DamagedFilesStartup, TheProgramStartsAndKeepsWhatItHad)
{
    for (const auto& damage : damages())
    {
        for (int half = 0; half < 2; ++half)
        {
            SCOPED_TRACE (juce::String (damage.name) + (half == 0 ? ", even files" : ", odd files"));
            const auto home = testing_support::makeTempFolder ("damaged-start");
            const auto data = home.getChildFile (".config/Brindlex");
            ASSERT_TRUE (data.createDirectory());
            const auto whole = wholeFiles (home);

            std::map<juce::String, std::string> written;
            for (int i = 0; i < (int) std::size (damagedFileNames); ++i)
            {
                const juce::String name = damagedFileNames[i];
                const auto file = data.getChildFile (name);
                const bool damaged = i % 2 == half;
                if (damaged && ! damage.bytes)
                {
                    ASSERT_TRUE (file.createDirectory());
                    continue;
                }
                written[name] = damaged ? damage.bytes (whole.at (name)) : whole.at (name);
                // (JUCE deletes a file replaced with no bytes.)
                ASSERT_TRUE (written[name].empty() ? file.create().wasOk()
                                                   : file.replaceWithData (written[name].data(), written[name].size()));
            }

            ASSERT_TRUE (launch_support::runAndClose (home).has_value()) << "no window, or no clean exit";

            for (int i = 0; i < (int) std::size (damagedFileNames); ++i)
            {
                const juce::String name = damagedFileNames[i];
                SCOPED_TRACE (name);
                const auto file = data.getChildFile (name);
                const auto aside = data.getChildFile (name + ".bak");
                if (i % 2 != half)
                {
                    // Whole files: the settings gain what the session changed, the stores stay.
                    if (name != "Brindlex.settings")
                    {
                        EXPECT_TRUE (bytesOf (file) == written[name]);
                    }
                    EXPECT_FALSE (aside.exists());
                }
                else if (! damage.bytes)
                {
                    EXPECT_TRUE (file.isDirectory());
                }
                else if (written[name].empty())
                {
                    EXPECT_FALSE (aside.exists());
                }
                else
                {
                    // Kept beside when the start read it, else left where it was.
                    EXPECT_TRUE (bytesOf (aside) == written[name] || (! aside.exists() && bytesOf (file) == written[name]));
                }
            }
        }
    }
}
