// A FIFO given as a session, as the session document inside a session folder,
// or as a profile: opening it would wait for a writer forever. Each is
// refused at once, saying so.
#include "session/ProfileFile.h"
#include "session/SessionArchiveReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using testing_support::returnsWithoutWaitingOnFifo;

TEST (NonRegularFiles, SessionsAndProfilesRefuseAFifo)
{
    const auto folder = testing_support::makeTempFolder ("fifo-session");
    const auto sessionFolder = folder.getChildFile ("Folder.brindlex");
    ASSERT_TRUE (sessionFolder.createDirectory().wasOk());

    const auto openSession = [&] (const juce::File& chosen)
    {
        SessionOpenRequest request;
        request.chosen = chosen;
        request.workFolderParent = folder;
        juce::File readFolder;
        SessionOpenResult result;
        juce::String error;
        EXPECT_FALSE (readSessionArchive (request, readFolder, result, error));
        return error;
    };

    struct Case
    {
        juce::File fifo;
        std::function<juce::String()> read; // the error it gives
        const char* expected;
    };
    const Case cases[] = {
        { folder.getChildFile ("Pipe.brindlex"), [&] { return openSession (folder.getChildFile ("Pipe.brindlex")); },
          "Session file is not a regular file." },
        { sessionFolder.getChildFile ("session.json"), [&] { return openSession (sessionFolder); },
          "session.json is not a regular file." },
        { folder.getChildFile ("Pipe.profile"), [&] { return readProfileFileAt (folder.getChildFile ("Pipe.profile")).error; },
          "Not a regular file." },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_TRUE (returnsWithoutWaitingOnFifo (c.fifo, [&] { error = c.read(); })) << c.fifo.getFileName();
        EXPECT_EQ (error, c.expected) << c.fifo.getFileName();
    }
}
