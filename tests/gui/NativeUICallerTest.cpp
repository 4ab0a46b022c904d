// The core's requests for the shell: what reaches which table entry, on which thread, and when.
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "NativeUICaller.h"
#include "backend/AccountService.h"
#include "backend/Auth0CredentialsEntity.h"
#include "backend/BackendAPIService.h"
#include "config/ConnectionInfo.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

// Every entry of the table records "<entry>(<arguments>)@<thread>".
std::vector<std::string> calls;
// Set by the fixture before each test; the recorders compare the thread they run on with it.
QThread* mainThread = nullptr;

std::string Where()
{
    return QThread::currentThread() == mainThread ? "@main" : "@other";
}
// Quotes keep an empty string apart from a null pointer: the first is recorded as '' and the
// second as null. The login cases depend on this difference.
std::string Arg(const char* text)
{
    return text ? "'" + std::string(text) + "'" : "null";
}

// The lambdas capture nothing, as they have to convert to plain function pointers, so they record
// into the file's global list. That list has no lock: the tests rely on the entries running on the
// main thread.
MacCallbacks RecordingTable()
{
    MacCallbacks table{};
    table.onAuth0UniversalLogin = [](const char* a, const char* s, const char* h) {
        calls.push_back("login(" + Arg(a) + "," + Arg(s) + "," + Arg(h) + ")" + Where());
    };
    table.onAuth0RenewCredentials = [](const char* r, const char* a, const char* s) {
        calls.push_back("renew(" + Arg(r) + "," + Arg(a) + "," + Arg(s) + ")" + Where());
    };
    table.onAuth0VerifyMfa = [](const char* o, const char* m) { calls.push_back("mfa(" + Arg(o) + "," + Arg(m) + ")" + Where()); };
    table.onAuth0LoadCredentials = [] { calls.push_back("load()" + Where()); };
    // The strings are copied into the record during the call, so nothing here keeps the pointers
    // of the struct afterwards.
    table.onAuth0StoreCredentials = [](Auth0Credentials c) {
        calls.push_back("store(" + Arg(c.idToken) + "," + Arg(c.accessToken) + "," + std::to_string(c.expiresAt) + "," +
                        Arg(c.refreshToken) + ")" + Where());
    };
    table.onAuth0ClearCredentials = [] { calls.push_back("clear()" + Where()); };
    table.onLegacySSOAuthRequest = [](const char* p, const char* u, const char* t) {
        calls.push_back("sso(" + Arg(p) + "," + Arg(u) + "," + Arg(t) + ")" + Where());
    };
    table.onForceUpdateRequired = [] { calls.push_back("update()" + Where()); };
    // Recorded like the others so that an unwanted call would appear as an extra element and break
    // the comparisons.
    table.reserved = [] { calls.push_back("reserved()" + Where()); };
    table.onSetFullScreen = [](bool on) { calls.push_back(std::string("fullscreen(") + (on ? "true" : "false") + ")" + Where()); };
    return table;
}

Halvoren::Backend::Auth0CredentialsEntity Credentials(std::optional<std::string> refresh, qint64 expiry)
{
    return {"id-1", "access-1", QDateTime::fromSecsSinceEpoch(expiry), std::move(refresh)};
}

class NativeUICallerTest : public testing::Test {
protected:
    void SetUp() override
    {
        mainThread = QThread::currentThread();
        caller = NativeUICaller::Instance();
        // The caller is obtained through Instance() and other tests replace its table, so the
        // recording one is installed anew each time and the list is emptied after it.
        caller->SetCallbacks(RecordingTable());
        calls.clear();
    }
    std::shared_ptr<NativeUICaller> caller;
};

struct RequestCase {
    const char* name;
    std::function<void(NativeUICaller&)> request;
    std::string expected; // without the thread
};

