// The playout form's settings on the loopback card driver over a room model with the stream to play
// out: the card list as cards come, go and play out, when the chosen card's configuration is read
// again (and when the person's choices are kept), what the stream decides (presets, pixel format,
// display mode), the values refused, the presets' colour, and a controller destroyed while the
// driver's thread reports cards (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QSignalSpy>

#include "capture/decklink/DeckLinkManager.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/StreamItem.h"
#include "modules/StreamModals/DeckLinkOutput/DeckLinkOutputSettingsController.h"
#include "support/WaitFor.h"
#include "support/videocard/LoopbackCards.h"
#include "video/VideoFrameBuffer.h"

namespace Halvoren::Test {
namespace {

// Gives the mode in the enum the controller's getters return, so expectations can be compared with
// them directly.
DeckLinkDisplayMode OutputMode(BMDDisplayMode code) { return DeckLinkUtils::GetDisplayMode(code, false); }

// Sets the name alone; the rest keeps the defaults of CardSpec. A test that needs another kind of
// card changes its own copy before plugging it in, as with hasOutput.
Loopback::CardSpec OutputCard(const std::string& name)
{
    Loopback::CardSpec spec;
    spec.name = name;
    return spec;
}

// Folds name and enabled state into one string, so that a single comparison checks text, order and
// usability: a disabled entry "Card A (in use)" becomes "Card A (in use) [off]".
QStringList OutputNames(const QList<OptionItem*>& list)
{
    QStringList names;
    for (const OptionItem* item : list)
        names << item->GetName() + (item->IsEnabled() ? "" : " [off]");
    return names;
}

// Varies the transfer only; primaries, matrix and range stay as a default-constructed
// VideoColorCharacteristics has them.
VideoColorCharacteristics SourceColour(TransferCharacteristic transfer)
{
    VideoColorCharacteristics colour;
    colour.transferCharacteristic = transfer;
    return colour;
}

// A picture of the stream as the room hands it to the stream's item; only its size, format and
// colour count here.
std::shared_ptr<VideoFrameBuffer> StreamPicture(int width, int height, bool tenBit422, VideoColorCharacteristics colour)
{
    std::shared_ptr<VideoFrameBuffer> frame;
    // The buffer class and subsampling are what the controller's pixel format name is checked
    // against: the 16-bit 4:2:2 buffer must read "10-bit 4:2:2", the 8-bit one "8-bit 4:2:0". No
    // samples are written.
    if (tenBit422)
        frame = std::make_shared<YUV16FrameBuffer>(width, height, ChromaSubsampling::Subsampling422);
    else
        frame = std::make_shared<YUV8FrameBuffer>(width, height, ChromaSubsampling::Subsampling420);
    frame->colorCharacteristics = colour;
    return frame;
}

// Each test starts with a room holding one incoming stream and a controller pointed at it, but not
// yet initialised. Init is left to the test, because some need the cards plugged in before it and
// others after.
class DeckLinkOutputSettingsControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartLoopbackCards()) << "loopback driver not loaded from " << HALVOREN_LOOPBACK_CARD_DRIVER;
        room = std::shared_ptr<TestRoom>(new TestRoom(), DeleteOnOwnThread());
        stream = room->AddIncoming("stream-1");
        controller = std::make_unique<DeckLinkOutputSettingsController>();
        controller->SetStreamList(room->GetStreamList());
        controller->SetStreamID("stream-1");
    }
    void TearDown() override
    {
        // The controller goes first, while the room, stream and cards it works with still exist.
        // The events its end leaves behind are then delivered before those go too. The driver
        // outlives the test, so a card left plugged in would turn up in the next one.
        controller.reset();
        QCoreApplication::processEvents();
        stream.reset();
        room.reset();
        LoopbackCards()->Reset();
    }
    // Returns the manager's ID, by which the controller selects a card. The driver's SetBusy and
    // RemoveCard take its own index instead, 0 for the first card added. The new card is taken to
    // be the last in the manager's list, so nothing else may plug in cards meanwhile.
    int AddCard(const Loopback::CardSpec& spec)
    {
        // Counted before plugging in: the report may arrive at once, and a count taken later would
        // wait for growth that has already happened.
        const size_t before = DeckLinkManager::Instance()->GetDeviceList().size();
        LoopbackCards()->AddCard(spec);
        EXPECT_TRUE(WaitFor([&] { return DeckLinkManager::Instance()->GetDeviceList().size() > before; }));
        return static_cast<int>(DeckLinkManager::Instance()->GetDeviceList().back()->GetID());
    }
    // Waits for the exact count, so it serves for a card leaving as well as for one arriving.
    bool ListHas(qsizetype count)
    {
        return WaitFor([&] { return controller->GetDeviceList().size() == count; });
    }
    // Sets the stream's item only and does not tell the controller, which takes these values when
    // it reloads. Call it before the card arrives whose reload should see them.
    void ShowStream(int width, int height, float rate, bool tenBit422 = false,
                    VideoColorCharacteristics colour = VideoColorCharacteristics::BT709())
    {
        stream->SetCurrentFrame(StreamPicture(width, height, tenBit422, colour));
        stream->SetSourceFrameRate(rate);
    }

    // Members are destroyed in reverse order, so the controller would go before the stream and
    // room even without the resets in TearDown.
    std::shared_ptr<TestRoom> room;
    std::shared_ptr<StreamItem> stream;
    std::unique_ptr<DeckLinkOutputSettingsController> controller;
};

