/*
 * Holds the status, the clock and the fetched recordings that the kinds of recording manager
 * share. A start goes through AcceptStartRequest into the kind's UpdateState; the answers to
 * StartAtService and StopAtService come back through OnServiceAnswer and lead to UpdateState
 * again, or to Fail. ChangeStatus serves the client's own steps and always emits, while
 * ReportStateChange drops a repeated status and also resets the request flags. The elapsed time is
 * not counted but derived from the stored timestamps whenever it is asked for.
 */
#include "backend/RecordingManagerInterface.h"

#include <QCoreApplication>
#include <QDateTime>

#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {

constexpr const char* kCategory = "RecordingManager";
constexpr int kClockIntervalMs = 1000;

// The service's answers run where the application runs, and only while the manager lives.
template <typename Step>
void OnServiceAnswer(QFuture<void> future, std::weak_ptr<RecordingManagerInterface> weak, Step step)
{
    // The application object as context brings the continuation to its thread. The weak pointer
    // does not prolong the manager's life while a request is out; once locked, it keeps the
    // manager alive until the step returns.
    future.then(QCoreApplication::instance(), [weak = std::move(weak), step = std::move(step)](QFuture<void> done) {
        auto self = weak.lock();
        if (!self)
            return;
        try {
            // The future is already finished here, so this does not block; it is called to rethrow
            // an exception stored in it.
            done.waitForFinished();
        } catch (const Backend::Exception& error) {
            step(self.get(), &error);
            return;
        } catch (...) {
            // Not the service's verdict: the attempt keeps waiting (or times out).
            return;
        }
        step(self.get(), nullptr);
    });
}

} // namespace

RecordingManagerInterface::RecordingManagerInterface()
{
    // A static local registers the type once, with the first manager, so that queued signals can
    // carry the status.
    static const int registered = qRegisterMetaType<RecordingStatus>();
    (void)registered;
    // As a child the timer follows the manager in moveToThread. Being a member, it is destroyed
    // before the QObject base, which therefore never deletes it as a child.
    clockTimer_.setParent(this);
    clockTimer_.setObjectName(QStringLiteral("recordingClock"));
    connect(&clockTimer_, &QTimer::timeout, this, [this] { Q_EMIT RecordingTimeChanged(GetRecordingTimestamp()); });
}

RecordingManagerInterface::~RecordingManagerInterface() = default;

void RecordingManagerInterface::ChangeStatus(RecordingStatus status)
{
    status_ = status;
    clockTimer_.stop();
    Q_EMIT RecordingTimeChanged(0);
    Q_EMIT RecordingStatusChanged(status);
}

void RecordingManagerInterface::ReportStateChange(RecordingStatus status)
{
    if (status == status_)
        return;
    status_ = status;
    // Both flags are cleared on entering a recording state, before the kind's EnterRecordingState
    // runs and before listeners hear of the status.
    if (IsRecordingState(status)) {
        startSent_ = false;
        stopSent_ = false;
        EnterRecordingState(status);
        StartClock();
    } else {
        // Only Idle forgets the attempt. Starting, WaitingForAgent, Stopping and Failed stop the
        // clock but keep the flags and times.
        if (status == RecordingStatus::Idle) {
            startSent_ = false;
            stopSent_ = false;
            roomRecording_ = false;
            ClearRecordingTimes();
        }
        clockTimer_.stop();
        Q_EMIT RecordingTimeChanged(0);
    }
    Q_EMIT RecordingStatusChanged(status);
}

bool RecordingManagerInterface::AcceptStartRequest(const RecordingSettingsEntity& settings)
{
    if (status_ != RecordingStatus::Idle && status_ != RecordingStatus::Failed)
        return false;
    ChangeStatus(RecordingStatus::Starting);
    // Stored before UpdateState, because StartAtService sends settings_ and not an argument.
    settings_ = settings;
    UpdateState();
    return true;
}

void RecordingManagerInterface::StartClock()
{
    clockTimer_.stop();
    clockTimer_.setSingleShot(false);
    clockTimer_.start(kClockIntervalMs);
}

void RecordingManagerInterface::Fail(const std::string& description)
{
    LOG(Logger::Error, kCategory, "Caught exception: %s", description.c_str());
    // A further failure is logged, but the listeners are not told of Failed twice.
    if (status_ != RecordingStatus::Failed)
        ChangeStatus(RecordingStatus::Failed);
}

void RecordingManagerInterface::StartAtService(const std::string& roomId, const std::string& recordingId)
{
    OnServiceAnswer(Backend::BackendAPIService::Instance()->StartRecording(roomId, recordingId, settings_), WeakSelf(),
                    [](RecordingManagerInterface* self, const Backend::Exception* error) {
                        error ? self->Fail(error->GetDescription()) : self->UpdateState();
                    });
}

void RecordingManagerInterface::StopAtService(const std::string& roomId)
{
    OnServiceAnswer(Backend::BackendAPIService::Instance()->StopRecording(roomId), WeakSelf(),
                    [](RecordingManagerInterface* self, const Backend::Exception* error) {
                        error ? self->Fail(error->GetDescription()) : self->UpdateState();
                    });
}

void RecordingManagerInterface::FetchRecording(const std::string& roomId, const std::string& recordingId)
{
    // No failure step: a recording that cannot be fetched stays an empty placeholder.
    Backend::BackendAPIService::Instance()->GetRecording(roomId, recordingId)
        .then(QCoreApplication::instance(),
              [weak = WeakSelf(), recordingId](const Backend::RecordingEntity& recording) {
                  auto self = weak.lock();
                  if (!self)
                      return;
                  // Replaces the empty placeholder from GetAgentJoinTime, or the details of an
                  // earlier fetch.
                  self->recordings_[recordingId] = recording;
                  Q_EMIT self->RecordingsChanged();
              });
}

int64_t RecordingManagerInterface::GetAgentJoinTime(const std::string& recordingId, bool readyWhileRunning)
{
    const auto found = recordings_.find(recordingId);
    if (found == recordings_.end()) {
        // The placeholder goes in before the request, so repeated calls find an entry and do not
        // ask again; without a valid agentJoinedAt it keeps giving -1.
        recordings_.emplace(recordingId, Backend::RecordingEntity{});
        UpdateRecordingInfo(recordingId);
        return -1;
    }
    const Backend::RecordingEntity& recording = found->second;
    if (!recording.agentJoinedAt.isValid())
        return -1;
    const bool stopped = recording.stoppedAt.isValid();
    // A stopped recording is ready once it is downloadable; for one still running the caller's
    // readyWhileRunning decides.
    const bool ready = stopped ? recording.downloadable : readyWhileRunning;
    if (!ready)
        return -1;
    // A start at 10,000 ms and an agent joining at 12,500 ms give 2,500.
    return recording.agentJoinedAt.toMSecsSinceEpoch() - recording.startedAt.toMSecsSinceEpoch();
}

int64_t RecordingManagerInterface::GetRecordingTimeSince(int64_t timestamp) const
{
    if (timestamp <= 0 || !IsRecordingState(status_))
        return 0;
    // Integer division drops the part of a second: 2,999 ms give 2.
    return (QDateTime::currentMSecsSinceEpoch() - timestamp) / 1000;
}

int64_t RecordingManagerInterface::GetSessionTimestamp() const
{
    return GetRecordingTimeSince(sessionTimestamp_);
}

int64_t RecordingManagerInterface::GetRecordingTimestamp() const
{
    return GetRecordingTimeSince(recordingTimestamp_);
}

} // namespace Halvoren
