// The live room screen's start: the layout a room starts with (a stream-only room and a recording
// impose theirs without touching the user's stored choice, which the next conference room starts
// with), the object names a screen of each room mode must have (a screen without one follows nothing
// of its room), and the notices of a recording's progress.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "Utils.h"
#include "config/Configuration.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/StreamItem.h"
#include "modules/Stream/StreamController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Thumbnails/ThumbnailsController.h"

using namespace Halvoren;

namespace {

// Rows for modes other than recording leave the last two arguments at their defaults. The first
// table then expects 16 or 0 tiles for them and not 25, which shows that the maximum in the
// options counts only for a recording.
RoomOptions Options(RoomMode mode, int recordingLayout = 0, int maxThumbnails = 25)
{
    RoomOptions options;
    options.mode = mode;
    options.recordingLayout = recordingLayout;
    options.maxThumbnails = maxThumbnails;
    return options;
}

// The rows run in order over one static configuration while each gets a stage of its own, so the
// stored choice is the only thing that could carry an imposed layout from one room to the next.
// The last conference row would then start with the recording's values.
TEST(LiveRoomViewControllerTest, ImposedLayoutsAreNotStoredAsTheUsersChoice)
{
    // The flag stripHidden is matched against the return value of SeedLayout; the layout and the
    // maximum are read back from the stage.
    struct Case {
        const char* what;
        RoomOptions options;
        MainViewerLayout layout;
        int maxThumbnails;
        bool stripHidden;
    };
    // The user's last choice: the grid with at most 16 tiles.
    const MainViewerLayout stored = MainViewerLayout::Grid;
    // Recording layouts 2 and 3 both give the active speaker layout and differ in the returned
    // flag. Layout 5 gives the grid, which is also the stored layout, so its maximum tells the two
    // apart: 25 from the options against the stored 16.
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
    // Both keys must be written before the first row: the conference and view-only rows read them,
    // and every row checks afterwards that they are unchanged.
    Configuration::SetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, int(stored));
    Configuration::SetPropertyInt(Configuration::LayoutMaxThumbnailsCountConfigKey, 16);
    for (const Case& c : cases) {
        // A new stage for each row, so that a layout left by the row before cannot meet this row's
        // expectation.
        MainViewerLayoutController stage;
        const bool hidden = LiveRoomViewController::SeedLayout(stage, c.options);
        EXPECT_EQ(stage.GetMainViewerLayout(), c.layout) << c.what;
        EXPECT_EQ(stage.GetMaxThumbnailsCount(), c.maxThumbnails) << c.what;
        EXPECT_EQ(hidden, c.stripHidden) << c.what;
        // The fallback of -1 equals neither the stored layout nor the 16 below, so a key that
        // seeding removed fails here just as an overwritten one does.
        EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, -1), int(stored))
            << c.what;
        EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutMaxThumbnailsCountConfigKey, -1), 16) << c.what;
    }

    // Nothing stored: the first layout and no maximum. A damaged value falls back likewise.
    Configuration::RemoveProperty(Configuration::LayoutThumbnailsModeConfigKey);
    Configuration::RemoveProperty(Configuration::LayoutMaxThumbnailsCountConfigKey);
    // With both keys gone, the 25 in the options must still not be used: a conference room without
    // a stored maximum reads 0.
    MainViewerLayoutController fresh;
    LiveRoomViewController::SeedLayout(fresh, Options(RoomMode::Conference));
    EXPECT_EQ(fresh.GetMainViewerLayout(), MainViewerLayout::ActiveSpeaker);
    EXPECT_EQ(fresh.GetMaxThumbnailsCount(), 0);
    // Only the layout is damaged here; the key of the maximum stays removed.
    Configuration::SetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, 9);
    MainViewerLayoutController damaged;
    // The stage is put on the grid first, so that the active speaker layout found afterwards must
    // come from the seeding and not from the state a new stage has. SetMainViewerLayout would not
    // do here: it stores its layout, as the end of this test shows, and would replace the 9.
    damaged.ForceMainViewerLayout(MainViewerLayout::Grid);
    LiveRoomViewController::SeedLayout(damaged, Options(RoomMode::Conference));
    EXPECT_EQ(damaged.GetMainViewerLayout(), MainViewerLayout::ActiveSpeaker);

    // The user's own pick is stored.
    damaged.SetMainViewerLayout(MainViewerLayout::AutoAdjusted);
    EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, -1),
              int(MainViewerLayout::AutoAdjusted));
    // The configuration is static and outlives the test, so the keys are removed to let the next
    // test start with nothing stored.
    Configuration::RemoveProperty(Configuration::LayoutThumbnailsModeConfigKey);
    Configuration::RemoveProperty(Configuration::LayoutMaxThumbnailsCountConfigKey);
}

