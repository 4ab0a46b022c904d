// The service's alerts as a person meets them (real main window on Xvfb + lavapipe, the core's alerts
// service on the fake service): the model under Qt's model tester through growing, shrinking and empty
// lists (an empty list used to be announced as an insertion, which Qt asserts on), the button's count,
// dismissal with its loading row, its failure (row restored, one error toast), the empty and loading
// texts, rows that ignore clicks, texts shown as they are, and the one popup an outside click leaves open.
#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AlertsService.h"
#include "modules/Alerts/AlertsControllers.h"
#include "modules/ModalDialogs/ModalDialogController.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"
#include "support/gui/SignedInWindow.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Backend::AlertEntity;
using Halvoren::Backend::AlertsService;
using Halvoren::Backend::AvailableAlerts;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace {

// Runs the real main window against a fake HTTP service and checks what the alerts list, its
// button and the toasts show. The suite creates the application, the fake service and the host
// once, while each test gets a fresh window with the alerts popup already open. Static flags and
// the served array steer the fake's replies, so a test can hold a request, look at the state in
// between, and then release the reply. Data goes from the fake through the shared alerts service
// into the list model and from there into QML rows, which appear later than the model's change, so
// tests wait for them.
const QString kActives = QStringLiteral("/admin-api/api/alerts/actives");

QJsonObject Alert(const char* id, const char* message)
{
    // The period from 2024 to 2099 spans the time of the run, so the dates do not make an alert
    // expired or still to come.
    return QJsonObject{{"id", id}, {"message", message}, {"begins_at", "2024-01-01T00:00:00Z"}, {"expires_at", "2099-01-01T00:00:00Z"}};
}

class AlertsTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        fake->On("GET", kActives, [](const HT::ReceivedRequest&) -> std::optional<HT::FakeResponse> {
            // An empty optional leaves the request unanswered until the test calls AnswerStalled.
            // The flag is read for each request, so changing it affects later requests and not one
            // already held.
            if (holdFetches)
                return std::nullopt;
            return HT::FakeResponse::Data(actives);
        });
        // Takes a dismissal of whatever id by the end of its path. Other requests the window makes
        // get an empty array, so they do not hang.
        fake->SetFallback([](const HT::ReceivedRequest& request) -> std::optional<HT::FakeResponse> {
            if (request.url.path().endsWith(QStringLiteral("/dismiss"))) {
                // Holding is checked before failing, so with both flags set the request stalls.
                if (holdDismissals)
                    return std::nullopt;
                return failDismissals ? HT::FakeResponse::Errors(QJsonObject{{"message", "refused"}}, 500)
                                      : HT::FakeResponse::Data(QJsonObject{});
            }
            return HT::FakeResponse::Data(QJsonArray());
        });
        HT::PointTheClientAt(*fake);
        host = new HT::ShellTestHost(QUrl(QString::fromStdString(fake->BaseUrl())));
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    static void TearDownTestSuite()
    {
        // Taken down from the user to the used: the fetching stops and the window goes before the
        // host and the fake service they talk to are deleted, and the application goes last.
        AlertsService::Instance()->StopAlertsFetching();
        HalvorenApp::Instance()->DestroyMainWindow();
        delete host;
        delete fake;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        // The flags are static and outlive a test, so one left set, as the dismissal test leaves
        // its hold, would stall the next. The served array is not reset: a test must call Fetch to
        // know what the list holds.
        holdFetches = holdDismissals = failDismissals = false;
        // This point lies outside a 1024 by 640 window placed at the screen's origin, so the
        // pointer does not hover over a row.
        QCursor::setPos(1270, 890);
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(1024, 640);
        window->show();
        // The lookups below search the loaded QML tree, so they must wait for it. A failed
        // assertion here makes gtest skip the test's body but still run TearDown.
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }));
        dialogs = window->GetRoot()->findChild<ModalDialogController*>();
        ASSERT_NE(dialogs, nullptr);
        list = dialogs->findChild<AlertsModalController*>();
        ASSERT_NE(list, nullptr);
        // Shown, as a person reads the list (what lies in a closed popup is not visible).
        window->OpenAlertsModal();
        // The object named alertsModal is not the popup itself; the popup is the value of its
        // modal property.
        popup = dialogs->findChild<QObject*>(QStringLiteral("alertsModal"))->property("modal").value<QObject*>();
        ASSERT_TRUE(WaitFor([&] { return popup->property("opened").toBool(); }));
    }
    void TearDown() override
    {
        HalvorenApp::Instance()->DestroyMainWindow();
        // The fixture holds a shared pointer, so the window could live on past DestroyMainWindow
        // if it were not let go here.
        window.reset();
    }

    // One fetch of what the fake service now serves.
    void Fetch(const QJsonArray& served)
    {
        actives = served;
        // Set by the first end of loading and then kept, so a new load starting before the wait
        // looks again does not hide it.
        bool done = false;
        auto connection = QObject::connect(AlertsService::Instance().get(), &AlertsService::LoadingChanged,
                                           [&done](bool loading) { done = done || !loading; });
        // Started only after the connection is made, or a quick end of loading could be missed.
        AlertsService::Instance()->StartAlertsFetching();
        EXPECT_TRUE(WaitFor([&] { return done; }));
        // The slot refers to a local variable and the service outlives this call, so a connection
        // left in place would write to a dead stack frame.
        QObject::disconnect(connection);
    }
    AlertsListModel* Model() const { return list->GetItemsListModel(); }
    // Repeater rows are found in the item tree, not among the object children.
    static QQuickItem* Find(QQuickItem* item, const QString& name)
    {
        // Passing null through lets calls be nested: In(Row("x"), "alertText") is simply null
        // while the row does not exist. Callers must still check or wait before they use the
        // result.
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        // Depth first, so with equal names the first one in child order is returned.
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = Find(child, name))
                return found;
        return nullptr;
    }
    // Null until the row's item has been made, even when the model already counts the row; for id
    // d2 the name sought is alertRow:d2.
    QQuickItem* Row(const char* id) const { return Find(list, QStringLiteral("alertRow:") + id); }
    QQuickItem* In(QQuickItem* item, const char* name) const { return Find(item, QString::fromUtf8(name)); }
    // Where a person clicks the item: its centre once the popup's layouts have placed it inside the popup
    // (an item of a row just made has its size before its place).
    QPoint PlacedCentre(QQuickItem* item) const
    {
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        QPointF centre;
        const bool placed = WaitFor([&] {
            if (!content || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
                return false;
            // Scene coordinates are what a click on the window needs, and both rectangles must be
            // in them to be compared.
            const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            centre = area.center();
            return content->mapRectToScene(QRectF(0, 0, content->width(), content->height())).contains(area);
        });
        // An ASSERT cannot be used in a function that returns a value, so after a timeout the test
        // goes on with the last centre computed, or 0,0 if there was none.
        EXPECT_TRUE(placed) << "not inside the popup: " << item->objectName().toStdString();
        return centre.toPoint();
    }
    bool Loading(int row) const { return Model()->data(Model()->index(row), AlertsListModel::IsLoadingRole).toBool(); }
    size_t Toasts() const { return window->GetToastHandler()->GetShown().size(); }

    static inline HT::FakeService* fake = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
    static inline QJsonArray actives;
    static inline bool holdFetches = false;
    static inline bool holdDismissals = false;
    static inline bool failDismissals = false;
    std::shared_ptr<MainWindow> window;
    ModalDialogController* dialogs = nullptr;
    AlertsModalController* list = nullptr;
    QObject* popup = nullptr;
};

