// The card capture dialog in the real main window over a room of the service on Janus in the test's
// network namespace, on the loopback card driver: when START may be pressed, which changes restart
// the preview and how often, the saved default settings as cards arrive, and START with and without
// the room's consent.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "capture/decklink/DeckLinkCapture.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/StreamModals/DeckLink/DeckLinkModalController.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "support/LogTail.h"
#include "support/gui/WindowImage.h"
#include "support/videocard/LoopbackCards.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

// Lets a test name a mode by the same four-character code for both sides: FourCC("Hp25") goes into
// the driver's frame as it is, and through here becomes the value the settings controller takes.
DeckLinkDisplayMode Mode(BMDDisplayMode code) { return DeckLinkUtils::GetDisplayMode(code, false); }

// The tests delete this file and check whether it exists, so the name has to stay the one the
// dialog's default is written under. With another name, the check that a refused start saves
// nothing would pass without proving it.
QString DefaultFile()
{
    return QDir(QString::fromStdString(Configuration::GetFileLocation())).filePath("decklink-config.json");
}

// A 1080-line 8-bit 4:2:2 picture of vertical bars, as a card's input delivers it.
Loopback::InputFrame Bars()
{
    Loopback::InputFrame frame;
    frame.mode = FourCC("Hp25");
    frame.format = FourCC("2vuy");
    frame.width = 1920;
    frame.height = 1080;
    // Two pixels share four bytes in this format, so a row of 1920 pixels takes 3840 bytes and the
    // whole picture 3840 * 1080 = 4147200.
    frame.rowBytes = frame.width * 2;
    frame.bytes.resize(size_t(frame.rowBytes) * frame.height);
    // Each triple is luma, Cb, Cr. The writes below reorder it to Cb, luma, Cr, luma, the byte
    // order of 2vuy.
    const uint8_t bars[4][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34}};
    for (long y = 0; y < frame.height; ++y) {
        // Steps by pixel pairs because both pixels of a pair share one Cb and one Cr; this needs
        // an even width.
        for (long x = 0; x < frame.width; x += 2) {
            // Gives four bars of 480 pixels: x = 478 yields 1912 / 1920 = 0, x = 480 yields 1, and
            // the last pair at 1918 yields 7672 / 1920 = 3, so the index stays inside the table.
            const auto& bar = bars[(x * 4) / frame.width];
            uint8_t* p = frame.bytes.data() + y * frame.rowBytes + x * 2;
            p[0] = bar[1];
            p[1] = bar[0];
            p[2] = bar[2];
            p[3] = bar[0];
        }
    }
    return frame;
}

