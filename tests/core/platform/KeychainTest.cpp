// Runs inside a private D-Bus session with a real gnome-keyring daemon (keyring-session.sh).
#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "log/Logger.h"
#include "platform/Keychain.h"
#include "support/LogTail.h"

using Halvoren::Keychain;
using Halvoren::Test::LogTail;

namespace {

// How many items of our schema the Secret Service holds under a name.
int ItemCount(const std::string& name)
{
    // The table compares strings by content and frees nothing: key and value are borrowed, and
    // name must outlive the table.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(name.c_str()));
    GError* error = nullptr;
    // No schema is passed, so the "service" attribute alone selects the items. SECRET_SEARCH_ALL
    // is needed to count duplicates; without it the search stops at one match.
    GList* items = secret_password_searchv_sync(nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
    g_hash_table_unref(attributes);
    EXPECT_EQ(error, nullptr);
    g_clear_error(&error);
    const int count = static_cast<int>(g_list_length(items));
    // The list and a reference to each item belong to the caller. An empty result is a null list,
    // which counts as 0.
    g_list_free_full(items, g_object_unref);
    return count;
}

class KeychainTest : public testing::Test {
protected:
    // The tests look for DEBUG lines, which a file threshold of Info would drop.
    static void SetUpTestSuite() { Halvoren::Logger::SetFileLogLevel(Halvoren::Logger::Verbose); }
};

} // namespace

TEST_F(KeychainTest, StoreRetrieveReplaceAndErase)
{
    LogTail log;
    std::string reference;
    ASSERT_TRUE(Keychain::StoreSecret("first-secret-value", "access-token", reference));
    EXPECT_EQ(reference, "access-token");
    // Storing under a name in use replaces the item, so the count stays 1. The non-ASCII letter
    // checks that the bytes come back unchanged.
    ASSERT_TRUE(Keychain::StoreSecret("second-secret-välue", "access-token", reference));
    EXPECT_EQ(ItemCount("access-token"), 1);

    std::string secret;
    ASSERT_TRUE(Keychain::RetrieveSecret("access-token", secret));
    EXPECT_EQ(secret, "second-secret-välue");

    ASSERT_TRUE(Keychain::EraseSecret("access-token", ""));
    // A failed read must leave the caller's string as it was. Erasing a name that is already gone
    // still counts as success.
    std::string untouched = "unchanged";
    EXPECT_FALSE(Keychain::RetrieveSecret("access-token", untouched));
    EXPECT_EQ(untouched, "unchanged");
    EXPECT_TRUE(Keychain::EraseSecret("access-token", ""));
    EXPECT_FALSE(Keychain::RetrieveSecret("", untouched));

    EXPECT_TRUE(log.Contains("DEBUG  : [Keychain] Added keychain item"));
    EXPECT_TRUE(log.Contains("DEBUG  : [Keychain] Failed to read keychain item: -25300"));
    // "secret-v" is the part both stored values share, so one search covers the two.
    EXPECT_EQ(log.Text().find("secret-v"), std::string::npos) << "a secret reached the log";
}

TEST_F(KeychainTest, AccessGroupsNarrowTheItem)
{
    ASSERT_TRUE(Keychain::StoreSecret("room-info", "presenter-room", "group.one"));
    std::string secret;
    EXPECT_FALSE(Keychain::RetrieveSecret("presenter-room", "group.two", secret));
    ASSERT_TRUE(Keychain::RetrieveSecret("presenter-room", "group.one", secret));
    EXPECT_EQ(secret, "room-info");
    EXPECT_TRUE(Keychain::EraseSecret("presenter-room", "group.one"));
    EXPECT_EQ(ItemCount("presenter-room"), 0);
}

TEST_F(KeychainTest, ReplacingASecretNeverLeavesTheNameEmpty)
{
    // A temporary can't bind to the reference that the other overload writes to, so this picks the
    // one taking an access group.
    ASSERT_TRUE(Keychain::StoreSecret("v0", "rotating", std::string()));
    // The reader polls throughout the replacements. Erasing the old item before adding the new one
    // would open a gap that it counts as a miss.
    std::atomic<bool> done = false;
    std::atomic<int> misses = 0;
    std::thread reader([&] {
        while (!done) {
            std::string secret;
            if (!Keychain::RetrieveSecret("rotating", secret))
                ++misses;
        }
    });
    for (int i = 1; i <= 100; ++i)
        ASSERT_TRUE(Keychain::StoreSecret("v" + std::to_string(i), "rotating", std::string()));
    done = true;
    reader.join();
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(ItemCount("rotating"), 1);
}
