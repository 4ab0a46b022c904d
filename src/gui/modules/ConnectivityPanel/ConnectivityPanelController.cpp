/*
 * Fills the panel's properties with the figures of the one stream it is bound to. SetStream finds
 * the client through the stream's room; SetConnectivityStatsClient listens to it and, for a remote
 * participant, starts a timer that repeats the request. Answers return through the client's signal
 * to OnParticipantStatsReceived, which drops those of other streams and hands the rest to the
 * setters. The stream is held weakly and locked at each use, so the panel does not keep it alive.
 */
#include "modules/ConnectivityPanel/ConnectivityPanelController.h"

#include <QTimerEvent>
#include <sstream>

#include "modules/Room/StreamItem.h"
#include "modules/Room/RoomServices.h"
#include "room/ConnectivityStatsClient.h"

namespace {

// The length is passed along, so a zero byte inside the text does not cut it short.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Shared body of the setters. The field is written before the signal goes out, so a listener that
// reads the property back gets the new value. Doubles are compared exactly, so even a tiny
// difference is announced.
template <typename T, typename Signal>
void Store(ConnectivityPanelController* self, T& field, const T& value, Signal signal)
{
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT(self->*signal)();
}

} // namespace

ConnectivityPanelController::ConnectivityPanelController(QQuickItem* parent) : QQuickItem(parent)
{
    // Shown for the text figures until the first answer; the numeric ones start at -1 instead.
    const QString unknown = QStringLiteral("--");
    SetConnectionType(unknown);
    SetCpuType(unknown);
    SetOperatingSystem(unknown);
    SetPlatformVersion(unknown);
    SetApplicationVersion(unknown);
    SetCpuAppUsage(unknown);
    SetCpuSystemUsage(unknown);
}

ConnectivityPanelController::~ConnectivityPanelController() { StopPolling(); }

void ConnectivityPanelController::SetStream(std::weak_ptr<StreamItem> stream)
{
    // Stored before the client is set, because SetConnectivityStatsClient reads the stream to
    // decide whether to poll.
    stream_ = std::move(stream);
    std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> client;
    if (const auto item = stream_.lock()) {
        if (const auto services = item->GetRoomServices()) {
            client = services->GetConnectivityStatsClient();
        }
    }
    SetConnectivityStatsClient(std::move(client));
}

void ConnectivityPanelController::SetConnectivityStatsClient(
    std::shared_ptr<Halvoren::Backend::ConnectivityStatsClient> client)
{
    // Connecting again to the same client would deliver every answer twice.
    if (client == client_) {
        return;
    }
    // The old client may live on with other owners, and its figures would keep arriving here. On
    // the first call the handle is empty and this does nothing.
    disconnect(clientConnection_);
    client_ = std::move(client);
    if (!client_) {
        return;
    }
    clientConnection_ = connect(client_.get(), &Halvoren::Backend::ConnectivityStatsClient::ParticipantStatsReceived,
                                this, &ConnectivityPanelController::OnParticipantStatsReceived);
    const auto item = stream_.lock();
    // The local participant's own figures are pushed by the client; asking the service for them is waste.
    if (item && item->IsParticipant() && !item->IsLocalParticipant()) {
        // The field holds one timer id; overwriting it while a timer runs would leave that timer
        // with no way to stop it.
        StopPolling();
        pollTimerId_ = startTimer(kPollIntervalMs, Qt::CoarseTimer);
        // The timer first fires after a full interval, so the first request is made here.
        RequestParticipantStats();
    }
}

void ConnectivityPanelController::RequestParticipantStats()
{
    const auto item = stream_.lock();
    if (item && client_) {
        // OnParticipantStatsReceived compares against the same ToString(true) form. Changing it in
        // one place only would discard every answer.
        client_->ReceiveParticipantsStats(item->GetID().ToString(true));
    }
}

