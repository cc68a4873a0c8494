// The microphone permission gate: one prompt per round, answers in order on
// the message thread, never inside the request.
#include "PostedSteps.h"
#include "autosampler/runtime/MicrophoneAccess.h"
#include "support/ScriptedMicrophonePermission.h"

#include <gtest/gtest.h>

using platform::MicrophonePermissionStatus;

namespace
{
struct Gate
{
    ScriptedMicrophonePermission system;
    PostedSteps steps;
    MicrophoneAccess access { system, steps.poster() };
    std::vector<std::pair<int, bool>> answers;

    void ask (int who)
    {
        access.requestMicrophoneAccess ([this, who] (bool granted) { answers.emplace_back (who, granted); });
    }
};
} // namespace

TEST (MicrophoneAccess, RequestsWhileThePromptIsOpenJoinItAndAreAnsweredInOrder)
{
    Gate gate;
    gate.ask (1);
    gate.ask (2);
    EXPECT_EQ (gate.system.requests, 1);
    EXPECT_TRUE (gate.answers.empty());
    // The system answers on its own thread; the handlers run on the message thread.
    std::thread ([&] { gate.system.answer (MicrophonePermissionStatus::granted); }).join();
    EXPECT_TRUE (gate.answers.empty());
    gate.steps.runAll();
    EXPECT_EQ (gate.answers, (std::vector<std::pair<int, bool>> { { 1, true }, { 2, true } }));

    // A refusal reaches every waiting handler too.
    Gate refused;
    refused.ask (1);
    refused.ask (2);
    refused.system.answer (MicrophonePermissionStatus::denied);
    refused.steps.runAll();
    EXPECT_EQ (refused.answers, (std::vector<std::pair<int, bool>> { { 1, false }, { 2, false } }));
}

TEST (MicrophoneAccess, KnownAnswersArriveOnTheNextTurnWithoutAPrompt)
{
    for (const auto status : { MicrophonePermissionStatus::granted, MicrophonePermissionStatus::denied })
    {
        Gate gate;
        gate.system.current = status;
        gate.ask (1);
        EXPECT_TRUE (gate.answers.empty()) << "never inside the call";
        gate.steps.runAll();
        EXPECT_EQ (gate.answers, (std::vector<std::pair<int, bool>> { { 1, status == MicrophonePermissionStatus::granted } }));
        EXPECT_EQ (gate.system.requests, 0);
    }

    Gate empty;
    empty.access.requestMicrophoneAccess ({});
    empty.access.request ({});
    EXPECT_EQ (empty.system.requests, 0);
    EXPECT_EQ (empty.steps.size(), 0u);
}

TEST (MicrophoneAccess, ARequestAfterTheAnswerWasTakenStartsARoundOfItsOwn)
{
    Gate gate;
    gate.ask (1);
    gate.system.answer (MicrophonePermissionStatus::granted);
    // Taken out and posted, not delivered yet: a new request does not join it.
    gate.ask (2);
    EXPECT_EQ (gate.steps.size(), 2u);
    gate.steps.runAll();
    EXPECT_EQ (gate.answers, (std::vector<std::pair<int, bool>> { { 1, true }, { 2, true } }));
    EXPECT_EQ (gate.system.requests, 1);

    // The provider face (the source switch's) asks through the same round.
    Gate shared;
    int plain = 0;
    shared.ask (1);
    shared.access.request ([&plain] { ++plain; });
    EXPECT_EQ (shared.system.requests, 1);
    shared.system.answer (MicrophonePermissionStatus::granted);
    shared.steps.runAll();
    EXPECT_EQ (plain, 1);
    EXPECT_EQ (shared.answers.size(), 1u);

    // An answer arriving after the gate is gone calls nothing.
    ScriptedMicrophonePermission system;
    PostedSteps steps;
    bool called = false;
    {
        MicrophoneAccess access (system, steps.poster());
        access.requestMicrophoneAccess ([&called] (bool) { called = true; });
    }
    system.answer (MicrophonePermissionStatus::granted);
    steps.runAll();
    EXPECT_FALSE (called);
}
