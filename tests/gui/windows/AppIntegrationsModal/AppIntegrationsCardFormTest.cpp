// The integration window's card settings form, clicked on the X server under openbox and drawn on
// lavapipe with a loopback card present: its settings button shows the form in place of the summary
// (the window grows to hold it) and hides it again, and the window closes with the form open. The
// screen is tall enough for the grown window below the application's corner.
#include <QDir>
#include <QQuickItem>
#include <QScreen>
#include <gtest/gtest.h>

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
        modal = AppIntegrationsModal::Create(int(application), room, AppIntegrationType::DavinciResolve);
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
                return !shown.isNull() && QColor(shown.pixel(10, 200)) == QColor(0x1f, 0x1f, 0x1f) &&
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
