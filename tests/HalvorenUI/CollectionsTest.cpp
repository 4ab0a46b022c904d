// The list diff, the collection view's staged reload and its driver, item registration and the column
// layout: widgets offscreen.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <random>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Collections/AnyViewModel.h"
#include "HalvorenUI/Collections/CollectionView.h"
#include "HalvorenUI/Style/Layer.h"
#include "HalvorenUI/Collections/CollectionViewDriver.h"
#include "HalvorenUI/Collections/StagedChangeset.h"
#include "HalvorenUI/Menus/MenuItemCell.h"
#include "support/WaitFor.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace CollectionsTest {

// An identifier plus an integer content. The diff pairs entries by id and calls a pair updated
// when isContentEqual is false, so "a1" against "a2" is one changed entry, not a delete and an
// insert. The defaulted operator== compares both fields, which lets the tests check whole lists
// exactly.
struct Entry {
    QString id;
    int content = 0;
    QString differenceIdentifier() const { return id; }
    bool isContentEqual(const Entry& other) const { return content == other.content; }
    bool operator==(const Entry&) const = default;
};

// "a1 b2": entries a with content 1 and b with content 2.
std::vector<Entry> Entries(const QString& text)
{
    std::vector<Entry> entries;
    // The first character is the id and the rest is the content, so "a12" gives id "a" and content
    // 12. Skipping empty parts makes an empty text give an empty list rather than one blank entry.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        entries.push_back({word.left(1), word.mid(1).toInt()});
    return entries;
}

// A stage's edits, e.g. "U0 D1 I2 M1>0".
template <typename T> QString Describe(const Changeset<T>& stage)
{
    // Kinds are always written in the order U, D, M, I, whatever order a view would apply them in.
    // Section changes are not written.
    QStringList parts;
    for (const ElementPath& p : stage.elementUpdated)
        parts << QStringLiteral("U%1").arg(p.element);
    for (const ElementPath& p : stage.elementDeleted)
        parts << QStringLiteral("D%1").arg(p.element);
    for (const auto& [from, to] : stage.elementMoved)
        parts << QStringLiteral("M%1>%2").arg(from.element).arg(to.element);
    for (const ElementPath& p : stage.elementInserted)
        parts << QStringLiteral("I%1").arg(p.element);
    return parts.join(u' ');
}

// Compares the exact number, order and text of the stages, so a diff that reaches the target with
// more moves than needed fails too.
TEST(StagedChangesetTest, StagesOfOneKindEach)
{
    struct Case {
        const char* name;
        const char* source;
        const char* target;
        QStringList stages;
    };
    // Positions in a stage refer to the list left by the stage before it. In "all kinds", U0 gives
    // a2 b1 c1, D1 leaves a2 c1, M1>0 gives c1 a2 and I2 appends d1. That is why c moves from 1
    // although it started at 2.
    const Case cases[] = {
        {"equal", "a1 b1", "a1 b1", {}},
        {"both empty", "", "", {}},
        {"content", "a1 b1", "a1 b2", {"U1"}},
        {"delete", "a1 b1 c1", "a1 c1", {"D1"}},
        {"insert", "a1 c1", "a1 b1 c1", {"I1"}},
        {"to empty", "a1 b1", "", {"D0 D1"}},
        {"from empty", "", "a1 b1", {"I0 I1"}},
        {"swap: the fewest moves", "a1 b1", "b1 a1", {"M1>0"}},
        {"one to the end", "a1 b1 c1 d1", "b1 c1 d1 a1", {"M0>3"}},
        {"all kinds", "a1 b1 c1", "c1 a2 d1", {"U0", "D1", "M1>0", "I2"}},
        {"update, delete and insert", "a1 b1 c1", "a2 c1 d1", {"U0", "D1", "I2"}},
    };
    for (const Case& c : cases) {
        const auto source = Entries(QString::fromLatin1(c.source));
        const auto target = Entries(QString::fromLatin1(c.target));
        const auto stages = stagedChangeset(source, target);
        QStringList described;
        for (const auto& stage : stages)
            described << Describe(stage);
        EXPECT_EQ(described, c.stages) << c.name;
        // Equal lists give no stages, and back() on an empty vector is undefined.
        if (!stages.empty()) {
            EXPECT_EQ(stages.back().data, target) << c.name;
        }
    }
}

