// The connectivity panel against the local fake service: a remote participant's figures are asked for
// at once and then only while the panel is visible, the local participant's own are never asked for
// but arrive when they change, another stream's figures are ignored, and the panel's number texts.
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimerEvent>
#include <gtest/gtest.h>

#include "Utils.h"
#include "core/backend/FakeServiceFixture.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/ConnectivityPanel/ConnectivityPanelController.h"
#include "room/ConnectivityStatsClient.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// The room part must match the ID that SetUp gives the room, "room-1". Only this prefix is
// compared, so what follows it in the request's address is left open by the tests.
const QByteArray kStatsPath = "/admin-api/api/connectivity_logs/stream/room-1/";

// One record as the service keeps it: rates in bytes per second.
QJsonObject Record(double uploadBytes, double downloadBytes, int jitter, int rtt)
{
    // The panel shows bits, so an upload of 1000 here is read back as 8000. The stream ID "x"
    // belongs to no stream in these tests, yet the figures reach the panel that asked: they are
    // not matched by this field. The CPU usages are texts, not numbers.
    return QJsonObject{{"id", "them"},          {"streamId", "x"},           {"uploadBitRate", uploadBytes},
                       {"downloadBitRate", downloadBytes}, {"jitter", jitter}, {"rtt", rtt},
                       {"connectionType", "wifi"}, {"platform", "DT 1.2.0"}, {"operatingSystem", "Linux"},
                       {"platformVersion", "6.1"}, {"cpuType", "x86_64"},  {"cpuAppUsage", "12.5"},
                       {"cpuSystemUsage", "40.0"}};
}

// Gives each test a connected room "room-1" seen by the user "me", and a service that holds one
// record for a participant. Tests choose a stream's owner to make it local ("me") or remote
// (another name).
class ConnectivityPanelControllerTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        room = TestRoom::Create();
        // This name decides who is local: a stream owned by "me" is the local participant's, which
        // one test asserts before it relies on it.
        room->SetUserID(UserId("me"));
        Backend::RoomAccessEntity::MinimalRoom info;
        info.id = "room-1";
        room->SetRoomInformation(info);
        room->RoomConnectionComplete();
        ASSERT_TRUE(room->GetConnectivityStatsClient());
        // 1543209.75 bytes are exactly 12345678 bits per second, with nothing lost in a double, so
        // the tests can compare with ==. The round trip of 0 checks that zero counts as a measured
        // figure and not as an unknown one.
        Answer(FakeResponse::Data(Record(1000, 1543209.75, 5, 0)));
    }

    std::shared_ptr<StreamItem> Participant(const std::string& owner, StreamDirection direction)
    {
        // The ID is built from the owner alone, so two calls with the same owner give the same ID.
        // The stream is also added to the room, not just handed to the panel.
        const auto id = StreamIdentifier(StreamType::Participant, UserId(owner), UserId(owner), {}).ToString(true);
        auto item = StreamItem::Create(room, id, StreamType::Participant, direction, UserId(owner), true, nullptr);
        room->AddStream(item);
        return item;
    }

    void Tick(ConnectivityPanelController& panel)
    {
        // The timer event is sent by hand, so no test waits for the real interval. A failed
        // assertion here ends only this helper; the test calling it goes on.
        ASSERT_NE(panel.PollTimerId(), -1);
        QTimerEvent event(panel.PollTimerId());
        QCoreApplication::sendEvent(&panel, &event);
    }

    // Requests that reached the fake service, after giving a stray one the time to arrive.
    size_t SettledRequests(size_t expected)
    {
        // Waits for one request more than expected and gives up after the timeout, so a correct
        // run pays the full wait and a stray request ends it early. Requests already taken with
        // TakeRequest are not in the count.
        fake.WaitForRequests(expected + 1, 200);
        return fake.Requests().size();
    }

    std::shared_ptr<TestRoom> room;
};

} // namespace