// Absent optional values are passed on in two ways: a login without a hint sends null, while
// credentials without a refresh token send an empty string. The sso row gives "tx-9" in its
// request but expects the service's tracking identifier in its place. The row order matters too,
// as the queued test compares by index.
const std::vector<RequestCase> kRequests = {
    {"login with hint", [](NativeUICaller& c) { c.Auth0UniversalLogin("aud", "scope", std::string("a@b.test")); },
     "login('aud','scope','a@b.test')"},
    {"login, sign-up", [](NativeUICaller& c) { c.Auth0UniversalLogin("aud", "scope", std::nullopt); }, "login('aud','scope',null)"},
    {"login, empty hint", [](NativeUICaller& c) { c.Auth0UniversalLogin("aud", "scope", std::string()); }, "login('aud','scope','')"},
    {"renew", [](NativeUICaller& c) { c.Auth0RenewCredentials("r-1", "aud", "scope"); }, "renew('r-1','aud','scope')"},
    {"mfa", [](NativeUICaller& c) { c.Auth0VerifyMFA("123456", "m-1"); }, "mfa('123456','m-1')"},
    {"load", [](NativeUICaller& c) { c.Auth0LoadCredentials(); }, "load()"},
    {"store", [](NativeUICaller& c) { c.Auth0StoreCredentials(Credentials(std::string("r-2"), 1700000000)); },
     "store('id-1','access-1',1700000000,'r-2')"},
    {"store without refresh token", [](NativeUICaller& c) { c.Auth0StoreCredentials(Credentials(std::nullopt, 10)); },
     "store('id-1','access-1',10,'')"},
    {"clear", [](NativeUICaller& c) { c.Auth0ClearCredentials(); }, "clear()"},
    {"sso", [](NativeUICaller& c) { c.LegacySSOAuthentication({"company", "https://sso.example/auth", "tx-9"}); },
     "sso('company','https://sso.example/auth','<tracking>')"},
    {"force update", [](NativeUICaller& c) { c.SetForceUpdateRequired(); }, "update()"},
    {"full screen", [](NativeUICaller& c) { c.SetFullScreen(true); }, "fullscreen(true)"},
};

// Fills in the tracking identifier when the comparison is made, since it belongs to the backend
// service and can differ between runs. The 10 is the length of the placeholder text; rows without
// it are only given the thread suffix.
std::string Expected(const RequestCase& c, const std::string& where)
{
    std::string text = c.expected;
    const auto at = text.find("<tracking>");
    if (at != std::string::npos)
        text.replace(at, 10, Halvoren::Backend::BackendAPIService::Instance()->GetTrackingID());
    return text + where;
}

TEST_F(NativeUICallerTest, OnTheMainThreadEachRequestReachesItsEntryBeforeItReturns)
{
    for (const RequestCase& c : kRequests) {
        calls.clear();
        c.request(*caller);
        // No events are processed between the request and this check, so a request that was queued
        // instead of called directly would leave the list empty.
        EXPECT_EQ(calls, std::vector<std::string>{Expected(c, "@main")}) << c.name;
    }
}

TEST_F(NativeUICallerTest, FromAnotherThreadEachRequestIsQueuedToTheMainThreadInOrder)
{
    std::thread other([&] {
        for (const RequestCase& c : kRequests)
            c.request(*caller);
    });
    // Once the thread is joined, all requests have been made but the main thread has not yet
    // processed events. The list must still be empty then, which shows that no entry ran on the
    // other thread.
    other.join();
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(WaitFor([] { return calls.size() == kRequests.size(); }));
    // Comparing by index checks the order of delivery along with the arguments, and "@main" shows
    // where each entry ran although the request came from elsewhere.
    for (size_t i = 0; i < kRequests.size(); ++i)
        EXPECT_EQ(calls[i], Expected(kRequests[i], "@main")) << kRequests[i].name;
}

TEST_F(NativeUICallerTest, NullEntriesDropTheirRequestsAndTheReservedEntryIsNeverCalled)
{
    // A value-initialised table has null in its entries, so this also takes away the recorders
    // installed by the fixture.
    caller->SetCallbacks(MacCallbacks{});
    for (const RequestCase& c : kRequests)
        c.request(*caller);
    EXPECT_TRUE(calls.empty());
    MacCallbacks onlyReserved{};
    onlyReserved.reserved = [] { calls.push_back("reserved()"); };
    caller->SetCallbacks(onlyReserved);
    for (const RequestCase& c : kRequests)
        c.request(*caller);
    // Gives anything that might have been queued a chance to run, so the empty list also rules out
    // a late call.
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.empty());
}

TEST_F(NativeUICallerTest, AQueuedRequestUsesTheTableAndTrackingIdentifierOfItsDelivery)
{
    caller->SetCallbacks(MacCallbacks{});
    // Joined in the same statement, so the request is complete while the table is still empty. Had
    // the caller taken the entry at that moment, the request would be dropped and the wait below
    // would run out.
    std::thread([&] { caller->LegacySSOAuthentication({"company", "https://sso.example/auth", "tx-9"}); }).join();
    // Installed and changed after the request was made, before the main thread delivers it.
    caller->SetCallbacks(RecordingTable());
    auto api = Halvoren::Backend::BackendAPIService::Instance();
    // Starts from the current connection settings, so that saving them back changes the tracking
    // identifier and leaves the rest as it was.
    Halvoren::Configuration::ConnectionInfo info = api->GetConnectionInfo();
    info.trackingId = "tracking-at-delivery";
    api->SaveConnectionInfo(info, false);
    ASSERT_TRUE(WaitFor([] { return !calls.empty(); }));
    // Neither "tx-9" nor the identifier in force when the request was made may appear: the value
    // is read when the main thread delivers it.
    EXPECT_EQ(calls, std::vector<std::string>{"sso('company','https://sso.example/auth','tracking-at-delivery')@main"});
}

} // namespace