// A list model that takes a stage's edits the way a view does, row by row, under the model tester.
class StageModel : public QAbstractListModel {
public:
    explicit StageModel(std::vector<Entry> rows) : rows_(std::move(rows)) {}
    // A flat list: rows have no children, so a valid parent has to report 0 for the model tester
    // to accept the model.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows_.size()))
            return {};
        return QStringLiteral("%1%2").arg(rows_[std::size_t(index.row())].id).arg(rows_[std::size_t(index.row())].content);
    }
    const std::vector<Entry>& rows() const { return rows_; }

    // False when the edits do not fit the rows.
    bool apply(const Changeset<Entry>& stage)
    {
        std::vector<int> deleted, inserted;
        for (const ElementPath& p : stage.elementDeleted)
            deleted.push_back(p.element);
        for (const ElementPath& p : stage.elementInserted)
            inserted.push_back(p.element);
        std::vector<std::pair<int, int>> moved;
        for (const auto& [from, to] : stage.elementMoved)
            moved.push_back({from.element, to.element});
        // For each place in the new list, batchSources gives the old index that fills it, or -1
        // for an insert. The size check guarantees that each such place is also a valid index into
        // stage.data, which the steps below rely on.
        const auto sources = batchSources(int(rows_.size()), deleted, inserted, moved);
        if (!sources || sources->size() != stage.data.size())
            return false;
        // The inverse map, from old index to new place, with -1 left for deleted rows. Sources
        // {-1, 2, 0} become {2, -1, 1}: row 0 ends at 2, row 1 goes away and row 2 ends at 1.
        std::vector<int> newIndexOf(rows_.size(), -1);
        for (int j = 0; j < int(sources->size()); ++j)
            if ((*sources)[std::size_t(j)] >= 0)
                newIndexOf[std::size_t((*sources)[std::size_t(j)])] = j;
        // Reloads at the positions before, with the content after.
        for (const ElementPath& p : stage.elementUpdated) {
            // An update must name a row that survives the stage, since its new content is looked
            // up at the place where the row ends.
            if (p.element < 0 || p.element >= int(rows_.size()) || newIndexOf[std::size_t(p.element)] < 0)
                return false;
            // The row has not moved yet, so the value is read from its final place but written at
            // its old one. This has to come before the deletes, while old indexes still match the
            // rows.
            rows_[std::size_t(p.element)] = stage.data[std::size_t(newIndexOf[std::size_t(p.element)])];
            Q_EMIT dataChanged(index(p.element), index(p.element));
        }
        // Deletes from the back, keeping track of where the survivors are going.
        std::vector<int> survivorTargets;
        // Going backwards removes only rows above i, so i still names the same row in rows_ and in
        // newIndexOf, which keeps the old numbering.
        for (int i = int(rows_.size()) - 1; i >= 0; --i) {
            if (newIndexOf[std::size_t(i)] >= 0)
                continue;
            beginRemoveRows({}, i, i);
            rows_.erase(rows_.begin() + i);
            endRemoveRows();
        }
        // Final places of the remaining rows, in their current order. With the map {2, -1, 1} this
        // is {2, 1}, matching rows_ entry for entry from here on.
        for (int target : newIndexOf)
            if (target >= 0)
                survivorTargets.push_back(target);
        // Survivors into the order they end in, one row move at a time.
        for (int k = 0; k < int(survivorTargets.size()); ++k) {
            // A selection sort: rows before k are already final, and the remaining row with the
            // smallest target comes next. For {2, 1}, k = 0 finds p = 1 and one move gives {1, 2}.
            const auto smallest = std::min_element(survivorTargets.begin() + k, survivorTargets.end());
            const int p = int(smallest - survivorTargets.begin());
            // Qt refuses to move a row onto itself, so a row already in place is skipped.
            // Otherwise p is greater than k, and the destination k simply means "before row k".
            if (p != k) {
                beginMoveRows({}, p, p, {}, k);
                // The rotation takes the element at p to k and shifts those between back by one,
                // which is exactly the announced row move. The targets get the same rotation so
                // that both lists stay aligned.
                std::rotate(rows_.begin() + k, rows_.begin() + p, rows_.begin() + p + 1);
                std::rotate(survivorTargets.begin() + k, survivorTargets.begin() + p, survivorTargets.begin() + p + 1);
                endMoveRows();
            }
        }
        std::vector<int> ascending = inserted;
        // Insert positions are final places. In ascending order, everything before t is already
        // present when t is inserted, so t is never past the end and later inserts do not shift
        // it.
        std::sort(ascending.begin(), ascending.end());
        for (int t : ascending) {
            beginInsertRows({}, t, t);
            rows_.insert(rows_.begin() + t, stage.data[std::size_t(t)]);
            endInsertRows();
        }
        return true;
    }

private:
    std::vector<Entry> rows_;
};

// Each letter from a to l is in with even odds and at most once, so identifiers are unique. Only
// three contents exist, so an id found in both lists is often unchanged and often updated.
std::vector<Entry> RandomList(std::mt19937& random)
{
    std::vector<QString> ids;
    for (char c = 'a'; c <= 'l'; ++c)
        if (random() % 2)
            ids.push_back(QString(QChar(c)));
    std::shuffle(ids.begin(), ids.end(), random);
    std::vector<Entry> entries;
    for (const QString& id : ids)
        entries.push_back({id, int(random() % 3)});
    return entries;
}

