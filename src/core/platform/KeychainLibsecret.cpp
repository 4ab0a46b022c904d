// The keychain on libsecret: generic-password items of our own schema in the default collection.
#include "platform/Keychain.h"

#include <libsecret/secret.h>

#include "log/Logger.h"

namespace Halvoren {
namespace {

constexpr char kCategory[] = "Keychain";
// Status numbers in the log follow the keychain's: a missing item is -25300.
constexpr int kItemNotFound = -25300;

// The schema is static because callers get a bare pointer to it. With SECRET_SCHEMA_NONE its name
// is part of the match, so renaming it or an attribute would make items stored earlier impossible
// to find.
const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "studio.halvoren.Keychain",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"accessGroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// The item's identity: the name, and the access group only when one is given.
class Query {
public:
    // The table copies nothing: it holds the strings' own character pointers and has no free
    // functions, so name and accessGroup must outlive the Query.
    Query(const std::string& name, const std::string& accessGroup)
        : table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(table, const_cast<char*>("service"), const_cast<char*>(name.c_str()));
        // Without a group the attribute is left out rather than set empty, so a lookup or an erase
        // by name alone also matches items stored with a group.
        if (!accessGroup.empty())
            g_hash_table_insert(table, const_cast<char*>("accessGroup"), const_cast<char*>(accessGroup.c_str()));
    }
    ~Query() { g_hash_table_unref(table); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    GHashTable* table;
};

// A lookup that finds nothing yields neither a result nor an error, so a null error is reported as
// -25300.
int Status(GError* error)
{
    return error ? error->code : kItemNotFound;
}

} // namespace

bool Keychain::StoreSecret(const std::string& secret, const std::string& name, const std::string& accessGroup)
{
    Query query(name, accessGroup);
    GError* error = nullptr;
    // The Secret Service replaces an item with the same attributes inside this one call, so there
    // is no moment without a stored secret.
    const gboolean stored = secret_password_storev_sync(Schema(), query.table, SECRET_COLLECTION_DEFAULT,
                                                        name.c_str(), secret.c_str(), nullptr, &error);
    if (!stored || error) {
        LOG(Logger::Debug, kCategory, "Failed to add keychain item: %d", Status(error));
        if (error)
            LOG(Logger::Debug, kCategory, "Secret service: %s", error->message);
        g_clear_error(&error);
        return false;
    }
    LOG(Logger::Debug, kCategory, "Added keychain item");
    return true;
}

bool Keychain::StoreSecret(const std::string& secret, const std::string& name, std::string& reference)
{
    // The temporary binds only to a const reference, which selects the access-group overload. A
    // named, non-const string here would select this same overload and recurse without end.
    if (!StoreSecret(secret, name, std::string()))
        return false;
    reference = name;
    return true;
}

bool Keychain::RetrieveSecret(const std::string& name, const std::string& accessGroup, std::string& secret)
{
    Query query(name, accessGroup);
    GError* error = nullptr;
    gchar* found = secret_password_lookupv_sync(Schema(), query.table, nullptr, &error);
    if (!found || error) {
        LOG(Logger::Debug, kCategory, "Failed to read keychain item: %d", Status(error));
        g_clear_error(&error);
        if (found)
            secret_password_free(found);
        return false;
    }
    LOG(Logger::Debug, kCategory, "Read keychain item");
    // The text belongs to libsecret's allocator, and secret_password_free wipes it before
    // releasing it, so the copy has to come first.
    secret = found;
    secret_password_free(found);
    return true;
}

bool Keychain::RetrieveSecret(const std::string& name, std::string& secret)
{
    if (name.empty())
        return false;
    return RetrieveSecret(name, std::string(), secret);
}

bool Keychain::EraseSecret(const std::string& name, const std::string& accessGroup)
{
    Query query(name, accessGroup);
    GError* error = nullptr;
    // The returned flag is ignored because it is also false when nothing matched; only error tells
    // a real failure from a missing item.
    secret_password_clearv_sync(Schema(), query.table, nullptr, &error);
    if (error) {
        LOG(Logger::Error, kCategory, "Failed to delete keychain item: %d", error->code);
        g_clear_error(&error);
        return false;
    }
    return true;
}

} // namespace Halvoren
