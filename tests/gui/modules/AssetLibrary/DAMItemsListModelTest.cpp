// The asset library's item list model on a Box service that talks to the local fake service: the
// model tester over loads, the paging table, empty folders, the folder ids sent, the current folder,
// the streaming marks, replies arriving in reverse order, failures of every kind ending the wait,
// one project connection however often the service is set, and an empty search's counters.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>

#include "backend/DAMAuthenticationProvider.h"
#include "config/Configuration.h"
#include "core/backend/FakeServiceFixture.h"
#include "modules/AssetLibrary/DAMImageProvider.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "modules/DAMSidePanel/DAMItemsListModel.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

const QString kListApi = QStringLiteral("/admin-api/api/integrations/box/");

QJsonObject Item(const QString& id, bool thumbnail = true, const QString& type = "file")
{
    return {{"type", type}, {"id", id}, {"name", "name " + id}, {"hasThumbnail", thumbnail},
            {"modifiedAt", "2024-03-05T10:20:30Z"}, {"size", 10}};
}

// The model takes its counters from total and pageSize; page is only what the reply claims, and
// the paging table shows that it does not decide the page shown.
QJsonObject Meta(int total, int page, int pageSize)
{
    return {{"pageInfo", QJsonObject{{"total", total}, {"page", page}, {"pageSize", pageSize}}}};
}

// assets is the number of rows on this page and total the number in the whole folder, so the two
// can differ. Rows are named after the folder: with id 42 and three assets the reply holds 42-0,
// 42-1 and 42-2, the ids the streaming test marks.
FakeResponse FolderReply(const QString& id, int assets, int total, int page, int pageSize = 8)
{
    QJsonArray items;
    for (int n = 0; n < assets; ++n)
        items.append(Item(id + "-" + QString::number(n)));
    // The service lists the folders above; the folder itself is added as the path's last entry.
    const QJsonArray path{QJsonObject{{"id", "root"}, {"name", "Root"}}};
    return FakeResponse::Json(200, {{"data", QJsonObject{{"id", id}, {"name", "Folder " + id}, {"assets", items}, {"path", path}}},
                                    {"meta", Meta(total, page, pageSize)}});
}

// Unlike in a folder reply, data is the bare list, with no folder id and no path. The item ids
// start with the search text, which lets a test tell which reply the model shows.
FakeResponse SearchReply(const QString& text, int items, int total)
{
    QJsonArray list;
    for (int n = 0; n < items; ++n)
        list.append(Item(text + "-" + QString::number(n)));
    return FakeResponse::Json(200, {{"data", list}, {"meta", Meta(total, 1, 8)}});
}

// A Qt message handler is a plain function whose signature has no room for a caller's pointer, so
// the list it fills has to be reachable from here. Null means nothing is collected.
std::vector<std::string>* libraryTesterWarnings = nullptr;
// Keeps only warnings in the model tester's category. Other messages are dropped while this
// handler is installed, since it does not pass them on.
void CollectLibraryTesterWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (libraryTesterWarnings && type == QtWarningMsg && QByteArray(context.category).startsWith("qt.modeltest"))
        libraryTesterWarnings->push_back(text.toStdString());
}

// The fallback reads projects, folder and search when a request arrives, so a test chooses the
// next reply by assigning the member. Resetting folder or search holds the request open instead.
// The folder reply does not depend on the id asked for: by default any folder comes back as 42.
class DAMItemsListModelTest : public FakeServiceFixture {
protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        DAMAuthenticationProvider::SetIntegrationConnected(DAMIntegrationType::Box, "noor@box");
        service = std::make_shared<DAMIntegrationService>(DAMIntegrationType::Box);
        provider.reset(service->TakeImageProvider());
        fake.SetFallback([this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            const QString path = request.url.path();
            if (path == kListApi + "projects")
                return projects;
            if (path.startsWith(kListApi + "folders/"))
                return folder ? std::optional<FakeResponse>(*folder) : std::nullopt;
            if (path == kListApi + "search")
                return search ? std::optional<FakeResponse>(*search) : std::nullopt;
            return FakeResponse{404, {}, {}};
        });
        model.SetIntegrationsService(service);
    }

    // The folder ids asked for, in order ("" for the top folder).
    std::vector<std::string> FolderRequests() const
    {
        std::vector<std::string> ids;
        for (const auto& request : fake.Requests()) {
            const QString path = request.url.path();
            if (path.startsWith(kListApi + "folders/")) {
                // The top folder is "folders/", any other "folders//<id>".
                const QString id = path.mid((kListApi + "folders/").size());
                ids.push_back((id.startsWith('/') ? id.mid(1) : id).toStdString());
            }
        }
        return ids;
    }

    // Meant to follow a call that starts a load. The flag is already set when LoadFolder returns,
    // as the paging test checks, so a false value here means the load has ended, with or without
    // success.
    bool Loaded() { return WaitFor([&] { return !model.IsLoadingList(); }); }

    std::shared_ptr<DAMIntegrationService> service;
    std::unique_ptr<DAMImageProvider> provider;
    DAMItemsListModel model;
    FakeResponse projects = FakeResponse::Json(200, {{"data", QJsonArray{}}});
    std::optional<FakeResponse> folder = FolderReply("42", 3, 3, 1);
    std::optional<FakeResponse> search = SearchReply("x", 2, 2);
};

} // namespace