TEST(StagedChangesetTest, ApplyingTheStagesOfRandomListsGivesTheTarget)
{
    // A fixed seed repeats the same lists on each run with the same standard library, so a failing
    // round number can be reproduced.
    std::mt19937 random(66);
    for (int round = 0; round < 400; ++round) {
        const auto source = RandomList(random);
        // Every tenth round diffs a list against itself, because two independent random lists
        // would seldom be equal and the no-stage path would hardly be reached.
        const auto target = round % 10 == 0 ? source : RandomList(random);
        const auto stages = stagedChangeset(source, target);
        SCOPED_TRACE(round);
        // Tests the lists rather than the round number, as two random lists can also turn out
        // equal.
        if (source == target) {
            EXPECT_TRUE(stages.empty());
            continue;
        }
        ASSERT_FALSE(stages.empty());
        EXPECT_LE(stages.size(), 4u);
        StageModel model(source);
        // The tester listens to the model's signals and aborts on an inconsistent one, so a wrong
        // begin/end call fails even when the final rows are right.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (const auto& stage : stages) {
            EXPECT_TRUE(stage.hasElementChanges());
            ASSERT_TRUE(model.apply(stage));
            // Each stage must reproduce its own data, not just the last one, since the next
            // stage's positions are counted in it.
            ASSERT_EQ(model.rows(), stage.data);
        }
        EXPECT_EQ(model.rows(), target);
    }
}

// The id "a" appears twice on both sides. The test leaves open which of them are paired; it
// requires that every stage's edits fit the rows and that the result is the target.
TEST(StagedChangesetTest, RepeatedIdentifiersPairOnce)
{
    const auto source = Entries(QStringLiteral("a1 a2 b1"));
    const auto target = Entries(QStringLiteral("b1 a1 a3"));
    StageModel model(source);
    for (const auto& stage : stagedChangeset(source, target))
        ASSERT_TRUE(model.apply(stage));
    EXPECT_EQ(model.rows(), target);
}

TEST(StagedChangesetTest, BatchSourcesRefuseEditsThatDoNotFit)
{
    // Element 1 is deleted, place 0 is an insert (-1) and element 2 goes to place 1. Element 0 is
    // not mentioned, so it takes the one place left, 2.
    EXPECT_EQ(batchSources(3, {1}, {0}, {{2, 1}}), (std::vector<int>{-1, 2, 0}));
    EXPECT_FALSE(batchSources(2, {2}, {}, {}));          // out of range
    EXPECT_FALSE(batchSources(2, {0, 0}, {}, {}));       // twice
    EXPECT_FALSE(batchSources(2, {}, {0, 0}, {}));       // one place twice
    EXPECT_FALSE(batchSources(2, {0}, {}, {{0, 1}}));    // deleted and moved
    EXPECT_FALSE(batchSources(1, {0, 1}, {}, {}));       // more deletes than elements
}

TEST(StagedChangesetTest, AnyDifferentiableKeepsTypesApart)
{
    struct Other {
        QString id;
        QString differenceIdentifier() const { return id; }
        bool isContentEqual(const Other&) const { return true; }
    };
    // All four values have the id "a". They differ in content (a and a2) or in wrapped type
    // (other), so each check below isolates one of these.
    const AnyDifferentiable a(Entry{QStringLiteral("a"), 1}), a2(Entry{QStringLiteral("a"), 2}),
        same(Entry{QStringLiteral("a"), 1}), other(Other{QStringLiteral("a")});
    EXPECT_EQ(a.differenceIdentifier(), a2.differenceIdentifier());
    EXPECT_TRUE(a.isContentEqual(same));
    EXPECT_FALSE(a.isContentEqual(a2));
    EXPECT_NE(a.differenceIdentifier(), other.differenceIdentifier());
    // Other::isContentEqual always returns true, so the false result can only come from the types
    // being different.
    EXPECT_FALSE(a.isContentEqual(other));
}