// Fixture that joins the suite's drawn room to a main window and the loopback driver. Two kinds of
// card number meet here: the driver's index, counted from 0 and used for DeliverFrame, and the
// manager's ID, which AddCard returns and the controllers select by.
class DeckLinkModalTest : public DrawnServiceRoomSuite<DeckLinkModalTest> {
protected:
    void SetUp() override
    {
        DrawnServiceRoomSuite::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failure in the base SetUp
        // has to be looked for here before its room is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(StartLoopbackCards()) << "loopback driver not loaded from " << HALVOREN_LOOPBACK_CARD_DRIVER;
        // The host's cards capture for real; its camera is generated.
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [generated = GeneratedCapture::Factory(160, 120)](const std::string& id, const StreamSettings& settings) {
                // The type of the settings picks the capture: card settings open the loopback card
                // through the real capture class, and other settings fall through to the generated
                // 160 by 120 picture.
                if (const auto* card = dynamic_cast<const DeckLinkStreamSettings*>(&settings)) {
                    auto capture = std::make_shared<Stream::DeckLinkCapture>();
                    // A null capture tells the manager that the capture did not start. The pointer
                    // type is spelled out here and in the cast below because the returns of a
                    // lambda without a declared return type must agree.
                    if (!capture->Init(*card))
                        return std::shared_ptr<StreamCapture>();
                    return std::static_pointer_cast<StreamCapture>(capture);
                }
                return generated(id, settings);
            });
        // A default left by an earlier test would be applied as soon as a card is listed and would
        // mark the settings as overridden, so it goes before a dialog can open.
        QFile::remove(DefaultFile());
        window = MainWindow::Create(0ULL);
        window->resize(1260, 710);
        window->show();
        // The room view is created in this window further down, so its QML has to be ready first;
        // loading may take up to 20 seconds.
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        window->AdoptLiveRoom(room);
        room->CreateLiveRoomView(window);
    }
    // Runs from the inside out: the dialog closes while its room and window exist, then the window
    // lets go of the room and is released, then the cards go, and the base class ends the room
    // last. The null checks are there because TearDown also runs after a SetUp that stopped
    // halfway.
    void TearDown() override
    {
        if (room)
            room->GetRoomDialogs()->CloseDeckLinkModal();
        // Lets work queued by closing the dialog run while the window and the room still exist.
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

    // Returns null when the dialog has no controller of this type. Closing the dialog destroys the
    // controller, which is why the tests keep the result in a QPointer. The counter is connected
    // after the dialog is shown, so a preview start during the showing itself is not counted.
    DeckLinkModalController* Open()
    {
        room->GetRoomDialogs()->ShowDeckLinkModal();
        auto* modal = qobject_cast<DeckLinkModalController*>(room->GetRoomDialogs()->GetSourceModal(RoomDialogs::SourceModal::DeckLink));
        if (modal) {
            // Every preview start sets a stream ID on the preview.
            QObject::connect(modal->GetSourcePreview(), &SourcePreview::streamIdChanged, modal, [this, modal] {
                // The signal also fires when the ID is cleared, and that is a stop, not a start.
                if (!modal->GetSourcePreview()->GetStreamID().empty())
                    ++previewStarts;
            });
        }
        return modal;
    }
    // Adds one card and blocks until the manager lists it, since the driver reports cards from its
    // own thread. The new card is taken to be the last in the list, so cards must be added one at
    // a time.
    int AddCard(const std::string& name)
    {
        Loopback::CardSpec spec;
        spec.name = name;
        // Counted before the card is added; read afterwards, the number could already include the
        // new card and the wait below would run out.
        const size_t before = DeckLinkManager::Instance()->GetDeviceList().size();
        LoopbackCards()->AddCard(spec);
        EXPECT_TRUE(WaitFor([&] { return DeckLinkManager::Instance()->GetDeviceList().size() > before; }));
        return static_cast<int>(DeckLinkManager::Instance()->GetDeviceList().back()->GetID());
    }
    // Saves the window's picture for a person to look at and returns it, so that the caller can
    // check it is not null. Reading is tried again until the window yields an image or the wait
    // ends.
    QImage Screenshot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        // The dialog fades in with the window's frames, which come slowly on a software device.
        WaitFor([] { return false; }, 3000);
        QImage image;
        WaitFor([&] {
            image = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            return !image.isNull();
        });
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name);
        return image;
    }

    std::shared_ptr<MainWindow> window;
    // Grows with each preview start reported by a dialog opened through Open. A test sets it to 0
    // just before the step it measures.
    int previewStarts = 0;
};