TEST_F(DeckLinkOutputSettingsControllerTest, WithoutACardNothingIsSelectedOrRead)
{
    // The spy must exist before Init to count its signal. The waiting matters too: before the card
    // list has been delivered, the checks for empty lists would pass without proving anything.
    QSignalSpy ready(controller.get(), &DeckLinkOutputSettingsController::DevicesReady);
    // The stream has a picture and a rate, so what stays empty below does so for want of a card,
    // not of a stream.
    ShowStream(1920, 1080, 25);
    controller->Init();
    ASSERT_TRUE(WaitFor([&] { return ready.count() >= 1; }));
    EXPECT_TRUE(controller->GetDeviceList().isEmpty());
    EXPECT_EQ(controller->GetDeviceIDSelected(), -1);
    // No reload ran: nothing of the stream or a card was taken.
    EXPECT_TRUE(controller->GetPredefinedColorCodePointsList().isEmpty());
    EXPECT_TRUE(controller->GetDisplayModeList().isEmpty());
    EXPECT_EQ(controller->GetVideoFrameBufferTypeName(), "Unknown");
    EXPECT_TRUE(controller->IsApproximateGammaAllowed());
    EXPECT_TRUE(controller->IsTessalineScalingEnabled());
}

// Cards arriving, playing out and leaving: what the list shows, which card is chosen, what its
// lists hold.
TEST_F(DeckLinkOutputSettingsControllerTest, TheCardListFollowsTheCardsAndTheirPlayouts)
{
    AddCard(OutputCard("Card A"));
    // A card busy capturing may still play out; one busy playing out may not.
    LoopbackCards()->SetBusy(0, bmdDevicePlaybackBusy);
    const int second = AddCard(OutputCard("Card B"));
    Loopback::CardSpec inputOnly = OutputCard("Input only");
    inputOnly.hasOutput = false;
    // The ID is not kept, since this card must never show up: three cards are plugged in and two
    // are listed.
    AddCard(inputOnly);
    controller->Init();
    ASSERT_TRUE(WaitFor([&] { return OutputNames(controller->GetDeviceList()) == QStringList({"Card A (in use) [off]", "Card B"}); }))
        << OutputNames(controller->GetDeviceList()).join(", ").toStdString();
    // Card A comes first but is disabled, so the choice falls on the first card that can be used.
    ASSERT_TRUE(WaitFor([&] { return controller->GetDeviceIDSelected() == second; }));
    EXPECT_FALSE(controller->GetConnectionTypeList().isEmpty());
    EXPECT_FALSE(controller->GetDisplayModeList().isEmpty());
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(OutputNames(controller->GetSDILinkConfigList()).value(0), "Single Link");

    // The chosen card goes: it stays chosen, its lists read again empty.
    LoopbackCards()->RemoveCard(1);
    // Index 1 was Card B. Card A remains, still in use, and the input-only card never counted.
    ASSERT_TRUE(ListHas(1));
    EXPECT_EQ(controller->GetDeviceIDSelected(), second);
    EXPECT_TRUE(WaitFor([&] { return controller->GetDisplayModeList().isEmpty(); }));
    EXPECT_TRUE(controller->GetConnectionTypeList().isEmpty());
}

