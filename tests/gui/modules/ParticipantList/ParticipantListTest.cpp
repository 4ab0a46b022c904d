// The participant panel's document with its controllers on a test room, in a window on the software
// back end: rows by section in the viewer order, kept across a new order and made anew when a
// stream changes section, the content rows' names, the section dividers, the counts before a room,
// the open flag; the waiting list over the fake service's moderation channel: the answers it sends
// (none without the right), the notification cards' overflow text, the cards gone once the panel
// opens; and the rows' menu buttons, volume mixer and the viewer's muted badge.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "Utils.h"
#include "backend/ModerationService.h"
#include "core/backend/FakeServiceFixture.h"
#include "core/backend/ScriptedAuth0Delegate.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/DoNotDisturb/WaitingParticipantListController.h"
#include "modules/ParticipantList/ParticipantListController.h"
#include "modules/ParticipantList/ParticipantListItemController.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "support/FakeModeration.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;
using Feature = RoomAccessEntity::BackendFeature;

namespace {

// The camera stream's id is built from its owner alone, so the same call adds a stream and later
// finds its row in GetPublisherRows() or GetViewerRows().
std::string CameraId(const std::string& owner)
{
    return ParticipantId(owner);
}

// One person's request as the server would push it. The id comes back as profileId in the answers,
// which is how the waiting list test tells whom each answer is for.
QJsonObject Knock(const QString& id, const QString& name, const char* method = "guest")
{
    return QJsonObject{{"type", "dnd"},
                       {"action", "participantRequestedAccess"},
                       {"data", QJsonObject{{"profileId", id}, {"name", name}, {"email", id + "@example.test"},
                                            {"authenticationMethod", method}}}};
}

// The items of that name under the item, by the scene's tree.
void FindItems(QQuickItem* under, const QString& name, std::vector<QQuickItem*>& found)
{
    // Goes by childItems() and not by QObject children, because items made by QML delegates hang
    // under their visual parent and need not be QObject children of it. A parent is added before
    // what lies inside it, and siblings come in child order.
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == name)
            found.push_back(child);
        // Descends into matching items as well, so an item nested in another of the same name is
        // found too.
        FindItems(child, name, found);
    }
}

// The first match in the order of FindItems, or null when there is none. The item searched from is
// never itself a candidate.
QQuickItem* FindItem(QQuickItem* under, const QString& name)
{
    std::vector<QQuickItem*> found;
    FindItems(under, name, found);
    return found.empty() ? nullptr : found.front();
}

class ParticipantListTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it sets up the fake service and the api that the tests use. The
        // engine has to be prepared before Load() creates a document with it.
        FakeServiceFixture::SetUp();
        GUI::PrepareQmlEngine(engine);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        window.resize(800, 900);
        // The window's content item is both the visual and the QObject parent, so the window
        // deletes the host and the raw pointer must not be deleted.
        host = new QQuickItem(window.contentItem());
        host->setSize(QSizeF(800, 900));
        window.show();
        // A fatal failure in SetUp() makes gtest skip the test's body, so no test runs on a window
        // that was never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override
    {
        // The panel goes while the room, the window and the engine are still there, and the events
        // its going leaves behind are then handled before those are destroyed.
        panel.reset();
        QCoreApplication::processEvents();
    }

    // Creates the document's root item and makes it the panel. The new item exists before reset()
    // deletes the former one. A failed assertion returns only from this helper, so callers wrap it
    // in ASSERT_NO_FATAL_FAILURE.
    void Load(const QString& document = QStringLiteral("ParticipantList/ParticipantList.qml"))
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/halvoren/gui/components/") + document));
        panel.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(panel, nullptr) << component.errorString().toStdString();
        // This sets only the visual parent. The unique_ptr stays the single owner, while a search
        // from the host still reaches the panel's items.
        panel->setParentItem(host);
        panel->setHeight(800);
    }

    // The root item of the panel's document is itself the controller, so a cast is enough. It
    // gives null before Load().
    ParticipantListController* Panel() const { return qobject_cast<ParticipantListController*>(panel.get()); }

    // Hands over whatever the room holds at that moment. Tests read the rows right after it
    // without turning the event loop, and may call it again on the same panel.
    void Bind()
    {
        Panel()->SetRoom(room->GetStreamList(), room->GetModeration());
        Panel()->SetStreamsOrderingHandler(room->GetStreamsOrderingHandler());
    }

    // The rows' names of a column, top to bottom.
    QStringList Column(const QString& name) const
    {
        QStringList names;
        QQuickItem* column = FindItem(panel.get(), name);
        if (!column)
            return names;
        for (QQuickItem* row : column->childItems()) {
            // An item without this property gives an invalid QVariant. It is then either a viewer
            // row, named through its controller, or no row at all, such as a Repeater, and is
            // skipped.
            const QVariant stream = row->property("streamName");
            if (stream.isValid()) {
                names << stream.toString();
            } else if (auto* viewer = qobject_cast<ViewerListItemController*>(row)) {
                // A viewer row with no stream still adds an empty name, so the list's length stays
                // the number of rows.
                names << (viewer->GetStreamItem() ? viewer->GetStreamItem()->GetName() : QString());
            }
        }
        return names;
    }

    // isVisible() takes the ancestors into account: an item inside a hidden section counts as
    // hidden. A name not found gives false as well.
    bool Shown(const QString& name) const
    {
        QQuickItem* item = FindItem(panel.get(), name);
        return item && item->isVisible();
    }

    // Members are destroyed from the last to the first, so the engine must stay above the window
    // and the panel, which use it.
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* host = nullptr;
    std::shared_ptr<TestRoom> room;
    std::unique_ptr<QQuickItem> panel;
};

} // namespace

