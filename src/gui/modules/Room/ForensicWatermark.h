#pragma once

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "backend/model/StatsWatermarkEntities.h"

namespace Halvoren {

// A room's forensic watermark image for this viewer, fetched from the service while the feature is on
// and fetched again when it expires. It fails closed: no usable image (a failed request of any kind, an
// empty list, an image already expired) sets the failed flag, which blocks the room's streams.
// Each fetch is tagged with a generation; a reply to a fetch that a newer one, a room change or
// switching the feature off has overtaken is dropped, so a late reply for the old room never installs
// its image and a late failure never blocks the streams of a feature that was switched off.
// Threads: the GUI thread only; the service's replies are continued there.
class ForensicWatermark : public QObject {
    Q_OBJECT
public:
    // Wait before asking again after an expired image: the service's clock may lag ours a little.
    static constexpr int64_t kExpiredRefetchMs = 10000;

    explicit ForensicWatermark(std::string roomId);
    ~ForensicWatermark() override;

    void SetRoomID(const std::string& roomId);
    std::string GetRoomID() const { return roomId_; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }
    bool IsFailed() const { return failed_; }
    // The image as a data: URL; empty without one.
    QString GetData() const;
    static QString DataUrl(const Backend::WatermarkEntity& watermark);

    void UpdateWatermarks();
    // Whether the newest fetch is still unanswered; how many replies came too late to count.
    bool IsFetching() const { return fetching_; }
    int GetStaleReplyCount() const { return staleReplies_; }
    // The next refetch, in milliseconds from when it was armed; empty while none is armed.
    std::optional<int64_t> GetRefetchIntervalMs() const { return refetchMs_; }
    // Milliseconds from now to the expiry, in 64 bits (images may live longer than an int of ms).
    static int64_t MillisecondsUntil(const QDateTime& now, const QDateTime& expiry);

    // Tests: a fetch other than the service's, for failures the service cannot produce.
    using Fetch = std::function<QFuture<std::vector<Backend::WatermarkEntity>>(const std::string& roomId)>;
    void SetFetchForTesting(Fetch fetch) { fetch_ = std::move(fetch); }
    // Tests: the UTC clock expiry is measured against.
    void SetClockForTesting(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

Q_SIGNALS:
    void EnabledChanged(bool enabled);
    void FailedChanged(bool failed);
    void DataChanged();
    // A fetch that failed (the service refused, the request broke, no service): the room tells the
    // person, besides blocking the streams. An empty or expired issue is not announced here.
    void FetchFailed();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void StartTimestampTimer();
    void StopTimestampTimer();
    void ArmTimer(int64_t milliseconds);
    void ApplyReply(const std::vector<Backend::WatermarkEntity>& watermarks);
    void ApplyFailure(const QString& reason);
    void ApplyFetchFailure(const QString& reason);
    void SetFailed(bool failed);
    QDateTime Now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

    bool enabled_ = false;
    bool failed_ = false;
    std::string roomId_;
    uint64_t generation_ = 0;
    bool fetching_ = false;
    int staleReplies_ = 0;
    int timerId_ = -1;
    // The whole wait; a timer runs at most INT_MAX ms at a time and is re-armed for the rest.
    std::optional<int64_t> refetchMs_;
    QDateTime refetchAt_;
    std::optional<Backend::WatermarkEntity> current_;
    std::function<QDateTime()> clock_;
    Fetch fetch_;
};

} // namespace Halvoren