TEST_F(DeckLinkModalTest, StartWaitsForACardAndThePreviewStartsWithIt)
{
    QPointer<DeckLinkModalController> modal = Open();
    ASSERT_TRUE(modal);
    auto* settings = modal->GetSettingsController();
    ASSERT_NE(settings, nullptr);
    // Gives queued work its chance to run, so that the checks for no preview below do not pass
    // merely because nothing has happened yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(modal->IsStartStreamEnabled());
    EXPECT_TRUE(modal->GetSourcePreview()->GetStreamID().empty());
    EXPECT_EQ(previewStarts, 0);
    // The form without a card: no selector for the card's settings may be used, no settings files.
    const auto item = [&](const char* name) { return modal->findChild<QQuickItem*>(QString::fromUtf8(name)); };
    for (const char* name : {"typeComboBox", "displayModeComboBox", "pixelFormatComboBox", "videoLevelsComboBox",
                             "predefinedColorCodePointsComboBox", "audioChannelComboBox"}) {
        SCOPED_TRACE(name);
        // Stops here if the form no longer has an item of that name, because the next line
        // dereferences it.
        ASSERT_NE(item(name), nullptr);
        EXPECT_FALSE(item(name)->isEnabled());
    }
    EXPECT_FALSE(item("loadSettings")->isVisible());
    EXPECT_FALSE(item("settingsHeader")->isVisible());
    // Its notice and the switches' labels read whole.
    EXPECT_FALSE(Screenshot("DeckLinkModalNoCard.png").isNull());
    // A label reads whole when it is not elided and is at least as tall as its content. An owner
    // or label that is not found gives false, so a renamed item fails the check instead of
    // slipping through.
    const auto whole = [&](const char* owner, const char* text) {
        QQuickItem* parent = item(owner);
        QQuickItem* label = parent ? parent->findChild<QQuickItem*>(QString::fromUtf8(text)) : nullptr;
        return label && !label->property("truncated").toBool()
               && label->height() >= label->property("contentHeight").toReal();
    };
    EXPECT_TRUE(whole("deviceComboBox", "valueText"));
    for (const char* row : {"approximateGammaRow", "tessalineRow", "enhanceQualityRow"})
        EXPECT_TRUE(whole(row, "switchLabel")) << row;

    const int card = AddCard("Loopback Card");
    ASSERT_TRUE(WaitFor([&] { return modal->IsStartStreamEnabled(); }));
    // The test selected nothing: the controller chose the arriving card by itself, and by the
    // manager's ID.
    EXPECT_EQ(settings->GetDeviceIDSelected(), card);
    ASSERT_TRUE(WaitFor([&] { return item("typeComboBox")->isEnabled() && item("loadSettings")->isVisible(); }));

    // The channel-order note for 5.1 and 7.1 only; the primaries and transfer only with "Custom".
    struct Layout {
        StreamAudioChannelLayout layout;
        bool note;
    };
    for (const Layout& layout : {Layout{StreamAudioChannelLayoutMono, false}, Layout{StreamAudioChannelLayoutStereo, false},
                                 Layout{StreamAudioChannelLayout5_1, true}, Layout{StreamAudioChannelLayout7_1, true}}) {
        settings->SetAudioChannelLayoutSelected(layout.layout);
        EXPECT_TRUE(WaitFor([&] { return item("smpteNotice")->isVisible() == layout.note; })) << int(layout.layout);
    }
    settings->SetAudioChannelLayoutSelected(StreamAudioChannelLayoutStereo);
    EXPECT_FALSE(item("colorCodePointsSettings")->isVisible());
    // The person picks "Custom" (the controller announces no colour change for it).
    QQuickItem* presets = item("predefinedColorCodePointsComboBox");
    // Looked up by name so that the test does not depend on the order of the presets; -1 remains
    // when there is no such entry and fails the assertion after the loop.
    int custom = -1;
    for (int i = 0; i < settings->GetPredefinedColorCodePointsList().size(); ++i)
        if (settings->GetPredefinedColorCodePointsList().at(i)->GetName() == "Custom")
            custom = i;
    ASSERT_GE(custom, 0);
    // Setting currentIndex from code does not emit activated, which a combo box emits when a
    // person picks an entry, so the signal is invoked by hand with the same index.
    presets->setProperty("currentIndex", custom);
    QMetaObject::invokeMethod(presets, "activated", Q_ARG(int, custom));
    EXPECT_EQ(settings->GetPredefinedColorCodePointsSelected(), PredefinedColorCodePoints::Custom);
    EXPECT_TRUE(WaitFor([&] { return item("colorCodePointsSettings")->isVisible(); }));
    // Any other preset picked hides them again.
    const int other = custom == 0 ? 1 : 0;
    // With "Custom" at index 0 the other pick is 1; with it anywhere else the pick is 0.
    presets->setProperty("currentIndex", other);
    QMetaObject::invokeMethod(presets, "activated", Q_ARG(int, other));
    EXPECT_NE(settings->GetPredefinedColorCodePointsSelected(), PredefinedColorCodePoints::Custom);
    EXPECT_TRUE(WaitFor([&] { return !item("colorCodePointsSettings")->isVisible(); }));
    ASSERT_TRUE(WaitFor([&] { return !modal->GetSourcePreview()->GetStreamID().empty(); }));
    EXPECT_EQ(modal->GetSourcePreview()->GetDeviceID(), card);

    // A mode the card has: its input runs under the preview's stream ID, its pictures reach the
    // preview and the dialog is photographed with them.
    settings->SetDisplayModeSelected(Mode(FourCC("Hp25")));
    // Mode and format have to match what Bars puts into its frames, Hp25 and 8-bit 4:2:2.
    settings->SetPixelFormatSelected(kStreamPixelFormat8Bit422);
    // Read after the mode and format are set, because such a change restarts the preview and an ID
    // taken earlier might no longer be the running one.
    const std::string streamId = modal->GetSourcePreview()->GetStreamID();
    ASSERT_FALSE(streamId.empty());
    EXPECT_NE(VideoRoom::Instance()->GetOutgoingStreamManager()->GetCapture(streamId), nullptr);
    // Each poll of the wait delivers one more picture, so the test does not depend on the input
    // already running at the first. The 0 is the driver's index of the card, not the ID held in
    // card.
    ASSERT_TRUE(WaitFor([&] {
        LoopbackCards()->DeliverFrame(0, Bars());
        return modal->GetSourcePreview()->GetFrameCount() > 3;
    }));
    EXPECT_FALSE(Screenshot("DeckLinkModal.png").isNull());
    // Every fact of the preview shows its title whole, the choices among them too.
    QQuickItem* facts = modal->findChild<QQuickItem*>("metadataGrid");
    ASSERT_NE(facts, nullptr);
    int titles = 0;
    for (QQuickItem* cell : facts->childItems()) {
        QQuickItem* title = cell->isVisible() ? cell->findChild<QQuickItem*>("titleText") : nullptr;
        if (title) {
            ++titles;
            EXPECT_FALSE(title->property("truncated").toBool()) << cell->objectName().toStdString();
        }
    }
    // Without this count the loop would pass even if it found no title at all.
    EXPECT_EQ(titles, 7);
}

