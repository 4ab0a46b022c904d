// The draw side panel's controller on a test room: what each setter stores, saves and announces (in
// which order), the open flag as the room's drawing switch, remote control closing the panel, and a
// room gone leaving every setter inert.
#include <gtest/gtest.h>

#include <QDir>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "Utils.h"

#include "config/Configuration.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/DrawSidePanel/DrawSidePanelController.h"
#include "modules/Room/DrawingsManager.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Feature = Backend::RoomAccessEntity::BackendFeature;
namespace Config = Halvoren::Configuration;

namespace {

// The tests read and write the saved state under these keys directly, past the panel, so the
// strings must match the names the tool state is stored under.
constexpr const char* kPencilWidthKey = "DrawingsToolState.PencilStrokeWidth";
constexpr const char* kFontKey = "DrawingsToolState.FontFamilyName";

// Every signal of the panel's own class, by name, in the order raised.
class SignalLog : public QObject {
    Q_OBJECT
public:
    // Listens to everything the source's class declares as a signal, found through its
    // meta-object, so a signal added to the panel later is logged without a change here. The exact
    // comparisons of names in the tests then notice it.
    explicit SignalLog(QObject* source)
    {
        const QMetaObject* meta = source->metaObject();
        // indexOfSlot finds Record only because it is declared under Q_SLOTS in a Q_OBJECT class.
        // It takes no arguments, so signals with any parameter list can be connected to it.
        const QMetaMethod record = metaObject()->method(metaObject()->indexOfSlot("Record()"));
        // methodOffset skips what the base classes declare, so inherited signals such as destroyed
        // stay out of the log.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            if (meta->method(i).methodType() == QMetaMethod::Signal) {
                connect(source, meta->method(i), this, record);
            }
        }
    }
    std::vector<std::string> names;
    void Clear() { names.clear(); }

public Q_SLOTS:
    // sender and senderSignalIndex are meaningful only while a signal is being delivered to this
    // slot, so Record must not be called directly.
    void Record() { names.push_back(sender()->metaObject()->method(senderSignalIndex()).name().toStdString()); }
};

// Each test gets a fresh room and a fresh panel. SetUp leaves the panel unbound, so that a test
// can prepare the configuration or attach a log before SetRoom loads and announces the tools.
// Members are destroyed in reverse order, so the panel goes before the fixture's hold on the room.
class DrawSidePanelControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        room->SetRoomAccess(MakeAccess({Feature::AllowRoomDrawTool}, {}));
    }

    std::shared_ptr<TestRoom> room;
    DrawSidePanelController panel;
};

TEST_F(DrawSidePanelControllerTest, BindingTheRoomLoadsAndAnnouncesTheSavedTools)
{
    // Saved before SetRoom, because binding is what loads the tools; "Georgia" differs from the
    // default "Arial", so the check below can tell loading from defaults.
    Config::SetPropertyString(kFontKey, "Georgia");
    SignalLog log(&panel);
    panel.SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
    // The whole list is compared, so a missing, extra or reordered signal fails. The saved tools
    // come first and the room access last; OpenedChanged is absent because binding does not open
    // the panel.
    const std::vector<std::string> expected{"PrimaryColorChanged", "SecondaryColorChanged", "ShapeWidthChanged",
                                            "PencilWidthChanged",  "EraserWidthChanged",    "FontSizeChanged",
                                            "IsFontBoldChanged",   "IsFontItalicizedChanged", "FontNameChanged",
                                            "ComplexShapeChanged", "RoomAccessChanged"};
    EXPECT_EQ(log.names, expected);
    EXPECT_EQ(panel.GetFontName(), "Georgia");
    // This test saved only the font, so the width is the tool state's default of 10.
    EXPECT_EQ(panel.GetPencilWidth(), 10);
    EXPECT_EQ(panel.GetRoomAccess(), room->GetRoomAccess().get());
    EXPECT_FALSE(room->GetDrawings()->IsLocalDrawingEnabled()) << "loading pushes nothing";

    // A new access object of the room is announced.
    log.Clear();
    room->SetRoomAccess(MakeAccess({}, {}));
    EXPECT_EQ(log.names, std::vector<std::string>{"RoomAccessChanged"});
}

