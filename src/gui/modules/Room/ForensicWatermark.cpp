/*
 * Keeps one watermark image current in a loop of fetch, reply and timer: UpdateWatermarks makes
 * the request, ApplyReply stores the image and arms a timer for its expiry, and timerEvent fetches
 * again. A new room or a switch of the feature raises generation_, so that replies still under way
 * are ignored. A failure drops the image and raises the failed flag instead.
 */
#include "modules/Room/ForensicWatermark.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>
#include <algorithm>
#include <climits>
#include <exception>
#include <memory>
#include <stdexcept>

#include "backend/BackendAPIService.h"
#include "backend/transport/Exception.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {
constexpr const char* kCategory = "ForensicWatermark";
}

ForensicWatermark::ForensicWatermark(std::string roomId) : roomId_(std::move(roomId)) {}

ForensicWatermark::~ForensicWatermark() { StopTimestampTimer(); }

// The image is dropped before StartTimestampTimer, which fetches only when there is none. failed_
// is kept, so a failure in the old room stands until a reply for the new one settles it.
void ForensicWatermark::SetRoomID(const std::string& roomId)
{
    if (roomId == roomId_) {
        return;
    }
    roomId_ = roomId;
    ++generation_;
    fetching_ = false;
    current_.reset();
    if (enabled_) {
        StartTimestampTimer();
    } else {
        StopTimestampTimer();
    }
    Q_EMIT DataChanged();
}

void ForensicWatermark::SetEnabled(bool enabled)
{
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    failed_ = false;
    ++generation_;
    fetching_ = false;
    current_.reset();
    if (enabled_) {
        StartTimestampTimer();
    } else {
        StopTimestampTimer();
    }
    // Sent after the state is settled, and with the current failed_: with no service,
    // StartTimestampTimer has already set it to true again.
    Q_EMIT EnabledChanged(enabled_);
    Q_EMIT FailedChanged(failed_);
    Q_EMIT DataChanged();
}

// Content that already starts with data: passes through unchanged; otherwise contentType image/png
// and content AAAA give data:image/png;base64,AAAA.
QString ForensicWatermark::DataUrl(const Backend::WatermarkEntity& watermark)
{
    const std::string& content = watermark.content;
    const std::string url = content.size() >= 5 && content.compare(0, 5, "data:") == 0
                                ? content
                                : "data:" + watermark.contentType + ";base64," + content;
    return QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()));
}

QString ForensicWatermark::GetData() const { return current_ ? DataUrl(*current_) : QString(); }

int64_t ForensicWatermark::MillisecondsUntil(const QDateTime& now, const QDateTime& expiry)
{
    return now.msecsTo(expiry);
}

void ForensicWatermark::StartTimestampTimer()
{
    if (!current_) {
        UpdateWatermarks();
        return;
    }
    const int64_t interval = MillisecondsUntil(Now(), current_->expiresAt);
    if (interval > 0) {
        ArmTimer(interval);
    }
}

void ForensicWatermark::ArmTimer(int64_t milliseconds)
{
    StopTimestampTimer();
    // Set after StopTimestampTimer, which clears refetchMs_. startTimer is given an int, so a
    // 30-day wait of 2592000000 ms first runs 2147483647 ms, and timerEvent arms the remaining
    // 444516353.
    refetchMs_ = milliseconds;
    refetchAt_ = Now().addMSecs(milliseconds);
    timerId_ = startTimer(static_cast<int>(std::min<int64_t>(milliseconds, INT_MAX)), Qt::CoarseTimer);
}

void ForensicWatermark::StopTimestampTimer()
{
    if (timerId_ != -1) {
        killTimer(timerId_);
        timerId_ = -1;
    }
    refetchMs_.reset();
}