TEST_F(ParticipantListTest, RowsFollowTheRoomAndKeepTheirObjects)
{
    room->SetRoomAccess(MakeAccess({}, {BackendPermission::Kick}));
    ASSERT_NO_FATAL_FAILURE(Load());
    ParticipantListController* list = Panel();
    EXPECT_EQ(list->GetParticipantCount() + list->GetActiveParticipantCount() + list->GetViewerCount() +
                  list->GetContentStreamCount(),
              0)
        << "no room, no counts";

    // The last argument decides the section for a camera: true puts it among the publishers, false
    // among the viewers. Carol has a screen but no camera here, so there is no owner in the room
    // to name her screen after.
    room->AddIncoming(CameraId("alice"), "Alice", true);
    room->AddIncoming(CameraId("bob"), "Bob", true);
    room->AddIncoming(CameraId("dan"), "Dan", false);
    room->AddIncoming(ScreenshareId("s1", "alice"), "Alice's screen", true);
    room->AddIncoming(ScreenshareId("s2", "carol"), "Carol's screen", true);
    Bind();
    EXPECT_EQ(list->GetActiveParticipantCount(), 2);
    EXPECT_EQ(list->GetViewerCount(), 1);
    EXPECT_EQ(list->GetContentStreamCount(), 2);
    // Sorted because this step checks who is in the section; the order is checked after the pin
    // below.
    QStringList publishers = Column("publishersColumn");
    publishers.sort();
    EXPECT_EQ(publishers, QStringList({"Alice", "Bob"}));
    QStringList contents = Column("contentStreamsColumn");
    contents.sort();
    EXPECT_EQ(contents, QStringList({"Alice - Screenshare", "Carol's screen"}))
        << "named after an owner in the room, else as the stream is";
    EXPECT_EQ(Column("viewersColumn"), QStringList({"Dan"}));

    // A new order moves the rows and keeps each object.
    std::map<std::string, ParticipantListItemController*> before;
    // The pointers are kept only to be compared, never followed. An id that was not there before
    // would look up as null and fail the comparison.
    for (const auto& [id, row] : list->GetPublisherRows())
        before[id] = row.data();
    const QStringList order = Column("publishersColumn");
    room->GetStreamsOrderingHandler()->PinStream(CameraId("bob"));
    QCoreApplication::processEvents();
    for (const auto& [id, row] : list->GetPublisherRows())
        EXPECT_EQ(row.data(), before[id]) << id;
    EXPECT_EQ(Column("publishersColumn").front(), "Bob") << "the pinned one first";

    // Alice stops publishing: her row leaves the active section and a new one shows among the viewers.
    QPointer<ParticipantListItemController> aliceRow = list->GetPublisherRows().at(CameraId("alice")).data();
    room->GetStream(CameraId("alice"))->SetIsPublisher(false);
    list->OnStreamsChanged();
    // Rows removed with deleteLater() go only when this event is delivered, and processEvents()
    // outside a running event loop does not deliver it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(aliceRow.isNull());
    EXPECT_EQ(Column("publishersColumn"), QStringList({"Bob"}));
    QStringList viewers = Column("viewersColumn");
    viewers.sort();
    EXPECT_EQ(viewers, QStringList({"Alice", "Dan"}));

    // The open flag, whoever sets it.
    EXPECT_FALSE(list->IsOpen());
    list->ToggleParticipantList();
    EXPECT_TRUE(list->IsOpen());
    list->ToggleParticipantList();
    EXPECT_FALSE(list->IsOpen());
    // Writing the property from outside, as a QML binding would, must reach the same flag that
    // ToggleParticipantList() flips.
    panel->setProperty("opened", true);
    EXPECT_TRUE(list->IsOpen());
}

