#pragma once

#include <memory>

#include "backend/RecordingManagerInterface.h"

namespace Halvoren {

// Cloud recording in rooms of the older recording service: no agent, no time-out; the room's own
// start time is the recording's. Thread: as the interface.
class LegacyRecordingManager : public RecordingManagerInterface,
                               public std::enable_shared_from_this<LegacyRecordingManager> {
    Q_OBJECT
public:
    LegacyRecordingManager();
    ~LegacyRecordingManager() override;

    void StartRequest(const RecordingSettingsEntity& settings) override;
    void StopRequest() override;
    void RecordingStateChanged(bool recording, int64_t startTime) override;
    void AgentPresenceChanged(bool present) override;
    void UpdateRecordingInfo(const std::string& recordingId) override;

protected:
    std::weak_ptr<RecordingManagerInterface> WeakSelf() override { return weak_from_this(); }
    void UpdateState() override;
    void EnterRecordingState(RecordingStatus) override {}
    void ClearRecordingTimes() override {}
};

} // namespace Halvoren
