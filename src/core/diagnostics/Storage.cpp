/*
 * Keeps payload texts in one SQLite table over a single connection, opened in the constructor and
 * closed in the destructor. Statements are formatted with sqlite3_mprintf and handed to ExecQuery,
 * which runs them and logs failures. Init must come before the row methods, since it creates the
 * table they name. A row whose processing flag is 1 stays out of GetAll until SetProcessing or the
 * next Init clears it.
 */
#include "diagnostics/Storage.h"

#include <cstdlib>

#include <sqlite3.h>

#include "config/Configuration.h"
#include "log/Logger.h"

namespace Halvoren::Diagnostics {
namespace {

constexpr char kCategory[] = "DiagnosticsReporter";

} // namespace

const std::string& StoragePath()
{
    static const std::string path = Configuration::GetFileLocation() + "/diagnostics.db";
    return path;
}

Storage::Storage(const std::string& path)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        LOG(Logger::Error, kCategory, "Cannot open database: %s", db_ ? sqlite3_errmsg(db_) : "out of memory");
        return;
    }
    // Another connection to the file (a second instance, the next start's crash report) may hold
    // it for a moment; without a wait that would drop the report.
    sqlite3_busy_timeout(db_, 5000);
    LOG(Logger::Info, kCategory, "Database opened successfully");
}

Storage::~Storage()
{
    // SQLite can leave a handle behind even when opening fails, and that one needs closing too; a
    // null handle is a no-op.
    sqlite3_close(db_);
}

void Storage::Init()
{
    ExecQuery(sqlite3_mprintf("CREATE TABLE IF NOT EXISTS diagnostics("
                              "id         INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
                              "payload    TEXT                              NOT NULL,"
                              "processing INTEGER                           NOT NULL)"));
    ExecQuery(sqlite3_mprintf("UPDATE diagnostics SET processing = 0"));
}

// %Q puts the text in single quotes and doubles those inside it: it's is stored through the
// literal 'it''s'.
long long Storage::Insert(std::string payload, bool processing)
{
    // Only a statement that succeeded has a row id of its own; the connection's last one may be
    // an earlier row's.
    if (!ExecQuery(sqlite3_mprintf("INSERT INTO diagnostics(payload, processing) VALUES (%Q, %d)", payload.c_str(),
                                   processing ? 1 : 0)))
        return 0;
    return sqlite3_last_insert_rowid(db_);
}

void Storage::GetAll(std::map<long long, std::string>& rows)
{
    // No ORDER BY is needed, because the map sorts the rows by id.
    ExecQuery(sqlite3_mprintf("SELECT id, payload FROM diagnostics where processing = 0"), GetRecords, &rows);
}

void Storage::Remove(long long id)
{
    ExecQuery(sqlite3_mprintf("DELETE FROM diagnostics where id = %lld", id));
}

void Storage::SetProcessing(long long id, bool processing)
{
    ExecQuery(sqlite3_mprintf("UPDATE diagnostics SET processing = %d where id = %lld", processing ? 1 : 0, id));
}

// Takes ownership of the statement. A null one means sqlite3_mprintf ran out of memory and is
// reported as SQLITE_NOMEM; error is then null, so the log text comes from the result code.
bool Storage::ExecQuery(char* statement, int (*callback)(void*, int, char**, char**), void* argument)
{
    char* error = nullptr;
    const int result = statement ? sqlite3_exec(db_, statement, callback, argument, &error) : SQLITE_NOMEM;
    sqlite3_free(statement);
    if (result == SQLITE_OK)
        return true;
    LOG(Logger::Error, kCategory, "SQL error: %s", error ? error : sqlite3_errstr(result));
    sqlite3_free(error);
    return false;
}

int Storage::GetRecords(void* rows, int columns, char** values, char**)
{
    // A non-zero return makes sqlite3_exec stop with SQLITE_ABORT, which ExecQuery logs; rows
    // added before that stay in the map.
    if (columns < 2 || !values[0] || !values[1])
        return 1;
    auto& map = *static_cast<std::map<long long, std::string>*>(rows);
    map.emplace(std::strtoll(values[0], nullptr, 10), values[1]);
    return 0;
}

} // namespace Halvoren::Diagnostics