// How often a change restarts the preview: what alters the card's delivery once, the rest never, and
// one adaptation of several fields once at its end. Every restart keeps the one registration.
TEST_F(DeckLinkModalTest, ThePreviewRestartsOncePerChangeThatAltersTheInput)
{
    QPointer<DeckLinkModalController> modal = Open();
    ASSERT_TRUE(modal);
    auto* settings = modal->GetSettingsController();
    AddCard("A");
    const int second = AddCard("B");
    // The controller's list follows the manager's with a delay, so AddCard returning does not mean
    // the form knows both cards.
    ASSERT_TRUE(WaitFor([&] { return settings->GetDeviceList().size() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return !modal->GetSourcePreview()->GetStreamID().empty(); }));
    QCoreApplication::processEvents();
    // The registration number of the preview's view. It is compared after every change below,
    // since a restart must reuse it and not register anew.
    const int handle = modal->GetVideoViewID();
    EXPECT_GE(handle, 0);

    struct Change {
        const char* name;
        std::function<void()> apply;
        int restarts;
    };
    // The entries run in order on one form and build on each other. The 7.1 layout set by the
    // fourth is what the card change has to adapt back to stereo, which gives that entry its
    // second restart.
    const Change changes[] = {
        {"display mode", [&] { settings->SetDisplayModeSelected(Mode(FourCC("hp50"))); }, 1},
        {"bit rate", [&] { settings->SetBitRate(9000); }, 0},
        {"quality", [&] { settings->SetQualityEnhancementEnabled(!settings->IsQualityEnhancementEnabled()); }, 0},
        {"audio layout", [&] { settings->SetAudioChannelLayoutSelected(StreamAudioChannelLayout7_1); }, 1},
        // At once, then once more after the new card's fields were adapted (the layout goes back to stereo).
        {"card", [&] { settings->SetDeviceIDSelected(second); }, 2},
        {"no-op", [&] { settings->SetDisplayModeSelected(settings->GetDisplayModeSelected()); }, 0},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        previewStarts = 0;
        change.apply();
        // Compared right after the change with no events processed in between, so the restarts
        // have to happen within the setter's own call.
        EXPECT_EQ(previewStarts, change.restarts);
        EXPECT_EQ(modal->GetVideoViewID(), handle);
    }

    // Several fields changed by one adaptation to the card: one restart at its end.
    settings->SetConnectionTypeSelected(DeckLinkConnectionType::Unspecified);
    // Together with the lines around it this moves four fields away from what the card's
    // configuration gives, so that the reload has something to change in each.
    settings->SetDisplayModeSelected(DeckLinkDisplayMode::Unknown);
    settings->SetAudioChannelLayoutSelected(StreamAudioChannelLayout5_1);
    settings->SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints::Rec2020PQ);
    // Counts change signals from here on; the four writes above are done, so just the reload adds
    // to it.
    int changed = 0;
    for (auto signal : {&DeckLinkSettingsController::ConnectionTypeSelectedChanged,
                        &DeckLinkSettingsController::DisplayModeSelectedChanged,
                        &DeckLinkSettingsController::AudioChannelLayoutSelectedChanged,
                        &DeckLinkSettingsController::ColorCharacteristicsSelectedChanged})
        QObject::connect(settings, signal, modal, [&] { ++changed; });
    previewStarts = 0;
    settings->ReloadFieldsConfig();
    // Shows that the reload really touched several fields. If it had changed just one, a single
    // restart would say nothing about their being gathered.
    EXPECT_GE(changed, 4);
    EXPECT_EQ(previewStarts, 1);
    EXPECT_EQ(modal->GetVideoViewID(), handle);
}