// A recording whose layout has no strip starts with it hidden and closed; any other room with both off.
TEST(LiveRoomViewControllerTest, ARecordingWithoutTheStripStartsWithItHiddenAndClosed)
{
    // One flag gives both expectations: a strip that is off is hidden and takes no frames, and one
    // that is on is neither hidden nor closed.
    struct Case {
        const char* what;
        RoomOptions options;
        bool stripOff;
    };
    // Layouts 2 and 3 put the stage on the same active speaker layout, so the strip has to follow
    // the recording's layout number and cannot be derived from the stage's layout.
    const Case cases[] = {
        {"recording layout 3", Options(RoomMode::Recording, 3, 4), true},
        {"recording layout 2", Options(RoomMode::Recording, 2, 4), false},
        {"recording layout 5", Options(RoomMode::Recording, 5, 4), false},
        {"stream-only", Options(RoomMode::StreamOnly), false},
    };
    for (const Case& c : cases) {
        LiveRoomViewController view;
        auto* strip = new ThumbnailsController(&view);
        // SeedStage is given the stage and the options but no strip, so the view has to find the
        // strip among its own children. This is the name a screen's strip must carry.
        strip->setObjectName(QStringLiteral("thumbnailsController"));
        MainViewerLayoutController stage;
        view.SeedStage(stage, c.options);
        EXPECT_EQ(strip->IsThumbnailsHidden(), c.stripOff) << c.what;
        // Checked apart from the hiding: a strip that is out of sight but still takes frames would
        // pass the line above and fail here.
        EXPECT_EQ(strip->CanReceiveFrames(), !c.stripOff) << c.what;
    }
    Configuration::RemoveProperty(Configuration::LayoutThumbnailsModeConfigKey);
    Configuration::RemoveProperty(Configuration::LayoutMaxThumbnailsCountConfigKey);
}

// The screens are trees of plain items with nothing but object names, so the search is tested on
// names and places alone, without loading a document.
TEST(LiveRoomViewControllerTest, EachRoomModeNamesTheObjectsItsScreenNeeds)
{
    // Names in present lie anywhere under the root and those in onStage under the stage's wrapper.
    // The list in missing is compared as a whole, so its order counts too.
    struct Case {
        const char* what;
        RoomMode mode;
        bool assetLibrary;
        std::vector<const char*> present, onStage;
        QStringList missing;
    };
    // The lists build on each other: five names for every mode, four more for a screen with side
    // panels, and one more with the asset library. The stream-only row that has the library turned
    // on still passes with the first five, so that mode does not ask for the library's panel.
    const std::vector<const char*> always = {"topMenuController",     "toolBarController",
                                             "thumbnailsController",  "recordingWarningPopup",
                                             "mainViewerLayoutController"};
    std::vector<const char*> panels = always;
    panels.insert(panels.end(), {"activeSpeakerDrawingsCanvas", "drawSidePanelController", "participantListController",
                                 "waitingParticipantNotifications"});
    std::vector<const char*> library = panels;
    library.push_back("damSidePanelController");
    const std::vector<const char*> stage = {"playBarController", "watermarkOverlayController"};
    // In the row without panels the screen has only the five basic names, and the four that the
    // second list adds are expected back in the order in which they were added.
    const Case cases[] = {
        {"conference, whole", RoomMode::Conference, false, panels, stage, {}},
        {"conference without the stage's watermark", RoomMode::Conference, false, panels, {"playBarController"},
         {"watermarkOverlayController"}},
        {"conference without panels", RoomMode::Conference, false, always, stage,
         {"activeSpeakerDrawingsCanvas", "drawSidePanelController", "participantListController",
          "waitingParticipantNotifications"}},
        {"with the asset library, whole", RoomMode::Conference, true, library, stage, {}},
        {"with the asset library, without its panel", RoomMode::Conference, true, panels, stage,
         {"damSidePanelController"}},
        {"view-only, whole", RoomMode::ViewOnly, false, panels, stage, {}},
        // The chat panel is never needed.
        {"recording without its strip", RoomMode::Recording, false,
         {"topMenuController", "toolBarController", "recordingWarningPopup", "mainViewerLayoutController",
          "activeSpeakerDrawingsCanvas", "drawSidePanelController", "participantListController",
          "waitingParticipantNotifications"},
         stage, {"thumbnailsController"}},
        // A stream-only screen has no side panels to miss, nor the stage's watermark.
        {"stream-only", RoomMode::StreamOnly, true, always, {"playBarController"}, {}},
        {"stream-only without its stage's bar", RoomMode::StreamOnly, false, always, {}, {"playBarController"}},
    };
    for (const Case& c : cases) {
        // The root lives on the stack and owns the items made below it, so a row's whole tree goes
        // at the end of its pass.
        QQuickItem root;
        for (const char* name : c.present) {
            auto* child = new QQuickItem(&root);
            // Nested: the screen's controllers lie anywhere in its tree.
            auto* inner = new QQuickItem(child);
            inner->setObjectName(QLatin1String(name));
        }
        // The wrapper hangs below an unnamed item, and its own named items lie two levels down, so
        // neither can be found by looking at direct children only.
        auto* wrapper = new QQuickItem(new QQuickItem(&root));
        wrapper->setObjectName(QStringLiteral("activeSpeakerWrapper"));
        for (const char* name : c.onStage)
            (new QQuickItem(new QQuickItem(wrapper)))->setObjectName(QLatin1String(name));
        // A tile's play bar and watermark elsewhere are not the stage's.
        auto* tile = new QQuickItem(&root);
        // Every row gets both names here, including the rows whose stage lacks one. A search for
        // the stage's parts over the whole tree would find these and report nothing missing,
        // failing the row without the stage's watermark.
        for (const char* name : stage)
            (new QQuickItem(tile))->setObjectName(QLatin1String(name));
        EXPECT_EQ(LiveRoomViewController::FindMissingObjectNames(root, c.mode, c.assetLibrary), c.missing) << c.what;
    }
}

