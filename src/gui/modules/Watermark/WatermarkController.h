#pragma once

#include <QDateTime>
#include <QQuickItem>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class StreamItem;
class RoomInformation;

// The visible watermark over a content stream: the viewer's name, e-mail (a guest's room name) and a
// clock, so that a photograph of the screen names who took it. The clock's text is made at each read;
// the one-second timer only tells QML to read it again. Threads: the GUI thread only.
class WatermarkController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isWatermarkActive READ IsWatermarkActive NOTIFY WatermarkActiveChanged)
    Q_PROPERTY(QString userDisplayName READ GetUserDisplayName NOTIFY UserDisplayNameChanged)
    Q_PROPERTY(QString userEmail READ GetUserEmail NOTIFY UserEmailChanged)
    Q_PROPERTY(QString roomName READ GetRoomName NOTIFY RoomNameChanged)
    Q_PROPERTY(QString timestamp READ GetTimestamp NOTIFY TimestampChanged)

public:
    static constexpr int kClockIntervalMs = 1000;
    using Clock = std::function<QDateTime()>;

    explicit WatermarkController(QQuickItem* parent = nullptr);
    ~WatermarkController() override;

    // Tests: the local time the clock line shows.
    static void SetClockForTesting(Clock clock);
    static QString FormatTimestamp(const QDateTime& time);

    // The room's information, whose user and room names the watermark shows.
    void SetRoomInformation(const std::shared_ptr<RoomInformation>& information);
    void SetStreamItem(const std::shared_ptr<StreamItem>& item);
    void SetWatermarkEnabled(bool enabled);
    int TimestampTimerId() const { return timerId_; }

    bool IsWatermarkActive() const;
    QString GetUserDisplayName() const;
    QString GetUserEmail() const;
    QString GetRoomName() const;
    QString GetTimestamp() const;

Q_SIGNALS:
    void WatermarkActiveChanged();
    void UserDisplayNameChanged();
    void UserEmailChanged();
    void RoomNameChanged();
    void TimestampChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void StartTimestampTimer();
    void StopTimestampTimer();

    std::weak_ptr<RoomInformation> room_;
    std::vector<QMetaObject::Connection> roomConnections_;
    std::shared_ptr<StreamItem> item_;
    bool enabled_ = false;
    int timerId_ = -1;
};