// What the driver did to the view: full reloads, batches and each batch's calls in order.
class RecordingCollectionView : public CollectionView {
public:
    int reloads = 0;
    int batches = 0;
    // Filled by the overrides below before they pass the call on, so the order is the one in which
    // the view was asked.
    QStringList calls;
    void reloadData() override
    {
        ++reloads;
        calls << QStringLiteral("reload");
        CollectionView::reloadData();
    }
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion,
                             bool animated) override
    {
        // Only the batch is counted here. The edits made inside it are recorded by the overrides
        // that the updates function calls.
        ++batches;
        CollectionView::performBatchUpdates(updates, std::move(completion), animated);
    }
    void deleteItems(const std::set<IndexPath>& paths) override
    {
        // Only the first path of the set is written, so deleting items 0 and 1 together reads
        // "delete 0". The set must not be empty, because begin() is dereferenced; the same goes
        // for inserts and reloads.
        calls << QStringLiteral("delete %1").arg(paths.begin()->item);
        CollectionView::deleteItems(paths);
    }
    void insertItems(const std::set<IndexPath>& paths) override
    {
        calls << QStringLiteral("insert %1").arg(paths.begin()->item);
        CollectionView::insertItems(paths);
    }
    void reloadItems(const std::set<IndexPath>& paths) override
    {
        calls << QStringLiteral("update %1").arg(paths.begin()->item);
        CollectionView::reloadItems(paths);
    }
    void moveItem(IndexPath from, IndexPath to) override
    {
        calls << QStringLiteral("move %1>%2").arg(from.item).arg(to.item);
        CollectionView::moveItem(from, to);
    }
};

// Keeps what was last applied and how many times, so that a test can tell a cell configured once
// from one refreshed afterwards.
struct TestCell : CollectionViewItem {
    QString shown;
    int applied = 0;
};

// Visibility notices of all models, in order: "+a" came into view, "-a" left it.
QStringList visibilityLog;

// The view model under the driver in these tests. It shows an entry as id and content and logs its
// visibility notices under the entry's id.
struct TestModel : CollectionCellViewModel<Entry, TestCell> {
    explicit TestModel(Entry e) : entry(std::move(e)) {}
    Entry entry;
    const Entry& item() const override { return entry; }
    const ViewRegistrationInfo& registrationInfo() const override
    {
        // Returned by reference, so it has to outlive the call; one static object serves all
        // models.
        static const ViewRegistrationInfo info = ViewRegistrationInfo::of<TestCell>();
        return info;
    }
    void applyViewModel(TestCell* cell) override
    {
        cell->shown = entry.id + QString::number(entry.content);
        ++cell->applied;
    }
    // The full section width and a fixed height of 40. With the 10 between lines that the driver
    // tests expect, item i starts at i * 50.
    QSizeF sizeForItem(CollectionView* view, IndexPath) override { return {sectionWidth(view), 40}; }
    void willDisplay(CollectionView*, IndexPath path) override
    {
        visibilityLog << QStringLiteral("+%1@%2").arg(entry.id).arg(path.item);
    }
    void didEndDisplaying(CollectionView*, IndexPath path) override
    {
        visibilityLog << QStringLiteral("-%1@%2").arg(entry.id).arg(path.item);
    }
};

// Creates new objects on every call. Two lists from the same text share no pointers, so the driver
// can find them equal only by id and content.
std::vector<std::shared_ptr<TestModel>> Models(const QString& text)
{
    std::vector<std::shared_ptr<TestModel>> models;
    for (const Entry& e : Entries(text))
        models.push_back(std::make_shared<TestModel>(e));
    return models;
}

QStringList Shown(const CollectionView& view)
{
    QStringList shown;
    // The cast is unchecked: use this only on views whose items are all TestCell.
    for (CollectionViewItem* item : view.visibleItems())
        shown << static_cast<TestCell*>(item)->shown;
    return shown;
}

// Reads the driver's models, not the cells, so it shows the new data even while animations are
// still running.
QStringList Ids(const std::vector<std::shared_ptr<TestModel>>& models)
{
    QStringList ids;
    for (const auto& model : models)
        ids << model->entry.id + QString::number(model->entry.content);
    return ids;
}

// A driven view in a shown window (or not shown, when asked).
struct DriverFixture : ::testing::Test {
    // Destruction runs in reverse order: the driver goes before the window, and the window deletes
    // the view as its child. Declaring the driver above the window would leave it holding a
    // deleted view for a moment.
    QWidget window;
    RecordingCollectionView* view = new RecordingCollectionView;
    std::unique_ptr<CollectionViewDriver<TestModel>> driver;
    std::vector<bool> completions;

    void SetUp() override
    {
        window.resize(300, 400);
        view->setParent(&window);
        view->setGeometry(0, 0, 300, 400);
        driver = std::make_unique<CollectionViewDriver<TestModel>>(view, std::vector{ViewRegistrationInfo::of<TestCell>()});
        window.show();
        // The driver picks batches or a reload by whether the view can be seen, so no test may
        // start before it is visible.
        ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
    }
    void Update(const QString& text)
    {
        // One entry is added per completion call. A staged update adds one for each batch, so the
        // size tells how many have finished.
        driver->update(Models(text), [this](bool finished) { completions.push_back(finished); });
    }
    void Reset()
    {
        // Drops what the first update of a test recorded, leaving only the calls of the step being
        // checked.
        view->reloads = view->batches = 0;
        view->calls.clear();
        completions.clear();
    }
};

