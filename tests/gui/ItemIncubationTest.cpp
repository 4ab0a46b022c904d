// A document's item made ahead in slices on the GUI thread: what Take hands over in each state of the
// incubation, when the one waiting for it is told, what a dropped one leaves behind, and that it comes
// out whole while the thread is kept busy between slices, as rendering keeps it.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "ItemIncubation.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

namespace {

using Halvoren::Test::WaitFor;

// A document of many items, so that making it takes many slices; its root's `given` is set by the
// setup, and the binding of `seen` shows whether the setup came before the bindings first ran.
const char* const kLargeDocument = R"(
import QtQuick
Item {
    property int given: 0
    property int seen: given
    Repeater {
        model: 400
        Rectangle { width: index; height: parent ? parent.given : 0; Text { text: "row " + index } }
    }
}
)";

class ItemIncubationTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        engine.setIncubationController(&controller);
    }
    QUrl Write(const char* name, const char* text)
    {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return QUrl::fromLocalFile(file.fileName());
    }
    // The incubation of the large document; made records the root as soon as it exists.
    std::unique_ptr<GUI::ItemIncubation> StartLarge(QPointer<QQuickItem>& made)
    {
        return std::make_unique<GUI::ItemIncubation>(engine, Write("Large.qml", kLargeDocument), [&made](QQuickItem* item) {
            made = item;
            item->setProperty("given", 7);
        });
    }

    QTemporaryDir folder;
    GUI::SlicedIncubationController controller;
    QQmlEngine engine;
};

// How an incubation comes to its end before Take: by its slices, finished at once by Finish, or
// forced by Take itself.
enum class Ending { Slices, Finish, Take };
const char* Name(Ending ending)
{
    return ending == Ending::Slices ? "made ahead" : ending == Ending::Finish ? "finished" : "forced";
}
void Complete(GUI::ItemIncubation& incubation, Ending ending)
{
    if (ending == Ending::Slices) {
        ASSERT_TRUE(WaitFor([&] { return incubation.IsDone(); }));
    } else {
        EXPECT_FALSE(incubation.IsDone());
        if (ending == Ending::Finish) {
            incubation.Finish();
            EXPECT_TRUE(incubation.IsDone());
        }
    }
}

TEST_F(ItemIncubationTest, TakeHandsOverTheItemWholeWhetherMadeAheadOrForcedAndOnlyOnce)
{
    for (const Ending ending : {Ending::Slices, Ending::Finish, Ending::Take}) {
        SCOPED_TRACE(Name(ending));
        QPointer<QQuickItem> made;
        auto incubation = StartLarge(made);
        ASSERT_NO_FATAL_FAILURE(Complete(*incubation, ending));
        std::unique_ptr<QQuickItem> item(incubation->Take());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item.get(), made.data());
        EXPECT_EQ(item->property("seen").toInt(), 7);
        EXPECT_FALSE(item->isVisible());
        EXPECT_EQ(QQmlEngine::objectOwnership(item.get()), QQmlEngine::CppOwnership);
        EXPECT_EQ(item->childItems().size(), 401);
        EXPECT_EQ(incubation->Take(), nullptr);
        // Taken, the item outlives its incubation.
        incubation.reset();
        EXPECT_FALSE(made.isNull());
    }
    EXPECT_EQ(controller.incubatingObjectCount(), 0);
}

// Whoever waits for the item is told once, with the item, when the slices or Finish end it; a Take
// that forces it tells nobody, as the taker knows.
TEST_F(ItemIncubationTest, ReadyIsToldOnceWhenTheSlicesFinishNotWhenTakeForces)
{
    for (const Ending ending : {Ending::Slices, Ending::Finish, Ending::Take}) {
        SCOPED_TRACE(Name(ending));
        int told = 0;
        QPointer<QQuickItem> toldOf;
        GUI::ItemIncubation incubation(engine, Write("Large.qml", kLargeDocument), {}, [&](QQuickItem* item) {
            ++told;
            toldOf = item;
        });
        ASSERT_NO_FATAL_FAILURE(Complete(incubation, ending));
        std::unique_ptr<QQuickItem> item(incubation.Take());
        ASSERT_NE(item, nullptr);
        QCoreApplication::processEvents();
        const bool toldAtEnd = ending != Ending::Take;
        EXPECT_EQ(told, toldAtEnd ? 1 : 0);
        EXPECT_EQ(toldOf.data(), toldAtEnd ? item.get() : nullptr);
    }
}

TEST_F(ItemIncubationTest, AnIncubationDroppedBeforeItsItemIsTakenLeavesNothingBehind)
{
    for (const bool ahead : {true, false}) {
        SCOPED_TRACE(ahead ? "dropped when done" : "dropped underway");
        QPointer<QQuickItem> made;
        int told = 0;
        auto incubation = std::make_unique<GUI::ItemIncubation>(
            engine, Write("Large.qml", kLargeDocument),
            [&made](QQuickItem* item) {
                made = item;
                item->setProperty("given", 7);
            },
            [&told](QQuickItem*) { ++told; });
        ASSERT_TRUE(WaitFor([&] { return ahead ? incubation->IsDone() : !made.isNull(); }));
        if (!ahead) {
            ASSERT_FALSE(incubation->IsDone());
        }
        const int toldBefore = told;
        incubation.reset();
        EXPECT_EQ(told, toldBefore) << "the one waiting is not told of an item that goes";
        EXPECT_EQ(controller.incubatingObjectCount(), 0);
        // Deleted now or, when it had begun its bindings, once the events in flight are done.
        EXPECT_TRUE(WaitFor([&] { return made.isNull(); }));
    }
}

TEST_F(ItemIncubationTest, ABrokenDocumentGivesNoItemAndSaysWhy)
{
    const struct {
        const char* name;
        const char* text;
        const char* logged;
    } cases[] = {
        {"Unparsable.qml", "import QtQuick\nItem {", "Error loading QML"},
        {"NoItem.qml", "import QtQml\nQtObject {}", "has no item at its root"},
        {"Throws.qml", "import QtQuick\nItem { Component.onCompleted: undefinedFunction() }", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Halvoren::Test::LogTail log;
        GUI::ItemIncubation incubation(engine, Write(c.name, c.text));
        QQuickItem* item = incubation.Take();
        if (!c.logged) {
            // A script error after creation leaves the item whole.
            EXPECT_NE(item, nullptr);
            delete item;
            continue;
        }
        EXPECT_EQ(item, nullptr);
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    }
}

// Rendering keeps the GUI thread busy frame after frame, with events in between: the document still
// comes out whole in slices, without being forced, within a bounded number of frames.
TEST_F(ItemIncubationTest, ComesOutWholeWhileFramesKeepTheThreadBusy)
{
    int frames = 0;
    QTimer frame;
    frame.setInterval(0);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        ++frames;
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 20) {
        }
    });
    frame.start();
    QPointer<QQuickItem> made;
    auto incubation = StartLarge(made);
    ASSERT_TRUE(WaitFor([&] { return incubation->IsDone() || frames > 400; }, 60000));
    EXPECT_TRUE(incubation->IsDone()) << frames << " frames";
    RecordProperty("frames", frames);
    frame.stop();
    std::unique_ptr<QQuickItem> item(incubation->Take());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->childItems().size(), 401);
}

} // namespace