TEST_F(AlertsTest, TheModelGrowsShrinksAndEmptiesUnderQtsTester)
{
    // An index the model itself would not hand out: a row past its end.
    struct ProbedModel : AlertsListModel {
        QModelIndex Raw(int row) const { return createIndex(row, 0); }
    } model;
    // Fatal mode ends the whole process at the first broken model rule instead of marking one test
    // as failed. The tester checks the signals during each SetAlertsList below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto alerts = [](std::initializer_list<std::pair<const char*, bool>> rows) {
        AvailableAlerts list;
        for (const auto& [id, read] : rows)
            list.emplace_back(AlertEntity{id, std::string("text ") + id, {}, {}}, read);
        return list;
    };
    // The order matters, since each step changes the list the one before left: 0, 3, 3 with c
    // loading, 1, 0 and 1 rows. This covers growing, a change of the loading row alone, shrinking
    // and emptying.
    const struct {
        AvailableAlerts list;
        const char* loading;
        int rows;
    } steps[] = {
        {alerts({}), "", 0},
        {alerts({{"a", false}, {"b", true}, {"c", false}}), "", 3},
        {alerts({{"a", false}, {"b", true}, {"c", false}}), "c", 3},
        {alerts({{"b", true}}), "", 1},
        {alerts({}), "", 0},
        {alerts({{"a", false}}), "a", 1},
    };
    for (const auto& step : steps) {
        model.SetAlertsList(step.list, QString::fromUtf8(step.loading));
        ASSERT_EQ(model.rowCount(), step.rows);
        for (int row = 0; row < step.rows; ++row) {
            const QModelIndex index = model.index(row);
            EXPECT_EQ(model.data(index, AlertsListModel::IdRole).toString().toStdString(), step.list[size_t(row)].first.id);
            EXPECT_EQ(model.data(index, AlertsListModel::ContentRole).toString().toStdString(), step.list[size_t(row)].first.message);
            EXPECT_EQ(model.data(index, AlertsListModel::WasReadRole).toBool(), step.list[size_t(row)].second);
            // An empty loading id equals no row's id, so in those steps no row may report loading.
            EXPECT_EQ(model.data(index, AlertsListModel::IsLoadingRole).toBool(), step.list[size_t(row)].first.id == step.loading);
        }
    }
    EXPECT_FALSE(model.data(model.index(-1), AlertsListModel::IdRole).isValid());
    // The last step leaves one row, 0. model.index(1) would already be invalid, so only a raw
    // index shows that data itself checks the upper bound.
    EXPECT_FALSE(model.data(model.Raw(1), AlertsListModel::IdRole).isValid()) << "a row equal to the count";
    // Qt::UserRole is 256 and the model's own roles start one above it, so this role must yield
    // nothing.
    EXPECT_FALSE(model.data(model.index(0), Qt::UserRole).isValid()) << "role 256";
    EXPECT_EQ(model.roleNames().value(257), QByteArray("id"));
    EXPECT_EQ(model.roleNames().value(260), QByteArray("isLoading"));
}