// What the person picked on the chosen card survives other cards arriving and leaving, though the
// card's own configuration says otherwise (SDI, single link, 1080p 30).
TEST_F(DeckLinkOutputSettingsControllerTest, AnotherCardArrivingKeepsThePersonsChoices)
{
    controller->Init();
    const int card = AddCard(OutputCard("Card"));
    // Waits for the modes as well as the ID: the first reading of the card must be over before the
    // choices below, or it could overwrite them.
    ASSERT_TRUE(WaitFor([&] { return controller->GetDeviceIDSelected() == card && !controller->GetDisplayModeList().isEmpty(); }));
    EXPECT_EQ(controller->GetConnectionTypeSelected(), DeckLinkConnectionType::SDI);
    // Changed after the first reading, so the card now differs from the picked 1080p 50. An
    // unwanted second reading would show up as 1080p 30.
    LoopbackCards()->SetStatusInt(0, bmdDeckLinkStatusCurrentVideoOutputMode, FourCC("Hp30"));
    controller->SetConnectionTypeSelected(static_cast<int>(DeckLinkConnectionType::HDMI));
    controller->SetSDILinkConfigSelectedInt(1);
    controller->SetDisplayModeSelected(OutputMode(FourCC("Hp50")));
    AddCard(OutputCard("Other"));
    ASSERT_TRUE(ListHas(2));
    LoopbackCards()->RemoveCard(1);
    ASSERT_TRUE(ListHas(1));
    // Lets anything still queued by the two list changes run, so that a late reload would be
    // caught by the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->GetDeviceIDSelected(), card);
    EXPECT_EQ(controller->GetConnectionTypeSelected(), DeckLinkConnectionType::HDMI);
    EXPECT_EQ(controller->GetSDILinkConfigSelected(), DeckLinkSDILinkConfig::Dual);
    EXPECT_EQ(controller->GetDisplayModeSelected(), OutputMode(FourCC("Hp50")));
    // HDMI makes the link choice unavailable, yet the picked Dual is kept.
    EXPECT_FALSE(controller->IsSDILinkConfigSelectable());
    // Picking the card again reads its configuration.
    controller->SetDeviceIDSelected(-1);
    // Going through -1 makes this a real change of card. The results are checked without waiting,
    // so the setter has to read the configuration before it returns. The stream was given no
    // picture in this test, so the card's own 1080p 30 decides the mode.
    controller->SetDeviceIDSelected(card);
    EXPECT_EQ(controller->GetConnectionTypeSelected(), DeckLinkConnectionType::SDI);
    EXPECT_EQ(controller->GetSDILinkConfigSelected(), DeckLinkSDILinkConfig::Single);
    EXPECT_EQ(controller->GetDisplayModeSelected(), OutputMode(FourCC("Hp30")));
}

// One stream and what the form must make of it. The name becomes part of the test's name, so it
// must be unique and hold only letters and digits.
struct StreamCase {
    const char* name;
    int width;
    int height;
    float rate;
    bool tenBit422;
    DeckLinkDisplayMode mode;
    const char* pixelFormat;
};

class DeckLinkOutputForTheStream : public DeckLinkOutputSettingsControllerTest,
                                   public testing::WithParamInterface<StreamCase> {};

// The stream's size and rate pick the mode when the card has one that equals both; else the card's
// own mode, or 1080p 23.98 when it has none.
TEST_P(DeckLinkOutputForTheStream, TheStreamPicksTheModeAndShowsItsFormat)
{
    ShowStream(GetParam().width, GetParam().height, GetParam().rate, GetParam().tenBit422);
    controller->Init();
    AddCard(OutputCard("Card"));
    // The presets are filled by a reload and are empty before it, so a filled list tells that the
    // stream and card have been read and the rest can be checked at once.
    ASSERT_TRUE(WaitFor([&] { return !controller->GetPredefinedColorCodePointsList().isEmpty(); }));
    EXPECT_EQ(controller->GetDisplayModeSelected(), GetParam().mode);
    EXPECT_EQ(controller->GetVideoFrameBufferTypeName(), GetParam().pixelFormat);
}

