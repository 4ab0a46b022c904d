// The screen-share source list in the real main window under Xvfb with a window manager: its order
// and selection across reloads (as tables fed straight to the update), a screen and a window with one
// number kept apart, a window of the test listed and its tile given a picture by the core's own
// capture, and tiles whose source is gone taken off with their capture.
#include <gtest/gtest.h>

#include <QDir>
#include <QPromise>
#include <QQuickItem>
#include <QSignalSpy>

#include <stdexcept>

#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewItemController.h"
#include "modules/RoomDialogs/RoomDialogs.h"
#include "modules/StreamModals/Screenshare/ScreensharePreviewListModel.h"
#include "room/stream/ScreenCapturePreview.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"
#include "support/XWindowClient.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

using Model = ScreensharePreviewListModel;
using Sources = Model::Sources;

class ScreensharePreviewListTest : public ::testing::Test {
protected:
    // One window for the suite: made before the first case, gone before the application.
    static void TearDownTestSuite()
    {
        room.reset();
        window.reset();
    }

    void SetUp() override
    {
        if (!window) {
            window = MainWindow::Create(0ULL);
            window->resize(1100, 600);
            window->show();
            ASSERT_TRUE(WaitFor([] { return window->IsQmlReady(); }));
            room = window->InitLiveRoom();
        }
        room->SetScreenCapturePreview(preview);
        model = std::make_shared<Model>(window);
        // The tiles take the room's thumbnail service from the dialogs that opened their list.
        model->SetHost(room->GetRoomDialogs());
        model->SetListParentItem(window->GetRoot());
    }
    void TearDown() override
    {
        model.reset();
        room->SetScreenCapturePreview(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Names and kinds of the listed tiles, in their order: "s:" a screen, "w:" a window.
    static QStringList Listed(const Model& model)
    {
        QStringList listed;
        for (auto* tile : model.GetPreviews())
            listed.append((tile->GetIsWindow() ? u"w:"_qs : u"s:"_qs) + tile->GetName());
        return listed;
    }
    static ScreensharePreviewItemController* Tile(const Model& model, int id, bool isWindow)
    {
        for (auto* tile : model.GetPreviews())
            if (tile->GetSourceID() == id && tile->GetIsWindow() == isWindow)
                return tile;
        return nullptr;
    }

    inline static std::shared_ptr<MainWindow> window;
    inline static std::shared_ptr<LiveRoom> room;
    std::shared_ptr<ScreenCapturePreview> preview = std::make_shared<ScreenCapturePreview>();
    std::shared_ptr<Model> model;
};

TEST_F(ScreensharePreviewListTest, NamesSortAsBytesWithinEachKind)
{
    const Sources sorted = Model::Sorted({{1, "display"}, {2, "Display"}, {3, "Displayport"}, {4, "Disp"},
                                          {5, "\xC3\x89" "cran"}, {6, "Zed"}});
    std::vector<std::string> names;
    for (const auto& [id, name] : sorted)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Disp", "Display", "Displayport", "Zed", "display", "\xC3\x89" "cran"}));
}

// Steps of reloads and clicks, each with the list, the selection and the signals it must leave.
TEST_F(ScreensharePreviewListTest, OrderAndSelectionAcrossReloads)
{
    QStringList signals_;
    QObject::connect(model.get(), &Model::SelectedItemChanged, [&] { signals_.append(u"selected"_qs); });
    QObject::connect(model.get(), &Model::PreviewsChanged, [&] { signals_.append(u"previews"_qs); });
    auto selected = [&]() -> QString {
        const auto item = model->GetSelectedItem();
        if (!item)
            return {};
        return (item->isWindow ? u"w:"_qs : u"s:"_qs) + QString::fromStdString(item->name);
    };
    auto highlighted = [&] {
        QStringList on;
        for (auto* tile : model->GetPreviews())
            if (tile->GetIsSelected())
                on.append(tile->GetName());
        return on;
    };

    model->UpdateSources({}, {});
    EXPECT_TRUE(model->GetPreviews().isEmpty());
    EXPECT_EQ(signals_, (QStringList{u"selected"_qs, u"previews"_qs})) << "an empty list still reports both";

    signals_.clear();
    model->UpdateSources({{0, "Main display"}}, {{11, "Editor"}, {12, "Browser"}});
    EXPECT_EQ(Listed(*model), (QStringList{u"s:Main display"_qs, u"w:Editor"_qs, u"w:Browser"_qs}))
        << "screens first, each kind in the order given";
    EXPECT_EQ(signals_, (QStringList{u"selected"_qs, u"previews"_qs})) << "no selection: reported as well";
    ScreensharePreviewItemController* editor = Tile(*model, 11, true);
    ASSERT_NE(editor, nullptr);

    // A click on a tile chooses it; a second click on it changes nothing.
    signals_.clear();
    editor->SetIsSelected(true);
    EXPECT_EQ(selected(), u"w:Editor"_qs);
    EXPECT_EQ(highlighted(), QStringList{u"Editor"_qs});
    Tile(*model, 12, true)->SetIsSelected(true);
    EXPECT_EQ(selected(), u"w:Browser"_qs);
    EXPECT_EQ(highlighted(), QStringList{u"Browser"_qs}) << "the other tile lets go";
    signals_.clear();
    Tile(*model, 12, true)->SetIsSelected(true);
    model->SelectItem(12, true);
    EXPECT_TRUE(signals_.isEmpty()) << "choosing the chosen one again is silent";

    // A reload that still lists the choice keeps it and its tile, and the tile keeps its first name;
    // the list reports the reload, the selection does not.
    model->UpdateSources({{0, "Main display"}}, {{12, "Browser - new tab"}, {11, "Editor - scene 2"}, {13, "Mail"}});
    EXPECT_EQ(Listed(*model), (QStringList{u"s:Main display"_qs, u"w:Browser"_qs, u"w:Editor"_qs, u"w:Mail"_qs}));
    EXPECT_EQ(Tile(*model, 11, true), editor) << "a source that stays keeps its tile";
    EXPECT_EQ(signals_, QStringList{u"previews"_qs});
    EXPECT_EQ(selected(), u"w:Browser"_qs) << "the choice keeps the name it was made with";
    EXPECT_EQ(highlighted(), QStringList{u"Browser"_qs});
    // Chosen after the rename: the new name is what the choice records.
    editor->SetIsSelected(true);
    EXPECT_EQ(selected(), u"w:Editor - scene 2"_qs);

    // The chosen source goes: nothing is chosen, and that is reported before the list.
    signals_.clear();
    model->UpdateSources({{0, "Main display"}}, {{13, "Mail"}});
    EXPECT_FALSE(model->GetSelectedItem());
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(signals_, (QStringList{u"selected"_qs, u"previews"_qs}));

    // Choosing what is not listed leaves nothing chosen; so does an empty choice.
    model->SelectItem(13, true);
    signals_.clear();
    model->SelectItem(99, true);
    EXPECT_FALSE(model->GetSelectedItem());
    EXPECT_EQ(signals_, QStringList{u"selected"_qs});
    model->SetSelectedItem(Model::Item{13, "Mail", true});
    EXPECT_EQ(selected(), u"w:Mail"_qs);
    model->SetSelectedItem(std::nullopt);
    EXPECT_FALSE(model->GetSelectedItem());
    EXPECT_TRUE(highlighted().isEmpty());
}

// Screens and windows are numbered apart: screen 5 and window 5 are two tiles, and choosing one of
// them chooses that one only, also across a reload that drops the other.
// Window titles are other applications' text: a tile shows markup in one literally.
TEST_F(ScreensharePreviewListTest, MarkupInAWindowTitleShowsLiterally)
{
    const std::string title = "<b>Editor</b><img src=\"http://127.0.0.1:9/t.png\">";
    model->UpdateSources({}, {{31, title}});
    ScreensharePreviewItemController* tile = Tile(*model, 31, true);
    ASSERT_NE(tile, nullptr);
    int shown = 0;
    QList<QQuickItem*> items{tile};
    while (!items.isEmpty()) {
        QQuickItem* item = items.takeLast();
        items << item->childItems();
        if (item->property("text").toString() != QString::fromStdString(title) || !item->property("textFormat").isValid())
            continue;
        ++shown;
        EXPECT_EQ(item->property("textFormat").toInt(), 0); // Text.PlainText
    }
    EXPECT_EQ(shown, 1);
}

TEST_F(ScreensharePreviewListTest, AScreenAndAWindowWithOneNumberAreTwoSources)
{
    model->UpdateSources({{5, "Side display"}}, {{5, "Editor"}});
    ASSERT_EQ(Listed(*model), (QStringList{u"s:Side display"_qs, u"w:Editor"_qs}));
    ScreensharePreviewItemController* screen = Tile(*model, 5, false);
    ScreensharePreviewItemController* editor = Tile(*model, 5, true);
    ASSERT_NE(screen, editor);
    editor->SetIsSelected(true);
    ASSERT_TRUE(model->GetSelectedItem());
    EXPECT_TRUE(model->GetSelectedItem()->isWindow);
    EXPECT_EQ(model->GetSelectedItem()->name, "Editor");
    EXPECT_FALSE(screen->GetIsSelected());

    model->UpdateSources({}, {{5, "Editor"}});
    EXPECT_EQ(Tile(*model, 5, true), editor);
    EXPECT_TRUE(model->GetSelectedItem() && model->GetSelectedItem()->isWindow);
    EXPECT_FALSE(model->ItemExists(5, false));
    EXPECT_TRUE(model->ItemExists(5, true));

    // The window goes, a screen with its number comes: the choice does not pass to the screen.
    model->UpdateSources({{5, "Side display"}}, {});
    EXPECT_FALSE(model->GetSelectedItem());
    EXPECT_FALSE(Tile(*model, 5, false)->GetIsSelected());
}

// A window of the test is listed by the core, its tile shows the core's capture of it, and once the
// window is closed the next reload takes the tile off and ends its capture.
TEST_F(ScreensharePreviewListTest, AWindowIsListedGetsAPictureAndIsReleasedWhenItCloses)
{
    XWindowClient x;
    const xcb_window_t palette = x.Window(60, 60, 320, 200, 0x3070c0, false);
    const char title[] = "Palette of the test";
    xcb_change_property(x.Connection(), XCB_PROP_MODE_REPLACE, palette, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    x.Map(palette);

    ScreensharePreviewItemController* tile = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        model->LoadSources();
        for (int i = 0; i < 20 && !tile; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            for (auto* listed : model->GetPreviews())
                if (listed->GetIsWindow() && listed->GetName() == u"Palette of the test"_qs)
                    tile = listed;
        }
        return tile != nullptr;
    })) << Listed(*model).join(u", "_qs).toStdString();
    EXPECT_FALSE(Listed(*model).filter(u"s:"_qs).isEmpty()) << "the screen is listed too";

