#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/Diagnostics.h"
#include "diagnostics/Stats.h"
#include "diagnostics/Storage.h"
#include "threading/DispatchQueue.h"

namespace Halvoren::Diagnostics {

// Hands reports to the ingest service. This one has no transport: every report fails at once, on
// the calling thread. A transport put in its place calls the completion exactly once per report,
// on any thread, with true only when the service accepted it.
class IngestorClient {
public:
    explicit IngestorClient(const std::string& name);
    virtual ~IngestorClient() = default;

    virtual void SetToken(const std::string& token);
    virtual void SendReport(const std::string& report, std::function<void(bool)> completion);

protected:
    std::mutex tokenMutex_;
    std::string token_;
};

// Turns error codes into reports, keeps them in the report queue and offers them to the ingest
// client one by one, retrying a failed one after a growing wait until it is delivered.
//
// Threads: the creation worker (creates and stores reports), the send worker (hands them to the
// client), the processing thread (started by the first token; offers the unprocessed rows) and the
// sampler's. The queue mutex guards the processing thread's check-and-wait and is held by whoever
// signals queueChanged_; the retry mutex serialises completions and guards failedSends_. Order:
// retry mutex, then queue mutex; the processing thread never takes the retry mutex.
class DiagnosticsReporter {
public:
    // Seconds to wait after a failed delivery, from the number of failures so far and a random draw.
    using RetryWait = std::function<std::chrono::milliseconds(size_t failures, int random)>;
    static std::chrono::milliseconds DefaultRetryWait(size_t failures, int random);

    explicit DiagnosticsReporter(const std::string& name);
    DiagnosticsReporter(std::unique_ptr<IngestorClient> client, RetryWait retryWait = DefaultRetryWait,
                        std::unique_ptr<Stats> stats = std::make_unique<Stats>(),
                        const std::string& storagePath = StoragePath());
    ~DiagnosticsReporter();
    DiagnosticsReporter(const DiagnosticsReporter&) = delete;
    DiagnosticsReporter& operator=(const DiagnosticsReporter&) = delete;

    void AddToQueue(ErrorCode code);
    // The first token starts the processing; later ones only replace it.
    void SetToken(const std::string& token);
    std::string CreateReport(ErrorCode code);

private:
    void ProcessQueue();
    void Send(long long id, const std::string& payload);
    void Completed(long long id, bool delivered);

    std::unique_ptr<Stats> stats_;
    Storage storage_;
    std::unique_ptr<IngestorClient> client_;
    RetryWait retryWait_;
    std::unique_ptr<DispatchQueue> creationWorker_ = std::make_unique<DispatchQueue>(1);
    std::unique_ptr<DispatchQueue> sendWorker_ = std::make_unique<DispatchQueue>(1);
    std::mutex threadMutex_;
    std::thread processingThread_;
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::condition_variable retry_;
    std::atomic<bool> stop_ {false};
    std::mutex retryMutex_;
    std::vector<long long> failedSends_;
};

} // namespace Halvoren::Diagnostics
