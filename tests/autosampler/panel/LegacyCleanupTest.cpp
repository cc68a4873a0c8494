/*
 * Runs the one-time removal of old log and report files against a throwaway folder tree. Places
 * lays out files that must go beside look-alikes that must stay, and each test then calls the
 * cleanup and looks at what is left on disk. A marker file in the data folder is what makes a
 * later call do nothing, so the tests differ mainly in the state of that marker and of the desktop
 * folder.
 */
#include "autosampler/panel/LegacyCleanup.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
struct Places
{
    LegacyCleanupPlaces places;
    juce::File desktopLog, report1, report2, nestedReport, unrelated, tmpLog;

    Places()
    {
        auto root = testing_support::makeTempFolder ("cleanup");
        // The data folder is named but not created, so the cleanup has to make it before it can
        // leave its marker.
        places = { root.getChildFile ("data/Brindlex"), root.getChildFile ("Desktop"), root.getChildFile ("tmp") };
        places.desktop.createDirectory();
        places.temporaryFolder.createDirectory();
        desktopLog = places.desktop.getChildFile ("Brindlex-offline-render.log");
        report1 = places.desktop.getChildFile ("brindlex-exs-slice-report-1.txt");
        report2 = places.desktop.getChildFile ("brindlex-exs-slice-report-kick.txt");
        // Matches by name but lies one folder down, so a search that went into subfolders would
        // wrongly delete it.
        nestedReport = places.desktop.getChildFile ("keep/brindlex-exs-slice-report-2.txt");
        unrelated = places.desktop.getChildFile ("brindlex-exs-slice-report-1.log");
        tmpLog = places.temporaryFolder.getChildFile ("Brindlex-offline-render.log");
        // create() also makes missing parent folders, which the nested report relies on for
        // "keep".
        for (auto* f : { &desktopLog, &report1, &report2, &nestedReport, &unrelated, &tmpLog })
            f->create();
    }

    juce::File marker() const { return places.dataFolder.getChildFile (legacyCleanupMarkerName); }
};
} // namespace

TEST (LegacyCleanup, RemovesOldFilesOnceAndLeavesTheRest)
{
    Places p;
    EXPECT_TRUE (runLegacyDesktopCleanupOnce (p.places));

    EXPECT_TRUE (p.marker().existsAsFile());
    EXPECT_FALSE (p.desktopLog.exists());
    EXPECT_FALSE (p.report1.exists());
    EXPECT_FALSE (p.report2.exists());
    EXPECT_FALSE (p.tmpLog.exists());
    EXPECT_TRUE (p.nestedReport.exists());
    EXPECT_TRUE (p.unrelated.exists());

    // Second start: nothing is deleted any more.
    p.desktopLog.create();
    p.tmpLog.create();
    EXPECT_FALSE (runLegacyDesktopCleanupOnce (p.places));
    EXPECT_TRUE (p.desktopLog.exists());
    EXPECT_TRUE (p.tmpLog.exists());
}

TEST (LegacyCleanup, AFolderInPlaceOfTheMarkerDoesNotCount)
{
    Places p;
    // Takes the marker's name with a folder, so no marker file can be written there and the second
    // call cleans again.
    p.marker().createDirectory();

    EXPECT_TRUE (runLegacyDesktopCleanupOnce (p.places));
    EXPECT_FALSE (p.desktopLog.exists());

    p.desktopLog.create();
    EXPECT_TRUE (runLegacyDesktopCleanupOnce (p.places));
    EXPECT_FALSE (p.desktopLog.exists());
}

TEST (LegacyCleanup, MissingDesktopStillCleansTheTemporaryFolder)
{
    Places p;
    p.places.desktop.deleteRecursively();

    EXPECT_TRUE (runLegacyDesktopCleanupOnce (p.places));
    EXPECT_FALSE (p.tmpLog.exists());
    EXPECT_TRUE (p.marker().existsAsFile());
}
