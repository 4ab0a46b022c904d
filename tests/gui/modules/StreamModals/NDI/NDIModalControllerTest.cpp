// The network-source settings on the test NDI driver, loaded by path as a vendor runtime would be:
// which source is chosen as sources come and go, the frame rate as typed and as the source reports
// it, the resolution each source height suggests, the bit rate locked by a settings file, the saved
// video range held once the preview exists, the range list made once, refused layouts, and Reset.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// The core header calls a member named like Qt's keyword macro.
#pragma push_macro("emit")
#undef emit
#include "capture/ndi/NDICapture.h"
#pragma pop_macro("emit")
#include "capture/settings/StreamSettingsEntities.h"
#include "config/Configuration.h"
#include "config/PersistenceEntity.h"
#include "core/capture/NDITestDriverControl.h"
#include "modules/StreamModals/NDI/NDIModalController.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

QString DefaultNetworkFile()
{
    return QDir(QString::fromStdString(Configuration::GetFileLocation())).filePath("ndi-config.json");
}

Configuration::NDISettingsEntity Saved(const QString& source)
{
    Configuration::NDISettingsEntity entity;
    entity.sourceName = source;
    entity.resolution = k720p;
    entity.frameRate = 30;
    entity.pixelFormat = kNDIPixelFormat8Bit420;
    entity.audioChannelLayout = StreamAudioChannelLayoutStereo;
    entity.bitRate = 7000;
    return entity;
}

class NDIModalControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(DefaultNetworkFile());
        driver.Sources({});
        controller = std::make_unique<NDIModalController>();
    }
    void TearDown() override
    {
        controller.reset();
        QCoreApplication::processEvents();
        QFile::remove(DefaultNetworkFile());
    }
    // As a document completes it: the preview child found, discovery started, the default file read.
    void Complete(SourcePreview* preview = nullptr)
    {
        if (preview) {
            preview->setObjectName("sourcePreview");
            preview->setParentItem(controller.get());
            preview->setParent(controller.get());
        }
        QQmlParserStatus* status = controller.get();
        status->classBegin();
        status->componentComplete();
    }
    void Metadata(SourcePreview& preview, int height, double rate)
    {
        QSignalSpy changed(&preview, &SourcePreview::MetadataChanged);
        NDIMetadata metadata;
        metadata.width = height * 16 / 9;
        metadata.height = height;
        metadata.frameRate = rate;
        preview.OnNDIMetadata(metadata);
        ASSERT_TRUE(WaitFor([&] { return changed.count() == 1; }));
    }
    QString Write(const Configuration::NDISettingsEntity& entity)
    {
        const QString path = dir.filePath(QStringLiteral("source.hvc-ndi"));
        EXPECT_TRUE(Configuration::WriteToDisk(entity, path.toStdString()));
        return path;
    }

    NDITestDriverControl driver;
    QTemporaryDir dir;
    std::unique_ptr<NDIModalController> controller;
};

// The discovery's lists in turn, with "Saved" the source of the applied file.
TEST_F(NDIModalControllerTest, TheChosenSourceFollowsTheDiscoveredOnes)
{
    ASSERT_TRUE(controller->LoadSavedConfiguration(Write(Saved("Saved"))));
    struct Step {
        QList<QString> names;
        QString chosen;
    };
    const Step steps[] = {
        {{}, ""},                  // nothing yet
        {{"A", "B"}, "A"},         // the saved one absent: the first
        {{}, "A"},                 // an empty list keeps the choice
        {{"B", "Saved"}, "Saved"}, // the chosen one vanished: the saved one
        {{"Saved", "C"}, "Saved"}, // still there: kept
        {{"C", "D"}, "C"},         // vanished, the saved one absent too: the first
    };
    QSignalSpy start(controller.get(), &NDIModalController::StartStreamEnabledChanged);
    QQmlParserStatus* status = controller.get();
    status->classBegin();
    status->componentComplete();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.names.join(",").toStdString());
        controller->UpdateSources(step.names);
        EXPECT_EQ(controller->GetSourceSelected(), step.chosen);
        EXPECT_EQ(controller->GetSources().size(), step.names.size());
        EXPECT_EQ(controller->IsStartStreamEnabled(), !step.chosen.isEmpty());
    }
    EXPECT_GE(start.count(), 3);
}