// The real screen of a conference room: whole, it takes the room's streams and its stage decides; with
// one needed part gone (the stage's watermarks), it stays uninitialised and takes nothing of the room.
TEST(LiveRoomViewControllerTest, AScreenWithAPartMissingFollowsNothingOfTheRoom)
{
    // The engine is declared outside the loop because it must outlive the components and screens
    // made from it, and it has to be prepared before a document is loaded.
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    const std::string alice = Halvoren::Test::ParticipantId("alice");
    for (const bool whole : {true, false}) {
        QQmlComponent component(&engine, QUrl(u"qrc:/halvoren/gui/components/LiveRoom/LiveRoomView.qml"_qs));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The cast gives null for a root of another type, which the assertion below catches. The
        // caller owns the created object; the pointer is declared after the component, so the
        // screen is destroyed first.
        std::unique_ptr<LiveRoomViewController> screen(
            qobject_cast<LiveRoomViewController*>(component.beginCreate(engine.rootContext())));
        ASSERT_TRUE(screen);
        component.completeCreate();
        auto* stage = screen->findChild<QQuickItem*>(u"activeSpeakerWrapper"_qs);
        ASSERT_NE(stage, nullptr);
        // Looked up below the wrapper and not in the whole screen, since a tile can have an object
        // of the same name.
        auto* watermark = stage->findChild<QObject*>(u"watermarkOverlayController"_qs);
        ASSERT_NE(watermark, nullptr) << "the stage has its watermarks";
        // Clearing the name is enough to make the part missing, because parts are found by name.
        // The object itself stays, so the two passes differ in nothing else.
        if (!whole)
            watermark->setObjectName(QString());
        const std::shared_ptr<LiveRoom> room = LiveRoom::Create();
        room->StartInit();
        room->SetUserID(Halvoren::Test::UserId("me"));

        // The screen is wired while the room has no stream yet, so the controller looked for below
        // can only come from following the room and not from a first fill.
        EXPECT_EQ(screen->Wire({}, room, false), whole) << whole;
        EXPECT_EQ(screen->IsInitialised(), whole);
        room->AddStream(StreamItem::CreateIncoming(room, alice, "Alice", true));
        // Runs whatever the added stream has queued before the strip is read. Without it, the pass
        // with the missing part could succeed merely because nothing had been delivered yet.
        QCoreApplication::processEvents();
        const auto* strip = screen->GetThumbnailsController();
        auto* layout = screen->findChild<MainViewerLayoutController*>(u"mainViewerLayoutController"_qs);
        if (whole) {
            // A whole screen gets a controller for the new stream, and the room's stage is the
            // very layout object found in the screen, compared by pointer.
            ASSERT_NE(strip, nullptr);
            EXPECT_NE(strip->GetStreamController(alice), nullptr);
            EXPECT_EQ(room->GetStageLayout(), layout);
        } else {
            // Either no strip at all or a strip that does not know the stream counts as not
            // following, and the room must keep a stage other than the screen's.
            EXPECT_TRUE(strip == nullptr || strip->GetStreamController(alice) == nullptr);
            EXPECT_NE(room->GetStageLayout(), layout);
        }
        // The room is ended while the screen still exists, since the screen goes only at the end
        // of this pass.
        room->Terminate();
    }
    Configuration::RemoveProperty(Configuration::LayoutThumbnailsModeConfigKey);
    Configuration::RemoveProperty(Configuration::LayoutMaxThumbnailsCountConfigKey);
}

