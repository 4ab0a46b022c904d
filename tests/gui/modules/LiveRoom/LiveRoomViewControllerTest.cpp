// The live room screen's start: the layout a room starts with (a stream-only room and a recording
// impose theirs without touching the user's stored choice, which the next conference room starts
// with), the object names a screen of each room mode must have, and the notices of a recording's
// progress.
#include <gtest/gtest.h>

#include <QQuickItem>

#include "config/Configuration.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/LiveRoom/MainViewerLayoutController.h"
#include "modules/Thumbnails/ThumbnailsController.h"

using namespace Halvoren;

namespace {

RoomOptions Options(RoomMode mode, int recordingLayout = 0, int maxThumbnails = 25)
{
    RoomOptions options;
    options.mode = mode;
    options.recordingLayout = recordingLayout;
    options.maxThumbnails = maxThumbnails;
    return options;
}

TEST(LiveRoomViewControllerTest, ImposedLayoutsAreNotStoredAsTheUsersChoice)
{
    struct Case {
        const char* what;
        RoomOptions options;
        MainViewerLayout layout;
        int maxThumbnails;
        bool stripHidden;
    };
    // The user's last choice: the grid with at most 16 tiles.
    const MainViewerLayout stored = MainViewerLayout::Grid;
    const Case cases[] = {
        {"conference", Options(RoomMode::Conference), stored, 16, false},
        {"view-only", Options(RoomMode::ViewOnly), stored, 16, false},
        {"stream-only", Options(RoomMode::StreamOnly), MainViewerLayout::ActiveSpeaker, 0, false},
        {"recording layout 2", Options(RoomMode::Recording, 2, 9), MainViewerLayout::ActiveSpeaker, 9, false},
        {"recording layout 3", Options(RoomMode::Recording, 3, 4), MainViewerLayout::ActiveSpeaker, 4, true},
        {"recording layout 5", Options(RoomMode::Recording, 5, 25), MainViewerLayout::Grid, 25, false},
        // The conference room after them starts with the user's choice again.
        {"conference again", Options(RoomMode::Conference), stored, 16, false},
    };
    Configuration::SetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, int(stored));
    Configuration::SetPropertyInt(Configuration::LayoutMaxThumbnailsCountConfigKey, 16);
    for (const Case& c : cases) {
        MainViewerLayoutController stage;
        const bool hidden = LiveRoomViewController::SeedLayout(stage, c.options);
        EXPECT_EQ(stage.GetMainViewerLayout(), c.layout) << c.what;
        EXPECT_EQ(stage.GetMaxThumbnailsCount(), c.maxThumbnails) << c.what;
        EXPECT_EQ(hidden, c.stripHidden) << c.what;
        EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, -1), int(stored))
            << c.what;
        EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutMaxThumbnailsCountConfigKey, -1), 16) << c.what;
    }

    // Nothing stored: the first layout and no maximum. A damaged value falls back likewise.
    Configuration::RemoveProperty(Configuration::LayoutThumbnailsModeConfigKey);
    Configuration::RemoveProperty(Configuration::LayoutMaxThumbnailsCountConfigKey);
    MainViewerLayoutController fresh;
    LiveRoomViewController::SeedLayout(fresh, Options(RoomMode::Conference));
    EXPECT_EQ(fresh.GetMainViewerLayout(), MainViewerLayout::ActiveSpeaker);
    EXPECT_EQ(fresh.GetMaxThumbnailsCount(), 0);
    Configuration::SetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, 9);
    MainViewerLayoutController damaged;
    damaged.ForceMainViewerLayout(MainViewerLayout::Grid);
    LiveRoomViewController::SeedLayout(damaged, Options(RoomMode::Conference));
    EXPECT_EQ(damaged.GetMainViewerLayout(), MainViewerLayout::ActiveSpeaker);

    // The user's own pick is stored.
    damaged.SetMainViewerLayout(MainViewerLayout::AutoAdjusted);
    EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, -1),
              int(MainViewerLayout::AutoAdjusted));
    Configuration::RemoveProperty(Configuration::LayoutThumbnailsModeConfigKey);
    Configuration::RemoveProperty(Configuration::LayoutMaxThumbnailsCountConfigKey);
}