TEST_F(AlertsTest, EmptyAndLoadingTextsThenRowsWithTheirBadgesAndLiteralTexts)
{
    // An empty string stands for the text being hidden, so one comparison covers both visibility
    // and wording.
    auto emptyText = [&] {
        QQuickItem* empty = In(list, "alertsEmpty");
        return empty && empty->isVisible() ? In(empty, "alertsEmptyText")->property("text").toString() : QString();
    };
    Fetch({});
    EXPECT_EQ(emptyText(), QStringLiteral("No alerts"));
    // With the reply held, the service stays in its loading state long enough for the loading text
    // to be seen on the empty list.
    holdFetches = true;
    AlertsService::Instance()->StartAlertsFetching();
    EXPECT_TRUE(WaitFor([&] { return emptyText() == QStringLiteral("Alerts loading..."); }));
    EXPECT_TRUE(In(In(list, "alertsEmpty"), "alertsEmptyWheel")->isVisible());
    // Cleared before the held request is released, so a further fetch would be answered at once
    // and with the same two alerts.
    holdFetches = false;
    actives = QJsonArray{Alert("a1", "<b>Maintenance</b><img src=\"https://127.0.0.1:1/x.png\"> at 22:00"), Alert("a2", "New release")};
    fake->AnswerStalled(HT::FakeResponse::Data(actives));
    ASSERT_TRUE(WaitFor([&] { return Model()->rowCount() == 2 && Row("a2"); }));
    EXPECT_TRUE(emptyText().isEmpty());
    QQuickItem* text = In(Row("a1"), "alertText");
    ASSERT_NE(text, nullptr);
    // Zero is Text.PlainText. In a rich format the tags would vanish from view and the image would
    // be requested.
    EXPECT_EQ(text->property("textFormat").toInt(), 0) << "plain text";
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("<b>Maintenance</b><img src=\"https://127.0.0.1:1/x.png\"> at 22:00"));
    EXPECT_TRUE(In(Row("a1"), "alertNewBadge")->isVisible());
    EXPECT_TRUE(In(Row("a1"), "alertArea")->property("enabled").toBool());
}

