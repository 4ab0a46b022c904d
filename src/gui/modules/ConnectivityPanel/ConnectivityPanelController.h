#pragma once

#include <QQuickItem>
#include <QString>
#include <memory>
#include <string>

#include "backend/model/StatsWatermarkEntities.h"

class StreamItem;

namespace Halvoren::Backend {
class ConnectivityStatsClient;
}

// The connection and machine figures of one participant's stream, from the room's connectivity
// statistics client: a remote participant's are asked for at once and then every 5 s while the
// panel is visible; the local participant's own arrive whenever they change, unasked.
// Threads: the GUI thread; the client's figures for the local stream come from its statistics
// thread and are queued here through the connection's context.
class ConnectivityPanelController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString connectionType READ GetConnectionType WRITE SetConnectionType NOTIFY ConnectionTypeChanged)
    Q_PROPERTY(QString cpuType READ GetCpuType WRITE SetCpuType NOTIFY CpuTypeChanged)
    Q_PROPERTY(QString operatingSystem READ GetOperatingSystem WRITE SetOperatingSystem NOTIFY OperatingSystemChanged)
    Q_PROPERTY(QString platformVersion READ GetPlatformVersion WRITE SetPlatformVersion NOTIFY PlatformVersionChanged)
    Q_PROPERTY(QString applicationVersion READ GetApplicationVersion WRITE SetApplicationVersion NOTIFY
                   ApplicationVersionChanged)
    Q_PROPERTY(QString cpuAppUsage READ GetCpuAppUsage WRITE SetCpuAppUsage NOTIFY CpuAppUsageChanged)
    Q_PROPERTY(QString cpuSystemUsage READ GetCpuSystemUsage WRITE SetCpuSystemUsage NOTIFY CpuSystemUsageChanged)
    Q_PROPERTY(double uploadBitrate READ GetUploadBitrate WRITE SetUploadBitrate NOTIFY UploadBitrateChanged)
    Q_PROPERTY(double downloadBitrate READ GetDownloadBitrate WRITE SetDownloadBitrate NOTIFY DownloadBitrateChanged)
    Q_PROPERTY(int roundTripTime READ GetRoundTripTime WRITE SetRoundTripTime NOTIFY RoundTripTimeChanged)
    Q_PROPERTY(int jitter READ GetJitter WRITE SetJitter NOTIFY JitterChanged)

public:
    static constexpr int kPollIntervalMs = 5000;

    explicit ConnectivityPanelController(QQuickItem* parent = nullptr);
    ~ConnectivityPanelController() override;

    // Looks the client up along the stream's room; an empty pointer when stream, room or client is gone.
    void SetStream(std::weak_ptr<StreamItem> stream);
    void SetConnectivityStatsClient(std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> client);
    void RequestParticipantStats();
    int PollTimerId() const { return pollTimerId_; }

    // Bits per second as megabits per second with three decimals.
    Q_INVOKABLE static QString convertBpsToMbpsValue(double value);

    QString GetConnectionType() const { return connectionType_; }
    void SetConnectionType(const QString& value);
    QString GetCpuType() const { return cpuType_; }
    void SetCpuType(const QString& value);
    QString GetOperatingSystem() const { return operatingSystem_; }
    void SetOperatingSystem(const QString& value);
    QString GetPlatformVersion() const { return platformVersion_; }
    void SetPlatformVersion(const QString& value);
    QString GetApplicationVersion() const { return applicationVersion_; }
    void SetApplicationVersion(const QString& value);
    QString GetCpuAppUsage() const { return cpuAppUsage_; }
    void SetCpuAppUsage(const QString& value);
    QString GetCpuSystemUsage() const { return cpuSystemUsage_; }
    void SetCpuSystemUsage(const QString& value);
    double GetUploadBitrate() const { return uploadBitrate_; }
    void SetUploadBitrate(double value);
    double GetDownloadBitrate() const { return downloadBitrate_; }
    void SetDownloadBitrate(double value);
    int GetRoundTripTime() const { return roundTripTime_; }
    void SetRoundTripTime(int value);
    int GetJitter() const { return jitter_; }
    void SetJitter(int value);

Q_SIGNALS:
    void ConnectionTypeChanged();
    void CpuTypeChanged();
    void OperatingSystemChanged();
    void PlatformVersionChanged();
    void ApplicationVersionChanged();
    void CpuAppUsageChanged();
    void CpuSystemUsageChanged();
    void UploadBitrateChanged();
    void DownloadBitrateChanged();
    void RoundTripTimeChanged();
    void JitterChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void OnParticipantStatsReceived(const std::string& streamId, const Halvoren::Backend::ConnectivityStatsEntity& stats);
    void StopPolling();

    int pollTimerId_ = -1;
    std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> client_;
    QMetaObject::Connection clientConnection_;
    std::weak_ptr<StreamItem> stream_;
    QString connectionType_;
    QString cpuType_;
    QString operatingSystem_;
    QString platformVersion_;
    QString applicationVersion_;
    QString cpuAppUsage_;
    QString cpuSystemUsage_;
    double uploadBitrate_ = -1;
    double downloadBitrate_ = -1;
    int roundTripTime_ = -1;
    int jitter_ = -1;
};