TEST_F(DAMItemsListModelTest, ViewsCanFollowEveryLoad)
{
    std::vector<std::string> warnings;
    libraryTesterWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(CollectLibraryTesterWarnings);
    {
        // Warning mode makes the tester log a broken model rule and carry on, so one run can
        // collect several. The block destroys the tester before the previous handler is put back,
        // so whatever it reports until then is still collected.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.LoadFolder("42", 1);
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(model.rowCount(), 3);
        model.AddFileStreaming("42-1", true);
        search = SearchReply("y", 5, 5);
        model.SearchFiles("y", 1);
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(model.rowCount(), 5);
        model.ClearModel();
        EXPECT_EQ(model.rowCount(), 0);
    }
    qInstallMessageHandler(previous);
    libraryTesterWarnings = nullptr;
    // front() is evaluated only when the check fails, and then the list has an entry.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(DAMItemsListModelTest, PagingFollowsTheReplysTotalAndTheRequestedPage)
{
    struct Case {
        const char* name;
        int assets, total, replyPage, pageSize, requested;
        int itemsCount, totalPages, currentPage;
    };
    // Pages are the total divided by the page size, rounded up: 17 at 8 gives 3, 16 at 8 gives 2,
    // and a total of 0 gives none. A page size of 0 must give 0 pages and not a division by zero.
    // The current page is the one requested, so asking for 2 shows 2 even though the reply says 1.
    const std::vector<Case> cases{
        {"17 at 8 a page, page 3", 1, 17, 3, 8, 3, 17, 3, 3},
        {"the reply's page number is not the page shown", 8, 17, 1, 8, 2, 17, 3, 2},
        {"16 at 8", 8, 16, 1, 8, 1, 16, 2, 1},
        {"an empty folder", 0, 0, 1, 8, 1, 0, 0, 1},
        {"a page size of 0: no pages", 2, 17, 1, 0, 1, 17, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder = FolderReply("42", c.assets, c.total, c.replyPage, c.pageSize);
        model.LoadFolder("42", c.requested);
        EXPECT_TRUE(model.IsLoadingList());
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(model.rowCount(), c.assets);
        EXPECT_EQ(model.GetItemsCount(), c.itemsCount);
        EXPECT_EQ(model.GetTotalPages(), c.totalPages);
        EXPECT_EQ(model.GetCurrentPage(), c.currentPage);
        EXPECT_EQ(model.GetPath().toList().size(), 2) << "the folder's path, also when empty";
        EXPECT_EQ(model.GetCurrentFolder(), "42");
    }
    const ReceivedRequest last = fake.Requests().back();
    EXPECT_TRUE(last.target.endsWith("?page=1&pageSize=8&sort=name:asc")) << last.target.toStdString();
}

TEST_F(DAMItemsListModelTest, RowsCarryTheRoleTable)
{
    folder = FakeResponse::Json(
        200, {{"data", QJsonObject{{"id", "42"}, {"name", "F"},
                                   {"assets", QJsonArray{Item("a"), Item("b", false), Item("c", false, "folder")}},
                                   {"path", QJsonArray{}}}},
              {"meta", Meta(3, 1, 8)}});
    model.LoadFolder("42", 1);
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(model.rowCount(), 3);
    const auto role = [&](int row, const char* name) {
        return model.data(model.index(row), model.roleNames().key(name));
    };
    EXPECT_EQ(role(0, "imageUrl").toString(), "image://boxImageProvider/a");
    EXPECT_EQ(role(1, "imageUrl").toString(), "") << "no thumbnail";
    EXPECT_EQ(role(2, "type").toInt(), 1) << "a folder";
    EXPECT_EQ(role(0, "modifiedAt").toString(), "2024-03-05T10:20:30Z");
    EXPECT_EQ(role(0, "name").toString(), "name a");
    EXPECT_FALSE(model.data(model.index(3), model.roleNames().key("name")).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.GetCurrentFolder(), "42") << "the folder itself ends the path";
}

TEST_F(DAMItemsListModelTest, StreamingMarksTable)
{
    model.LoadFolder("42", 1);
    ASSERT_TRUE(Loaded());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Writes one row's marks as three characters: S for streaming, L for a start that is pending,
    // A for a row on which the stream action is available, and a dash where the role is false.
    const auto flags = [&](int row) {
        const auto role = [&](const char* name) { return model.data(model.index(row), model.roleNames().key(name)).toBool(); };
        return std::string(role("streaming") ? "S" : "-") + (role("streamLoading") ? "L" : "-")
            + (role("streamActionAvailable") ? "A" : "-");
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> rows;
        std::vector<std::string> marks;
    };
    // A mark carries a pending flag. A pending mark shows as L and takes A away from every row,
    // while a settled one shows as S and leaves A everywhere. Adding an id again replaces its
    // flag: 42-0 goes from pending to settled and is still listed once. With 42-2 pending, 42-0
    // keeps its S but loses its A until that mark is removed.
    const std::vector<Step> steps{
        {"pending start", [&] { model.AddFileStreaming("42-0", true); }, {"-L-", "---", "---"}, {"42-0"}},
        {"the same id again: one mark, the new flag", [&] { model.AddFileStreaming("42-0", false); },
         {"S-A", "--A", "--A"}, {"42-0"}},
        {"another file pending: nobody may act", [&] { model.AddFileStreaming("42-2", true); },
         {"S--", "---", "-L-"}, {"42-0", "42-2"}},
        {"an id without a mark changes no mark", [&] { model.RemoveFileStreaming("none"); },
         {"S--", "---", "-L-"}, {"42-0", "42-2"}},
        {"the pending one goes", [&] { model.RemoveFileStreaming("42-2"); }, {"S-A", "--A", "--A"}, {"42-0"}},
        {"all go", [&] { model.RemoveFileStreaming(); }, {"--A", "--A", "--A"}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = changed.count();
        s.act();
        // One signal for each step, also for the one that removes an unknown id. The refresh has
        // to cover all rows because a single mark can change the A of the others.
        EXPECT_EQ(changed.count(), before + 1) << "every row refreshed";
        EXPECT_EQ((std::vector<std::string>{flags(0), flags(1), flags(2)}), s.rows);
        EXPECT_EQ(model.GetFilesStreaming(), s.marks);
    }
    model.AddFileStreaming("42-1", false);
    model.ClearModel();
    EXPECT_EQ(model.GetFilesStreaming(), std::vector<std::string>{"42-1"}) << "marks outlive a reset";
}

TEST_F(DAMItemsListModelTest, FolderIdsSentAndTheCurrentFolder)
{
    model.ClearModel();
    EXPECT_EQ(model.GetCurrentFolder(), "0");
    EXPECT_TRUE(model.GetPath().isValid()) << "an empty list, no longer null";
    EXPECT_FALSE(model.GetCurrentProject().isValid());
    fake.ClearRequests();
    model.LoadFolder("", 1);
    ASSERT_TRUE(Loaded());
    model.SetProjectList({{"p1", "One", "root-1"}, {"p2", "Two", "root-2"}});
    QSignalSpy projectChanges(&model, &DAMItemsListModel::CurrentProjectChanged);
    // An id that is not in the project list is ignored: no signal and no request. That is why only
    // the empty top folder id and p2's root-2 are expected below.
    model.SetCurrentProject(QStringLiteral("nope"));
    EXPECT_EQ(projectChanges.count(), 0);
    model.SetCurrentProject(QStringLiteral("p2"));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(FolderRequests(), (std::vector<std::string>{"", "root-2"}));
    // The current folder comes from the reply, which says 42, and not from root-2, the id that was
    // requested.
    EXPECT_EQ(model.GetCurrentFolder(), "42");
}

TEST_F(DAMItemsListModelTest, OneProjectConnectionHoweverOftenTheServiceIsSet)
{
    // SetUp has already set the service once, so this makes three times in all. If each call added
    // a connection, one project change would ask for root-1 repeatedly.
    model.SetIntegrationsService(service);
    model.SetIntegrationsService(service);
    model.SetProjectList({{"p1", "One", "root-1"}});
    fake.ClearRequests();
    model.SetCurrentProject(QStringLiteral("p1"));
    ASSERT_TRUE(Loaded());
    QCoreApplication::processEvents();
    EXPECT_EQ(FolderRequests(), std::vector<std::string>{"root-1"});
}

TEST_F(DAMItemsListModelTest, ProjectsLoadTheirTopFolder)
{
    projects = FakeResponse::Json(200, {{"data", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "One"}, {"rootFolder", "r1"}},
                                                             QJsonObject{{"id", "p2"}, {"name", "Two"}, {"rootFolder", "r2"}}}}});
    model.LoadProjects();
    // Loading the projects makes the first one current and asks for its root folder twice, so the
    // wait counts requests. The failing load below asks for the top folder twice in the same way.
    ASSERT_TRUE(WaitFor([&] { return FolderRequests().size() == 2; }));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(FolderRequests(), (std::vector<std::string>{"r1", "r1"}));
    EXPECT_EQ(model.GetProjectList().toList().size(), 2);
    EXPECT_EQ(model.GetCurrentProject().toMap().value("id").toString(), "p1");

    fake.ClearRequests();
    projects = FakeResponse::Errors(QJsonObject{{"message", "no"}}, 500);
    model.LoadProjects();
    ASSERT_TRUE(WaitFor([&] { return FolderRequests().size() == 2; }));
    EXPECT_EQ(FolderRequests(), (std::vector<std::string>{"", ""})) << "a failure lists the top folder";
    EXPECT_TRUE(model.GetProjectList().toList().isEmpty());
}