// The real discovery on the test driver: sources that come and go reach the list.
TEST_F(NDIModalControllerTest, TheDriversSourcesReachTheList)
{
    driver.Sources({{"Studio", "10.0.0.7:5961"}, {"Truck", "10.0.0.8:5961"}});
    Complete();
    ASSERT_TRUE(WaitFor([&] { return controller->GetSources().size() == 2; }));
    EXPECT_EQ(controller->GetSourceSelected(), "Studio");
    driver.Sources({{"Truck", "10.0.0.8:5961"}});
    ASSERT_TRUE(WaitFor([&] { return controller->GetSources().size() == 1; }));
    EXPECT_EQ(controller->GetSourceSelected(), "Truck");
    controller.reset();
    // No list reaches the controller after it went (the post's context is gone).
    driver.Sources({{"Late", "10.0.0.9:5961"}});
    QCoreApplication::processEvents();
}

TEST_F(NDIModalControllerTest, TheFrameRateAsWrittenAndAsShown)
{
    struct Case {
        double written;
        double rate;
        const char* shown;
    };
    const Case cases[] = {
        {30, 30, "30"},     {29.97, 29.97, "29.97"}, {23.976, 23.976, "23.98"}, {std::nan(""), 60, "60"},
        {0, 1, "1"},         // the source's rate, which no metadata has told yet
        {120, 60, "60"},     {0.5, 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        controller->SetFrameRate(c.written);
        EXPECT_DOUBLE_EQ(controller->GetFrameRate(), c.rate);
        EXPECT_EQ(controller->GetFrameRateString(), c.shown);
    }
}

// Each source height suggests the nearest resolution (the lower on a tie); the rate follows the source
// while "Default for source" is picked, and a rate never chosen takes the source's.
TEST_F(NDIModalControllerTest, TheSourcesMetadataSetsResolutionAndRate)
{
    SourcePreview preview;
    Complete(&preview);
    struct Case {
        int height;
        int resolution;
    };
    for (const Case& c : {Case{600, 480}, Case{1440, 1080}, Case{2160, 2160}, Case{700, 720}}) {
        SCOPED_TRACE(c.height);
        Metadata(preview, c.height, 25);
        EXPECT_EQ(controller->GetSourceDefaultResolution(), c.resolution);
        EXPECT_EQ(controller->GetResolution(), 1080) << "the chosen resolution stays";
    }
    EXPECT_DOUBLE_EQ(controller->GetFrameRate(), 25) << "never chosen: the source's";
    Metadata(preview, 1080, 50);
    EXPECT_DOUBLE_EQ(controller->GetFrameRate(), 25) << "chosen once, kept";
    controller->selectDefaultFrameRateOption(true);
    Metadata(preview, 1080, 75);
    EXPECT_DOUBLE_EQ(controller->GetFrameRate(), 60) << "followed, clamped";
}

// A settings file locks the bit rate until the source's next metadata; the file's own bit rate
// outside the bounds gives 3000, under the lowest the lowest.
TEST_F(NDIModalControllerTest, ASettingsFileLocksTheBitRateUntilTheSourceSpeaks)
{
    SourcePreview preview;
    Complete(&preview);
    EXPECT_EQ(controller->GetBitRate(), 5000);
    ASSERT_TRUE(controller->LoadSavedConfiguration(Write(Saved("Studio"))));
    EXPECT_EQ(controller->GetBitRate(), 7000);
    EXPECT_EQ(controller->GetResolution(), 720);
    controller->SetBitRateByUser(9000);
    controller->SetPixelFormatInt(kNDIPixelFormat10Bit422);
    controller->SetResolution(2160);
    EXPECT_EQ(controller->GetBitRate(), 7000) << "locked";
    Metadata(preview, 1080, 30);
    EXPECT_FALSE(controller->IsBitRateLocked());
    controller->SetBitRateByUser(9000);
    EXPECT_EQ(controller->GetBitRate(), 9000);
    // The user's rate also stops the automatic one.
    controller->SetResolution(480);
    EXPECT_EQ(controller->GetBitRate(), 9000);

    struct Case {
        int saved;
        int kbps;
    };
    for (const Case& c : {Case{0, 3000}, Case{-5, 3000}, Case{40000, 3000}, Case{500, 1000}, Case{36000, 36000}}) {
        SCOPED_TRACE(c.saved);
        controller->resetSettings();
        auto entity = Saved("Studio");
        entity.bitRate = c.saved;
        ASSERT_TRUE(controller->LoadSavedConfiguration(Write(entity)));
        EXPECT_EQ(controller->GetBitRate(), c.kbps);
    }
    // A file without a source changes nothing.
    auto nameless = Saved("");
    nameless.bitRate = 1234;
    EXPECT_FALSE(controller->LoadSavedConfiguration(Write(nameless)));
    EXPECT_EQ(controller->GetBitRate(), 36000);
}

// The default file's video range reaches the preview, which holds the colour.
TEST_F(NDIModalControllerTest, TheSavedVideoRangeIsHeldByThePreview)
{
    auto entity = Saved("Studio");
    entity.videoRange = VideoRange::Full;
    ASSERT_TRUE(Configuration::WriteToDisk(entity, {}));
    auto* preview = new SourcePreview();
    Complete(preview);
    EXPECT_EQ(controller->GetVideoRange(), VideoRange::Full);
    EXPECT_EQ(preview->GetTaggedColorCharacteristics().videoRange, VideoRange::Full);
}

// The range list is the controller's: every read gives the same items.
TEST_F(NDIModalControllerTest, TheRangeListIsMadeOnce)
{
    const auto first = controller->property("videoRangeList").value<QList<OptionItem*>>();
    const auto second = controller->property("videoRangeList").value<QList<OptionItem*>>();
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first[0]->parent(), nullptr);
    EXPECT_EQ(first[0]->GetName(), "Legal (Video)");
}

