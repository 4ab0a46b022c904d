#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <QMetaType>
#include <QObject>
#include <QTimer>

#include "backend/RecordingSettingsEntity.h"
#include "backend/model/RecordingEntities.h"

namespace Halvoren {

enum class RecordingStatus : int {
    Idle = 0,
    Starting = 1,
    WaitingForAgent = 2,
    Recording = 3,
    SessionBeingRecorded = 4,
    Stopping = 5,
    Failed = 6,
};

// The cloud recording of one live room, kept in step between the user's start and stop, the
// media room's recording and agent events, and the service. Two kinds exist (room/): one for
// rooms whose recording agent joins as a participant, one for the older recording service.
// Thread: everything on the thread that made the manager (the main thread): the five operations
// queue themselves there when called from elsewhere; the timers, signals and service answers run
// there. No lock.
class RecordingManagerInterface : public QObject {
    Q_OBJECT
public:
    RecordingManagerInterface();
    ~RecordingManagerInterface() override;

    virtual void StartRequest(const RecordingSettingsEntity& settings) = 0;
    virtual void StopRequest() = 0;
    virtual void RecordingStateChanged(bool recording, int64_t startTime) = 0;
    virtual void AgentPresenceChanged(bool present) = 0;
    virtual void UpdateRecordingInfo(const std::string& recordingId) = 0;

    // Milliseconds from a recording's start to its agent's arrival, or -1 (unknown recording,
    // not ready yet). A recording not yet known is fetched once; RecordingsChanged follows.
    int64_t GetAgentJoinTime(const std::string& recordingId, bool readyWhileRunning);
    // Whole seconds since the timestamp (milliseconds since 1970), the session start or the
    // recording start; 0 outside the two recording states or for a timestamp not known.
    int64_t GetRecordingTimeSince(int64_t timestamp) const;
    int64_t GetSessionTimestamp() const;
    int64_t GetRecordingTimestamp() const;

    RecordingStatus GetStatus() const { return status_; }
    RecordingSettingsEntity GetSettings() const { return settings_; }

Q_SIGNALS:
    void RecordingStatusChanged(Halvoren::RecordingStatus status);
    void RecordingTimeChanged(int64_t seconds);
    void RecordingsChanged();

protected:
    // Status set by this client's own action (start, stop, failure): the clock stops.
    void ChangeStatus(RecordingStatus status);
    // Status that follows from the room and the service; a repeated one does nothing.
    void ReportStateChange(RecordingStatus status);
    // Forgets the attempt; ClearRecordingTimes says which times go with it.
    void ReturnToIdle() { ReportStateChange(RecordingStatus::Idle); }
    // A start is taken only from Idle or Failed: the attempt begins with these settings. True when
    // taken; the room is then to be asked to record.
    bool AcceptStartRequest(const RecordingSettingsEntity& settings);
    void StartClock();
    // Logs the service's failure and shows it as Failed.
    virtual void Fail(const std::string& description);

    // The kind's own part: its weak self for asynchronous steps, its evaluation of the status, what
    // it does on entering a recording state, and which times it forgets on return to idle.
    virtual std::weak_ptr<RecordingManagerInterface> WeakSelf() = 0;
    virtual void UpdateState() = 0;
    virtual void EnterRecordingState(RecordingStatus status) = 0;
    virtual void ClearRecordingTimes() = 0;

    // The service's side; the answers come back on the application's thread and, while the manager
    // lives, evaluate again (or fail on a service error). Errors of other kinds change nothing.
    void StartAtService(const std::string& roomId, const std::string& recordingId);
    void StopAtService(const std::string& roomId);
    void FetchRecording(const std::string& roomId, const std::string& recordingId);

    // Runs the job on the manager's thread (at once when already there) while the manager lives.
    template <typename Job>
    void Post(Job job)
    {
        QMetaObject::invokeMethod(
            this,
            [weak = WeakSelf(), job = std::move(job)]() mutable {
                if (auto self = weak.lock())
                    job();
            },
            Qt::AutoConnection);
    }

    static bool IsRecordingState(RecordingStatus status)
    {
        return status == RecordingStatus::Recording || status == RecordingStatus::SessionBeingRecorded;
    }

    RecordingSettingsEntity settings_;
    RecordingStatus status_ = RecordingStatus::Idle;
    QTimer clockTimer_;
    bool startSent_ = false;
    bool stopSent_ = false;
    bool roomRecording_ = false;
    int64_t sessionTimestamp_ = 0;
    int64_t recordingTimestamp_ = 0;
    std::map<std::string, Backend::RecordingEntity> recordings_;
};

} // namespace Halvoren

Q_DECLARE_METATYPE(Halvoren::RecordingStatus)