    auto* video = tile->findChild<VideoFrameController*>(u"videoFrameController"_qs);
    ASSERT_NE(video, nullptr);
    EXPECT_FALSE(video->isVisible()) << "no picture before a capture";
    QSignalSpy switched(tile, &ScreensharePreviewItemController::IsCaptureEnabledChanged);
    tile->SetIsCaptureEnabled(true);
    tile->SetIsCaptureEnabled(true);
    EXPECT_EQ(switched.count(), 1);
    ASSERT_TRUE(tile->HasCapture());
    const std::string streamId = ScreenCapturePreview::PreviewStreamID(tile->GetSourceID(), true);
    EXPECT_TRUE(preview->IsCaptureAvailable(streamId));
    EXPECT_TRUE(WaitFor([&] { return video->isVisible(); }, 5000)) << "the tile shows the first frame";

    // As a person sees the tiles in a row, the window's chosen: its blue picture on the screen.
    tile->SetIsSelected(true);
    int column = 0;
    for (auto* listed : model->GetPreviews())
        listed->setPosition(QPointF(20 + 210 * column++, 20));
    QImage image;
    const QPoint inside = tile->mapToScene(QPointF(100, 80)).toPoint();
    const bool shown = WaitFor([&] {
        image = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        if (image.isNull() || !image.rect().contains(inside))
            return false;
        const QColor seen = image.pixelColor(inside);
        return seen.blue() > 150 && seen.red() < 90;
    });
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/screenshare-source-tiles.png"));
    EXPECT_TRUE(shown) << "the thumbnail shows the window's colour at " << inside.x() << "," << inside.y() << ": "
                       << image.pixelColor(inside).name().toStdString() << " in " << image.width() << "x"
                       << image.height() << " of a " << window->width() << "x" << window->height() << " window";