TEST(LiveRoomViewControllerTest, RecordingStatusNotices)
{
    using Notice = LiveRoomViewController::RecordingNotice;
    // The type and the start of the message are compared only in rows with a toast; in the others
    // they are fillers.
    struct Case {
        int status;
        bool toast;
        Toast::Type type;
        const char* startsWith;
        bool openWarning;
    };
    // A status leads to a toast, to the warning or to nothing. Status 4 is the one that opens the
    // warning, and it does so without a toast.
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
        // Only the beginning of the message is fixed, so the text after it can change without
        // touching this table.
        if (c.toast) {
            EXPECT_EQ(notice.type, c.type) << c.status;
            EXPECT_TRUE(notice.message.startsWith(QLatin1String(c.startsWith))) << c.status;
        }
    }
}

// Every dropdown panel and row that the room's documents make is placed in the scene: a default made
// only to be replaced by its user's own (a panel's row, a popup's panel) is made for nothing, and such
// defaults were half of the live room screen's objects. Nor do they make the questions a rare click
// asks, or the asset library's content, before they are needed.
TEST(LiveRoomViewControllerTest, TheRoomsDocumentsMakeNothingBeforeItIsNeeded)
{
    // The flag hasPanels guards the main check: a document in which no panel or row was recognised
    // would have nothing unplaced and pass without proving anything.
    struct Case {
        QString document;
        bool hasPanels;
        QStringList notYetMade;
    };
    const QStringList questions = {u"remoteControlConfirmation"_qs, u"deleteAllModal"_qs};
    const Case cases[] = {
        {LiveRoomViewController::DocumentFor(RoomMode::Conference), true,
         questions + QStringList{u"stageRemoveParticipantModal"_qs, u"damSidePanelFrame"_qs}},
        {LiveRoomViewController::DocumentFor(RoomMode::StreamOnly), true, questions},
        {u"components/Stream/Stream.qml"_qs, false, questions + QStringList{u"removeParticipantModal"_qs}},
    };
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    for (const Case& c : cases) {
        const std::string document = c.document.toStdString();
        QQmlComponent component(&engine, QUrl(u"qrc:/halvoren/gui/"_qs + c.document));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // The document is created on its own, with no room wired to it, so everything found below
        // was made by the document itself.
        const std::unique_ptr<QObject> made(component.create());
        ASSERT_TRUE(made) << document;
        int panelsAndRows = 0;
        QStringList unplaced;
        // This walks the object tree, which is not the visual one: a default that was replaced can
        // still be owned by its user while having no parent item, and that is how it is recognised
        // below.
        for (const QQuickItem* item : made->findChildren<QQuickItem*>()) {
            // The class name of a type defined in QML carries a generated suffix after an
            // underscore, so only its start is compared. The failure text cuts it there as well,
            // giving entries such as HVDropdownItem "Mute".
            const QString type = QString::fromLatin1(item->metaObject()->className());
            if (!type.startsWith(u"HVDropdownBase"_qs) && !type.startsWith(u"HVDropdownItem"_qs))
                continue;
            ++panelsAndRows;
            if (!item->parentItem())
                unplaced << type.section(u'_', 0, 0) + u" \""_qs + item->property("buttonText").toString() + u'"';
        }
        // Holds in both directions: the room documents must contain panels or rows, and the single
        // stream's document must contain none.
        EXPECT_EQ(panelsAndRows > 0, c.hasPanels) << document;
        // The message gives the full count but names only the first three, to stay readable when
        // many are unplaced.
        EXPECT_TRUE(unplaced.isEmpty()) << document << ": " << unplaced.size() << " made for nothing, "
                                        << unplaced.mid(0, 3).join(u", "_qs).toStdString();
        // The search goes through the whole object tree by name, so a question made early is found
        // at whatever depth it lies.
        for (const QString& name : c.notYetMade)
            EXPECT_EQ(made->findChild<QObject*>(name), nullptr) << document << ": " << name.toStdString();
    }
}

} // namespace
