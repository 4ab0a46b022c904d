/*
 * Runs cloud recording as a state machine fed by start and stop requests and by the room's reports
 * of recording and agent presence. The entry points post their work; the two events store a flag
 * and call UpdateState, which picks the next step from status_, roomRecording_ and agentPresent_
 * together, so the flags may arrive in either order. One timer covers the running start or stop
 * attempt, and EnterRecordingState has the times fetched from the service.
 */
#include "room/RecordingManager.h"

#include <QCoreApplication>

#include "backend/BackendAPIService.h"
#include "room/VideoRoom.h"

namespace Halvoren {

namespace {

constexpr int kAttemptTimeoutMs = 60000;

} // namespace

RecordingManager::RecordingManager(bool mayRecord) : mayRecord_(mayRecord)
{
    // As a child the timer moves along when this object changes thread. Being a member, it is
    // destroyed before the QObject base, which therefore finds no child left to delete.
    timeoutTimer_.setParent(this);
    timeoutTimer_.setObjectName(QStringLiteral("recordingTimeout"));
    timeoutTimer_.setSingleShot(true);
    connect(&timeoutTimer_, &QTimer::timeout, this, [this] { Fail("Timeout"); });
}

RecordingManager::~RecordingManager() = default;

void RecordingManager::StartRequest(const RecordingSettingsEntity& settings)
{
    Post([this, settings] {
        if (AcceptStartRequest(settings))
            VideoRoom::Instance()->StartRecording();
    });
}

void RecordingManager::StopRequest()
{
    Post([this] {
        if (!mayRecord_)
            return;
        // A repeated stop request skips the status change, and stopSent_ keeps UpdateState from
        // asking the service again.
        if (status_ != RecordingStatus::Stopping)
            ChangeStatus(RecordingStatus::Stopping);
        UpdateState();
        VideoRoom::Instance()->StopRecording();
    });
}

void RecordingManager::RecordingStateChanged(bool recording, int64_t)
{
    // The agent's arrival, as the service records it, is this kind's start time.
    Post([this, recording] {
        roomRecording_ = recording;
        UpdateState();
    });
}

void RecordingManager::AgentPresenceChanged(bool present)
{
    Post([this, present] {
        agentPresent_ = present;
        UpdateState();
    });
}

void RecordingManager::UpdateRecordingInfo(const std::string& recordingId)
{
    Post([this, recordingId] { FetchRecording(VideoRoom::Instance()->GetRoomID(), recordingId); });
}

void RecordingManager::UpdateState()
{
    switch (status_) {
    case RecordingStatus::Idle:
    case RecordingStatus::Failed:
        // Recording seen without a running attempt is followed as the session's, also after a
        // failure.
        if (roomRecording_)
            ReportStateChange(agentPresent_ ? RecordingStatus::SessionBeingRecorded : RecordingStatus::WaitingForAgent);
        break;
    case RecordingStatus::Starting:
        if (agentPresent_ && roomRecording_) {
            timeoutTimer_.stop();
            ReportStateChange(RecordingStatus::Recording);
        } else if (!startSent_) {
            // Until the start goes out, every evaluation gives the attempt its full time again.
            ArmTimeout();
            // Example: a start request waits for the room from 0 s; the room records at 20 s, so
            // the clock starts anew and the service is asked. Later calls find startSent_ set, and
            // the agent has until 80 s.
            if (roomRecording_) {
                startSent_ = true;
                auto room = VideoRoom::Instance();
                StartAtService(room->GetRoomID(), room->GetRecordingID());
            }
        }
        break;
    case RecordingStatus::WaitingForAgent:
        if (agentPresent_)
            ReportStateChange(RecordingStatus::SessionBeingRecorded);
        break;
    case RecordingStatus::Recording:
        break;
    case RecordingStatus::SessionBeingRecorded:
        if (!roomRecording_)
            ReturnToIdle();
        break;
    case RecordingStatus::Stopping:
        if (!stopSent_) {
            ArmTimeout();
            stopSent_ = true;
            StopAtService(VideoRoom::Instance()->GetRoomID());
        }
        // Over once the agent has left or the room no longer records.
        if (!(agentPresent_ && roomRecording_)) {
            timeoutTimer_.stop();
            ReturnToIdle();
        }
        break;
    }
}

void RecordingManager::EnterRecordingState(RecordingStatus)
{
    // Zero until the reply comes, so that no time of an earlier recording shows.
    recordingTimestamp_ = 0;
    FetchInProgressRecording();
}

// Stopping the timer here covers failures other than the time-out: left running, it could call
// Fail again after the attempt is over.
void RecordingManager::Fail(const std::string& description)
{
    RecordingManagerInterface::Fail(description);
    timeoutTimer_.stop();
}

void RecordingManager::ArmTimeout()
{
    timeoutTimer_.stop();
    timeoutTimer_.start(kAttemptTimeoutMs);
}

void RecordingManager::FetchInProgressRecording()
{
    // A failed fetch leaves the times unknown: the clock shows 0.
    Backend::BackendAPIService::Instance()
        ->GetInProgressRecording(VideoRoom::Instance()->GetRoomID())
        .then(QCoreApplication::instance(), [weak = weak_from_this()](const Backend::RecordingEntity& recording) {
            // The reply may come after the manager is gone or the recording has ended; either way
            // it is dropped. The weak pointer works only while a shared_ptr owns the manager.
            auto self = weak.lock();
            if (!self || !IsRecordingState(self->status_))
                return;
            if (recording.startedAt.isValid())
                self->sessionTimestamp_ = recording.startedAt.toMSecsSinceEpoch();
            if (recording.agentJoinedAt.isValid())
                self->recordingTimestamp_ = recording.agentJoinedAt.toMSecsSinceEpoch();
            self->recordings_[recording.id] = recording;
            Q_EMIT self->RecordingsChanged();
        });
}

} // namespace Halvoren
