// The undo history of the local user's drawings on one stream: the worked example step by step, the
// order of its two signals, and the rules that refuse an action.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "modules/Drawings/DrawingsActionEngine.h"
#include "modules/Drawings/DrawingsShape.h"

namespace {

// The history is checked by id alone, so a rectangle without geometry serves for every shape.
std::shared_ptr<DrawingsShape> Shape(const std::string& id)
{
    auto shape = std::make_shared<DrawingsRectangle>();
    shape->SetId(id);
    return shape;
}

// Joins the ids in the engine's order. With ids of one letter, "AB" can only mean A, then B.
std::string Shapes(const DrawingsActionEngine& engine)
{
    std::string ids;
    for (const auto& shape : engine.GetShapes()) {
        ids += shape->GetId();
    }
    return ids;
}

// Records "U" and "R" for the two signals, in the order they came.
class EngineSignals {
public:
    // The lambdas capture this and have no context object, so the connections outlast the
    // recorder. The engine must not raise either signal once the recorder is gone.
    explicit EngineSignals(DrawingsActionEngine& engine)
    {
        QObject::connect(&engine, &DrawingsActionEngine::CanUndoChanged, [this] { order += "U"; });
        QObject::connect(&engine, &DrawingsActionEngine::CanRedoChanged, [this] { order += "R"; });
    }
    // Returns the record and empties it, so each step sees only its own signals.
    std::string Take() { return std::exchange(order, {}); }

private:
    std::string order;
};

TEST(DrawingsActionEngineTest, WorkedExample)
{
    DrawingsActionEngine engine;
    EngineSignals order(engine);
    struct Step {
        const char* action;
        bool result;
        const char* shapes;
        const char* signalOrder;
    };
    DrawingsAction::Type redone{};
    // The steps share one engine and build on each other, so none can be moved or removed alone.
    // Creating and clearing raise R on every success, even with nothing to redo, while Undo and
    // Redo signal only when an answer changes. "undo C" makes a redo possible and gives R, "undo
    // the clear" changes neither answer, and "undo A" empties the undo side and gives U. A clear
    // is itself an entry in the history, which is why undoing it brings back "AB" at once.
    const std::vector<std::pair<std::function<bool()>, Step>> steps{
        {[&] { return engine.CreateShape(Shape("A")); }, {"create A", true, "A", "RU"}},
        {[&] { return engine.CreateShape(Shape("B")); }, {"create B", true, "AB", "R"}},
        {[&] { return engine.ClearAllUserDrawings(); }, {"clear", true, "", "R"}},
        {[&] { return engine.ClearAllUserDrawings(); }, {"clear again", false, "", ""}},
        {[&] { return engine.CreateShape(Shape("C")); }, {"create C", true, "C", "R"}},
        {[&] { return engine.Undo(); }, {"undo C", true, "", "R"}},
        {[&] { return engine.Undo(); }, {"undo the clear", true, "AB", ""}},
        {[&] { return engine.Redo(redone); }, {"redo the clear", true, "", ""}},
        {[&] { return engine.CreateShape(Shape("D")); }, {"create D drops C", true, "D", "R"}},
        {[&] { return engine.Redo(redone); }, {"nothing to redo", false, "D", ""}},
        {[&] { return engine.Undo(); }, {"undo D", true, "", "R"}},
        {[&] { return engine.Undo(); }, {"undo the clear", true, "AB", ""}},
        {[&] { return engine.Undo(); }, {"undo B", true, "A", ""}},
        {[&] { return engine.Undo(); }, {"undo A", true, "", "U"}},
        {[&] { return engine.Undo(); }, {"nothing to undo", false, "", ""}},
        {[&] { return engine.Redo(redone); }, {"redo A", true, "A", "U"}},
        {[&] { return engine.ClearAllRoomDrawings(); }, {"drop the history", true, "", "UR"}},
        {[&] { return engine.ClearAllRoomDrawings(); }, {"drop an empty history", false, "", ""}},
    };
    for (const auto& [action, step] : steps) {
        EXPECT_EQ(action(), step.result) << step.action;
        EXPECT_EQ(Shapes(engine), step.shapes) << step.action;
        EXPECT_EQ(order.Take(), step.signalOrder) << step.action;
    }
    EXPECT_FALSE(engine.CanUndo());
    EXPECT_FALSE(engine.CanRedo());
}

TEST(DrawingsActionEngineTest, TheWindowDecidesWhatCanBeCreatedAndDeleted)
{
    DrawingsActionEngine engine;
    const auto a = Shape("A");
    EXPECT_TRUE(engine.CreateShape(a));
    EXPECT_FALSE(engine.CreateShape(a)) << "already in the window";
    EXPECT_FALSE(engine.CreateShape(nullptr));
    EXPECT_FALSE(engine.DeleteShape("X")) << "never created";
    EXPECT_TRUE(engine.DeleteShape("A"));
    EXPECT_FALSE(engine.DeleteShape("A")) << "already deleted";
    EXPECT_EQ(Shapes(engine), "");
    // Nothing is shown at this point, so the clear matters only for where the window starts: an id
    // used before it may be created again.
    engine.ClearAllUserDrawings();
    EXPECT_TRUE(engine.CreateShape(Shape("A"))) << "A lies before the window now";
    DrawingsAction::Type type{};
    // Takes back the second creation of A, so that Redo has an action whose type it can report
    // through its argument.
    engine.Undo();
    EXPECT_TRUE(engine.Redo(type));
    EXPECT_EQ(type, DrawingsAction::Type::CreateShape);
}

} // namespace
