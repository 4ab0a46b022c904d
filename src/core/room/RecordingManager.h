#pragma once

#include <memory>

#include <QTimer>

#include "backend/RecordingManagerInterface.h"

namespace Halvoren {

// Cloud recording in rooms whose recording agent joins as a participant: a recording runs once the
// room records and the agent is there; its times come from the service's in-progress recording.
// Every start or stop attempt is guarded by a 60 s time-out. Thread: as the interface.
class RecordingManager : public RecordingManagerInterface, public std::enable_shared_from_this<RecordingManager> {
    Q_OBJECT
public:
    explicit RecordingManager(bool mayRecord);
    ~RecordingManager() override;

    void StartRequest(const RecordingSettingsEntity& settings) override;
    void StopRequest() override;
    void RecordingStateChanged(bool recording, int64_t startTime) override;
    void AgentPresenceChanged(bool present) override;
    void UpdateRecordingInfo(const std::string& recordingId) override;

protected:
    std::weak_ptr<RecordingManagerInterface> WeakSelf() override { return weak_from_this(); }
    void UpdateState() override;
    void EnterRecordingState(RecordingStatus status) override;
    void ClearRecordingTimes() override { recordingTimestamp_ = 0; }
    void Fail(const std::string& description) override;

private:
    void ArmTimeout();
    void FetchInProgressRecording();

    const bool mayRecord_;
    QTimer timeoutTimer_;
    bool agentPresent_ = false;
};

} // namespace Halvoren
