/*
 * Runs a DiagnosticsReporter against a scripted ingestor that it owns, and watches it from
 * outside. What was sent shows in the texts the ingestor records, and what is stored shows through
 * a second Storage opened on the same database. Queued errors stay in the database until a token
 * is set, and then go to the ingestor, whose completion tells the reporter whether to delete the
 * row or try again. The tests poll for these effects, and the fake keeps its records under a mutex
 * for that reason.
 */
#include <condition_variable>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "diagnostics/DiagnosticsReporter.h"
#include "support/WaitFor.h"

using nlohmann::json;
using namespace Halvoren::Diagnostics;
using namespace std::chrono_literals;
using Halvoren::Test::WaitFor;

namespace {

// Answers each report from a script of outcomes per error text (true: accepted), in the order
// offered; a text whose script is used up is accepted.
class FakeIngestor : public IngestorClient {
public:
    explicit FakeIngestor(std::map<std::string, std::vector<bool>> outcomes)
        : IngestorClient("fake")
        , outcomes_(std::move(outcomes))
    {
    }

    void SendReport(const std::string& report, std::function<void(bool)> completion) override
    {
        const std::string code = json::parse(report).at("errorCode");
        bool accepted = true;
        {
            std::lock_guard lock(mutex_);
            offered_.push_back(code);
            // A text without a script gets an empty one here, and so is accepted.
            auto& script = outcomes_[code];
            if (!script.empty()) {
                accepted = script.front();
                script.erase(script.begin());
            }
        }
        // Called with the mutex released, because the completion may wait out the whole retry
        // delay and Offered() must still be able to answer meanwhile. The count goes up only once
        // the completion has returned, so Answered() tells how many results the reporter has
        // finished handling.
        completion(accepted);
        std::lock_guard lock(mutex_);
        ++answered_;
    }

    std::vector<std::string> Offered()
    {
        std::lock_guard lock(mutex_);
        return offered_;
    }
    int Answered()
    {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    std::string Token()
    {
        // The token and its mutex belong to the base class, separate from the mutex that guards
        // the script.
        std::lock_guard lock(tokenMutex_);
        return token_;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<bool>> outcomes_;
    std::vector<std::string> offered_;
    int answered_ = 0;
};

std::map<long long, std::string> StoredRows()
{
    // Init() is left out on purpose: it would unmark the rows the reporter is working on. Without
    // it GetAll gives only the unmarked rows.
    Storage storage;
    std::map<long long, std::string> rows;
    storage.GetAll(rows);
    return rows;
}

std::unique_ptr<Stats> IdleStats()
{
    // The enumeration yields no value and the interval is an hour, so no network figures get into
    // the reports.
    return std::make_unique<Stats>([] { return std::optional<std::vector<InterfaceCounters>>(); }, 1h);
}

} // namespace

// The rows fit one rule: 1 + random % 10 seconds, plus ten for every full six failures, starting
// over at 36. So 12 failures with draw 3 give 20 + 1 + 3 = 24, and 41 counts as 5 and gives 1 + 7
// = 8. The largest int ends in 7 and gives 8 without overflowing.
TEST(DiagnosticsReporter, RetryWaits)
{
    // (failures so far, random draw, seconds)
    const std::tuple<size_t, int, long> cases[] = {
        {1, 0, 1}, {5, 9, 10}, {6, 0, 11}, {11, 19, 20}, {12, 3, 24}, {35, 0, 51}, {36, 0, 1}, {41, 7, 8},
        {1, 2147483647, 8},
    };
    for (const auto& [failures, random, seconds] : cases)
        EXPECT_EQ(DiagnosticsReporter::DefaultRetryWait(failures, random), std::chrono::seconds(seconds))
            << failures << " " << random;
}

TEST(DiagnosticsReporter, DeliveredRowsAreDeletedAndFailedOnesRetriedInIdOrder)
{
    auto owned = std::make_unique<FakeIngestor>(std::map<std::string, std::vector<bool>> {
        {"Peer connection failed", {false, true}},
        {"Audio lag", {false, false, true}},
        {"No audio", {true}},
    });
    {
        // Owned by the reporter: used only while it lives.
        FakeIngestor& ingestor = *owned;
        DiagnosticsReporter reporter(std::move(owned), [](size_t, int) { return 0ms; }, IdleStats());
        // Stored before any token, offered once one arrives.
        for (ErrorCode code : {PeerConnectionFailed, AudioLag, NoAudio})
            reporter.AddToQueue(code);
        ASSERT_TRUE(WaitFor([] { return StoredRows().size() == 3; }));
        EXPECT_TRUE(ingestor.Offered().empty());
        reporter.SetToken("first");
        reporter.SetToken("second");
        // The scripts hold 2 + 3 + 1 = 6 outcomes. The first pass offers all three texts and
        // delivers "No audio", the second delivers the peer connection row, and the audio lag row
        // needs a third.
        ASSERT_TRUE(WaitFor([&] { return ingestor.Answered() == 6; })) << ingestor.Answered();
        EXPECT_EQ(ingestor.Token(), "second");
        ASSERT_TRUE(WaitFor([] { return StoredRows().empty(); }));
        const std::vector<std::string> expected = {"Peer connection failed", "Audio lag", "No audio",
                                                   "Peer connection failed", "Audio lag", "Audio lag"};
        EXPECT_EQ(ingestor.Offered(), expected);
    }
}

TEST(DiagnosticsReporter, DestructionEndsAWaitingRetry)
{
    auto owned = std::make_unique<FakeIngestor>(std::map<std::string, std::vector<bool>> {{"No audio", {false}}});
    FakeIngestor& ingestor = *owned;
    {
        // A day's wait: only the stop can end it.
        DiagnosticsReporter reporter(std::move(owned), [](size_t, int) { return 24h; }, IdleStats());
        reporter.AddToQueue(NoAudio);
        reporter.SetToken("token");
        // Waits for the offer and not for the answer: Answered() stays at 0 while the completion
        // sits in its wait.
        ASSERT_TRUE(WaitFor([&] { return ingestor.Offered().size() == 1; }));
        // Offered and waiting: nothing unmarked is left.
        EXPECT_TRUE(StoredRows().empty());
    }
    // The waiting completion unmarked its row before the reporter was gone.
    const auto rows = StoredRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(json::parse(rows.begin()->second).at("errorCode"), "No audio");
}

TEST(DiagnosticsReporter, WithoutTransportEveryReportFails)
{
    // The base class answers inside the call, so the result can be checked at once. It calls the
    // completion without testing it, and an empty one throws.
    IngestorClient client("name");
    std::vector<bool> answers;
    client.SendReport("{}", [&](bool delivered) { answers.push_back(delivered); });
    EXPECT_EQ(answers, std::vector<bool> {false});
    EXPECT_THROW(client.SendReport("{}", {}), std::bad_function_call);
}
