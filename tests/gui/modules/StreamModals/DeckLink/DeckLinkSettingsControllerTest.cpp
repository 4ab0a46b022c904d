// The card settings on the loopback card driver: the card list as cards come, go and are in use,
// when the card's own configuration is read again, the bit rate each quality gets, the settings
// files, the values refused, the colour kept by the preview, the integration capture's preview item,
// and a controller destroyed while the driver's thread reports cards (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "capture/decklink/DeckLinkManager.h"
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "support/GeneratedCapture.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/videocard/LoopbackCards.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

// Gives the controller's value for a driver mode code, so expectations can be written with codes
// such as "hp50".
DeckLinkDisplayMode Mode(BMDDisplayMode code) { return DeckLinkUtils::GetDisplayMode(code, false); }

// Only the name is set; everything else keeps the defaults of CardSpec.
Loopback::CardSpec Card(const std::string& name)
{
    Loopback::CardSpec spec;
    spec.name = name;
    return spec;
}

// Starts each test with a running driver, no cards and a controller on which Init has not been
// called. A test can therefore plug cards before Init, to see them in the first list, or after it,
// to see them arrive.
class DeckLinkSettingsControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartLoopbackCards()) << "loopback driver not loaded from " << HALVOREN_LOOPBACK_CARD_DRIVER;
        controller = std::make_unique<DeckLinkSettingsController>();
    }
    // The controller goes first, so that clearing the cards reports nothing to it; the events
    // already queued are delivered in between.
    void TearDown() override
    {
        controller.reset();
        QCoreApplication::processEvents();
        LoopbackCards()->Reset();
    }
    // The manager's ID of the card the driver added last.
    int AddCard(const Loopback::CardSpec& spec)
    {
        // Taken before the card is added, because the driver's report may come at once and the
        // wait needs the old size to compare with.
        const size_t before = DeckLinkManager::Instance()->GetDeviceList().size();
        LoopbackCards()->AddCard(spec);
        EXPECT_TRUE(WaitFor([&] { return DeckLinkManager::Instance()->GetDeviceList().size() > before; }));
        return static_cast<int>(DeckLinkManager::Instance()->GetDeviceList().back()->GetID());
    }
    // Waits for the controller's own list, which is filled later than the manager's that AddCard
    // waits for. Gives false when the count is not reached in time.
    bool ListHas(int count)
    {
        return WaitFor([&] { return controller->GetDeviceList().size() == count; });
    }
    // Puts name, order and enabled state into one comparable list: a disabled entry named "Card A
    // (in use)" comes out as "Card A (in use) [off]".
    QStringList Names() const
    {
        QStringList names;
        for (const OptionItem* item : controller->GetDeviceList())
            names << item->GetName() + (item->IsEnabled() ? "" : " [off]");
        return names;
    }
    std::unique_ptr<DeckLinkSettingsController> controller;
};

TEST_F(DeckLinkSettingsControllerTest, WithoutACardNothingIsSelectedAndTheLabelsSaySo)
{
    // Created before Init so that a signal sent during Init is counted too. The signal is expected
    // even though the list is empty.
    QSignalSpy ready(controller.get(), &DeckLinkSettingsController::DevicesReady);
    controller->Init();
    ASSERT_TRUE(WaitFor([&] { return ready.count() >= 1; }));
    EXPECT_TRUE(controller->GetDeviceList().isEmpty());
    // -1 means that no card is chosen. The frame rate label still shows a rate in that state,
    // while the resolution shows dashes.
    EXPECT_EQ(controller->GetDeviceIDSelected(), -1);
    EXPECT_EQ(controller->GetResolutionLabel(), "--");
    EXPECT_EQ(controller->GetFrameRateLabel(), "30.00 fps");
    EXPECT_EQ(controller->GetDeviceLabel(), "");
}