TEST_F(DriverFixture, AnEqualListChangesNothing)
{
    Update(QStringLiteral("a1 b1"));
    Reset();
    Update(QStringLiteral("a1 b1"));
    // Nothing was started that could call back later.
    EXPECT_EQ(view->reloads, 0);
    EXPECT_EQ(view->batches, 0);
    // An empty list also means that an unchanged update never reports completion, so a caller
    // cannot wait for one.
    EXPECT_TRUE(completions.empty());
}

TEST_F(DriverFixture, TheFirstListInAWindowIsOneReloadAndOneCompletion)
{
    int appliedAtCompletion = 0;
    // The counts are summed inside the completion, so refreshes after it would not be included:
    // three cells applied twice each give 6.
    driver->update(Models(QStringLiteral("a1 b1 c1")), [&](bool finished) {
        completions.push_back(finished);
        for (CollectionViewItem* item : view->visibleItems())
            appliedAtCompletion += static_cast<TestCell*>(item)->applied;
    });
    EXPECT_EQ(view->reloads, 1);
    EXPECT_EQ(view->batches, 0);
    EXPECT_EQ(completions, std::vector<bool>{true});
    // Made and configured, then refreshed once before the caller heard of it.
    EXPECT_EQ(appliedAtCompletion, 6);
    EXPECT_EQ(Shown(*view), QStringList({"a1", "b1", "c1"}));
}

TEST_F(DriverFixture, AViewOutOfSightReloadsWhateverTheStages)
{
    Update(QStringLiteral("a1 b1 c1"));
    // Hiding the window hides the view with it. The next update holds an update, a delete, a move
    // and an insert, yet must come out as one reload with one completion.
    window.hide();
    Reset();
    Update(QStringLiteral("c1 a2 d1"));
    EXPECT_EQ(view->reloads, 1);
    EXPECT_EQ(view->batches, 0);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(Shown(*view), QStringList({"c1", "a2", "d1"}));
}

TEST_F(DriverFixture, ThreeStagesAreThreeAnimatedBatches)
{
    Update(QStringLiteral("a1 b1 c1"));
    Reset();
    Update(QStringLiteral("a2 c1 d1"));
    // The data is in place at once; the animations and their completions come later.
    EXPECT_EQ(Ids(driver->viewModels()), QStringList({"a2", "c1", "d1"}));
    // Checked before any waiting: all three batches are issued within the update call, one for
    // each stage.
    EXPECT_EQ(view->batches, 3);
    EXPECT_EQ(view->reloads, 0);
    EXPECT_EQ(view->calls, QStringList({"update 0", "delete 1", "insert 2"}));
    // Each batch reports for itself when its animation ends, hence three completions for one
    // update.
    ASSERT_TRUE(WaitFor([&] { return completions.size() == 3; }));
    EXPECT_EQ(completions, std::vector<bool>(3, true));
    EXPECT_EQ(Shown(*view), QStringList({"a2", "c1", "d1"}));
    // Every item sits where the layout puts it once the animations are over.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view->itemAtIndexPath({i, 0})->view()->geometry(), QRect(0, i * 50, 300, 40)) << i;
}

TEST_F(DriverFixture, ToEmptyAndBack)
{
    Update(QStringLiteral("a1 b1"));
    Reset();
    Update(QString());
    EXPECT_EQ(view->batches, 1);
    // Both items go in this one call; only the first path is recorded.
    EXPECT_EQ(view->calls, QStringList({"delete 0"}));
    ASSERT_TRUE(WaitFor([&] { return completions.size() == 1; }));
    EXPECT_EQ(view->numberOfItems(), 0);
    Reset();
    Update(QStringLiteral("c1"));
    // A list that starts empty is filled by a reload even in a visible window, and its completion
    // arrives before update returns.
    EXPECT_EQ(view->reloads, 1);
    EXPECT_EQ(view->batches, 0);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(Shown(*view), QStringList({"c1"}));
}

TEST_F(DriverFixture, EachChosenItemIsReportedOnce)
{
    auto models = Models(QStringLiteral("a1 b1 c1"));
    QStringList chosen;
    for (auto& model : models)
        model->didSelect = [&](const Entry& entry) { chosen << entry.id; };
    // The middle model has no handler, so choosing it must be harmless and leave "b" out of the
    // result.
    models[1]->didSelect = nullptr;
    driver->update(models);
    // Item 7 does not exist in a list of three and must be passed over without a report.
    driver->didSelectItems(view, {{0, 0}, {1, 0}, {2, 0}, {7, 0}});
    EXPECT_EQ(chosen, QStringList({"a", "c"}));
    // A click on an item.
    chosen.clear();
    // Items start every 50 pixels and are 40 high, so y = 120 falls inside the third one, which
    // spans 100 to 140.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 2 * 50 + 20));
    EXPECT_EQ(chosen, QStringList({"c"}));
    // A chosen item pressed again is not chosen again.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 2 * 50 + 20));
    EXPECT_EQ(chosen, QStringList({"c"}));
}