TEST_F(DrawSidePanelControllerTest, TheOpenFlagIsTheRoomsDrawingSwitchAndIsSavedOnlyOnChange)
{
    panel.SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
    // Both spies are made after SetRoom, so the counts below belong to SetIsOpened alone.
    QSignalSpy opened(&panel, &DrawSidePanelController::OpenedChanged);
    QSignalSpy drawing(room->GetDrawings().get(), &RoomDrawings::DrawingsEnabledChanged);

    panel.SetIsOpened(true);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(drawing.count(), 1);
    EXPECT_TRUE(room->DrawingsEnabled());
    EXPECT_EQ(Config::GetPropertyDouble(kPencilWidthKey, 0), 10) << "the whole state is saved";

    // Overwrites the saved width behind the panel's back while the panel still holds 10. Had the
    // repeated SetIsOpened(true) saved the state, the 3 would have turned back into 10.
    Config::SetPropertyDouble(kPencilWidthKey, 3);
    panel.SetIsOpened(true);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(Config::GetPropertyDouble(kPencilWidthKey, 0), 3) << "the same value saves nothing";

    panel.SetIsOpened(false);
    // The spy counts from its creation: one signal for opening, none for the repeat, one for
    // closing.
    EXPECT_EQ(opened.count(), 2);
    EXPECT_FALSE(room->DrawingsEnabled());
}

TEST_F(DrawSidePanelControllerTest, ClickShapeRemembersOnlyTheShapesGroupsChoice)
{
    panel.SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
    // Shapes 1 to 5 form the group whose last choice is remembered; 0, 6 and 7 are selected
    // without touching that choice.
    struct Case {
        int shape;
        bool complex;
    };
    const std::vector<Case> cases{{0, false}, {1, true}, {2, true}, {3, true},
                                  {4, true},  {5, true}, {6, false}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // Puts the remembered choice back to a known value, so no case depends on the one before.
        // Case 1 then clicks the very shape already remembered and still expects one signal: the
        // choice is announced without comparing.
        panel.SetComplexShapeSelected(DrawingsShapeType::Square);
        // Created after the reset above, whose own ComplexShapeChanged would otherwise be counted.
        QSignalSpy complexChanged(&panel, &DrawSidePanelController::ComplexShapeChanged);
        panel.clickShape(c.shape);
        EXPECT_EQ(static_cast<int>(room->GetDrawings()->GetDrawingsToolState().selectedShape), c.shape);
        EXPECT_EQ(static_cast<int>(panel.GetComplexShapeSelected()),
                  c.complex ? c.shape : static_cast<int>(DrawingsShapeType::Square));
        EXPECT_EQ(complexChanged.count(), c.complex ? 1 : 0);
        // The fallback of -1 matches no shape, so a key that was never written fails here. After
        // clicking 3 the saved value is 3; after clicking 6 it is still Square's.
        EXPECT_EQ(Config::GetPropertyInt("DrawingsToolState.ComplexSelectedShape", -1),
                  static_cast<int>(panel.GetComplexShapeSelected()));
    }
}

