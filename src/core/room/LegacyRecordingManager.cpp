/*
 * Drives a recording as a small state machine fed by the room's own report of whether it is being
 * recorded. Requests and notifications are posted, change the status or the room's flag and times,
 * and leave it to UpdateState to make whatever transition the two allow. The room is asked to
 * record first, and the service hears of a start only once the room reports one. A stop goes to
 * the service before the room.
 */
#include "room/LegacyRecordingManager.h"

#include "room/VideoRoom.h"

namespace Halvoren {

LegacyRecordingManager::LegacyRecordingManager() = default;

LegacyRecordingManager::~LegacyRecordingManager() = default;

void LegacyRecordingManager::StartRequest(const RecordingSettingsEntity& settings)
{
    Post([this, settings] {
        if (AcceptStartRequest(settings))
            VideoRoom::Instance()->StartRecording();
    });
}

void LegacyRecordingManager::StopRequest()
{
    // A recording someone else started is theirs to stop.
    Post([this] {
        if (status_ == RecordingStatus::SessionBeingRecorded)
            return;
        // UpdateState acts on the status, so Stopping has to be set before it runs; it then asks
        // the service and returns to idle in the same pass.
        if (status_ != RecordingStatus::Stopping)
            ChangeStatus(RecordingStatus::Stopping);
        UpdateState();
        VideoRoom::Instance()->StopRecording();
    });
}

void LegacyRecordingManager::RecordingStateChanged(bool recording, int64_t startTime)
{
    Post([this, recording, startTime] {
        roomRecording_ = recording;
        sessionTimestamp_ = recording ? startTime : 0;
        recordingTimestamp_ = sessionTimestamp_;
        UpdateState();
    });
}

void LegacyRecordingManager::AgentPresenceChanged(bool)
{
    Post([this] { UpdateState(); });
}

void LegacyRecordingManager::UpdateRecordingInfo(const std::string& recordingId)
{
    Post([this, recordingId] { FetchRecording(VideoRoom::Instance()->GetRoomID(), recordingId); });
}

void LegacyRecordingManager::UpdateState()
{
    switch (status_) {
    case RecordingStatus::Idle:
    case RecordingStatus::Failed:
        // Someone else's recording: shown, but its clock is not this client's to run.
        if (roomRecording_)
            ChangeStatus(RecordingStatus::SessionBeingRecorded);
        break;
    case RecordingStatus::Starting:
        if (!roomRecording_)
            break;
        // Several notifications can arrive while the status is Starting, and the flag keeps the
        // service from being asked twice.
        if (!startSent_) {
            startSent_ = true;
            auto room = VideoRoom::Instance();
            StartAtService(room->GetRoomID(), room->GetRecordingID());
        }
        ReportStateChange(RecordingStatus::Recording);
        break;
    case RecordingStatus::SessionBeingRecorded:
        if (!roomRecording_)
            ReturnToIdle();
        break;
    case RecordingStatus::Stopping:
        // Over once the service has been asked, without waiting for its answer.
        if (!stopSent_) {
            stopSent_ = true;
            StopAtService(VideoRoom::Instance()->GetRoomID());
        }
        ReturnToIdle();
        break;
    case RecordingStatus::WaitingForAgent:
    case RecordingStatus::Recording:
        break;
    }
}

} // namespace Halvoren
