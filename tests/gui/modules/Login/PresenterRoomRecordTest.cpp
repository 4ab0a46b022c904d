// The presenter room record in the test home's shared user defaults and in the session's Secret Service
// (a private keyring): which store wins, what a record must hold, how each malformed text is logged, and
// that clearing empties both stores.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "modules/Login/PresenterRoomInfo.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "support/LogTail.h"

using namespace Halvoren;

namespace PresenterRoomRecordTesting {

// Puts JSON records into one store, both or neither, then checks what
// PresenterRoomMonitor::ReadRoomInfo makes of them and what clearing leaves behind. Store() begins
// with a clear and Read() flattens the result into one string, so a table row needs little more
// than an expected text and perhaps a log phrase. Both tests use the same storage key, so each
// sets up the stores itself.
const std::string kRecord =
    R"({"schema":2,"janusWsUrl":"wss://media.example.test/janus","janusToken":"tok-1","roomId":"4321","roomPIN":"9876"})";
// Differs from kRecord in each field and has no roomPIN, so the text read back shows which store
// it came from.
const std::string kOtherRecord = R"({"schema":1,"janusWsUrl":"wss://other.example.test","janusToken":"tok-2","roomId":"77"})";

// Clears first so that nothing from the previous row is read; an empty optional then leaves that
// store empty. A failed ASSERT leaves this function only, and the caller goes on to its own
// checks.
void Store(const std::optional<std::string>& defaults, const std::optional<std::string>& keychain)
{
    PresenterRoomMonitor::ClearRoomInfo();
    if (defaults) {
        ASSERT_TRUE(UserDefaults::SetValue(*defaults, PresenterRoomMonitor::kStorageKey, PresenterRoomMonitor::kAppGroupName));
    }
    if (keychain) {
        ASSERT_TRUE(Keychain::StoreSecret(*keychain, PresenterRoomMonitor::kStorageKey,
                                          PresenterRoomMonitor::kKeychainAccessGroupName));
    }
}

// "none", or the record's fields joined by "|".
std::string Read()
{
    const auto info = PresenterRoomMonitor::ReadRoomInfo();
    if (!info)
        return "none";
    return std::to_string(info->schema) + "|" + info->janusWsUrl + "|" + info->janusToken + "|" + info->roomId + "|" +
           info->roomPIN;
}

TEST(PresenterRoomRecordTest, RecordTable)
{
    struct Case {
        const char* name;
        std::optional<std::string> defaults;
        std::optional<std::string> keychain;
        std::string read;
        const char* logLine;
    };
    const std::string full = "2|wss://media.example.test/janus|tok-1|4321|9876";
    // The schema is lenient: the text "2" and the number 1.5 both read as 0 and the record still
    // counts. Token and room are strict: the number 12 as a token, or no roomId, gives "none" for
    // the whole record.
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, std::nullopt, "none", nullptr},
        {"the user defaults", kRecord, std::nullopt, full, nullptr},
        {"the keychain", std::nullopt, kRecord, full, nullptr},
        {"both: the user defaults win", kRecord, kOtherRecord, full, nullptr},
        {"no PIN", kOtherRecord, std::nullopt, "1|wss://other.example.test|tok-2|77|", nullptr},
        {"schema as text", R"({"schema":"2","janusWsUrl":"w","janusToken":"t","roomId":"r"})", std::nullopt,
         "0|w|t|r|", nullptr},
        {"schema not whole", R"({"schema":1.5,"janusWsUrl":"w","janusToken":"t","roomId":"r"})", std::nullopt,
         "0|w|t|r|", nullptr},
        {"numeric token", R"({"janusWsUrl":"w","janusToken":12,"roomId":"r"})", std::nullopt, "none", nullptr},
        {"no room", R"({"janusWsUrl":"w","janusToken":"t"})", std::nullopt, "none", nullptr},
        {"an array", R"([{"janusWsUrl":"w","janusToken":"t","roomId":"r"}])", std::nullopt, "none",
         "JSON is not an object"},
        {"not JSON", "{janusWsUrl", std::nullopt, "none", "JSON parse error: "},
        {"not JSON in the keychain", std::nullopt, "}", "none", "JSON parse error: "},
    };
    for (const Case& c : cases) {
        Store(c.defaults, c.keychain);
        // Opened after the stores are filled and before the read whose messages it is asked about.
        Halvoren::Test::LogTail log;
        EXPECT_EQ(Read(), c.read) << c.name;
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.name;
        }
        // The token never reaches the log.
        EXPECT_FALSE(log.Contains("tok-1")) << c.name;
    }
}

TEST(PresenterRoomRecordTest, ClearingEmptiesBothStoresAndMayRunOnNothing)
{
    // Two different records are stored, so clearing the user defaults alone would let the
    // keychain's record show up in Read().
    Store(kRecord, kOtherRecord);
    PresenterRoomMonitor::ClearRoomInfo();
    EXPECT_EQ(Read(), "none");
    // The stores are also asked directly, because Read() says "none" for an unusable record as
    // well as for an empty store.
    EXPECT_TRUE(UserDefaults::GetValue(PresenterRoomMonitor::kStorageKey, PresenterRoomMonitor::kAppGroupName).empty());
    std::string left;
    EXPECT_FALSE(Keychain::RetrieveSecret(PresenterRoomMonitor::kStorageKey, PresenterRoomMonitor::kKeychainAccessGroupName,
                                          left));
    PresenterRoomMonitor::ClearRoomInfo();
    EXPECT_EQ(Read(), "none");
}

} // namespace PresenterRoomRecordTesting
