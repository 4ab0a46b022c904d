// The playout dialog in the real main window over a room of the service on Janus in the test's
// network namespace, on the loopback card driver: a second participant's camera is played out from
// the dialog on a card with exactly what the form shows, START waits for a free card, and a second
// request for another stream replaces the open dialog.
#include <gtest/gtest.h>

#include <QDir>

#include "capture/decklink/DeckLinkCapture.h"
#include "capture/decklink/DeckLinkOutputDevice.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/Room/StreamItem.h"
#include "modules/StreamModals/DeckLink/DeckLinkModalController.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputModalController.h"
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputSettingsController.h"
#include "support/gui/PersonAtTheScreen.h"
#include "support/gui/WindowImage.h"
#include "support/videocard/LoopbackCards.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

DeckLinkDisplayMode PlayoutMode(BMDDisplayMode code) { return DeckLinkUtils::GetDisplayMode(code, false); }

class DeckLinkOutputModalTest : public DrawnServiceRoomSuite<DeckLinkOutputModalTest> {
protected:
    void SetUp() override
    {
        DrawnServiceRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(StartLoopbackCards()) << "loopback driver not loaded from " << HALVOREN_LOOPBACK_CARD_DRIVER;
        window = MainWindow::Create(0ULL);
        window->resize(1260, 710);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        window->AdoptLiveRoom(room);
        room->CreateLiveRoomView(window);
    }
    void TearDown() override
    {
        if (room) {
            room->GetRoomDialogs()->CloseDeckLinkOutputModal();
            room->GetRoomDialogs()->CloseDeckLinkModal();
        }
        QCoreApplication::processEvents();
        if (window) {
            window->AdoptLiveRoom(nullptr);
            window->close();
        }
        window.reset();
        if (LoopbackCards())
            LoopbackCards()->Reset();
        DrawnServiceRoomSuite::TearDown();
    }
    DeckLinkOutputModalController* Open(const std::string& streamId)
    {
        room->GetRoomDialogs()->ShowDeckLinkOutputModal(streamId);
        return qobject_cast<DeckLinkOutputModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::DeckLinkOutput));
    }
    int AddCard(const std::string& name)
    {
        Loopback::CardSpec spec;
        spec.name = name;
        const size_t before = DeckLinkManager::Instance()->GetDeviceList().size();
        LoopbackCards()->AddCard(spec);
        EXPECT_TRUE(WaitFor([&] { return DeckLinkManager::Instance()->GetDeviceList().size() > before; }));
        return static_cast<int>(DeckLinkManager::Instance()->GetDeviceList().back()->GetID());
    }
    // The window's picture once the dialog has faded in with the state asked for and the screen has
    // stopped changing (the same picture read many times over).
    QImage Screenshot(const QString& name, QObject* dialog, const std::function<bool()>& drawn)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        QImage image;
        int same = 0;
        WaitFor([&] {
            if (!drawn() || dialog->property("opacity").toDouble() < 1.0)
                return false;
            const QImage next = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            same = !next.isNull() && next == image ? same + 1 : 0;
            image = next;
            return same >= 20;
        });
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name);
        return image;
    }

    std::shared_ptr<MainWindow> window;
};