// Cards arriving, in use and leaving: what the list shows, which card is chosen.
TEST_F(DeckLinkSettingsControllerTest, TheCardListFollowsTheCards)
{
    // Both cards are plugged in before Init, and the first is made busy through its driver index
    // 0, so the controller's choice starts from one busy and one free card.
    const int first = AddCard(Card("Card A"));
    LoopbackCards()->SetBusy(0, bmdDeviceCaptureBusy);
    const int second = AddCard(Card("Card B"));
    controller->Init();
    ASSERT_TRUE(ListHas(2));
    ASSERT_TRUE(WaitFor([&] { return Names() == QStringList({"Card A (in use) [off]", "Card B"}); }))
        << Names().join(", ").toStdString();
    // The card in use is not the automatic choice.
    EXPECT_EQ(controller->GetDeviceIDSelected(), second);
    EXPECT_EQ(controller->GetDeviceLabel(), "Card B");
    controller->SetDisplayModeSelected(Mode(FourCC("Hp25")));
    EXPECT_EQ(controller->GetResolutionLabel(), u"1920 \u00d7 1080"_qs);
    EXPECT_EQ(controller->GetFrameRateLabel(), "25.00 fps");

    // The chosen card goes: it stays chosen, without a name.
    LoopbackCards()->RemoveCard(1);
    ASSERT_TRUE(ListHas(1));
    // RemoveCard took the driver's index 1, which is Card B. The selection keeps that card's
    // manager ID though the list no longer holds it, so the label finds no name.
    EXPECT_EQ(controller->GetDeviceIDSelected(), second);
    EXPECT_EQ(controller->GetDeviceLabel(), "");
    (void)first;
}

// One expectation: the bit rate in kbit/s that the controller must set by itself for this mode and
// pixel format.
struct QualityCase {
    BMDDisplayMode mode;
    StreamPixelFormat format;
    int kbps;
};

class DeckLinkBitRateForQuality : public DeckLinkSettingsControllerTest,
                                  public testing::WithParamInterface<QualityCase> {};

TEST_P(DeckLinkBitRateForQuality, TheModeAndFormatSetTheBitRate)
{
    controller->Init();
    AddCard(Card("Card"));
    ASSERT_TRUE(WaitFor([&] { return controller->GetDeviceIDSelected() != -1; }));
    // A rate that no case expects, so the test cannot pass on a value left standing; the mode and
    // format setters have to overwrite it.
    controller->SetBitRate(7777);
    controller->SetPixelFormatSelected(GetParam().format);
    controller->SetDisplayModeSelected(Mode(GetParam().mode));
    // Whichever of the two changed last, the pair decides.
    controller->SetPixelFormatSelected(kStreamPixelFormat8Bit420);
    // The mode was set last before and the format is set last now, after a detour through 8-bit
    // 4:2:0. An Hp25 case must be back at 18000 whatever the detour set.
    controller->SetPixelFormatSelected(GetParam().format);
    EXPECT_EQ(controller->GetBitRate(), GetParam().kbps);
}

// The rate depends on both parts of the pair. The highest expectation, 36000, is also the upper
// limit the controller holds a written bit rate to.
INSTANTIATE_TEST_SUITE_P(Modes, DeckLinkBitRateForQuality,
                         testing::Values(QualityCase{FourCC("Hp25"), kStreamPixelFormat10Bit422, 18000},
                                         QualityCase{FourCC("4k23"), kStreamPixelFormat10Bit444, 36000},
                                         QualityCase{FourCC("hp50"), kStreamPixelFormat8Bit422, 4500},
                                         QualityCase{FourCC("Hp50"), kStreamPixelFormat8Bit420, 6000}));