TEST_F(DriverFixture, AStagedReloadIssuesTheDataThenDeletesInsertsAndMoves)
{
    Update(QStringLiteral("a1 b1 c1 d1"));
    Reset();
    auto models = driver->viewModels();
    // Delete c, insert e at 0, move b to the end.
    Changeset<std::shared_ptr<TestModel>> stage;
    // The order is e a d b. Deletes and move origins count in the old list a b c d, inserts and
    // move destinations in this one; a and d are not mentioned and fill places 1 and 2.
    stage.data = {std::make_shared<TestModel>(Entry{QStringLiteral("e"), 1}), models[0], models[3], models[1]};
    stage.elementDeleted = {{2, 0}};
    stage.elementInserted = {{0, 0}};
    stage.elementMoved = {{{1, 0}, {3, 0}}};
    // A stage with section changes but no element changes. It still gets a batch and sets its
    // data, which accounts for the second "data" with no edits after it.
    Changeset<std::shared_ptr<TestModel>> sectionsOnly;
    sectionsOnly.data = stage.data;
    sectionsOnly.sectionInserted = {1};
    int completed = 0;
    std::vector<std::shared_ptr<TestModel>> data;
    reload<std::shared_ptr<TestModel>>(
        view, {stage, sectionsOnly}, {},
        [&](const std::vector<std::shared_ptr<TestModel>>& d) {
            view->calls << QStringLiteral("data");
            data = d;
        },
        [&](bool) { ++completed; });
    // The data must be set before the edits are issued, so that the view finds the new item count
    // when it checks them.
    EXPECT_EQ(view->calls, QStringList({"data", "delete 2", "insert 0", "move 1>3", "data"}));
    EXPECT_EQ(view->batches, 2);
}

TEST_F(DriverFixture, AStageThatLeavesNothingEndsTheAnimationsWithAReload)
{
    Update(QStringLiteral("a1 b1"));
    Reset();
    // Deleting everything empties the list: the inserts after it are shown by a reload.
    Update(QStringLiteral("c1 d1"));
    EXPECT_EQ(view->batches, 1);
    // The diff has two stages, delete both and insert both. The first leaves an empty list, so the
    // second is shown by a reload instead of a batch.
    EXPECT_EQ(view->reloads, 1);
    // The reload's completion at once, the batch's when its animation ends.
    EXPECT_EQ(completions, std::vector<bool>{true});
    ASSERT_TRUE(WaitFor([&] { return completions.size() == 2; }));
    EXPECT_EQ(Shown(*view), QStringList({"c1", "d1"}));
    // Nothing at all for no stages.
    reload<std::shared_ptr<TestModel>>(view, {}, {}, [&](const auto&) { ADD_FAILURE(); }, [&](bool) { ADD_FAILURE(); });
}

TEST(VisibleItemsDriverTest, ReportsFollowTheScrollAndAReload)
{
    // The log is a global shared by all models, so entries from earlier tests have to go first.
    visibilityLog.clear();
    QScrollArea scroll;
    // Without a frame or scroll bars the viewport is the full 200 by 100, which the visible ranges
    // below are worked out from.
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.resize(200, 100);
    auto* view = new ContentSizedCollectionView;
    auto layout = std::make_unique<CollectionViewFlowLayout>();
    // With no spacing the items lie 40 apart, so ten of them make the height of 400 waited for
    // below.
    layout->minimumLineSpacing = 0;
    view->setCollectionViewLayout(std::move(layout));
    scroll.setWidgetResizable(true);
    scroll.setWidget(view);
    auto driver = std::make_shared<CollectionViewDriver<TestModel>>(view, std::vector{ViewRegistrationInfo::of<TestCell>()});
    CollectionViewVisibleItemsDriver<TestModel> visible(driver);
    scroll.show();
    ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
    driver->update(Models(QStringLiteral("a0 b0 c0 d0 e0 f0 g0 h0 i0 j0")));
    visible.apply(&scroll);
    ASSERT_TRUE(WaitFor([&] { return view->height() == 400; }));
    // Attaching to the scroll area reports nothing by itself; the first notices come from
    // update().
    EXPECT_TRUE(visibilityLog.isEmpty());

    visible.update();
    ASSERT_TRUE(WaitFor([&] { return visibilityLog.size() == 3; }));
    // The viewport covers 0 to 100. Items a and b fit whole and c, from 80 to 120, counts although
    // it is cut off.
    EXPECT_EQ(visibilityLog, QStringList({"+a@0", "+b@1", "+c@2"}));

    visibilityLog.clear();
    scroll.verticalScrollBar()->setValue(200);
    ASSERT_TRUE(WaitFor([&] { return visibilityLog.size() == 6; }));
    // At 200 the viewport covers 200 to 300, which touches items 5, 6 and 7. Item e ends exactly
    // at 200 and is not reported. Items leaving are reported before items arriving.
    EXPECT_EQ(visibilityLog, QStringList({"-a@0", "-b@1", "-c@2", "+f@5", "+g@6", "+h@7"}));

    visibilityLog.clear();
    visible.reload();
    ASSERT_TRUE(WaitFor([&] { return visibilityLog.size() == 3; }));
    // A reload announces the visible items again without first reporting that they left.
    EXPECT_EQ(visibilityLog, QStringList({"+f@5", "+g@6", "+h@7"}));
    EXPECT_EQ(visible.lastIndexPathsForVisibleItems(), (std::set<IndexPath>{{5, 0}, {6, 0}, {7, 0}}));
}

