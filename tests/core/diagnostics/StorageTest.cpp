/*
 * Checks the report table that Storage keeps in an SQLite file: inserting, marking as processing,
 * listing and removing rows. Most tests use the default path and compare the complete contents, so
 * each needs a database that starts out empty. Some open a second Storage or a raw SQLite
 * connection on the same file, to see what really persists or to prepare states that Storage
 * itself cannot produce.
 */
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "diagnostics/Storage.h"
#include "support/LogTail.h"
#include "support/TestHome.h"

using namespace Halvoren::Diagnostics;
using Rows = std::map<long long, std::string>;

namespace {

// A second connection to the same file, as another process would have.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
    ~RawDatabase() { sqlite3_close(db_); }
    void Exec(const std::string& statement)
    {
        char* error = nullptr;
        // SQLite sets the message only on failure. Streaming a null char pointer is undefined, so
        // it is replaced by an empty text, while sqlite3_free accepts null.
        EXPECT_EQ(sqlite3_exec(db_, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

private:
    sqlite3* db_ = nullptr;
};

Rows All(Storage& storage)
{
    // GetAll adds to the map it is given, so an exact listing has to start from an empty one.
    Rows rows;
    storage.GetAll(rows);
    return rows;
}

} // namespace

TEST(ReportStorage, LivesInTheTestsDataFolder)
{
    // Resolved at first use, after the test home exists: not at library load under the real home.
    EXPECT_EQ(StoragePath(), Halvoren::Test::TestHome() + "/.halvoren/diagnostics.db");
    Storage storage;
    storage.Init();
    EXPECT_NE(storage.Insert("{}", false), 0);
    EXPECT_EQ(access(StoragePath().c_str(), F_OK), 0);
}

TEST(ReportStorage, PayloadsRoundTrip)
{
    Storage storage;
    storage.Init();
    // Each text would break a different way of building the statement: quotes, SQL inside the
    // text, printf conversions, backslashes, UTF-8 and control characters. The literal with the
    // umlaut is split because the "e" after \x9F would otherwise be read as another hex digit.
    const std::string payloads[] = {
        R"({"errorCode":"No audio","payload":{"roomID":"it's"}})",
        "''; DROP TABLE diagnostics; --",
        "%d %s %Q %lld",
        "\"double\" and \\ back",
        "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93",
        "line\nbreak\ttab",
    };
    Rows expected;
    for (const std::string& payload : payloads) {
        const long long id = storage.Insert(payload, false);
        ASSERT_NE(id, 0) << payload;
        expected[id] = payload;
    }
    EXPECT_EQ(All(storage), expected);
}

TEST(ReportStorage, ProcessingRowsComeBackAfterInit)
{
    long long first = 0, second = 0, third = 0;
    {
        Storage storage;
        storage.Init();
        first = storage.Insert("a", false);
        // Row b is marked by the insert itself and row c afterwards by SetProcessing. Both ways
        // must hide a row from GetAll.
        second = storage.Insert("b", true);
        third = storage.Insert("c", false);
        storage.SetProcessing(third, true);
        EXPECT_EQ(All(storage), (Rows {{first, "a"}}));
    }
    Storage restarted;
    // The marks are in the file, so a new Storage still hides b and c until Init() clears them.
    // This is how reports left over from an ended process get another try.
    EXPECT_EQ(All(restarted), (Rows {{first, "a"}}));
    restarted.Init();
    EXPECT_EQ(All(restarted), (Rows {{first, "a"}, {second, "b"}, {third, "c"}}));

    // A map that already holds an id keeps its text.
    Rows rows {{second, "kept"}};
    restarted.GetAll(rows);
    EXPECT_EQ(rows, (Rows {{first, "a"}, {second, "kept"}, {third, "c"}}));
}

TEST(ReportStorage, RemovedIdsAreNotReusedAndIdsAreWrittenInFull)
{
    Storage storage;
    storage.Init();
    const long long first = storage.Insert("a", false);
    const long long second = storage.Insert("b", false);
    storage.Remove(second);
    Halvoren::Test::LogTail log;
    // No row has this id. A DELETE that matches nothing is no error in SQL, so nothing may be
    // logged.
    storage.Remove(second + 100);
    EXPECT_FALSE(log.Contains("SQL error"));
    const long long third = storage.Insert("c", false);
    // The removed row had the highest id. A plain SQLite rowid table would give that id out again,
    // as it takes one more than the largest present.
    EXPECT_GT(third, second);
    EXPECT_EQ(All(storage), (Rows {{first, "a"}, {third, "c"}}));

    // Ids beyond 32 bits: a statement that cut them would touch another row or none.
    const long long big = (1LL << 40) + 7;
    // The number is 1099511627783, which cut to 32 bits would be 7. The temporary connection is
    // closed again at the end of this statement.
    RawDatabase(StoragePath()).Exec("INSERT INTO diagnostics(id, payload, processing) VALUES (" + std::to_string(big)
                                    + ", 'big', 0)");
    const long long next = storage.Insert("after", false);
    EXPECT_EQ(next, big + 1);
    storage.SetProcessing(big, true);
    // The big row is now marked and therefore hidden, while its neighbour, one id higher, must be
    // untouched.
    EXPECT_EQ(All(storage), (Rows {{first, "a"}, {third, "c"}, {next, "after"}}));
    storage.Remove(next);
    EXPECT_EQ(All(storage), (Rows {{first, "a"}, {third, "c"}}));
}

TEST(ReportStorage, AFailedInsertIsNotCountedAsStored)
{
    Storage storage;
    storage.Init();
    ASSERT_NE(storage.Insert("stored", false), 0);
    // The trigger is saved in the file, so it also acts on the connection that Storage already
    // holds. It refuses this one payload only, and its text comes back as the SQLite error
    // message.
    RawDatabase(StoragePath())
        .Exec("CREATE TRIGGER refuse BEFORE INSERT ON diagnostics WHEN NEW.payload = 'refused' "
              "BEGIN SELECT RAISE(ABORT, 'refused by test'); END");
    Halvoren::Test::LogTail log;
    EXPECT_EQ(storage.Insert("refused", false), 0);
    EXPECT_TRUE(log.Contains("SQL error: refused by test")) << log.Text();
    EXPECT_EQ(All(storage).size(), 1u);
}

TEST(ReportStorage, AnUnopenableFileStoresNothing)
{
    Halvoren::Test::LogTail log;
    // SQLite creates a database file but not the folders above it, so opening fails. The calls
    // after that must still return normally: 0 for an insert and no rows for a listing.
    Storage storage(Halvoren::Test::TestHome() + "/no/such/folder/diagnostics.db");
    storage.Init();
    EXPECT_EQ(storage.Insert("lost", false), 0);
    EXPECT_TRUE(All(storage).empty());
    EXPECT_TRUE(log.Contains("Cannot open database: ")) << log.Text();
}
