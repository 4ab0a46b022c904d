#pragma once

#include <map>
#include <string>

struct sqlite3;

namespace Halvoren::Diagnostics {

// The report database in the data folder, "<data folder>/diagnostics.db". Resolved at the first
// call, once the data folder and the logger exist, never while the library loads.
const std::string& StoragePath();

// Error reports kept on disk until delivered: one SQLite table of (id, payload, processing). Rows
// come out in id order, the order of creation; ids are never reused. No lock of its own: SQLite
// runs serialized, so each call on the one connection is atomic for the reporter's threads.
// Failures are logged ("SQL error: ...") and not retried.
class Storage {
public:
    explicit Storage(const std::string& path = StoragePath());
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Creates the table; rows left in processing by an earlier run are offered again.
    void Init();
    // The new row's id, or 0 when it was not stored.
    long long Insert(std::string payload, bool processing);
    // The rows not in processing; an id the map already holds keeps its text.
    void GetAll(std::map<long long, std::string>& rows);
    void Remove(long long id);
    void SetProcessing(long long id, bool processing);

private:
    // Runs the formatted statement and frees it; false when it failed.
    bool ExecQuery(char* statement, int (*callback)(void*, int, char**, char**) = nullptr, void* argument = nullptr);
    static int GetRecords(void* rows, int columns, char** values, char** names);

    sqlite3* db_ = nullptr;
};

} // namespace Halvoren::Diagnostics