struct FirstCell : CollectionViewItem {};
struct SecondCell : CollectionViewItem {};

TEST(RegistrationTest, TheLaterFactoryWinsAndAnUnknownIdentifierStops)
{
    // The namespace is dropped from the name, so types of the same name in different namespaces
    // would get the same reuse identifier.
    EXPECT_EQ(unqualifiedTypeName<MenuItemCell>(), QStringLiteral("MenuItemCell"));
    EXPECT_EQ(ViewRegistrationInfo::of<FirstCell>().reuseIdentifier, QStringLiteral("FirstCell"));
    CollectionView view;
    view.registerItem({QStringLiteral("Row"), {[] { return static_cast<CollectionViewItem*>(new FirstCell); }}});
    view.registerItem({QStringLiteral("Row"), {[] { return static_cast<CollectionViewItem*>(new SecondCell); }}});
    EXPECT_NE(dynamic_cast<SecondCell*>(view.makeItem(QStringLiteral("Row"), {0, 0})), nullptr);
    // The threadsafe style runs the test program anew for the dying call instead of only forking,
    // which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(view.makeItem(QStringLiteral("Nothing"), {0, 0}),
                 "No collection view item is registered under \"Nothing\"");
}

TEST(ColumnFlowLayoutTest, ItemsAreOneColumnWide)
{
    struct Case {
        const char* name;
        int columns;
        double spacing;
        double inset;
        int width;
        int items;
        std::vector<QRect> frames;
    };
    // The spacing is taken off once per column: (300 - 20 - 2 * 10) / 2 = 130. The second item
    // starts at 10 + 130 + 10 = 150, and the second row at 10 + 56 + 10 = 76.
    const Case cases[] = {
        {"two columns", 2, 10, 10, 300, 3, {{10, 10, 130, 56}, {150, 10, 130, 56}, {10, 76, 130, 56}}},
        {"one column, no spacing", 1, 0, 0, 300, 2, {{0, 0, 300, 56}, {0, 66, 300, 56}}},
        {"three columns", 3, 10, 0, 330, 3, {{0, 0, 100, 56}, {110, 0, 100, 56}, {220, 0, 100, 56}}},
        {"no columns: nothing laid out", 0, 10, 10, 300, 2, {}},
        {"negative columns", -1, 10, 10, 300, 2, {}},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(c.width, 400);
        auto* view = new ContentSizedCollectionView;
        view->setParent(&window);
        view->setGeometry(0, 0, c.width, 400);
        // The width of 1 does not survive, as the layout works out the width from the columns; the
        // height of 56 is kept.
        auto layout = std::make_unique<ColumnFlowLayout>(c.columns, QSizeF(1, 56));
        layout->minimumInteritemSpacing = c.spacing;
        layout->sectionInset = {c.inset, c.inset, c.inset, c.inset};
        // The layout's ownership passes to the view on the next line, so this pointer is good only
        // while the view keeps that layout.
        auto* column = layout.get();
        view->setCollectionViewLayout(std::move(layout));
        struct Plain : CollectionViewDataSource {
            int count;
            int numberOfItems(CollectionView*, int) override { return count; }
            CollectionViewItem* itemForIndexPath(CollectionView* v, IndexPath p) override
            {
                return v->makeItem(QStringLiteral("TestCell"), p);
            }
        } source;
        source.count = c.items;
        // Has to come before the reload: the data source makes items by the name "TestCell", and
        // an unregistered name ends the program.
        view->registerItem(ViewRegistrationInfo::of<TestCell>());
        view->setDataSource(&source);
        view->reloadData();
        std::vector<QRect> frames;
        // The window is never shown, so isVisible() would be false for every item. isHidden() is
        // true only for items that were hidden themselves.
        for (CollectionViewItem* item : view->visibleItems())
            if (!item->view()->isHidden())
                frames.push_back(item->view()->geometry());
        EXPECT_EQ(frames, c.frames) << c.name;
        if (c.columns < 1) {
            EXPECT_EQ(view->intrinsicContentSize(), QSize(0, 0)) << c.name;
        } else {
            EXPECT_EQ(column->itemSize.height(), 56) << c.name;
        }
        // The data source is a local that is destroyed before the window and its view, so the view
        // must let go of it first.
        view->setDataSource(nullptr);
    }
}