TEST_F(DeckLinkModalTest, ANewCardListAppliesTheSavedDefaultWhenThereIsOne)
{
    // Without a saved default the form follows the card's next detected format.
    {
        QPointer<DeckLinkModalController> modal = Open();
        AddCard("A");
        ASSERT_TRUE(WaitFor([&] { return modal->IsStartStreamEnabled(); }));
        ASSERT_TRUE(WaitFor([&] { return modal->GetSourcePreview()->GetResetOnNextMetadataChange(); }));
        EXPECT_FALSE(modal->GetSettingsController()->IsSettingsOverriddenByUser());
        room->GetRoomDialogs()->CloseDeckLinkModal();
        // Waits until the first controller is destroyed, so that the next Open is sure to return a
        // new one that reads the saved file.
        ASSERT_TRUE(WaitFor([&] { return modal.isNull(); }));
    }
    Configuration::DeckLinkSettingsEntity saved;
    saved.deviceId = 0;
    saved.connectionType = DeckLinkConnectionType::SDI;
    saved.displayMode = Mode(FourCC("hp50"));
    saved.pixelFormat = kStreamPixelFormat8Bit422;
    saved.audioChannelLayout = StreamAudioChannelLayout7_1;
    // Chosen to differ from the 4500 that an hp50 mode with 8-bit 4:2:2 sets by itself, so finding
    // 7654 later shows that the saved rate was applied over the automatic one.
    saved.bitRate = 7654;
    // The empty path stands for the default file. Card "A" is still plugged in, so the dialog
    // opened next meets a card and a default together.
    ASSERT_TRUE(Configuration::WriteToDisk(saved, {}));
    QPointer<DeckLinkModalController> modal = Open();
    auto* settings = modal->GetSettingsController();
    ASSERT_TRUE(WaitFor([&] { return settings->IsSettingsOverriddenByUser(); }));
    // Saved choices must not be replaced by the next format the card detects, so the preview does
    // not wait for one.
    EXPECT_FALSE(modal->GetSourcePreview()->GetResetOnNextMetadataChange());
    EXPECT_EQ(settings->GetBitRate(), 7654);
    EXPECT_EQ(settings->GetDisplayModeSelected(), Mode(FourCC("hp50")));
    EXPECT_EQ(settings->GetAudioChannelLayoutSelected(), StreamAudioChannelLayout7_1);
    // A card arriving keeps the saved choices.
    AddCard("B");
    ASSERT_TRUE(WaitFor([&] { return settings->GetDeviceList().size() == 2; }));
    QCoreApplication::processEvents();
    // A reload from the card would have put stereo here, so 7.1 shows that none took place.
    EXPECT_EQ(settings->GetAudioChannelLayoutSelected(), StreamAudioChannelLayout7_1);
    EXPECT_EQ(settings->GetBitRate(), 7654);
}