// Made in slices (the panel closed, the room's pictures playing): one row with a tile a turn of the
// event loop, in the viewer order, none for a stream that left meanwhile; made at once again (the panel
// opens), the rows still to come are made then.
TEST_F(ParticipantListTest, RowsMadeInSlicesComeOneATurnOrAllWhenAsked)
{
    room->AddIncoming(CameraId("alice"), "Alice", true);
    room->AddIncoming(CameraId("bob"), "Bob", true);
    room->AddIncoming(CameraId("carol"), "Carol", true);
    room->AddIncoming(ScreenshareId("s1", "alice"), "Alice's screen", true);
    // Calls Panel() each time instead of keeping the pointer, since each pass of the loop loads a
    // new panel.
    const auto rows = [&] { return Panel()->GetPublisherRows().size() + Panel()->GetContentRows().size(); };
    // The closed pass has to come first: the open pass removes Bob from the shared room and does
    // not bring him back.
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "the panel opens" : "left closed");
        ASSERT_NO_FATAL_FAILURE(Load());
        ParticipantListController* list = Panel();
        list->SetRoom(room->GetStreamList(), room->GetModeration());
        list->SetStreamsOrderingHandler(room->GetStreamsOrderingHandler(),
                                        ParticipantListController::RowMaking::InSlices);
        // Three cameras and one screen make four rows. The first is made within the call above,
        // which leaves 4 - 1 = 3 to come.
        EXPECT_EQ(rows(), 1u);
        EXPECT_EQ(list->GetRowsUnderway(), 3);
        if (!opened) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetRowsUnderway() == 0; }, 20000));
            EXPECT_EQ(rows(), 4u);
            continue;
        }
        // Three streams are left. With one row still to come, two are made: handling the change
        // made another one, with no turn of the event loop in between.
        room->RemoveStream(CameraId("bob"));
        EXPECT_EQ(list->GetRowsUnderway(), 1);
        // The switch makes the remaining row before it returns, so the columns can be read at
        // once.
        list->SetRowMaking(ParticipantListController::RowMaking::Now);
        EXPECT_EQ(list->GetRowsUnderway(), 0);
        QStringList publishers = Column("publishersColumn");
        publishers.sort();
        EXPECT_EQ(publishers, QStringList({"Alice", "Carol"}));
        EXPECT_EQ(Column("contentStreamsColumn"), QStringList({"Alice - Screenshare"}));
    }
}