TEST_F(DAMItemsListModelTest, OnlyTheNewestReplyIsApplied)
{
    // The first keystroke's answer is held back and comes after the second's.
    search.reset();
    model.SearchFiles("a", 1);
    // The first search must already be held at the server before search gets a value again;
    // otherwise it would be answered with the reply meant for ab.
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    search = SearchReply("ab", 2, 2);
    model.SearchFiles("ab", 1);
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(model.rowCount(), 2);
    fake.AnswerStalled(SearchReply("a", 7, 7));
    // Waits a moment for the stale answer to show itself; it must not.
    EXPECT_FALSE(WaitFor([&] { return model.GetItemsCount() == 7; }, 1000));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.GetItemsCount(), 2);
    EXPECT_EQ(model.data(model.index(0), DAMItemsListModel::FileIdRole).toString(), "ab-0");
}

TEST_F(DAMItemsListModelTest, EveryFailureEndsTheWait)
{
    // A good load first gives the item counter the value 3, which every failing case must leave
    // untouched while the rows are cleared.
    model.LoadFolder("42", 1);
    ASSERT_TRUE(Loaded());
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool searching;
    };
    const std::vector<Case> cases{
        {"a backend error listing a folder", [&] { folder = FakeResponse::Errors(QJsonObject{{"message", "no"}}, 500); }, false},
        {"a backend error searching", [&] { search = FakeResponse::Errors(QJsonObject{{"message", "no"}}, 404); }, true},
        {"an unreadable reply", [&] { folder = FakeResponse{200, "{", {}}; }, false},
        // Nothing listens there: the request fails in transport, not with a service error.
        {"a transport failure", [&] { Configuration::SetPropertyString("HostPort", "1"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        if (c.searching)
            model.SearchFiles("x", 1);
        else
            model.LoadFolder("42", 2);
        ASSERT_TRUE(WaitFor([&] { return !model.IsLoadingList(); }, 15000));
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_EQ(model.GetItemsCount(), 3) << "the counters stay";
        // Only the transport case changes the port; restoring it each round keeps later requests
        // from going to port 1.
        Configuration::SetPropertyString("HostPort", fake.PortText());
    }
}

TEST_F(DAMItemsListModelTest, AnEmptySearchTakesTheReplysCounters)
{
    // Starts from 17 items on 3 pages, so the zeros afterwards can only come from the search
    // reply. An empty result differs from a failure here: a failure keeps the old counters, an
    // empty result replaces them. The current page stays 1 even with no pages at all.
    folder = FolderReply("42", 8, 17, 1);
    model.LoadFolder("42", 1);
    ASSERT_TRUE(Loaded());
    search = SearchReply("zz", 0, 0);
    model.SearchFiles("zz", 1);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.GetItemsCount(), 0);
    EXPECT_EQ(model.GetTotalPages(), 0);
    EXPECT_EQ(model.GetCurrentPage(), 1);
    EXPECT_EQ(model.GetPath().toList().size(), 2) << "a search leaves the path";
}