TEST_F(DeckLinkSettingsControllerTest, ValuesOutsideTheirSetsAreRefused)
{
    SourcePreview preview;
    // Gives the colour writes somewhere to be stored, and a known value from which a refused write
    // must not move.
    preview.SetTaggedColorCharacteristics(VideoColorCharacteristics::BT709());
    controller->SetSourcePreview(&preview);
    controller->Init();
    struct Write {
        const char* property;
        int value;
        int expected; // -1: the value before
    };
    // Values outside a set leave the property alone, while bit rates are pulled to the nearest
    // limit: 50000 becomes 36000 and 500 becomes 1000. For the primaries just the low eight bits
    // count, so 256 + 12 = 268 ends as 12.
    const Write writes[] = {
        {"colorSpacePrimariesSelected", 3, -1},   {"colorSpacePrimariesSelected", 9, 9},
        {"colorSpacePrimariesSelected", 256 + 12, 12},
        {"audioChannelLayoutSelected", 5, -1},    {"audioChannelLayoutSelected", 8, 8},
        {"connectionTypeSelected", 7, -1},        {"displayModeSelected", 111, -1},
        {"pixelFormatSelected", 7, -1},           {"videoRangeSelected", 3, -1},
        {"transferCharacteristicSelected", 3, -1}, {"predefinedColorCodePointsSelected", 8, -1},
        {"bitRate", 50000, 36000},                {"bitRate", 500, 1000},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(std::string(write.property) + "=" + std::to_string(write.value));
        // Read anew for each entry, because accepted writes stay in place for the entries after
        // them.
        const int before = controller->property(write.property).toInt();
        // Writes a plain integer through the Qt property, as QML does; the typed setters would not
        // take such values without a cast.
        controller->setProperty(write.property, write.value);
        EXPECT_EQ(controller->property(write.property).toInt(), write.expected == -1 ? before : write.expected);
    }
}

TEST_F(DeckLinkSettingsControllerTest, TheColourLivesInThePreview)
{
    // With no preview attached the getter answers BT.709, and the write that follows has nowhere
    // to go.
    EXPECT_EQ(controller->GetColorCharacteristicsSelected(), VideoColorCharacteristics::BT709());
    controller->SetColorSpacePrimariesSelected(ColorSpacePrimaries::BT2020);
    // Without a preview a colour is not kept.
    EXPECT_EQ(controller->GetColorSpacePrimariesSelected(), ColorSpacePrimaries::BT709);

    SourcePreview preview;
    controller->SetSourcePreview(&preview);
    controller->Init();
    QSignalSpy colour(controller.get(), &DeckLinkSettingsController::ColorCharacteristicsSelectedChanged);
    controller->SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints::P3D65PQ);
    // One preset sets primaries and transfer together, and both are read from the preview, not
    // from the controller.
    EXPECT_EQ(int(preview.GetTaggedColorCharacteristics().colorSpacePrimaries), 12);
    EXPECT_EQ(int(preview.GetTaggedColorCharacteristics().transferCharacteristic), 16);
    EXPECT_GE(colour.count(), 1);
    colour.clear();
    controller->SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints::Custom);
    // Choosing "Custom" changes just the selection. The primaries stay at 12 from the preset
    // before and no colour change is signalled, so a form cannot rely on that signal to notice the
    // choice.
    EXPECT_EQ(controller->GetPredefinedColorCodePointsSelectedInt(), 0);
    EXPECT_EQ(int(preview.GetTaggedColorCharacteristics().colorSpacePrimaries), 12);
    EXPECT_EQ(colour.count(), 0);
}

