// The editor-input modal opened from the room in the real main window (lavapipe, Xvfb with openbox)
// over a room of the service on Janus in the test's network namespace: its title per kind, START only
// with a source, the form's rules as a person meets them, and its picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "capture/settings/StreamSettingsEntities.h"
#include "config/PersistenceEntity.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/StreamModals/OVL/OVLModalController.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

class OVLModalTest : public DrawnServiceRoomSuite<OVLModalTest> {
protected:
    void SetUp() override
    {
        x.WarpPointer(1, 1);
        DrawnServiceRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        QFile::remove(QString::fromStdString(
            Configuration::GetInternalFilePath(Configuration::OVLSettingsEntity::DefaultFileName)));
        window = MainWindow::Create(0ULL);
        window->resize(1260, 710);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        window->AdoptLiveRoom(room);
        room->CreateLiveRoomView(window);
    }
    void TearDown() override
    {
        if (room)
            room->CloseSourceModal(LiveRoom::SourceModal::OVL);
        QCoreApplication::processEvents();
        if (window) {
            window->AdoptLiveRoom(nullptr);
            window->close();
        }
        window.reset();
        DrawnServiceRoomSuite::TearDown();
    }

    OVLModalController* Open(int kind)
    {
        room->ShowOVLModal(kind);
        return qobject_cast<OVLModalController*>(room->GetSourceModal(LiveRoom::SourceModal::OVL));
    }
    QObject* Find(OVLModalController* modal, const char* name)
    {
        return modal->findChild<QObject*>(QString::fromUtf8(name));
    }

    XWindowClient x;
    std::shared_ptr<MainWindow> window;
};

OVLSourceInfo Source(const char* id, OVLSourceType type, const char* name)
{
    OVLSourceInfo info;
    info.id = id;
    info.type = type;
    info.name = name;
    return info;
}

TEST_F(OVLModalTest, TheModalPerKindAndItsFormAsAPersonMeetsIt)
{
    // Premiere Pro, the first modal of the room: discovery stopped, the three known sources handed in as discovery would.
    OVLModalController* modal = Open(2);
    ASSERT_NE(modal, nullptr);
    OVLSettingsController* settings = modal->GetSettingsController();
    QObject* header = Find(modal, "settingsHeader");
    QObject* resolutionBox = Find(modal, "resolutionBox");
    ASSERT_TRUE(header && resolutionBox);
    EXPECT_FALSE(header->property("visible").toBool());
    settings->StopSourceDiscovery();
    settings->UpdateSources({Source("OVL-Test", kOVLSourceTest, "OVL test source"),
        Source("OVL-Avid", kOVLSourceAvid, "OVL from Avid Media Composer"),
        Source("OVL-PremierePro", kOVLSourcePremierePro, "OVL from Premiere Pro")});
    EXPECT_EQ(settings->GetSourceId(), u"OVL-PremierePro"_qs);
    EXPECT_TRUE(modal->IsStartStreamEnabled());
    EXPECT_TRUE(WaitFor([&] { return header->property("visible").toBool(); }));
    EXPECT_TRUE(WaitFor([&] { return resolutionBox->property("enabled").toBool(); })) << "a source enables the pickers";

    // The range of an editing application's source is shown, not chosen; 5.1 brings the SMPTE note; an
    // overridden choice brings the playback note.
    EXPECT_FALSE(Find(modal, "videoRangeBox")->property("visible").toBool());
    EXPECT_TRUE(Find(modal, "videoRangeText")->property("visible").toBool());
    EXPECT_EQ(Find(modal, "videoRangeText")->property("valueText").toString(), u"Legal (Video)"_qs);
    settings->SetAudioChannelLayoutInt(6);
    EXPECT_TRUE(WaitFor([&] { return Find(modal, "smpteNote")->property("visible").toBool(); }));
    EXPECT_FALSE(Find(modal, "restartNote")->property("visible").toBool());
    settings->SetResolutionInt(720);
    QMetaObject::invokeMethod(settings, "userHasOverriddenSettings");
    EXPECT_TRUE(WaitFor([&] { return Find(modal, "restartNote")->property("visible").toBool(); }));
    // Custom colour shows primaries and transfer.
    EXPECT_FALSE(Find(modal, "customColorRow")->property("visible").toBool());
    // As a person picks it: the box's own entry (Custom, the last) and its activation.
    QObject* colourBox = Find(modal, "sourceColorBox");
    const int custom = int(settings->GetPredefinedColorCodePointsList().size()) - 1;
    colourBox->setProperty("currentIndex", custom);
    QMetaObject::invokeMethod(colourBox, "activated", Q_ARG(int, custom));
    EXPECT_EQ(settings->GetPredefinedColorCodePointsInt(), 0);
    EXPECT_TRUE(WaitFor([&] { return Find(modal, "customColorRow")->property("visible").toBool(); }));

    WaitFor([&] { return window->GetToastHandler()->GetCurrentToast() == nullptr; }, 10000);
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    QImage image;
    WaitFor([&] {
        // The screen as shown: the window manager may have placed the window partly off it.
        image = ReadWindowImage(x.Root(), QRect(0, 0, 1280, 720));
        return !image.isNull() && image.pixelColor(640, 360) != QColor(Qt::black);
    }, 15000);
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/OVLModal.png")));

    struct Kind {
        int kind;
        const char* title;
    };
    // Each kind's title; each open closes the modal before it.
    for (const Kind& k : {Kind{0, "Stream OVL"}, Kind{1, "Stream Avid Media Composer (OVL)"},
             Kind{2, "Stream Premiere Pro (OVL)"}, Kind{7, "Stream OVL"}}) {
        OVLModalController* modal = Open(k.kind);
        ASSERT_NE(modal, nullptr) << k.kind;
        QObject* frame = Find(modal, "ovlStreamModal");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->property("title").toString(), QString::fromUtf8(k.title)) << k.kind;
        ASSERT_NE(modal->GetSettingsController(), nullptr);
        EXPECT_FALSE(modal->IsStartStreamEnabled()) << "no source is published here";
        EXPECT_EQ(modal->GetSettingsController()->GetSpecializationInt(), k.kind);
    }

}

} // namespace
} // namespace Halvoren::Test