TEST_F(AlertsTest, ADismissalMarksItsRowLoadingThenReadAndTheCountDrops)
{
    Fetch({Alert("d1", "One"), Alert("d2", "Two"), Alert("d3", "Three")});
    // The button as the top bars place it: its badge shows the core's count.
    QQmlComponent component(window->GetEngine(), QUrl(QStringLiteral("qrc:/halvoren/gui/components/Alerts/AlertsButton.qml")));
    std::unique_ptr<QObject> made(component.create());
    auto* buttonItem = qobject_cast<AlertsButtonController*>(made.get());
    ASSERT_NE(buttonItem, nullptr) << component.errorString().toStdString();
    AlertsButtonController& button = *buttonItem;
    // Later checks count from this number, so they hold even if it is more than the three alerts
    // served.
    const int before = button.GetActiveAlertCount();
    ASSERT_GE(before, 3);
    auto badge = [&] {
        auto* item = button.findChild<QQuickItem*>(QStringLiteral("alertsBadge"));
        return item && item->isVisible() ? item->findChild<QQuickItem*>(QStringLiteral("alertsCount"))->property("text").toString() : QString();
    };
    EXPECT_EQ(badge(), QString::number(before));
    ASSERT_TRUE(WaitFor([&] { return Row("d3") != nullptr; }));
    // Found by id, so the test does not depend on the order in which the model lists the alerts.
    const int row = [&] {
        for (int r = 0; r < Model()->rowCount(); ++r)
            if (Model()->data(Model()->index(r), AlertsListModel::IdRole).toString() == QStringLiteral("d2"))
                return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    // Must be set before the dismissal; otherwise the reply could end the loading state before it
    // is checked.
    holdDismissals = true;
    list->dismissAlert(QStringLiteral("d2"));
    // Checked with no wait in between: the row is marked loading within the dismissAlert call
    // itself, and no other row is.
    for (int r = 0; r < Model()->rowCount(); ++r)
        EXPECT_EQ(Loading(r), r == row) << r;
    ASSERT_TRUE(WaitFor([&] { return In(Row("d2"), "alertLoadingWheel") && In(Row("d2"), "alertLoadingWheel")->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return !In(Row("d2"), "alertArea")->property("enabled").toBool(); })) << "a loading row ignores clicks";
    EXPECT_TRUE(In(Row("d1"), "alertArea")->property("enabled").toBool());
    const QString dismissPath = QStringLiteral("/admin-api/api/alerts/d2/dismiss");
    // The request has to reach the fake first, since AnswerStalled can only answer one that is
    // already held.
    ASSERT_TRUE(WaitFor([&] { return fake->RequestsTo(dismissPath).size() == 1; }));
    fake->AnswerStalled(HT::FakeResponse::Data(QJsonObject{}));
    ASSERT_TRUE(WaitFor([&] { return button.GetActiveAlertCount() == before - 1; }));
    EXPECT_EQ(badge(), QString::number(before - 1));
    // The same row number is still used because a dismissed alert keeps its place and is only
    // marked as read.
    EXPECT_FALSE(Loading(row));
    EXPECT_TRUE(Model()->data(Model()->index(row), AlertsListModel::WasReadRole).toBool());
    ASSERT_TRUE(WaitFor([&] { return !In(Row("d2"), "alertNewBadge")->isVisible(); }));
    EXPECT_FALSE(In(Row("d2"), "alertArea")->property("enabled").toBool()) << "a read row ignores clicks";
}

TEST_F(AlertsTest, AFailedDismissalRestoresTheRowAndTellsOnce)
{
    Fetch({Alert("f1", "Fails")});
    ASSERT_TRUE(WaitFor([&] { return Row("f1") != nullptr; }));
    failDismissals = true;
    // Only the increase is compared, so toasts shown earlier do not matter.
    const size_t toasts = Toasts();
    // Clicked as a person does, in the opened popup.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, PlacedCentre(In(Row("f1"), "alertArea")));
    ASSERT_TRUE(WaitFor([&] { return Toasts() == toasts + 1; }));
    const ToastNotification& toast = window->GetToastHandler()->GetShown().back();
    EXPECT_EQ(toast.type, Toast::Type::Error);
    EXPECT_TRUE(toast.heading.isEmpty());
    EXPECT_EQ(toast.message, QStringLiteral("Failed to dismiss an alert."));
    int row = -1;
    for (int r = 0; r < Model()->rowCount(); ++r)
        if (Model()->data(Model()->index(r), AlertsListModel::IdRole).toString() == QStringLiteral("f1"))
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_FALSE(Loading(row));
    EXPECT_FALSE(Model()->data(Model()->index(row), AlertsListModel::WasReadRole).toBool());
    EXPECT_TRUE(In(Row("f1"), "alertArea")->property("enabled").toBool());
    // The condition never comes true, so the wait runs to its limit and gives a second toast time
    // to appear before the count is checked again.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(Toasts(), toasts + 1);
}

TEST_F(AlertsTest, OnePopupWhichAnOutsideClickLeavesOpen)
{
    Fetch({Alert("p1", "Scheduled maintenance on Sunday at 22:00 UTC"), Alert("p2", "A new version is out")});
    // Opened once by the set-up; asked again, the same popup stays the one open.
    window->OpenAlertsModal();
    ASSERT_TRUE(WaitFor([&] { return popup->property("opened").toBool(); }));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // Closing would take a moment, so checking at once could pass even if the click had started
    // it.
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(popup->property("opened").toBool());
    HT::SaveWindowPicture(*window, QStringLiteral(HALVOREN_SCREENSHOT_DIR), QStringLiteral("alerts-popup"));
    auto* close = dialogs->findChild<QQuickItem*>(QStringLiteral("alertsCloseButton"));
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, PlacedCentre(close));
    // The visible property turns false only when the popup has finished closing, while opened
    // already does so when the closing starts.
    EXPECT_TRUE(WaitFor([&] { return !popup->property("visible").toBool(); }));
}

} // namespace