TEST_F(DeckLinkSettingsControllerTest, SettingsFilesApplyToTheChosenCardUntilReset)
{
    QTemporaryDir dir;
    SourcePreview preview;
    controller->SetSourcePreview(&preview);
    controller->Init();
    // Without a card nothing is written or read.
    const QString path = dir.filePath("card.hvc-decklink");
    controller->SaveConfiguration(path);
    EXPECT_FALSE(QFile::exists(path));

    const int card = AddCard(Card("Card"));
    // The controller picks the card on its own; until it has, saving would write nothing, as just
    // shown.
    ASSERT_TRUE(WaitFor([&] { return controller->GetDeviceIDSelected() == card; }));
    controller->SetConnectionTypeSelected(DeckLinkConnectionType::SDI);
    controller->SetDisplayModeSelected(Mode(FourCC("hp50")));
    controller->SetPixelFormatSelected(kStreamPixelFormat10Bit422);
    controller->SetPredefinedColorCodePointsSelected(PredefinedColorCodePoints::Rec2020HLG);
    controller->SetAudioChannelLayoutSelected(StreamAudioChannelLayout7_1);
    controller->SetApproximateGammaAllowed(false);
    // Set after the mode and format, since each of those puts its own rate in place and would
    // overwrite 12345.
    controller->SetBitRate(12345);
    controller->SaveConfiguration(path);
    auto saved = Configuration::ReadFromDisk<Configuration::DeckLinkSettingsEntity>(path.toStdString());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->deviceId, card);
    EXPECT_EQ(saved->bitRate, 12345);

    // A file of card -1 is refused and changes nothing.
    const QString refused = dir.filePath("none.hvc-decklink");
    // Differs from the good file in the card and the bit rate, so a file applied in spite of its
    // -1 would show up as 2000.
    auto none = *saved;
    none.deviceId = -1;
    none.bitRate = 2000;
    ASSERT_TRUE(Configuration::WriteToDisk(none, refused.toStdString()));
    EXPECT_FALSE(controller->LoadSavedConfiguration(refused));
    EXPECT_EQ(controller->GetBitRate(), 12345);
    EXPECT_FALSE(controller->IsSettingsOverriddenByUser());

    // Reset goes back to the card's own configuration and clears the override.
    controller->ResetFieldsToDefault();
    EXPECT_FALSE(controller->IsSettingsOverriddenByUser());
    EXPECT_TRUE(controller->IsApproximateGammaAllowed());
    // The 7.1 layout and the gamma switch had been changed above; finding stereo and true again
    // shows that the fields were read anew.
    EXPECT_EQ(controller->GetAudioChannelLayoutSelected(), StreamAudioChannelLayoutStereo);

    // A file saved for another card goes to the chosen one, its bit rate last.
    saved->deviceId = card + 100;
    // Overwrites the earlier file, now with an ID that the one card present does not have.
    ASSERT_TRUE(Configuration::WriteToDisk(*saved, path.toStdString()));
    ASSERT_TRUE(controller->LoadSavedConfiguration(path));
    EXPECT_TRUE(controller->IsSettingsOverriddenByUser());
    EXPECT_EQ(controller->GetDeviceIDSelected(), card);
    EXPECT_EQ(controller->GetConnectionTypeSelected(), DeckLinkConnectionType::SDI);
    EXPECT_EQ(controller->GetDisplayModeSelected(), Mode(FourCC("hp50")));
    EXPECT_EQ(controller->GetPixelFormatSelected(), kStreamPixelFormat10Bit422);
    EXPECT_EQ(controller->GetPredefinedColorCodePointsSelected(), PredefinedColorCodePoints::Rec2020HLG);
    EXPECT_EQ(controller->GetAudioChannelLayoutSelected(), StreamAudioChannelLayout7_1);
    EXPECT_FALSE(controller->IsApproximateGammaAllowed());
    // Applying the saved mode and format sets a rate by quality, so 12345 survives because the
    // saved rate is written after them.
    EXPECT_EQ(controller->GetBitRate(), 12345);

    // While overridden a card arriving re-reads nothing; after Reset it does again.
    AddCard(Card("Other"));
    ASSERT_TRUE(ListHas(2));
    // The value to watch: a re-read of the card would have turned 7.1 into stereo.
    EXPECT_EQ(controller->GetAudioChannelLayoutSelected(), StreamAudioChannelLayout7_1);
    controller->ResetFieldsToDefault();
    // A layout the card's own configuration does not give, so its change to stereo after the third
    // card proves the re-read.
    controller->SetAudioChannelLayoutSelected(StreamAudioChannelLayout5_1);
    AddCard(Card("Third"));
    ASSERT_TRUE(ListHas(3));
    EXPECT_TRUE(WaitFor([&] { return controller->GetAudioChannelLayoutSelected() == StreamAudioChannelLayoutStereo; }));
}