TEST_F(NDIModalControllerTest, RefusedLayoutsAndReset)
{
    SourcePreview preview;
    Complete(&preview);
    LogTail log;
    controller->SetAudioChannelLayout(3);
    EXPECT_TRUE(log.Contains("Tried to set audio channel layout to nonexistent value: 3"));
    EXPECT_EQ(controller->GetAudioChannelLayoutInt(), 2);
    controller->SetAudioChannelLayout(8);
    EXPECT_EQ(controller->GetAudioChannelLayoutInt(), 8);

    // Reset before any metadata: 1080 lines, the rate of a source not heard yet (1), 6000 kbps; the
    // switches stay.
    controller->SetTessalineScalingEnabled(false);
    controller->SetQualityEnhancementEnabled(true);
    controller->SetResolution(720);
    controller->SetFrameRate(30);
    controller->SetVideoRangeInt(2);
    controller->SetBitRateByUser(20000);
    controller->resetSettings();
    EXPECT_EQ(controller->GetResolution(), 1080);
    EXPECT_DOUBLE_EQ(controller->GetFrameRate(), 1);
    EXPECT_EQ(controller->GetBitRate(), 6000);
    EXPECT_EQ(controller->GetAudioChannelLayoutInt(), 2);
    EXPECT_EQ(controller->GetVideoRange(), VideoRange::Limited);
    EXPECT_FALSE(controller->IsTessalineScalingEnabled());
    EXPECT_TRUE(controller->IsQualityEnhancementEnabled());
}

} // namespace
} // namespace Halvoren::Test