TEST_F(ConnectivityPanelControllerTest, ARemoteParticipantIsAskedForAtOnceAndThenOnlyWhileVisible)
{
    auto item = Participant("them", StreamDirection::Incoming);
    ConnectivityPanelController panel;
    // A panel without a stream holds -1 for a number and "--" for a text, which is how an unknown
    // figure differs from a real 0 or an empty text.
    EXPECT_EQ(panel.GetDownloadBitrate(), -1);
    EXPECT_EQ(panel.GetConnectionType(), "--");

    panel.SetStream(item);
    const ReceivedRequest first = TakeRequest();
    EXPECT_EQ(first.method, "GET");
    EXPECT_TRUE(first.target.startsWith(kStatsPath)) << first.target.toStdString();
    // The answer arrives through the event loop, hence the wait. The figures below come with the
    // same record and are read without waiting again.
    ASSERT_TRUE(WaitFor([&] { return panel.GetDownloadBitrate() == 12345678.0; }));
    EXPECT_EQ(panel.GetUploadBitrate(), 8000.0);
    EXPECT_EQ(panel.GetRoundTripTime(), 0);
    EXPECT_EQ(panel.GetJitter(), 5);
    EXPECT_EQ(panel.GetConnectionType(), "wifi");
    EXPECT_EQ(panel.GetApplicationVersion(), "DT 1.2.0");
    EXPECT_EQ(panel.GetOperatingSystem(), "Linux");
    EXPECT_EQ(panel.GetPlatformVersion(), "6.1");
    EXPECT_EQ(panel.GetCpuType(), "x86_64");
    EXPECT_EQ(panel.GetCpuAppUsage(), "12.5");
    EXPECT_EQ(panel.GetCpuSystemUsage(), "40.0");
    const int timer = panel.PollTimerId();
    EXPECT_NE(timer, -1);

    // Every hover binds again: the same client neither restarts the timer nor asks again.
    panel.SetStream(item);
    EXPECT_EQ(panel.PollTimerId(), timer);
    EXPECT_EQ(SettledRequests(0), 0u);

    Tick(panel);
    TakeRequest();

    // Hidden (here the panel's parent), the ticks ask nothing.
    QQuickItem tile;
    // The panel itself is not hidden: a Qt Quick item whose parent is invisible is invisible too,
    // and that is what its ticks must notice. The timer keeps running meanwhile, as Tick would
    // fail on an ID of -1.
    panel.setParentItem(&tile);
    tile.setVisible(false);
    Tick(panel);
    Tick(panel);
    EXPECT_EQ(SettledRequests(0), 0u);

    tile.setVisible(true);
    Tick(panel);
    TakeRequest();
}