// A recording whose layout has no strip starts with it hidden and closed; any other room with both off.
TEST(LiveRoomViewControllerTest, ARecordingWithoutTheStripStartsWithItHiddenAndClosed)
{
    struct Case {
        const char* what;
        RoomOptions options;
        bool stripOff;
    };
    const Case cases[] = {
        {"recording layout 3", Options(RoomMode::Recording, 3, 4), true},
        {"recording layout 2", Options(RoomMode::Recording, 2, 4), false},
        {"recording layout 5", Options(RoomMode::Recording, 5, 4), false},
        {"stream-only", Options(RoomMode::StreamOnly), false},
    };
    for (const Case& c : cases) {
        LiveRoomViewController view;
        auto* strip = new ThumbnailsController(&view);
        strip->setObjectName(QStringLiteral("thumbnailsController"));
        MainViewerLayoutController stage;
        view.SeedStage(stage, c.options);
        EXPECT_EQ(strip->IsThumbnailsHidden(), c.stripOff) << c.what;
        EXPECT_EQ(strip->CanReceiveFrames(), !c.stripOff) << c.what;
    }
    Configuration::RemoveProperty(Configuration::LayoutThumbnailsModeConfigKey);
    Configuration::RemoveProperty(Configuration::LayoutMaxThumbnailsCountConfigKey);
}

TEST(LiveRoomViewControllerTest, EachRoomModeNamesTheObjectsItsScreenNeeds)
{
    struct Case {
        RoomMode mode;
        std::vector<const char*> present;
        QStringList missing;
    };
    const std::vector<const char*> always = {"thumbnailsController", "toolBarController", "activeSpeakerWrapper",
                                             "recordingWarningPopup", "mainViewerLayoutController"};
    std::vector<const char*> all = always;
    all.insert(all.end(), {"drawSidePanelController", "activeSpeakerDrawingsCanvas"});
    const Case cases[] = {
        {RoomMode::Conference, all, {}},
        {RoomMode::Conference, always, {"drawSidePanelController", "activeSpeakerDrawingsCanvas"}},
        {RoomMode::Recording,
         {"toolBarController", "activeSpeakerWrapper", "drawSidePanelController", "activeSpeakerDrawingsCanvas"},
         {"thumbnailsController", "recordingWarningPopup", "mainViewerLayoutController"}},
        {RoomMode::ViewOnly, all, {}},
        // A stream-only screen has no drawing panels to miss.
        {RoomMode::StreamOnly, always, {}},
        {RoomMode::StreamOnly, {}, {"thumbnailsController", "toolBarController", "activeSpeakerWrapper",
                                    "recordingWarningPopup", "mainViewerLayoutController"}},
    };
    for (const Case& c : cases) {
        QQuickItem root;
        for (const char* name : c.present) {
            auto* child = new QQuickItem(&root);
            // Nested: the screen's controllers lie anywhere in its tree.
            auto* inner = new QQuickItem(child);
            inner->setObjectName(QLatin1String(name));
        }
        EXPECT_EQ(LiveRoomViewController::FindMissingObjectNames(root, c.mode), c.missing) << int(c.mode);
    }
}

TEST(LiveRoomViewControllerTest, RecordingStatusNotices)
{
    using Notice = LiveRoomViewController::RecordingNotice;
    struct Case {
        int status;
        bool toast;
        Toast::Type type;
        const char* startsWith;
        bool openWarning;
    };
    const Case cases[] = {
        {0, false, {}, "", false},
        {1, true, Toast::Type::Info, "Recording is starting soon: Just a moment", false},
        {2, false, {}, "", false},
        {3, true, Toast::Type::Success, "Recording has started: We're rolling", false},
        {4, false, {}, "", true},
        {5, false, {}, "", false},
        {6, true, Toast::Type::Error, "Recording has failed to start: It's taking longer", false},
        {7, false, {}, "", false},
    };
    for (const Case& c : cases) {
        const Notice notice = LiveRoomViewController::ChooseRecordingNotice(c.status);
        EXPECT_EQ(notice.toast, c.toast) << c.status;
        EXPECT_EQ(notice.openWarning, c.openWarning) << c.status;
        if (c.toast) {
            EXPECT_EQ(notice.type, c.type) << c.status;
            EXPECT_TRUE(notice.message.startsWith(QLatin1String(c.startsWith))) << c.status;
        }
    }
}

} // namespace