TEST_F(DeckLinkSettingsControllerTest, ASelectedCardChangeReloadsOnceAndEndsWithOneSettingsChange)
{
    controller->Init();
    const int first = AddCard(Card("A"));
    const int second = AddCard(Card("B"));
    ASSERT_TRUE(ListHas(2));
    // The card that came first was chosen automatically and stays chosen when the second arrives,
    // so selecting the second below is a real change.
    ASSERT_EQ(controller->GetDeviceIDSelected(), first);
    int updatingSeen = 0;
    // Looks at the controller from inside its own update. AwaitMetadataUpdate is called there on
    // the same thread and must return; if it waited for the update to end, the update could not go
    // on.
    QObject::connect(controller.get(), &DeckLinkSettingsController::ConnectionTypeListChanged, controller.get(), [&] {
        if (controller->IsUpdatingMetadata()) {
            ++updatingSeen;
            controller->AwaitMetadataUpdate();
        }
    });
    // Created after the cards have settled, so that it counts just what the selection causes.
    QSignalSpy settings(controller.get(), &DeckLinkSettingsController::SettingsChanged);
    controller->SetDeviceIDSelected(second);
    EXPECT_EQ(updatingSeen, 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_FALSE(controller->IsUpdatingMetadata());
}

TEST_F(DeckLinkSettingsControllerTest, TheIntegrationCaptureOwnsOnePreviewAndFreesIt)
{
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    // The manager belongs to the shared VideoRoom, so a factory set here outlives the test unless
    // it is taken out again, as the last line does.
    outgoing->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
    auto room = LiveRoom::Create();
    controller->SetHost(room->GetRoomDialogs());
    controller->Init();
    AddCard(Card("Card"));
    ASSERT_TRUE(WaitFor([&] { return controller->GetDeviceIDSelected() != -1; }));
    QSignalSpy started(controller.get(), &DeckLinkSettingsController::IntegrationVideoViewStarted);
    controller->StartVideoViewIntegrationCapture();
    // A QPointer turns null when its object is destroyed, which is how the test sees that a
    // preview was freed and not merely replaced.
    QPointer<SourcePreview> firstPreview = controller->GetIntegrationPreview();
    const int firstIndex = controller->GetIntegrationVideoViewIndex();
    ASSERT_TRUE(firstPreview);
    EXPECT_GE(firstIndex, 0);
    // A restart replaces the item and its registration.
    controller->StartVideoViewIntegrationCapture();
    // No events are processed since the restart, so the old item has to be deleted within the call
    // and not later.
    EXPECT_FALSE(firstPreview);
    QPointer<SourcePreview> secondPreview = controller->GetIntegrationPreview();
    ASSERT_TRUE(secondPreview);
    EXPECT_EQ(started.count(), 2);
    controller->StopVideoViewIntegrationCapture();
    EXPECT_FALSE(secondPreview);
    EXPECT_EQ(controller->GetIntegrationVideoViewIndex(), -1);

    // A capture that does not start leaves no item and no registration, says so in the log and is
    // not announced as started.
    outgoing->SetCaptureFactory([](const std::string&, const StreamSettings&) { return std::shared_ptr<StreamCapture>(); });
    // Opened just before the failing start, whose message it is to find.
    LogTail log;
    controller->StartVideoViewIntegrationCapture();
    EXPECT_EQ(controller->GetIntegrationPreview(), nullptr);
    EXPECT_EQ(controller->GetIntegrationVideoViewIndex(), -1);
    EXPECT_TRUE(log.Contains("did not start")) << log.Text();
    // Still 2, from the first start and the restart.
    EXPECT_EQ(started.count(), 2);
    outgoing->SetCaptureFactory({});
}

// The driver's thread reports cards while controllers come and go: no report reaches one destroyed.
TEST_F(DeckLinkSettingsControllerTest, NoCardListReachesADestroyedController)
{
    // Atomic because the plugging thread reads it while this one writes it.
    std::atomic<bool> stop{false};
    std::thread plugging([&] {
        while (!stop) {
            const int card = LoopbackCards()->AddCard(Card("Hot"));
            LoopbackCards()->RemoveCard(card);
        }
    });
    // Forty rounds vary the moment at which a report meets the destruction. Events are processed
    // once while the controller lives and once after it is gone, the second time to deliver
    // whatever was still queued for it.
    for (int i = 0; i < 40; ++i) {
        auto transient = std::make_unique<DeckLinkSettingsController>();
        transient->Init();
        QCoreApplication::processEvents();
        transient.reset();
        QCoreApplication::processEvents();
    }
    stop = true;
    // The thread uses the local flag by reference, so it must have ended before the test returns;
    // destroying a thread that was not joined would also end the program.
    plugging.join();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace Halvoren::Test
