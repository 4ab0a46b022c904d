// The integration window's card settings form, clicked on the X server under openbox and drawn on
// lavapipe with a loopback card present: its settings button shows the form in place of the summary
// (the window grows to hold it) and hides it again, and the window closes with the form open. The
// screen is tall enough for the grown window below the application's corner.
#include <QDir>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "NativeWindowUtils.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "support/gui/PersonAtTheScreen.h"
#include "support/gui/WindowImage.h"
#include "support/videocard/LoopbackCards.h"
#include "windows/AppIntegrationsModal/AppIntegrationsController.h"
#include "windows/AppIntegrationsModal/AppIntegrationsModal.h"
#include "modules/RoomDialogs/RoomDialogs.h"

using Halvoren::Test::WaitFor;

namespace {

class AppIntegrationsCardFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Away from where the windows come, so no hover changes what is drawn.
        Halvoren::Test::PersonAtTheScreen(Halvoren::Test::Pace{0, 0, 0, 0}).MoveTo(QPoint(1270, 1010));
        ASSERT_TRUE(Halvoren::Test::StartLoopbackCards());
        Halvoren::Loopback::CardSpec spec;
        spec.name = "Edit Out";
        Halvoren::Test::LoopbackCards()->AddCard(spec);
        application = editor.Window(100, 0, 900, 980, 0x30343a);
        const char title[] = "DaVinci Resolve - Project";
        editor.SetProperty(application, "_NET_WM_NAME", editor.Atom("UTF8_STRING"), 8, title, int(std::strlen(title)));
        ASSERT_TRUE(WaitFor([&] { return NativeWindowUtils::IsTopMostWindow(application); }, 10000));
        room = LiveRoom::Create();
        room->SetRoomName("Card form");
        modal = AppIntegrationsModal::Create(int(application), room->GetRoomDialogs(), AppIntegrationType::DavinciResolve);
        ASSERT_TRUE(modal);
        modal->show();
        modal->SetTransparent(true);
        ASSERT_TRUE(WaitFor([&] { return modal->IsQmlReady() && modal->GetController() != nullptr; }, 20000));
        ASSERT_TRUE(WaitFor([&] { return Item("deckLinkSettingsButton") && Item("deckLinkSettingsButton")->isVisible(); },
                            20000))
            << "the card never made the window's choice";
        ASSERT_TRUE(WaitFor([&] { return modal->position() != QPoint(0, 0); }));
        // Drawn on the X server, with the button laid out at the room row's right end.
        ASSERT_TRUE(WaitFor(
            [&] {
                const QImage shown = Halvoren::Test::ReadWindowImage(modal->winId(), QRect(QPoint(0, 0), modal->size()));
                return !shown.isNull() && QColor(shown.pixel(10, 200)) == QColor(0x0f, 0x0f, 0x0f) &&
                       ButtonCentre().x() > modal->width() / 2;
            },
            20000))
            << "the window never reached the screen";
    }
    void TearDown() override
    {
        if (modal)
            modal->close();
        EXPECT_TRUE(WaitFor([&] { return modal.isNull(); }));
        Halvoren::Test::LoopbackCards()->Reset();
    }

    QQuickItem* Item(const char* name) const
    {
        return modal && modal->GetController()
                   ? modal->GetController()->findChild<QQuickItem*>(QString::fromUtf8(name))
                   : nullptr;
    }
    QQuickItem* Form() const { return Item("deckLinkSettingsContent"); }
    bool Shown() const
    {
        return Form() && Form()->isVisible() && !Item("selectedSettings")->isVisible() && modal->height() == 700;
    }
    bool Hidden() const
    {
        return !Form() && Item("selectedSettings")->isVisible() && modal->height() == 331 &&
               !Item("deckLinkSettingsController")->isVisible();
    }
    std::string State() const
    {
        return std::string("form ") + (Form() ? "made" : "none") + ", shown " +
               (Item("deckLinkSettingsController")->isVisible() ? "yes" : "no") + ", summary " +
               (Item("selectedSettings")->isVisible() ? "shown" : "hidden") + ", window height " +
               std::to_string(modal->height()) + ", content height " +
               std::to_string(int(modal->GetController()->height()));
    }
    QPoint ButtonCentre() const
    {
        QQuickItem* button = Item("deckLinkSettingsButton");
        return button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    }
    void ClickSettings() { person.ClickAt(modal->position() + ButtonCentre()); }

    Halvoren::Test::XWindowClient editor;
    xcb_window_t application = 0;
    std::shared_ptr<LiveRoom> room;
    QPointer<AppIntegrationsModal> modal;
    Halvoren::Test::PersonAtTheScreen person{Halvoren::Test::Pace{120, 60, 60, 60}};
};