TEST_F(ParticipantListTest, DividersStandOnlyBetweenShownSections)
{
    room->SetRoomAccess(MakeAccess({}, {}));
    ASSERT_NO_FATAL_FAILURE(Load());
    // The expected dividers follow one rule: a section's divider shows when that section and at
    // least one below it are shown. With active and viewers, the active divider stands and the
    // streams divider does not, as its own section is hidden.
    const struct {
        const char* name;
        bool active, content, viewer;
        bool activeDivider, streamsDivider;
    } cases[] = {
        {"active only", true, false, false, false, false},
        {"active and viewers", true, false, true, true, false},
        {"content and viewers", false, true, true, false, true},
        {"all three", true, true, true, true, true},
        {"viewers only", false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The room and the panel are shared by all the cases, so each starts by emptying the room
        // of the streams of the one before.
        for (const auto& stream : room->GetStreams())
            room->RemoveStream(stream->GetID().ToString(true));
        if (c.active)
            room->AddIncoming(CameraId("alice"), "Alice", true);
        if (c.content)
            room->AddIncoming(ScreenshareId("s1", "carol"), "Carol's screen", true);
        if (c.viewer)
            room->AddIncoming(CameraId("dan"), "Dan", false);
        Bind();
        QCoreApplication::processEvents();
        EXPECT_EQ(Shown("activeSection"), c.active);
        EXPECT_EQ(Shown("streamsSection"), c.content);
        EXPECT_EQ(Shown("viewersSection"), c.viewer);
        EXPECT_EQ(Shown("activeDivider"), c.activeDivider);
        EXPECT_EQ(Shown("streamsDivider"), c.streamsDivider);
        EXPECT_FALSE(Shown("waitingSection"));
    }
}

TEST_F(ParticipantListTest, MenuButtonsByRightAndTheViewersBadge)
{
    const struct {
        const char* name;
        std::set<BackendPermission> rights;
        bool viewerMenu;
    } cases[] = {{"no rights", {}, false}, {"may remove", {BackendPermission::Kick}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own room and panel, so rights do not carry over. The user id set in
        // SetUp() belonged to the replaced room and is set again.
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        room->SetRoomAccess(MakeAccess({}, c.rights));
        ASSERT_NO_FATAL_FAILURE(Load());
        room->AddIncoming(CameraId("alice"), "Alice", true);
        room->AddIncoming(CameraId("dan"), "Dan", false);
        Bind();
        ParticipantListItemController* alice = Panel()->GetPublisherRows().at(CameraId("alice")).data();
        QQuickItem* dan = Panel()->GetViewerRows().at(CameraId("dan")).data();
        ASSERT_TRUE(alice && dan);
        // Checked in both cases: the publisher's button does not depend on the right to remove,
        // while the viewer's button on the next line does.
        EXPECT_TRUE(FindItem(alice, "rowMenuButton")->isVisible()) << "a publisher's stream has its menu";
        EXPECT_EQ(FindItem(dan, "rowMenuButton")->isVisible(), c.viewerMenu);
        QQuickItem* badge = FindItem(dan, "rowAvatar");
        EXPECT_TRUE(badge->property("isMuted").toBool()) << "a viewer is always muted";
        EXPECT_FALSE(badge->property("isActiveSpeaker").toBool());
        // The name's room: the row less its menu button, its activity icons and the spacing of each.
        QQuickItem* button = FindItem(alice, "rowMenuButton");
        QQuickItem* name = FindItem(alice, "rowName");
        QQuickItem* icons = nullptr;
        // The icons are looked for among the button's siblings by class name. QML adds a generated
        // suffix to the name of a type defined in a document, hence the match on the start only.
        for (QQuickItem* child : button->parentItem()->childItems())
            if (QString::fromLatin1(child->metaObject()->className()).startsWith(u"StreamActivityIcons"))
                icons = child;
        ASSERT_NE(icons, nullptr);
        // Hidden icons take no width, but their spacing is still counted. With a button 30 wide
        // and the icons hidden, for example, 30 + 0 + 36 = 66 is reserved, and a row of 400 leaves
        // 334 for the name.
        const double reserved = button->implicitWidth() + (icons->isVisible() ? icons->implicitWidth() : 0) + 2 * 18;
        alice->setWidth(400);
        EXPECT_NEAR(name->property("maxNameLength").toDouble(), 400 - reserved, 1.0)
            << "button " << button->implicitWidth() << ", icons " << icons->implicitWidth();
    }
}

TEST_F(ParticipantListTest, TheWaitingListAnswersEveryoneInArrivalOrder)
{
    // The tokens and the fake moderation side are in place before the service is made, as it
    // connects without any further call. The room gets the channel before Bind(), which passes the
    // room's moderation on to the panel.
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("dnd-token"), false);
    FakeModeration moderation{fake};
    auto channel = std::make_shared<ModerationService>("room-1");
    ASSERT_TRUE(WaitFor([&] { return channel->IsConnected(); }));
    room->UseModerationService(channel);
    room->SetRoomAccess(MakeAccess({Feature::AllowRoomDoNotDisturb}, {BackendPermission::DoNotDisturb}));
    ASSERT_NO_FATAL_FAILURE(Load());
    Bind();
    auto* waiting = Panel()->GetWaitingList();
    ASSERT_NE(waiting, nullptr);

    // Nobody waiting: ADMIT ALL sends nothing.
    waiting->admitAll();
    waiting->denyAll();
    QCoreApplication::processEvents();
    EXPECT_TRUE(moderation.BinaryFrames().empty());

    for (int n = 1; n <= 5; ++n)
        moderation.Push(Knock(QString("p-%1").arg(n), QString("Person %1").arg(n)));
    ASSERT_TRUE(WaitFor([&] { return waiting->GetParticipantCount() == 5; }));
    EXPECT_TRUE(Shown("waitingSection"));
    waiting->admitAll();
    // Nothing was sent before, so the fifth frame completes this batch: one message for each
    // person, not one for all.
    ASSERT_TRUE(moderation.WaitForBinaryFrames(5));
    QStringList answered;
    for (const QByteArray& frame : moderation.BinaryFrames()) {
        const QJsonObject message = QJsonDocument::fromJson(frame).object();
        EXPECT_EQ(message.value("action").toString(), "approve");
        answered << message.value("data").toObject().value("profileId").toString();
    }
    EXPECT_EQ(answered, QStringList({"p-1", "p-2", "p-3", "p-4", "p-5"})) << "in arrival order";
    EXPECT_EQ(waiting->GetParticipantCount(), 5) << "a person leaves when the server confirms";

    // Without the admin right the buttons are there and the answers go out: the server decides.
    room->SetRoomAccess(MakeAccess({Feature::AllowRoomDoNotDisturb}, {}));
    // The recorded frames pile up over the test, so the count is taken before the answer, and the
    // last frame is then the new one. p-1 can still be denied, as the approval did not take that
    // person off the list.
    const size_t sent = moderation.BinaryFrames().size();
    waiting->deny("p-1");
    ASSERT_TRUE(moderation.WaitForBinaryFrames(sent + 1));
    EXPECT_EQ(QJsonDocument::fromJson(moderation.BinaryFrames().back()).object().value("action").toString(), "deny");
    EXPECT_TRUE(Shown("answerAllButtons"));
    EXPECT_TRUE(Shown("answerButtons"));
}

TEST_F(ParticipantListTest, CardsOverflowAndGoOnceThePanelOpens)
{
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("dnd-token"), false);
    FakeModeration moderation{fake};
    auto channel = std::make_shared<ModerationService>("room-1");
    ASSERT_TRUE(WaitFor([&] { return channel->IsConnected(); }));
    room->UseModerationService(channel);
    room->SetRoomAccess(MakeAccess({Feature::AllowRoomDoNotDisturb}, {BackendPermission::DoNotDisturb}));
    // The cards, beside the panel, in the same host.
    QQmlComponent cardsComponent(&engine,
                                 QUrl("qrc:/halvoren/gui/components/DoNotDisturb/WaitingParticipantNotifications.qml"));
    std::unique_ptr<QQuickItem> cards(qobject_cast<QQuickItem*>(cardsComponent.create()));
    ASSERT_NE(cards, nullptr) << cardsComponent.errorString().toStdString();
    // With the same host for both documents, one search from the host covers the cards and the
    // panel.
    cards->setParentItem(host);
    auto* notifications = qobject_cast<WaitingParticipantListController*>(cards.get());
    // The cards' document has a waiting list controller of its own, apart from the panel's, and
    // both are given the same moderation of the room.
    notifications->SetModeration(room->GetModeration());
    ASSERT_NO_FATAL_FAILURE(Load());
    Bind();

    // Gives an empty string when the card is absent or hidden or has no text item, so a missing
    // card fails the comparison instead of following a null pointer.
    const auto overflow = [&] {
        QQuickItem* person = FindItem(host, "overflowPerson");
        QQuickItem* text = person ? FindItem(person, "waitingMethod") : nullptr;
        QQuickItem* card = FindItem(host, "overflowCard");
        return card && card->isVisible() && text ? text->property("text").toString() : QString();
    };
    // The number in the text is the count of people waiting less four: 5 gives 1, in the singular,
    // and 7 gives 3. At four nothing is left to count, so the text has no number.
    const struct {
        int waiting;
        const char* text;
    } cases[] = {{4, "& others"}, {5, "& 1 other"}, {7, "& 3 others"}};
    // People add up over the cases: four knock for the first, one more for the second and two more
    // for the third.
    int knocked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waiting);
        while (knocked < c.waiting) {
            ++knocked;
            moderation.Push(Knock(QString("p-%1").arg(knocked), QString("Person %1").arg(knocked),
                                  knocked == 1 ? "none" : "guest"));
        }
        ASSERT_TRUE(WaitFor([&] { return notifications->GetParticipantCount() == c.waiting; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(overflow(), c.text);
        std::vector<QQuickItem*> shownCards;
        FindItems(host, "notificationCard", shownCards);
        // Only visible cards are counted, since hidden ones keep their name in the tree. The
        // number stays at three however many are waiting.
        EXPECT_EQ(std::count_if(shownCards.begin(), shownCards.end(), [](QQuickItem* card) { return card->isVisible(); }),
                  3);
    }
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    // The wanted state is passed, and only the panel is told: the cards' document gets no call
    // from the test and has to react by itself.
    Panel()->ToggleParticipantList(true);
    QCoreApplication::processEvents();
    std::vector<QQuickItem*> after;
    FindItems(host, "notificationCard", after);
    // Holds both when the cards are hidden and when they are removed from the tree.
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](QQuickItem* card) { return card->isVisible(); }))
        << "opening the panel marks everybody as seen";
    EXPECT_TRUE(notifications->isVisible()) << "the count stays";
    EXPECT_TRUE(Shown("waitingSection"));
}