TEST_F(DrawSidePanelControllerTest, WidthsAreStoredAndSavedWithoutSignals)
{
    panel.SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
    // One row ties a setter to its getter, its field in the room's tool state and its
    // configuration key, so a setter wired to another tool's field or key fails. The panel speaks
    // in int while the state holds double.
    struct Case {
        const char* name;
        void (DrawSidePanelController::*set)(int);
        int (DrawSidePanelController::*get)() const;
        double DrawingsToolState::*field;
        const char* key;
    };
    const std::vector<Case> cases{
        {"pencil", &DrawSidePanelController::setDrawWidth, &DrawSidePanelController::GetPencilWidth,
         &DrawingsToolState::pencilStrokeWidth, kPencilWidthKey},
        {"shape", &DrawSidePanelController::setShapeWidth, &DrawSidePanelController::GetShapeWidth,
         &DrawingsToolState::shapeStrokeWidth, "DrawingsToolState.ShapeStrokeWidth"},
        {"eraser", &DrawSidePanelController::setEraserWidth, &DrawSidePanelController::GetEraserWidth,
         &DrawingsToolState::eraserStrokeWidth, "DrawingsToolState.EraserStrokeWidth"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log per case covers every signal of the panel's class, not just the width's own: a
        // setter called from the interface must raise none of them.
        SignalLog log(&panel);
        (panel.*c.set)(7);
        // The parentheses are needed, since a call binds tighter than the member-pointer operator.
        EXPECT_EQ((panel.*c.get)(), 7);
        EXPECT_EQ(room->GetDrawings()->GetDrawingsToolState().*c.field, 7);
        EXPECT_EQ(Config::GetPropertyDouble(c.key, 0), 7);
        EXPECT_TRUE(log.names.empty());
    }
}

TEST_F(DrawSidePanelControllerTest, FontsAndColours)
{
    // The list of fonts is there before any room is bound.
    EXPECT_EQ(panel.GetFonts().size(), 17);
    EXPECT_EQ(panel.GetFonts().front(), "Arial");
    EXPECT_EQ(panel.GetFonts().back(), "Verdana");
    panel.SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());

    QSignalSpy name(&panel, &DrawSidePanelController::FontNameChanged);
    // A made-up family is taken as it stands, without a check against the offered fonts. Its last
    // letter, U+00E9, becomes the two bytes C3 A9 in the configuration.
    panel.setFontFamily("Not A Family \u00e9");
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(panel.GetFontName(), "Not A Family \u00e9");
    EXPECT_EQ(Config::GetPropertyString(kFontKey, {}), "Not A Family \xc3\xa9") << "saved as UTF-8";

    QSignalSpy size(&panel, &DrawSidePanelController::FontSizeChanged);
    panel.setFontSize(48);
    EXPECT_EQ(size.count(), 1);
    EXPECT_EQ(panel.GetFontSize(), 48.0f);
    EXPECT_EQ(room->GetDrawings()->GetDrawingsToolState().fontSize, 48.0);

    QSignalSpy bold(&panel, &DrawSidePanelController::IsFontBoldChanged);
    QSignalSpy italic(&panel, &DrawSidePanelController::IsFontItalicizedChanged);
    panel.useBoldFont(true);
    panel.useItalicizedFont(true);
    EXPECT_EQ(bold.count(), 1);
    EXPECT_EQ(italic.count(), 1);
    EXPECT_TRUE(room->GetDrawings()->GetDrawingsToolState().bold);
    EXPECT_TRUE(room->GetDrawings()->GetDrawingsToolState().italic);

    QSignalSpy primary(&panel, &DrawSidePanelController::PrimaryColorChanged);
    panel.SetPrimaryColor(QColor(1, 2, 3));
    // The same colour again, which announces a second time; SetIsOpened, by contrast, ignores a
    // repeated value.
    panel.SetPrimaryColor(QColor(1, 2, 3));
    EXPECT_EQ(primary.count(), 2) << "colours are stored without comparing";
    // The live tool state keeps the alpha of 128, although a colour that is saved and loaded comes
    // back opaque.
    panel.SetSecondaryColor(QColor(4, 5, 6, 128));
    EXPECT_EQ(room->GetDrawings()->GetDrawingsToolState().primaryColor, QColor(1, 2, 3));
    EXPECT_EQ(room->GetDrawings()->GetDrawingsToolState().secondaryColor, QColor(4, 5, 6, 128));
}

TEST_F(DrawSidePanelControllerTest, TakingRemoteControlClosesAnOpenPanel)
{
    panel.SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
    QSignalSpy opened(&panel, &DrawSidePanelController::OpenedChanged);
    room->GetDataChannel()->AnnounceRemoteAppControlStarted();
    EXPECT_EQ(opened.count(), 0) << "closed already";

    panel.SetIsOpened(true);
    room->GetDataChannel()->AnnounceRemoteAppControlStarted();
    // One signal from opening and one from the remote control closing the panel.
    EXPECT_EQ(opened.count(), 2);
    EXPECT_FALSE(panel.GetIsOpened());
    EXPECT_FALSE(room->GetDrawings()->IsLocalDrawingEnabled());
}

TEST_F(DrawSidePanelControllerTest, WithoutARoomTheSettersAreInert)
{
    panel.SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
    panel.SetPrimaryColor(QColor(10, 20, 30));
    // Taken while the room still exists, as the values the setters must leave alone afterwards.
    const int pencilWidth = panel.GetPencilWidth();
    const QString font = panel.GetFontName();
    // Gives up the fixture's hold on the room while the panel stays bound. The setters go inert
    // only if the panel does not keep the room's parts alive itself, so it must look them up on
    // each use and cope with their being gone.
    room.reset();

    SignalLog log(&panel);
    panel.SetPrimaryColor(QColor(200, 0, 0));
    panel.setDrawWidth(30);
    panel.setFontFamily("Impact");
    panel.clickShape(3);
    panel.clearAll();
    EXPECT_EQ(panel.GetPrimaryColor(), QColor(10, 20, 30));
    EXPECT_EQ(panel.GetPencilWidth(), pencilWidth);
    EXPECT_EQ(panel.GetFontName(), font);
    EXPECT_EQ(panel.GetRoomAccess(), nullptr);

    panel.SetIsOpened(true);
    EXPECT_TRUE(panel.GetIsOpened()) << "the flag alone is kept";
    panel.SetComplexShapeSelected(DrawingsShapeType::Circle);
    // The log has run since the room went, so this one entry also proves that SetIsOpened(true)
    // changed the flag without OpenedChanged, and that clickShape(3) announced nothing.
    EXPECT_EQ(log.names, std::vector<std::string>{"ComplexShapeChanged"});
}