TEST_F(ConnectivityPanelControllerTest, StreamsThatAreNotAskedFor)
{
    // The streams are functions, so each one is made inside the loop, in the room of the running
    // test, and is bound to a panel of its own.
    const struct {
        const char* name;
        std::function<std::shared_ptr<StreamItem>()> stream;
    } cases[] = {
        {"the local participant's own camera", [&] { return Participant("me", StreamDirection::Outgoing); }},
        {"a content stream", [&] { return room->AddIncoming(StreamIdentifier(StreamType::Screenshare, "s1",
                                                                                UserId("them"), {})
                                                                 .ToString(true)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectivityPanelController panel;
        panel.SetStream(c.stream());
        // No timer rules out later requests; the count after it rules out one sent at once when
        // the stream was bound.
        EXPECT_EQ(panel.PollTimerId(), -1);
        EXPECT_EQ(SettledRequests(0), 0u);
    }
}

TEST_F(ConnectivityPanelControllerTest, TheLocalParticipantsFiguresArriveUnasked)
{
    auto own = Participant("me", StreamDirection::Outgoing);
    ConnectivityPanelController panel;
    panel.SetStream(own);
    ASSERT_TRUE(own->IsLocalParticipant());
    Backend::ConnectivityStatsEntity local;
    // These rates are taken as they are: 2500000 is read back as 2500000, whereas the service's
    // record is multiplied by eight. The download of 0 must replace the -1 of an unknown figure.
    local.uploadBitRate = 2500000;
    local.downloadBitRate = 0;
    local.rtt = 31;
    local.jitter = 2;
    local.connectionType = "ethernet";
    // As the client pushes a new local sample: under the local primary stream's ID.
    Q_EMIT room->GetConnectivityStatsClient()->ParticipantStatsReceived(own->GetID().ToString(true), local);
    ASSERT_TRUE(WaitFor([&] { return panel.GetUploadBitrate() == 2500000.0; }));
    EXPECT_EQ(panel.GetDownloadBitrate(), 0.0);
    EXPECT_EQ(panel.GetRoundTripTime(), 31);
    EXPECT_EQ(panel.GetConnectionType(), "ethernet");
    // Empty texts from the client replace the "--" and hide their rows.
    EXPECT_EQ(panel.GetCpuType(), "");
    EXPECT_EQ(fake.Requests().size(), 0u);
}

TEST_F(ConnectivityPanelControllerTest, AnotherParticipantsFiguresChangeNothing)
{
    auto watched = Participant("them", StreamDirection::Incoming);
    auto other = Participant("other", StreamDirection::Incoming);
    ConnectivityPanelController panel;
    panel.SetStream(watched);
    TakeRequest();
    // The record's jitter of 5 has to be in place first: it is the value that the other
    // participant's 99 must leave alone.
    ASSERT_TRUE(WaitFor([&] { return panel.GetJitter() == 5; }));
    Backend::ConnectivityStatsEntity stats;
    stats.jitter = 99;
    Q_EMIT room->GetConnectivityStatsClient()->ParticipantStatsReceived(other->GetID().ToString(true), stats);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.GetJitter(), 5);
    // The same figures under the watched stream's ID do get through, which shows that the
    // unchanged 5 above came from the ID and not from a signal that reached nobody.
    Q_EMIT room->GetConnectivityStatsClient()->ParticipantStatsReceived(watched->GetID().ToString(true), stats);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.GetJitter(), 99);
}

TEST_F(ConnectivityPanelControllerTest, NumberTexts)
{
    // Divided by a million and given three decimals: 12345678 becomes 12.345678 and then "12.346",
    // and 999 rounds up to "0.001". Large rates get neither an exponent nor digit grouping.
    const struct {
        double bps;
        const char* text;
    } rates[] = {{12345678, "12.346"}, {0, "0.000"}, {999, "0.001"}, {-1500000, "-1.500"}, {1e12, "1000000.000"}};
    for (const auto& r : rates) {
        EXPECT_EQ(ConnectivityPanelController::convertBpsToMbpsValue(r.bps), r.text) << r.bps;
    }

    // The panel's cells as a person reads them.
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    QQmlComponent component(&engine, QUrl("qrc:/halvoren/gui/components/ConnectivityPanel/ConnectivityPanel.qml"));
    ConnectivityPanelController panel;
    std::unique_ptr<QObject> grid(component.createWithInitialProperties(
        {{"connectivityPanelController", QVariant::fromValue(static_cast<QObject*>(&panel))}}));
    ASSERT_TRUE(grid) << component.errorString().toStdString();
    // Gives a cell's text and whether it is shown. A missing cell is recorded as a failure and
    // read as empty and hidden, so the remaining checks still run.
    const auto cell = [&](const char* name) {
        auto* figure = grid->findChild<QObject*>(name);
        EXPECT_TRUE(figure) << name;
        return figure ? std::pair(figure->property("footerText").toString(), figure->property("visible").toBool())
                      : std::pair(QString(), false);
    };
    EXPECT_EQ(cell("downloadFigure").first, "--");
    EXPECT_EQ(cell("roundTripFigure").first, "--");
    EXPECT_EQ(cell("jitterFigure").first, "--");
    panel.SetDownloadBitrate(12345678);
    panel.SetUploadBitrate(0);
    panel.SetRoundTripTime(0);
    panel.SetJitter(-1);
    panel.SetCpuType("");
    panel.SetOperatingSystem("Linux");
    panel.SetPlatformVersion("6.1");
    EXPECT_EQ(cell("downloadFigure").first, "12.346 Mbps");
    EXPECT_EQ(cell("uploadFigure").first, "0.000 Mbps");
    EXPECT_EQ(cell("roundTripFigure").first, "0 ms");
    EXPECT_EQ(cell("jitterFigure").first, "--");
    EXPECT_FALSE(cell("cpuTypeFigure").second);
    EXPECT_EQ(cell("systemFigure"), std::pair(QString("Linux 6.1"), true));
    // An empty system name hides the whole row, although the platform version "6.1" is still set.
    panel.SetOperatingSystem("");
    EXPECT_FALSE(cell("systemFigure").second);
}