TEST_F(AppIntegrationsCardFormTest, TheSettingsButtonShowsAndHidesTheForm)
{
    ASSERT_TRUE(Hidden());
    ClickSettings();
    ASSERT_TRUE(WaitFor([&] { return Shown(); }, 10000)) << "the form never showed: " << State();
    // The form is the window's card settings, without import and export.
    auto* settings = qobject_cast<DeckLinkSettingsController*>(Item("deckLinkSettingsController"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(Form()->property("deckLinkSettingsController").value<QObject*>(), settings);
    EXPECT_TRUE(Form()->property("hideImportExport").toBool());
    EXPECT_EQ(settings->GetDeviceLabel(), QStringLiteral("Edit Out"));
    // Made after the card list came, the form still shows the chosen card.
    EXPECT_TRUE(WaitFor([&] { return Item("deviceComboBox")->property("displayText").toString() == "Edit Out"; }))
        << Item("deviceComboBox")->property("displayText").toString().toStdString();
    EXPECT_TRUE(Item("approximateGammaToggle")->property("checked").toBool());
    EXPECT_TRUE(Item("tessalineToggle")->property("checked").toBool());
    EXPECT_FALSE(Item("enhanceQualityToggle")->property("checked").toBool());

    // On the X server: the window's full height drawn, the form's rows below the room name.
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    QImage shown;
    QImage before;
    int still = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = Halvoren::Test::ReadWindowImage(modal->winId(), QRect(QPoint(0, 0), modal->size()));
            if (shown.isNull() || shown.height() != 700)
                return false;
            still = shown == before ? still + 1 : 0;
            before = shown;
            return still >= 10;
        },
        20000))
        << "the grown window never settled on the screen";
    modal->screen()->grabWindow(0, 0, 0, 1280, 1024).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/app-integrations-card-form.png"));

    ClickSettings();
    EXPECT_TRUE(WaitFor([&] { return Hidden(); }, 10000)) << "the form never hid";
    ClickSettings();
    EXPECT_TRUE(WaitFor([&] { return Shown(); }, 10000)) << "the form did not show a second time";
}

// The form's switches in the window as a person meets them: each stands on its label's line, the
// labels are whole at the window's width, the left ones share one edge, and a click on each switch
// turns its setting over.
TEST_F(AppIntegrationsCardFormTest, TheSwitchesStandOnTheirLabelsAndTurnTheirSettings)
{
    ClickSettings();
    ASSERT_TRUE(WaitFor([&] { return Shown(); }, 10000)) << State();
    auto* settings = qobject_cast<DeckLinkSettingsController*>(Item("deckLinkSettingsController"));
    ASSERT_NE(settings, nullptr);
    struct Case {
        const char* row;
        const char* toggle;
        const char* setting;
    };
    const Case cases[] = {
        {"approximateGammaRow", "approximateGammaToggle", "allowApproximateGamma"},
        {"tessalineRow", "tessalineToggle", "enableTessalineScaling"},
        {"enhanceQualityRow", "enhanceQualityToggle", "enhanceQuality"},
    };
    const auto sceneRect = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // Laid out once the form's boxes have their entries.
    QTest::qWait(500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        QQuickItem* row = Item(c.row);
        QQuickItem* toggle = Item(c.toggle);
        ASSERT_TRUE(row && toggle);
        auto* label = row->findChild<QQuickItem*>(QStringLiteral("switchLabel"));
        auto* knob = toggle->findChild<QQuickItem*>(QStringLiteral("knob"));
        ASSERT_TRUE(label && knob);
        EXPECT_EQ(label->property("lineCount").toInt(), 1) << label->property("text").toString().toStdString();
        EXPECT_FALSE(label->property("truncated").toBool()) << "cut at " << label->width();
        // Where the label's first line is drawn in its box.
        const QRectF box = sceneRect(label);
        const qreal content = label->property("contentHeight").toReal();
        const int lines = std::max(1, label->property("lineCount").toInt());
        const int alignment = label->property("verticalAlignment").toInt();
        const qreal top = alignment == Qt::AlignBottom ? box.height() - content
                          : alignment == Qt::AlignVCenter ? (box.height() - content) / 2 : 0;
        const qreal firstLine = box.top() + top + content / lines / 2;
        EXPECT_NEAR(sceneRect(knob).center().y(), firstLine, 1.0) << "the switch is off its label's line";
        EXPECT_LE(sceneRect(label).right(), sceneRect(Form()).right() + 0.5) << "the label runs out of the form";

        const bool before = settings->property(c.setting).toBool();
        person.ClickAt(modal->position() + sceneRect(knob).center().toPoint());
        EXPECT_TRUE(WaitFor([&] { return settings->property(c.setting).toBool() != before; }, 5000))
            << "a click on the switch changed nothing";
        EXPECT_TRUE(WaitFor([&] { return toggle->property("checked").toBool() != before; }));
    }
    EXPECT_DOUBLE_EQ(sceneRect(Item("approximateGammaToggle")).x(), sceneRect(Item("enhanceQualityToggle")).x())
        << "the left switches do not line up";

    // On the X server each knob shows its new position: white where the setting is on.
    QImage shown;
    const auto knobShown = [&](const Case& c) {
        QQuickItem* knob = Item(c.toggle)->findChild<QQuickItem*>(QStringLiteral("knob"));
        const QPoint centre = sceneRect(knob).center().toPoint();
        const bool white = shown.rect().contains(centre) && qGreen(shown.pixel(centre)) > 0xe0;
        return white == settings->property(c.setting).toBool();
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            shown = Halvoren::Test::ReadWindowImage(modal->winId(), QRect(QPoint(0, 0), modal->size()));
            return !shown.isNull() && std::all_of(std::begin(cases), std::end(cases), knobShown);
        },
        10000))
        << "the screen does not show the switches as they are";
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    shown.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/app-integrations-card-form-switches.png"));
}

// The window goes while its form is shown and the card capture behind the summary runs.
TEST_F(AppIntegrationsCardFormTest, TheWindowClosesWithTheFormShown)
{
    ClickSettings();
    ASSERT_TRUE(WaitFor([&] { return Shown(); }, 10000));
    // A card arriving re-reads the form while it closes.
    Halvoren::Loopback::CardSpec spec;
    spec.name = "Edit Out 2";
    Halvoren::Test::LoopbackCards()->AddCard(spec);
    modal->close();
    EXPECT_TRUE(WaitFor([&] { return modal.isNull(); }));
}

} // namespace
