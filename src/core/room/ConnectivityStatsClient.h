#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>

#include "backend/model/StatsWatermarkEntities.h"

namespace Halvoren::Backend {

// One room's connection quality on the service: keeps the latest local sample and shows it under
// the local primary stream whenever it changes, posts it every 5 s, and fetches the latest record of
// another participant's stream on request. Rates are bits per second here, bytes per second on
// the wire.
// Threads: made, posting and destroyed on the main thread; SetLocalStats comes from the room's
// statistics thread. sampleMutex_ guards localStats_ only, held while it is compared, stored or
// copied; the emissions and the request work on copies outside it. ParticipantStatsReceived is
// emitted on the statistics thread (local samples) and on the main thread (fetched records).
class ConnectivityStatsClient : public QObject, public std::enable_shared_from_this<ConnectivityStatsClient> {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The clock stamps each posted record; tests fix it.
    ConnectivityStatsClient(const std::string& roomId, const std::string& userId,
                            Clock clock = &std::chrono::system_clock::now);
    ~ConnectivityStatsClient() override;

    void SetLocalStats(const ConnectivityStatsEntity& stats);
    ConnectivityStatsEntity GetLocalStats() const;
    void SendLocalStats(const ConnectivityStatsEntity& stats);
    void ReceiveParticipantsStats(const std::string& streamId);

    static std::string GetPlatformFromSystem(const std::string& operatingSystem);
    // "2026-12-15 11:31:59.123456 UTC".
    static std::string FormatCreationTime(std::chrono::system_clock::time_point time);

    int PostingTimerId() const { return timerId_; }

Q_SIGNALS:
    void ParticipantStatsReceived(std::string streamID, Halvoren::Backend::ConnectivityStatsEntity stats);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    const std::string roomId_;
    const std::string userId_;
    const Clock clock_;
    mutable std::mutex sampleMutex_;
    ConnectivityStatsEntity localStats_;
    int timerId_ = -1;
};

} // namespace Halvoren::Backend
