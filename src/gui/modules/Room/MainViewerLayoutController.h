#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class StreamItem;
class StreamRoom;

// How the live room's stage is laid out; the documents and the stored setting use the same numbers.
namespace MainViewerLayoutEnum {
Q_NAMESPACE
QML_NAMED_ELEMENT(MainViewerLayout)
enum MainViewerLayout : int { ActiveSpeaker = 0, Grid = 1, AutoAdjusted = 2 };
Q_ENUM_NS(MainViewerLayout)
} // namespace MainViewerLayoutEnum
using MainViewerLayout = MainViewerLayoutEnum::MainViewerLayout;

// Decides the live room's stage: its layout, the most thumbnails shown, and two stream IDs the rest of
// the stage follows, the active speaker (the remote stream heard loudest) and the primary stream (the
// one shown large). Once a second it asks the core who is talking among the streams that may speak
// (their owner publishes, not popped out) and picks the primary stream by layout: in ActiveSpeaker a
// locked stream, else the speaker, else the previous primary while it stays, else the first stream; in
// AutoAdjusted a locked stream, else the first content stream; in Grid none. A content stream that joins
// takes the lock. Every evaluation announces both IDs, also unchanged, so a receiver timing a continuing
// speaker hears each second. The layout and the count the user picks are kept in the user's settings;
// those a stream-only or recording room imposes are not.
// GUI thread; the IDs are read under idsMutex_, since the room's readers hold its information lock.
class MainViewerLayoutController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isActiveSpeakerLayout READ IsActiveSpeakerLayout NOTIFY isActiveSpeakerLayoutChanged)
    Q_PROPERTY(bool isRecordingMode READ IsRecordingMode NOTIFY IsRecordingModeChanged)
    Q_PROPERTY(bool isPrimaryStreamLayout READ IsPrimaryStreamLayout NOTIFY IsPrimaryStreamLayoutChanged)
    Q_PROPERTY(MainViewerLayoutEnum::MainViewerLayout mainViewerLayout READ GetMainViewerLayout WRITE
                   SetMainViewerLayout NOTIFY mainViewerLayoutChanged)
    Q_PROPERTY(int maxThumbnailsCount READ GetMaxThumbnailsCount WRITE SetMaxThumbnailsCount NOTIFY
                   maxThumbnailsCountChanged)
    Q_PROPERTY(int contributorsCount READ GetContributorsCount NOTIFY ContributorsCountChanged)
public:
    // The core's question: the loudest stream not excluded, false and no ID when nobody is heard.
    using SpeakerQuery = std::function<bool(std::string& speaker, const std::vector<std::string>& excluded)>;

    explicit MainViewerLayoutController(QQuickItem* parent = nullptr);
    ~MainViewerLayoutController() override;

    // Asks the core's room by default; tests ask a stand-in.
    void SetSpeakerQuery(SpeakerQuery query) { speakerQuery_ = std::move(query); }

    // Binds the room and evaluates once a second from now on; nothing while a live room is bound.
    void Init(const std::shared_ptr<StreamRoom>& room);
    // The session ended: no more evaluations, and the IDs are forgotten.
    void Stop();

    MainViewerLayout GetMainViewerLayout() const { return layout_; }
    void SetMainViewerLayout(MainViewerLayout layout);
    int GetMaxThumbnailsCount() const { return maxThumbnailsCount_; }
    void SetMaxThumbnailsCount(int count);
    // What a stream-only or recording room imposes: applied, but not the user's choice to remember.
    void ForceMainViewerLayout(MainViewerLayout layout);
    void ForceMaxThumbnailsCount(int count);

    bool IsActiveSpeakerLayout() const;
    bool IsRecordingMode() const;
    bool IsPrimaryStreamLayout() const;
    int GetContributorsCount() const;

    std::string GetActiveSpeakerID() const;
    std::string GetPrimaryStreamID() const;
    std::string GetLockedStreamID() const { return locked_; }

    // toggle: the same stream again unlocks it. apply: stage it now rather than at the next evaluation.
    void LockStreamToActiveSpeaker(const std::string& streamId, bool toggle, bool apply);
    void OnStreamAdded(const std::shared_ptr<StreamItem>& item);
    void OnStreamRemoved(const std::string& streamId);

    // One evaluation; nothing while the room is gone.
    void UpdateActiveSpeakerState();

Q_SIGNALS:
    void isActiveSpeakerLayoutChanged(bool isActiveSpeakerLayout);
    void IsRecordingModeChanged();
    void IsPrimaryStreamLayoutChanged();
    void mainViewerLayoutChanged(MainViewerLayoutEnum::MainViewerLayout mainViewerLayout);
    void maxThumbnailsCountChanged(int maxThumbnailsCount);
    void ContributorsCountChanged();
    // New ID first; emitted at every evaluation, receivers compare the two where only a change matters.
    void ActiveSpeakerChanged(const std::string& activeSpeaker, const std::string& previousActiveSpeaker);
    void PrimaryStreamChanged(const std::string& primaryStream, const std::string& previousPrimaryStream);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void ChangeMainViewerLayout(MainViewerLayout layout, bool store);
    void ChangeMaxThumbnailsCount(int count, bool store);
    void SetActiveSpeaker(const std::string& streamId);
    void SetPrimaryStream(const std::string& streamId);
    void LockFirstContentStream();

    SpeakerQuery speakerQuery_;
    std::weak_ptr<StreamRoom> room_;
    QMetaObject::Connection participantsConnection_;
    MainViewerLayout layout_ = MainViewerLayout::AutoAdjusted;
    int maxThumbnailsCount_ = 9;
    int timerId_ = -1;
    // Ticks come once a second; one this late means the GUI thread was held.
    static constexpr qint64 kLateTickMs = 1600;
    QElapsedTimer lastTick_;
    mutable std::mutex idsMutex_;
    std::string activeSpeaker_;
    std::string primaryStream_;
    std::string locked_;
    bool lastActiveSpeakerLayout_ = false;
};
