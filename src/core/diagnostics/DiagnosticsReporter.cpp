/*
 * Carries an error code from AddToQueue to delivery, with storage_ as the hand-over point between
 * the threads. ProcessQueue marks the stored rows as processing and dispatches them to Send, and
 * Completed either removes a row or, after a wait, clears its mark and wakes ProcessQueue to offer
 * it again. Reports can be stored before any token is set, but none is offered until SetToken
 * starts the processing thread.
 */
#include "diagnostics/DiagnosticsReporter.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

#include "diagnostics/Report.h"
#include "log/Logger.h"

namespace Halvoren::Diagnostics {
namespace {

constexpr char kCategory[] = "DiagnosticsReporter";

} // namespace

IngestorClient::IngestorClient(const std::string&) {}

void IngestorClient::SetToken(const std::string& token)
{
    std::lock_guard lock(tokenMutex_);
    token_ = token;
}

void IngestorClient::SendReport(const std::string&, std::function<void(bool)> completion)
{
    completion(false);
}

// Six failures make a step of ten seconds, with 1 to 10 random seconds on top. 8 failures and a
// draw of 7 give 1 + 7 + 10 = 18 seconds; from 36 failures on, the steps start over at zero.
std::chrono::milliseconds DiagnosticsReporter::DefaultRetryWait(size_t failures, int random)
{
    return std::chrono::seconds(1 + random % 10 + 10 * static_cast<long>((failures / 6) % 6));
}

DiagnosticsReporter::DiagnosticsReporter(const std::string& name)
    : DiagnosticsReporter(std::make_unique<IngestorClient>(name))
{
}

DiagnosticsReporter::DiagnosticsReporter(std::unique_ptr<IngestorClient> client, RetryWait retryWait,
                                         std::unique_ptr<Stats> stats, const std::string& storagePath)
    : stats_(std::move(stats))
    , storage_(storagePath)
    , client_(std::move(client))
    , retryWait_(std::move(retryWait))
{
    storage_.Init();
}

DiagnosticsReporter::~DiagnosticsReporter()
{
    {
        // Both mutexes are held so that neither waiter can check the flag, miss the change and
        // then sleep through the notification.
        std::scoped_lock lock(retryMutex_, queueMutex_);
        stop_ = true;
    }
    retry_.notify_all();
    // A waiting completion now returns, so the send worker can be joined. After the stop flag the
    // processing thread dispatches nothing more.
    creationWorker_.reset();
    sendWorker_.reset();
    queueChanged_.notify_all();
    std::lock_guard lock(threadMutex_);
    if (processingThread_.joinable())
        processingThread_.join();
}

void DiagnosticsReporter::AddToQueue(ErrorCode code)
{
    creationWorker_->Dispatch([this, code] {
        if (storage_.Insert(CreateReport(code), false) == 0)
            return;
        LOG(Logger::Debug, kCategory, "Error added to queue (%d %s)", static_cast<int>(code),
            ErrorCodeToString(code).c_str());
        // Taken after the insert: ProcessQueue holds this mutex from its read of the storage until
        // it waits, so the signal cannot fall in between and get lost.
        std::lock_guard lock(queueMutex_);
        queueChanged_.notify_one();
    });
}

void DiagnosticsReporter::SetToken(const std::string& token)
{
    client_->SetToken(token);
    std::lock_guard lock(threadMutex_);
    if (!processingThread_.joinable() && !stop_)
        processingThread_ = std::thread([this] { ProcessQueue(); });
}

std::string DiagnosticsReporter::CreateReport(ErrorCode code)
{
    return Report::CreateReport(code, stats_->NetworkToJSON());
}

void DiagnosticsReporter::ProcessQueue()
{
    // Held for the whole loop and released only inside the wait, so stop_ cannot be set halfway
    // through a batch.
    std::unique_lock lock(queueMutex_);
    std::map<long long, std::string> rows;
    while (!stop_) {
        rows.clear();
        storage_.GetAll(rows);
        while (rows.empty() && !stop_) {
            queueChanged_.wait(lock);
            storage_.GetAll(rows);
        }
        if (stop_)
            break;
        for (auto& [id, payload] : rows) {
            // Marked before the dispatch, so that a completion on the send worker cannot clear the
            // mark before it is set.
            storage_.SetProcessing(id, true);
            sendWorker_->Dispatch([this, id = id, payload = std::move(payload)] { Send(id, payload); });
        }
    }
}

void DiagnosticsReporter::Send(long long id, const std::string& payload)
{
    LOG(Logger::Debug, kCategory, "Sending error #%lld to ingestor", id);
    client_->SendReport(payload, [this, id](bool delivered) { Completed(id, delivered); });
}

void DiagnosticsReporter::Completed(long long id, bool delivered)
{
    std::unique_lock lock(retryMutex_);
    if (delivered) {
        LOG(Logger::Debug, kCategory, "Successfully sent error #%lld to ingestor", id);
        storage_.Remove(id);
        std::erase(failedSends_, id);
        return;
    }
    // One entry per failure, not per report: a report that failed three times counts three times
    // towards the wait until its delivery erases them all.
    failedSends_.push_back(id);
    const int random = std::rand();
    LOG(Logger::Debug, kCategory, "Failed to send error #%lld to ingestor", id);
    const auto wait = retryWait_(failedSends_.size(), random);
    LOG(Logger::Debug, kCategory, "Sleeping for %llds",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Releases the retry mutex while waiting. With a client that completes on the calling thread,
    // this holds up the send worker, and later reports wait behind it.
    retry_.wait_until(lock, deadline, [this] { return stop_.load(); });
    // Has to precede the signal, so that the row is free again when ProcessQueue reads the
    // storage.
    storage_.SetProcessing(id, false);
    std::lock_guard queueLock(queueMutex_);
    queueChanged_.notify_one();
}

} // namespace Halvoren::Diagnostics