TEST(ContentSizedCollectionViewTest, ASetHeightOrTheContent)
{
    ContentSizedCollectionView view;
    view.resize(250, 10);
    // With no height set and nothing to show, the width is 0 as well, although the view is 250
    // wide.
    EXPECT_EQ(view.intrinsicContentSize(), QSize(0, 0));
    view.contentHeight = 120;
    EXPECT_EQ(view.intrinsicContentSize(), QSize(250, 120));
    EXPECT_EQ(sectionWidth(&view), 250);
    auto layout = std::make_unique<CollectionViewFlowLayout>();
    layout->sectionInset = {0, 10, 0, 10};
    view.setCollectionViewLayout(std::move(layout));
    // The left and right insets come off the view's width: 250 - 10 - 10 = 230.
    EXPECT_EQ(sectionWidth(&view), 230);
}

} // namespace CollectionsTest

namespace CollectionsTest {

// Has the same identifier as an Entry but is another type, for checking that a wrapped view model
// looks at the type and not just the id.
struct OtherEntry {
    QString id;
    QString differenceIdentifier() const { return id; }
    bool isContentEqual(const OtherEntry&) const { return true; }
};

TEST(AnyViewModelTest, PassesOnToTheLiveViewModel)
{
    auto model = std::make_shared<TestModel>(Entry{QStringLiteral("a"), 1});
    model->accessibilityIdentifier = AccessibilityIdentifier(QStringLiteral("HalvorenUI"), {}, QStringLiteral("first"));
    AnyViewModel any(model);
    // Copied when wrapped.
    model->accessibilityIdentifier = AccessibilityIdentifier(QStringLiteral("HalvorenUI"), {}, QStringLiteral("second"));
    EXPECT_EQ(any.accessibilityIdentifier->identifier(), QStringLiteral("HalvorenUI.first"));
    EXPECT_EQ(any.registrationInfo().reuseIdentifier, QStringLiteral("TestCell"));
    // The content 7 differs from the model's 1 on purpose: identity depends on the type and the
    // id, not on the content.
    EXPECT_EQ(any.differenceIdentifier(), AnyDifferentiable(Entry{QStringLiteral("a"), 7}).differenceIdentifier());
    // A handler set afterwards is the one called; a value of another type calls nothing.
    QStringList chosen;
    model->didSelect = [&](const Entry& entry) { chosen << entry.id; };
    any.didSelect(AnyDifferentiable(Entry{QStringLiteral("a"), 1}));
    // The id matches, so only the type check keeps "a" from being chosen twice.
    any.didSelect(AnyDifferentiable(OtherEntry{QStringLiteral("a")}));
    EXPECT_EQ(chosen, QStringList{"a"});
    // A cell of another class is left alone.
    TestCell cell;
    FirstCell other;
    // FirstCell has none of TestCell's fields, so applying the model to it unchecked would write
    // into memory that is not there.
    any.applyViewModel(&other);
    any.applyViewModel(&cell);
    EXPECT_EQ(cell.shown, QStringLiteral("a1"));
    CollectionView view;
    view.resize(120, 50);
    EXPECT_EQ(any.sizeForItem(&view, {0, 0}), QSizeF(120, 40));
}

TEST(CollectionViewItemTrackingViewStateTest, AShadowGrowsOverItemsOfAtLeastFourByFour)
{
    // One size on each side of the limit of 4.
    for (int side : {3, 10}) {
        QWidget item;
        item.resize(side, side);
        Layer* layer = Layer::of(&item);
        auto state = CollectionViewItemTrackingViewState::defaultFor(&item);
        state->viewDidLayout();
        // Compares two yes-or-no values: the shadow has the hover colour exactly when the side is
        // at least 4. The radius below grows to 8 and returns to 0 for both sizes, so the colour
        // is what sets the small item apart.
        EXPECT_EQ(layer->shadowColor() == Colors::hoverWhite(), side >= 4) << side;
        state->onMouseEntered();
        EXPECT_TRUE(WaitFor([&] { return layer->shadowRadius() == 8; })) << side;
        state->onMouseExited();
        EXPECT_TRUE(WaitFor([&] { return layer->shadowRadius() == 0; })) << side;
    }
}

} // namespace CollectionsTest