TEST_F(DeckLinkOutputModalTest, StartPlaysTheStreamOutWithWhatTheFormShows)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    const std::string camera = ParticipantId("bob");
    JoinOther("bob", 0, token);
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(camera) && room->GetStream(camera)->GetSourceWidth() > 0; }, 20000))
        << log.Text();

    QPointer<DeckLinkOutputModalController> modal = Open(camera);
    ASSERT_TRUE(modal);
    auto* settings = modal->GetSettingsController();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetStreamID(), camera);
    QCoreApplication::processEvents();
    const auto item = [&](const char* name) { return modal->findChild<QQuickItem*>(QString::fromUtf8(name)); };
    // No card: START off, only the card box and the switches usable.
    EXPECT_FALSE(modal->IsStartStreamEnabled());
    for (const char* name : {"connectionTypeComboBox", "sdiLinkConfigComboBox", "displayModeComboBox",
                             "videoRangeComboBox", "predefinedColorCodePointsComboBox"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(item(name), nullptr);
        EXPECT_FALSE(item(name)->isEnabled());
    }
    EXPECT_TRUE(WaitFor([&] { return item("approximateGammaToggle")->isEnabled(); }));
    // Nor does a click on the card box open an empty list over it: the box tells why.
    EXPECT_EQ(item("deviceComboBox")->property("displayText").toString().toStdString(), "No DeckLink card found");
    {
        QQuickItem* box = item("deviceComboBox");
        QObject* cards = box->property("popup").value<QObject*>();
        Halvoren::Test::PersonAtTheScreen person;
        person.ClickAt(window->mapToGlobal(box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint()));
        EXPECT_FALSE(WaitFor([&] { return cards->property("visible").toBool() && cards->property("opacity").toDouble() > 0; }, 1000));
        Screenshot("DeckLinkOutputWithoutCards.png", modal->findChild<QObject*>("deckLinkOutputStreamModal"), [] { return true; });
        person.MoveTo(QPoint(0, 0));
    }

    // The first card plays out already; the second is chosen and enables START.
    modal->closeModal();
    AddCard("Card A");
    LoopbackCards()->SetBusy(0, bmdDevicePlaybackBusy);
    const int second = AddCard("Card B");
    modal = Open(camera);
    ASSERT_TRUE(modal);
    settings = modal->GetSettingsController();
    ASSERT_TRUE(WaitFor([&] { return modal->IsStartStreamEnabled(); }));
    EXPECT_EQ(settings->GetDeviceIDSelected(), second);
    ASSERT_TRUE(WaitFor([&] { return item("displayModeComboBox")->isEnabled(); }));
    // The camera's pictures are 8-bit 4:2:0 of standard range: the SDR presets.
    EXPECT_EQ(item("pixelFormatBox")->property("displayText").toString(), "8-bit 4:2:0");
    QStringList presets;
    for (const OptionItem* option : settings->GetPredefinedColorCodePointsList())
        presets << option->GetName();
    EXPECT_EQ(presets, QStringList({"Rec. 709 / Gamma 2.4", "Rec. 2020 / Gamma 2.4", "Custom"}));
    // The SDI box follows the connection; primaries and transfer show for "Custom" only.
    settings->SetConnectionTypeSelected(static_cast<int>(DeckLinkConnectionType::HDMI));
    EXPECT_TRUE(WaitFor([&] { return !item("sdiLinkConfigComboBox")->isEnabled(); }));
    settings->SetConnectionTypeSelected(static_cast<int>(DeckLinkConnectionType::SDI));
    EXPECT_TRUE(WaitFor([&] { return item("sdiLinkConfigComboBox")->isEnabled(); }));
    EXPECT_FALSE(item("colorCodePointsSettings")->isVisible());
    QQuickItem* presetBox = item("predefinedColorCodePointsComboBox");
    presetBox->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(presetBox, "activated", Q_ARG(int, 2));
    EXPECT_EQ(settings->GetPredefinedColorCodePointsSelected(), PredefinedColorCodePoints::Custom);
    EXPECT_TRUE(WaitFor([&] { return item("colorCodePointsSettings")->isVisible(); }));
    settings->SetTransferCharacteristicSelected(64);
    settings->SetDisplayModeSelected(PlayoutMode(FourCC("Hp25")));
    settings->SetApproximateGammaAllowed(false);
    EXPECT_FALSE(Screenshot("DeckLinkOutputModal.png", modal->findChild<QObject*>("deckLinkOutputStreamModal"), [&] {
        return item("deviceComboBox")->property("displayText").toString() == "Card B";
    }).isNull());

    // The card list, opened by a person's click on the box, shows both cards, not an empty strip.
    QQuickItem* box = item("deviceComboBox");
    QObject* cards = box->property("popup").value<QObject*>();
    ASSERT_NE(cards, nullptr);
    Halvoren::Test::PersonAtTheScreen person;
    person.ClickAt(window->mapToGlobal(box->mapToScene(QPointF(box->width() / 2, box->height() / 2)).toPoint()));
    EXPECT_TRUE(WaitFor([&] { return cards->property("visible").toBool(); }));
    QQuickItem* list = cards->findChild<QQuickItem*>(QStringLiteral("optionList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(WaitFor([&] { return list->height() >= 2 * 20 && list->property("count").toInt() == 2; }))
        << list->height() << " high, " << list->property("count").toInt() << " entries";
    Screenshot("DeckLinkOutputDeviceList.png", modal->findChild<QObject*>("deckLinkOutputStreamModal"),
               [&] { return list->height() > 0; });
    QMetaObject::invokeMethod(cards, "close");
    person.MoveTo(QPoint(0, 0));

    // START plays the camera out on the chosen card with the shown values, then the dialog goes.
    const DeckLinkConnectionType connection = settings->GetConnectionTypeSelected();
    const DeckLinkSDILinkConfig link = settings->GetSDILinkConfigSelected();
    const VideoColorCharacteristics colour = settings->GetColorCharacteristicsSelected();
    QMetaObject::invokeMethod(modal->findChild<QObject*>("deckLinkOutputStreamModal"), "confirm");
    const auto stream = room->GetStream(camera);
    ASSERT_TRUE(WaitFor([&] { return stream->IsDeckLinkOutputActive(); })) << log.Text();
    const auto output = stream->GetDeckLinkOutputDevice();
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->GetDeckLinkDevice(), nullptr);
    EXPECT_EQ(output->GetDeckLinkDevice()->GetID(), uint64_t(int64_t(second)));
    const DeckLinkOutputConfiguration started = output->GetConfiguration();
    EXPECT_EQ(started.connectionType, connection);
    EXPECT_EQ(started.sdiLinkConfig, link);
    EXPECT_EQ(started.displayMode, PlayoutMode(FourCC("Hp25")));
    EXPECT_EQ(started.colorCharacteristics, colour);
    EXPECT_EQ(int(started.colorCharacteristics.transferCharacteristic), 64);
    EXPECT_FALSE(started.allowApproximateGamma);
    EXPECT_TRUE(started.useTessaline);
    ASSERT_TRUE(WaitFor([&] { return modal.isNull(); }));
    // Bob's pictures reach the card's schedule.
    EXPECT_TRUE(WaitFor([&] { return !LoopbackCards()->Scheduled(1).empty(); }, 20000)) << log.Text();
    room->StopDeckLinkOutput(camera);
    EXPECT_FALSE(stream->IsDeckLinkOutputActive());
}

// One dialog at a time: a request for another stream closes the open one; with every card playing
// out START stays off and the list says so.
TEST_F(DeckLinkOutputModalTest, ASecondRequestReplacesTheDialogAndBusyCardsKeepStartOff)
{
    AddCard("Busy");
    LoopbackCards()->SetBusy(0, bmdDevicePlaybackBusy);
    QPointer<DeckLinkOutputModalController> first = Open("stream-a");
    ASSERT_TRUE(first);
    QPointer<DeckLinkOutputModalController> second = Open("stream-b");
    ASSERT_TRUE(second);
    ASSERT_TRUE(WaitFor([&] { return first.isNull(); }));
    EXPECT_EQ(second->GetSettingsController()->GetStreamID(), "stream-b");
    ASSERT_TRUE(WaitFor([&] { return second->GetSettingsController()->GetDeviceList().size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(second->GetSettingsController()->GetDeviceList().front()->GetName(), "Busy (in use)");
    EXPECT_FALSE(second->IsStartStreamEnabled());
    // START without a stream in the room starts nothing and still closes.
    second->closeModal();
    second->execute();
    ASSERT_TRUE(WaitFor([&] { return second.isNull(); }));
}

// The whole way of a picture: the second participant's camera played out from the dialog on one card,
// whose output feeds the other card's input; that input captured by the card capture dialog and
// published; the second participant receives it at the card's size and colour.
TEST_F(DeckLinkOutputModalTest, APlayoutCapturedOnTheOtherCardReachesTheSecondParticipant)
{
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
        [generated = GeneratedCapture::Factory(160, 120)](const std::string& id, const StreamSettings& settings) {
            if (const auto* card = dynamic_cast<const DeckLinkStreamSettings*>(&settings)) {
                auto capture = std::make_shared<Stream::DeckLinkCapture>();
                if (!capture->Init(*card))
                    return std::shared_ptr<StreamCapture>();
                return std::static_pointer_cast<StreamCapture>(capture);
            }
            return generated(id, settings);
        });
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    const std::string camera = ParticipantId("bob");
    JoinOther("bob", 0, token);
    struct Received {
        std::mutex mutex;
        std::string streamId;
        int frames = 0;
        int width = 0;
        int height = 0;
        VideoColorCharacteristics colour;
    };
    // Shared with the media threads, which may still deliver after the test's end.
    const auto shared = std::make_shared<Received>();
    Received& received = *shared;
    otherClients.back()->onVideoFrame = [shared](const std::string& id, const std::shared_ptr<VideoFrameBuffer>& frame) {
        std::lock_guard lock(shared->mutex);
        if (!frame || id != shared->streamId)
            return;
        ++shared->frames;
        shared->width = frame->width;
        shared->height = frame->height;
        shared->colour = frame->colorCharacteristics;
    };
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(camera) && room->GetStream(camera)->GetSourceWidth() > 0; }, 20000))
        << log.Text();
    const int out = AddCard("Out");
    const int in = AddCard("In");
    LoopbackCards()->LinkOutputToInput(0, 1);

    // Bob's camera out on the first card at 1080p 25.
    QPointer<DeckLinkOutputModalController> playout = Open(camera);
    ASSERT_TRUE(playout);
    ASSERT_TRUE(WaitFor([&] { return playout->GetSettingsController()->GetDeviceIDSelected() == out; }));
    ASSERT_TRUE(WaitFor([&] { return !playout->GetSettingsController()->GetDisplayModeList().isEmpty(); }));
    playout->GetSettingsController()->SetDisplayModeSelected(PlayoutMode(FourCC("Hp25")));
    QMetaObject::invokeMethod(playout->findChild<QObject*>("deckLinkOutputStreamModal"), "confirm");
    ASSERT_TRUE(WaitFor([&] { return room->GetStream(camera)->IsDeckLinkOutputActive(); })) << log.Text();

    // The second card's input, captured by the card capture dialog at the same mode.
    room->GetRoomDialogs()->ShowDeckLinkModal();
    QPointer<DeckLinkModalController> capture =
        qobject_cast<DeckLinkModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::DeckLink));
    ASSERT_TRUE(capture);
    DeckLinkSettingsController* input = capture->GetSettingsController();
    ASSERT_TRUE(WaitFor([&] { return input->GetDeviceList().size() == 2; }));
    input->SetDeviceIDSelected(in);
    input->SetDisplayModeSelected(PlayoutMode(FourCC("Hp25")));
    SourcePreview* preview = capture->GetSourcePreview();
    ASSERT_TRUE(WaitFor([&] { return preview->GetFrameCount() > 3; }, 30000)) << log.Text();
    EXPECT_EQ(preview->GetDeviceID(), in);
    const VideoColorCharacteristics published = input->GetColorCharacteristicsSelected();
    QMetaObject::invokeMethod(capture->findChild<QObject*>("deckLinkStreamModal"), "confirm");
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    std::string cardStream;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& stream : outgoing->GetStreamsWithTypes({StreamType::DeckLink}))
            if (stream->streamId.find("VideoView") == std::string::npos)
                cardStream = stream->streamId;
        return !cardStream.empty();
    })) << log.Text();
    {
        std::lock_guard lock(received.mutex);
        received.streamId = cardStream;
    }

    // Bob receives the card's pictures.
    ASSERT_TRUE(WaitFor(
        [&] {
            std::lock_guard lock(received.mutex);
            return received.frames >= 10;
        },
        40000))
        << log.Text();
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.width, 1920);
    EXPECT_EQ(received.height, 1080);
    EXPECT_EQ(received.colour.colorSpacePrimaries, published.colorSpacePrimaries);
    EXPECT_EQ(received.colour.transferCharacteristic, published.transferCharacteristic);
}

} // namespace
} // namespace Halvoren::Test