    // Closed: the next reload lists it no more, ends its capture and frees the tile.
    QPointer<ScreensharePreviewItemController> gone = tile;
    x.Destroy(palette);
    EXPECT_TRUE(WaitFor([&] {
        model->LoadSources();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        return !gone;
    })) << Listed(*model).join(u", "_qs).toStdString();
    EXPECT_FALSE(preview->IsCaptureAvailable(streamId));
}

TEST_F(ScreensharePreviewListTest, TheThumbnailSwitch)
{
    model->UpdateSources({}, {{7, "Notes"}});
    ScreensharePreviewItemController* tile = Tile(*model, 7, true);
    ASSERT_NE(tile, nullptr);
    QSignalSpy switched(tile, &ScreensharePreviewItemController::IsCaptureEnabledChanged);
    // Off without a capture: only the flag.
    tile->SetIsCaptureEnabled(true);
    tile->SetIsCaptureEnabled(false);
    EXPECT_EQ(switched.count(), 2);
    EXPECT_FALSE(tile->GetIsCaptureEnabled());

    // A tile made while the room had no thumbnail service never captures.
    room->SetScreenCapturePreview(nullptr);
    model->UpdateSources({}, {{7, "Notes"}, {8, "Terminal"}});
    ScreensharePreviewItemController* late = Tile(*model, 8, true);
    ASSERT_NE(late, nullptr);
    late->SetIsCaptureEnabled(true);
    EXPECT_TRUE(late->GetIsCaptureEnabled());
    EXPECT_FALSE(late->HasCapture());
}

// A reload whose window query fails leaves the list as it was and says why in the log.
TEST_F(ScreensharePreviewListTest, AFailedListingChangesNothingAndIsLogged)
{
    auto failing = std::make_shared<Model>(window, [](bool windows) {
        QPromise<Sources> promise;
        promise.start();
        if (windows)
            promise.setException(std::make_exception_ptr(std::runtime_error("the display went away")));
        else
            promise.addResult(Sources{{0, "Main display"}});
        promise.finish();
        return promise.future();
    });
    failing->UpdateSources({{0, "Main display"}}, {{3, "Editor"}});
    QSignalSpy reloaded(failing.get(), &Model::PreviewsChanged);
    LogTail log;
    failing->LoadSources();
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Listing the windows to share failed: the display went away"); }))
        << log.Text();
    QCoreApplication::processEvents();
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_EQ(Listed(*failing), (QStringList{u"s:Main display"_qs, u"w:Editor"_qs}));
}

} // namespace
} // namespace Halvoren::Test
