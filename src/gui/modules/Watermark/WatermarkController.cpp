/*
 * Supplies the texts of the visible watermark and decides when it counts as active. The names are
 * read from the weakly held room at each call, and the room's change signals are passed on as this
 * item's own. The timer follows the enabled flag alone, while being active also needs a content
 * stream.
 */
#include "modules/Watermark/WatermarkController.h"

#include <QLocale>
#include <QTimerEvent>

#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomInformation.h"

namespace {

WatermarkController::Clock& CurrentClock()
{
    // One clock serves every controller; the returned reference lets SetClockForTesting replace it
    // in place.
    static WatermarkController::Clock clock = &QDateTime::currentDateTime;
    return clock;
}

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

WatermarkController::WatermarkController(QQuickItem* parent) : QQuickItem(parent) {}

WatermarkController::~WatermarkController() { StopTimestampTimer(); }

void WatermarkController::SetClockForTesting(Clock clock)
{
    // An empty function restores the system clock, since calling an empty std::function would
    // throw in GetTimestamp.
    CurrentClock() = clock ? std::move(clock) : Clock(&QDateTime::currentDateTime);
}

QString WatermarkController::FormatTimestamp(const QDateTime& time)
{
    // The fixed locale keeps the text independent of the system's language: 14:05 on 9 March 2024
    // reads "Mar 9, 2024, 2:05 PM" followed by the time zone.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time, QStringLiteral("MMM d, yyyy, h:mm AP t"));
}

void WatermarkController::SetRoomInformation(const std::shared_ptr<RoomInformation>& room)
{
    if (!room) {
        return;
    }
    // Without this, setting the same room twice would deliver each change twice, and a former room
    // would go on notifying.
    for (const auto& connection : roomConnections_) {
        disconnect(connection);
    }
    room_ = room;
    roomConnections_ = {
        connect(room.get(), &RoomInformation::UserDisplayNameChanged, this, &WatermarkController::UserDisplayNameChanged),
        connect(room.get(), &RoomInformation::UserEmailChanged, this, &WatermarkController::UserEmailChanged),
        connect(room.get(), &RoomInformation::RoomNameChanged, this, [this] { Q_EMIT RoomNameChanged(); }),
    };
    Q_EMIT UserDisplayNameChanged();
    Q_EMIT UserEmailChanged();
    Q_EMIT RoomNameChanged();
}

void WatermarkController::SetStreamItem(const std::shared_ptr<StreamItem>& item)
{
    if (item == item_) {
        return;
    }
    item_ = item;
    Q_EMIT WatermarkActiveChanged();
}

void WatermarkController::SetWatermarkEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled_) {
        StartTimestampTimer();
    } else {
        StopTimestampTimer();
    }
    Q_EMIT WatermarkActiveChanged();
}

void WatermarkController::StartTimestampTimer()
{
    // Stopping first keeps at most one timer running, so its id is never overwritten while in use.
    StopTimestampTimer();
    timerId_ = startTimer(kClockIntervalMs, Qt::CoarseTimer);
}

void WatermarkController::StopTimestampTimer()
{
    if (timerId_ != -1) {
        killTimer(timerId_);
        // The -1 makes a second stop do nothing, so the destructor can call this whether or not
        // the timer runs.
        timerId_ = -1;
    }
}

void WatermarkController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timerId_) {
        Q_EMIT TimestampChanged();
    }
    QQuickItem::timerEvent(event);
}

bool WatermarkController::IsWatermarkActive() const { return item_ && item_->IsContentStream() && enabled_; }

QString WatermarkController::GetUserDisplayName() const
{
    // The lock keeps the room alive during the read; once the room is gone the text is empty.
    const auto room = room_.lock();
    return room ? Text(room->GetUserDisplayName()) : QString();
}

QString WatermarkController::GetUserEmail() const
{
    const auto room = room_.lock();
    return room ? Text(room->GetUserEmail()) : QString();
}

QString WatermarkController::GetRoomName() const
{
    const auto room = room_.lock();
    return room ? Text(room->GetRoomName()) : QString();
}

QString WatermarkController::GetTimestamp() const { return FormatTimestamp(CurrentClock()()); }