TEST_F(DeckLinkModalTest, StartPublishesTheCardOnceTheRoomAllowsItAndSavesTheDefault)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    // The refusal of a second card stream in the last part depends on this setting being off.
    ASSERT_FALSE(room->GetRoomAccess()->IsParallelStreamsEnabled());
    QPointer<DeckLinkModalController> modal = Open();
    auto* settings = modal->GetSettingsController();
    const int card = AddCard("A");
    ASSERT_TRUE(WaitFor([&] { return modal->IsStartStreamEnabled(); }));
    settings->SetDisplayModeSelected(Mode(FourCC("Hp25")));
    settings->SetBitRate(5000);
    // Goes through the dialog's own confirm function, so the path from the QML to the controller
    // is covered too.
    QMetaObject::invokeMethod(modal->findChild<QObject*>("deckLinkStreamModal"), "confirm");
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    std::string published;
    // The preview runs a card stream as well. Its ID contains "VideoView", so such IDs are skipped
    // and what remains is the published stream.
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& stream : outgoing->GetStreamsWithTypes({StreamType::DeckLink}))
            if (stream->streamId.find("VideoView") == std::string::npos)
                published = stream->streamId;
        return !published.empty();
    }));
    const auto* record = dynamic_cast<const DeckLinkStreamSettings*>(outgoing->GetStreamSettings(published));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->deviceID, uint64_t(card));
    EXPECT_EQ(record->minBitRate, 1000000);
    // The form counts in kbit/s and the stream record in bit/s: 5000 becomes 5000000, while the
    // saved file below keeps 5000.
    EXPECT_EQ(record->maxBitRate, 5000 * 1000);
    const auto saved = Configuration::ReadFromDisk<Configuration::DeckLinkSettingsEntity>({});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->bitRate, 5000);
    EXPECT_EQ(saved->deviceId, card);
    ASSERT_TRUE(WaitFor([&] { return modal.isNull(); }));

    ASSERT_TRUE(WaitFor([&] { return outgoing->IsStreamTypeBeingCaptured(StreamType::DeckLink, DAMIntegrationType::Box); }))
        << "the published card stream captures" << log.Text();
    // A second card stream is refused: logged, nothing started, nothing saved.
    QFile::remove(DefaultFile());
    AddCard("B");
    modal = Open();
    ASSERT_TRUE(WaitFor([&] { return modal->IsStartStreamEnabled(); }));
    modal->GetSettingsController()->SetDisplayModeSelected(Mode(FourCC("Hp25")));
    LogTail refused;
    // Calls the controller directly and processes no events between the two calls, so the
    // controller still exists when execute runs.
    modal->closeModal();
    modal->execute();
    EXPECT_TRUE(refused.Contains("Attempt to start stream disallowed"));
    // Adds one for each card stream that is not a preview; the result must still be 1, the stream
    // published first.
    size_t published_ = 0;
    for (const auto& stream : outgoing->GetStreamsWithTypes({StreamType::DeckLink}))
        published_ += stream->streamId.find("VideoView") == std::string::npos;
    EXPECT_EQ(published_, 1u);
    EXPECT_FALSE(QFile::exists(DefaultFile()));
}

} // namespace
} // namespace Halvoren::Test