// The first two match a mode in both size and rate. The third fails on size, the fourth on rate
// alone (24.5 at a size that does fit), so both must end on the fallback value 5.
INSTANTIATE_TEST_SUITE_P(Streams, DeckLinkOutputForTheStream,
    testing::Values(StreamCase{"HD25", 1920, 1080, 25.0f, false, OutputMode(FourCC("Hp25")), "8-bit 4:2:0"},
                    StreamCase{"HD50TenBit", 1920, 1080, 50.0f, true, OutputMode(FourCC("Hp50")), "10-bit 4:2:2"},
                    StreamCase{"OddSize", 1000, 700, 25.0f, false, static_cast<DeckLinkDisplayMode>(5), "8-bit 4:2:0"},
                    StreamCase{"OddRate", 1920, 1080, 24.5f, false, static_cast<DeckLinkDisplayMode>(5), "8-bit 4:2:0"}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST_F(DeckLinkOutputSettingsControllerTest, ThePresetsSuitTheSourcesTransfer)
{
    struct Case {
        TransferCharacteristic transfer;
        QStringList names;
    };
    // The two gamma presets and Custom are there for every source; a PQ source adds only the PQ
    // preset and an HLG source only the HLG one, placed before Custom.
    const Case cases[] = {
        {TransferCharacteristic::BT709, {"Rec. 709 / Gamma 2.4", "Rec. 2020 / Gamma 2.4", "Custom"}},
        {TransferCharacteristic::SMPTE_ST2084,
         {"Rec. 709 / Gamma 2.4", "Rec. 2020 / Gamma 2.4", "Rec. 2020 / PQ (ST 2084)", "Custom"}},
        {TransferCharacteristic::ARIB_STD_B67,
         {"Rec. 709 / Gamma 2.4", "Rec. 2020 / Gamma 2.4", "Rec. 2020 / HLG", "Custom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.transfer));
        const QList<OptionItem*> list = DeckLinkOutputSettingsController::CreateColorOutputList(SourceColour(c.transfer));
        EXPECT_EQ(OutputNames(list), c.names);
        QList<int> values;
        for (const OptionItem* item : list)
            values << item->GetValue();
        // Custom is the last entry and has the value 0, which other tests use to select it.
        EXPECT_EQ(values.last(), 0);
        // The static function hands its items to the caller, so the test frees them. Lists got
        // from a controller's getters are not freed by these tests.
        qDeleteAll(list);
    }
}

// A custom colour shows as its preset after the next reload when the stream's list has it, as no
// entry when not.
TEST_F(DeckLinkOutputSettingsControllerTest, ACustomColourFindsItsPresetAtTheNextReload)
{
    struct Case {
        TransferCharacteristic source;
        int shownIndex;
    };
    // Both rounds pick the same colour, primaries 9 with transfer 16. The PQ source's list holds
    // that preset at index 2; the BT.709 source's list has no such entry, hence -1.
    for (const Case& c : {Case{TransferCharacteristic::SMPTE_ST2084, 2}, Case{TransferCharacteristic::BT709, -1}}) {
        SCOPED_TRACE(int(c.source));
        // A new controller for each round, so that no choice or filled list of the last one
        // carries over and satisfies the wait below too early.
        controller = std::make_unique<DeckLinkOutputSettingsController>();
        controller->SetStreamList(room->GetStreamList());
        controller->SetStreamID("stream-1");
        ShowStream(1920, 1080, 25, false, SourceColour(c.source));
        controller->Init();
        AddCard(OutputCard("Card"));
        ASSERT_TRUE(WaitFor([&] { return !controller->GetPredefinedColorCodePointsList().isEmpty(); }));
        controller->SetPredefinedColorCodePointsSelected(0);
        controller->SetColorSpacePrimariesSelected(9);
        controller->SetTransferCharacteristicSelected(16);
        // Setting primaries and transfer leaves the preset at Custom; only the reload matches the
        // colour against the presets.
        EXPECT_EQ(controller->GetPredefinedColorCodePointsSelectedInt(), 0);
        controller->ReloadFieldsConfig();
        // Holds in both rounds: the selected preset follows the colour even when the list offered
        // for the stream lacks it.
        EXPECT_EQ(controller->GetPredefinedColorCodePointsSelected(), PredefinedColorCodePoints::Rec2020PQ);
        int shown = -1;
        const auto list = controller->GetPredefinedColorCodePointsList();
        for (int i = 0; i < list.size(); ++i)
            if (list[i]->GetValue() == controller->GetPredefinedColorCodePointsSelectedInt())
                shown = i;
        EXPECT_EQ(shown, c.shownIndex);
        controller.reset();
        QCoreApplication::processEvents();
        LoopbackCards()->Reset();
    }
}

TEST_F(DeckLinkOutputSettingsControllerTest, APresetSetsItsColourAndKeepsTheRange)
{
    controller->Init();
    // Set before the spy is made, so that this change is not counted among the signals below.
    controller->SetVideoRangeSelected(2);
    QSignalSpy colour(controller.get(), &DeckLinkOutputSettingsController::ColorCharacteristicsSelectedChanged);
    // Preset 5 brings primaries 9 (BT.2020) and transfer 1. The matrix follows from the primaries,
    // and all of it must be announced by one signal, not one per value.
    controller->SetPredefinedColorCodePointsSelected(5);
    EXPECT_EQ(controller->GetColorSpacePrimariesSelectedInt(), 9);
    EXPECT_EQ(controller->GetTransferCharacteristicSelectedInt(), 1);
    EXPECT_EQ(controller->GetLumaChromaMatrixSelected(), GetLumaChromaMatrixForPrimaries(ColorSpacePrimaries::BT2020));
    EXPECT_EQ(controller->GetVideoRangeSelectedInt(), 2);
    EXPECT_EQ(colour.count(), 1);
    // Custom keeps the colour and says nothing.
    controller->SetPredefinedColorCodePointsSelected(0);
    EXPECT_EQ(controller->GetColorSpacePrimariesSelectedInt(), 9);
    EXPECT_EQ(colour.count(), 1);
    EXPECT_FALSE(controller->GetColorCharacteristicsSelected().hdrMetadata.has_value());
}

TEST_F(DeckLinkOutputSettingsControllerTest, ValuesOutsideTheirSetsAreRefused)
{
    struct Write {
        const char* property;
        int value;
        int expected; // -1: the value before
    };
    // Membership counts, not just the range: primaries 13 is refused although 9 and 22 are taken.
    // A value above 255 is taken by its low byte, so 256 + 22 = 278 comes out as 22. The writes
    // build on one another, as all go to the same controller.
    const Write writes[] = {
        {"connectionTypeSelected", 7, -1},          {"connectionTypeSelected", -1, -1},
        {"connectionTypeSelected", 3, 3},           {"sdiLinkConfigSelected", 3, -1},
        {"sdiLinkConfigSelected", -1, -1},          {"sdiLinkConfigSelected", 2, 2},
        {"displayModeSelected", 111, -1},           {"displayModeSelected", -1, -1},
        {"displayModeSelected", 110, 110},          {"predefinedColorCodePointsSelected", 8, -1},
        {"predefinedColorCodePointsSelected", -1, -1}, {"colorSpacePrimariesSelected", 3, -1},
        {"colorSpacePrimariesSelected", 13, -1},    {"colorSpacePrimariesSelected", -1, -1},
        {"colorSpacePrimariesSelected", 256 + 22, 22}, {"transferCharacteristicSelected", 3, -1},
        {"transferCharacteristicSelected", 19, -1}, {"transferCharacteristicSelected", -1, -1},
        {"transferCharacteristicSelected", 64, 64}, {"videoRangeSelected", 3, -1},
        {"videoRangeSelected", -1, -1},             {"videoRangeSelected", 256 + 2, 2},
    };
    for (const Write& write : writes) {
        SCOPED_TRACE(std::string(write.property) + "=" + std::to_string(write.value));
        const int before = controller->property(write.property).toInt();
        // Written by name through Qt's property system. The names must match declared properties:
        // Qt would store an unknown one as a dynamic property, and the accepted values would then
        // pass without reaching a setter.
        controller->setProperty(write.property, write.value);
        EXPECT_EQ(controller->property(write.property).toInt(), write.expected == -1 ? before : write.expected);
    }
    // The SDI box only for SDI and optical SDI.
    for (const auto& [type, selectable] : {std::pair{1, true}, {2, false}, {3, true}, {4, false}, {0, false}}) {
        controller->SetConnectionTypeSelected(type);
        EXPECT_EQ(controller->IsSDILinkConfigSelectable(), selectable) << type;
    }
}

// The driver's thread reports cards while controllers come and go: no report reaches one destroyed.
TEST_F(DeckLinkOutputSettingsControllerTest, NoCardListReachesADestroyedController)
{
    // Read by the plugging thread while this one writes it, hence atomic.
    std::atomic<bool> stop{false};
    std::thread plugging([&] {
        while (!stop) {
            const int card = LoopbackCards()->AddCard(OutputCard("Hot"));
            LoopbackCards()->RemoveCard(card);
        }
    });
    // Many short lives, so that reports land at different moments: during Init, while events are
    // handled and during destruction.
    for (int i = 0; i < 40; ++i) {
        auto transient = std::make_unique<DeckLinkOutputSettingsController>();
        transient->SetStreamList(room->GetStreamList());
        transient->SetStreamID("stream-1");
        transient->Init();
        QCoreApplication::processEvents();
        transient.reset();
        // Delivers what was still queued when the controller went; a report addressed to it would
        // surface here.
        QCoreApplication::processEvents();
    }
    // Must come before join, which would otherwise wait forever. Nothing between the thread's
    // start and join may leave the test early, because destroying a joinable std::thread ends the
    // program.
    stop = true;
    plugging.join();
    QCoreApplication::processEvents();
}

} // namespace
} // namespace Halvoren::Test