void ForensicWatermark::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId_) {
        QObject::timerEvent(event);
        return;
    }
    // The deadline decides, not the timer: a coarse timer may fire a little early, and then the
    // rest is waited out too.
    const int64_t left = Now().msecsTo(refetchAt_);
    if (left > 0) {
        // A wait longer than one timer's reach: go on for the rest.
        const QDateTime at = refetchAt_;
        // ArmTimer overwrites both values, so they are put back: the deadline must not drift, and
        // GetRefetchIntervalMs must go on reporting the whole wait.
        const auto whole = refetchMs_;
        ArmTimer(left);
        refetchAt_ = at;
        refetchMs_ = whole;
        return;
    }
    UpdateWatermarks();
}

void ForensicWatermark::UpdateWatermarks()
{
    StopTimestampTimer();
    const uint64_t generation = ++generation_;
    const std::string roomId = roomId_;
    const auto api = Backend::BackendAPIService::Instance();
    if (!fetch_ && !api) {
        ApplyFetchFailure(QStringLiteral("no service"));
        return;
    }
    fetching_ = true;
    // The room and generation the fetch was made for: anything newer makes its reply stale. The
    // application, not this object, is the chain's context: Qt 6.4 asserts on a context gone before the
    // reply, and this object may go first; the guard drops such a reply.
    QPointer<ForensicWatermark> self(this);
    auto take = [self, generation, roomId] {
        if (!self) {
            return false;
        }
        if (generation != self->generation_ || roomId != self->roomId_ || !self->enabled_) {
            ++self->staleReplies_;
            LOG(Logger::Debug, kCategory, "Dropping a watermark reply to an earlier request");
            return false;
        }
        self->fetching_ = false;
        return true;
    };
    using Images = std::vector<Backend::WatermarkEntity>;
    // A cancelled future would skip both then and onFailed. Throwing from onCanceled turns it into
    // a failure, which the second onFailed takes because it is not an HTTP::Exception.
    QObject* context = QCoreApplication::instance();
    (fetch_ ? fetch_(roomId) : api->GetWatermarks(roomId))
        .onCanceled(context, []() -> Images { throw std::runtime_error("request cancelled"); })
        .then(context,
              [self, take](const std::vector<Backend::WatermarkEntity>& watermarks) {
                  if (take()) {
                      self->ApplyReply(watermarks);
                  }
              })
        .onFailed(context,
                  [self, take](const HTTP::Exception& error) {
                      if (take()) {
                          self->ApplyFetchFailure(QString::fromStdString(error.GetDescription()));
                      }
                  })
        .onFailed(context, [self, take] {
            // Any other failure is a failure too: never show the video unmarked.
            if (take()) {
                self->ApplyFetchFailure(QStringLiteral("unexpected error"));
            }
        });
}

void ForensicWatermark::ApplyReply(const std::vector<Backend::WatermarkEntity>& watermarks)
{
    if (watermarks.empty()) {
        ApplyFailure(QStringLiteral("the service issued no watermark"));
        return;
    }
    const auto& first = watermarks.front();
    if (!first.expiresAt.isValid() || MillisecondsUntil(Now(), first.expiresAt) <= 0) {
        ApplyFailure(QStringLiteral("the service issued an expired watermark"));
        // Asks again in 10 s; the failed flag stays set until a reply brings a usable image.
        ArmTimer(kExpiredRefetchMs);
        return;
    }
    // Must be set before StartTimestampTimer, which would otherwise fetch again at once instead of
    // waiting for the expiry. Slots of FailedChanged also find the new image already in place.
    current_ = first;
    StartTimestampTimer();
    SetFailed(false);
    Q_EMIT DataChanged();
}

void ForensicWatermark::ApplyFailure(const QString& reason)
{
    LOG(Logger::Error, kCategory, "%s", reason.toUtf8().constData());
    // The failure is announced before the image is dropped, so the flag is already up when
    // DataChanged reports no image.
    SetFailed(true);
    if (current_) {
        current_.reset();
        Q_EMIT DataChanged();
    }
}

void ForensicWatermark::ApplyFetchFailure(const QString& reason)
{
    ApplyFailure(reason);
    Q_EMIT FetchFailed();
}

void ForensicWatermark::SetFailed(bool failed)
{
    if (failed_ != failed) {
        failed_ = failed;
        Q_EMIT FailedChanged(failed_);
    }
}

} // namespace Halvoren