// The panel as the live room places it, bound to a room and opened through its controller: it slides
// in at the live room's left edge and shows the saved tools; the text options open beside the rows.
TEST_F(DrawSidePanelControllerTest, OpensAtTheLiveRoomsLeftEdge)
{
    // Locals are destroyed in reverse order: the window, the root item, the component and last the
    // engine, which has to outlive the objects made with it.
    QQmlEngine engine;
    GUI::PrepareQmlEngine(engine);
    QQmlComponent component(&engine);
    // The left margin of 15 is the x the opened panel must reach below. The rectangle has the same
    // size as the window.
    component.setData(R"(
        import QtQuick
        import gui
        Rectangle {
            id: liveRoom
            width: 520; height: 640
            color: "#1b1d21"
            DrawSidePanel {
                anchors.top: parent.top; anchors.bottom: parent.bottom
                anchors.margins: 10; anchors.leftMargin: 15
            }
        })",
                      QUrl());
    // create hands ownership to the caller and returns null when the QML fails to load, in which
    // case errorString tells why.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* scene = qobject_cast<QQuickItem*>(root.get());
    auto* controller = scene->findChild<DrawSidePanelController*>("drawSidePanelController");
    ASSERT_NE(controller, nullptr);
    QQuickWindow window;
    window.resize(520, 640);
    // Sets the visual parent only; the unique_ptr still owns the scene.
    scene->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Config::SetPropertyString(kFontKey, "DejaVu Sans");
    controller->SetRoom(room->GetDrawings(), room->GetInformation(), room->GetDataChannel());
    // Qt Test's own checks would only return from a failing test here; these report it.
    ASSERT_TRUE(WaitFor([&] { return controller->x() < 0; })) << "closed: out of view, left of the live room, not at "
                                                              << controller->x();
    EXPECT_EQ(controller->findChild<QQuickItem*>("textRow"), nullptr) << "the content is made when first opened";
    controller->SetIsOpened(true);
    EXPECT_TRUE(room->DrawingsEnabled());
    // The panel slides, so its position is polled until it settles at the margin rather than read
    // once.
    ASSERT_TRUE(WaitFor([&] { return controller->x() == 15.0; }))
        << "opened: at the live room's left edge, inside the margin the room gives it, not at " << controller->x();
    EXPECT_EQ(controller->width(), 180);

    auto* textRow = controller->findChild<QQuickItem*>("textRow");
    ASSERT_NE(textRow, nullptr);
    // Raises the row's signal by name, as its type exists only in QML. No mouse position is
    // involved, so the layout can change without breaking this step.
    QMetaObject::invokeMethod(textRow, "clicked");
    EXPECT_EQ(controller->GetSelectedShape(), DrawingsShapeType::Text);
    auto* textOptions = controller->findChild<QQuickItem*>("textDropdown");
    ASSERT_NE(textOptions, nullptr);
    // isVisible is true only if the item's ancestors are visible too.
    EXPECT_TRUE(textOptions->isVisible());

    // QImage::save does not create missing directories.
    QDir().mkpath(HALVOREN_SCREENSHOT_DIR);
    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/draw-side-panel-open.png")))
        << image.width() << "x" << image.height() << " format " << image.format();

    // Once made, the content moves the panel out and in again.
    controller->SetIsOpened(false);
    EXPECT_TRUE(WaitFor([&] { return controller->x() < 0; })) << "closed again, not at " << controller->x();
    controller->SetIsOpened(true);
    EXPECT_TRUE(WaitFor([&] { return controller->x() == 15.0; })) << "opened again, not at " << controller->x();
}

} // namespace

#include "DrawSidePanelControllerTest.moc"
