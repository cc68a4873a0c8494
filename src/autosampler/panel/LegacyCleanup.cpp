#include "autosampler/panel/LegacyCleanup.h"

#include "settings/AppSettings.h"

LegacyCleanupPlaces defaultLegacyCleanupPlaces()
{
    return { getAppDataDirectory(),
             juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
             juce::File::getSpecialLocation (juce::File::tempDirectory) };
}

bool runLegacyDesktopCleanupOnce (const LegacyCleanupPlaces& places)
{
    auto marker = places.dataFolder.getChildFile (legacyCleanupMarkerName);

    if (marker.existsAsFile())
        return false;

    places.dataFolder.createDirectory();
    marker.create();

    try
    {
        auto log = places.desktop.getChildFile ("Brindlex-offline-render.log");
        if (log.existsAsFile())
            log.deleteFile();

        if (places.desktop.isDirectory())
            for (const auto& entry : juce::RangedDirectoryIterator (places.desktop, false,
                                                                    "brindlex-exs-slice-report-*.txt",
                                                                    juce::File::findFiles))
                entry.getFile().deleteFile();
    }
    catch (...)
    {
        // The desktop part is best effort; the temporary folder is still cleaned.
    }

    auto tmpLog = places.temporaryFolder.getChildFile ("Brindlex-offline-render.log");
    if (tmpLog.existsAsFile())
        tmpLog.deleteFile();

    return true;
}

bool runLegacyDesktopCleanupOnce()
{
    return runLegacyDesktopCleanupOnce (defaultLegacyCleanupPlaces());
}