void ConnectivityPanelController::timerEvent(QTimerEvent* event)
{
    // A hidden panel (or one inside a hidden tile) costs no requests.
    if (event->timerId() == pollTimerId_ && isVisible()) {
        RequestParticipantStats();
    }
}

void ConnectivityPanelController::StopPolling()
{
    // An id of -1 means no timer, which makes repeated calls harmless.
    if (pollTimerId_ != -1) {
        killTimer(pollTimerId_);
        pollTimerId_ = -1;
    }
}

void ConnectivityPanelController::OnParticipantStatsReceived(const std::string& streamId,
                                                             const Halvoren::Backend::ConnectivityStatsEntity& stats)
{
    const auto item = stream_.lock();
    // Every panel of the room hears every participant's figures.
    if (!item || item->GetID().ToString(true) != streamId) {
        return;
    }
    // Each setter notifies by itself, so a listener to the first signal can still read the
    // previous values of the figures set further down.
    SetDownloadBitrate(stats.downloadBitRate);
    SetUploadBitrate(stats.uploadBitRate);
    SetRoundTripTime(stats.rtt);
    SetJitter(stats.jitter);
    SetConnectionType(Text(stats.connectionType));
    SetPlatformVersion(Text(stats.platformVersion));
    SetApplicationVersion(Text(stats.platform));
    SetOperatingSystem(Text(stats.operatingSystem));
    SetCpuAppUsage(Text(stats.cpuAppUsage));
    SetCpuType(Text(stats.cpuType));
    SetCpuSystemUsage(Text(stats.cpuSystemUsage));
}

QString ConnectivityPanelController::convertBpsToMbpsValue(double value)
{
    // 2500000 gives "2.500" and 1234567 rounds to "1.235", while 400 shows as "0.000". The decimal
    // sign follows the global C++ locale, not Qt's.
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(3);
    text << value / 1000000.0;
    return QString::fromStdString(text.str());
}

// This and the setters below are also the write side of the properties, so a document can assign
// them; the next answer for the stream overwrites such a value.
void ConnectivityPanelController::SetConnectionType(const QString& value)
{
    Store(this, connectionType_, value, &ConnectivityPanelController::ConnectionTypeChanged);
}
void ConnectivityPanelController::SetCpuType(const QString& value)
{
    Store(this, cpuType_, value, &ConnectivityPanelController::CpuTypeChanged);
}
void ConnectivityPanelController::SetOperatingSystem(const QString& value)
{
    Store(this, operatingSystem_, value, &ConnectivityPanelController::OperatingSystemChanged);
}
void ConnectivityPanelController::SetPlatformVersion(const QString& value)
{
    Store(this, platformVersion_, value, &ConnectivityPanelController::PlatformVersionChanged);
}
void ConnectivityPanelController::SetApplicationVersion(const QString& value)
{
    Store(this, applicationVersion_, value, &ConnectivityPanelController::ApplicationVersionChanged);
}
void ConnectivityPanelController::SetCpuAppUsage(const QString& value)
{
    Store(this, cpuAppUsage_, value, &ConnectivityPanelController::CpuAppUsageChanged);
}
void ConnectivityPanelController::SetCpuSystemUsage(const QString& value)
{
    Store(this, cpuSystemUsage_, value, &ConnectivityPanelController::CpuSystemUsageChanged);
}
// A NaN compares unequal to everything, so it is stored (and announced) every time.
void ConnectivityPanelController::SetUploadBitrate(double value)
{
    Store(this, uploadBitrate_, value, &ConnectivityPanelController::UploadBitrateChanged);
}
void ConnectivityPanelController::SetDownloadBitrate(double value)
{
    Store(this, downloadBitrate_, value, &ConnectivityPanelController::DownloadBitrateChanged);
}
void ConnectivityPanelController::SetRoundTripTime(int value)
{
    Store(this, roundTripTime_, value, &ConnectivityPanelController::RoundTripTimeChanged);
}
void ConnectivityPanelController::SetJitter(int value)
{
    Store(this, jitter_, value, &ConnectivityPanelController::JitterChanged);
}
