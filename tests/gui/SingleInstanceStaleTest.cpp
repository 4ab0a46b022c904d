// A first instance that died without closing its socket leaves the name behind; the next start must
// still be able to listen.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>

#include "SingleInstance.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

// A first instance in another process, in a runtime folder of this test's own; started listening.
class FirstInstance {
public:
    FirstInstance()
    {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        process.start(QStringLiteral(HALVOREN_SINGLE_INSTANCE_PEER), {QStringLiteral("listen")});
        listening = WaitFor([&] { return process.canReadLine(); }) && process.readLine().trimmed() == "listening";
    }
    ~FirstInstance()
    {
        process.kill();
        process.waitForFinished();
    }
    QTemporaryDir runtime;
    QProcess process;
    bool listening = false;
};

} // namespace

TEST(SingleInstanceStale, AStaleSocketOfACrashedRunIsReplaced)
{
    FirstInstance first;
    ASSERT_TRUE(first.listening);
    // Killed: its socket file stays, and nobody answers on it.
    ::kill(static_cast<pid_t>(first.process.processId()), SIGKILL);
    first.process.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::ServerName()));
    EXPECT_TRUE(SingleInstance::Instance()->StartServer());
    EXPECT_EQ(QProcess::execute(QStringLiteral(HALVOREN_SINGLE_INSTANCE_PEER),
                                {QStringLiteral("send"), QStringLiteral("https://example.test/")}),
              0);
}

TEST(SingleInstanceStale, ALiveFirstInstanceKeepsItsName)
{
    FirstInstance first;
    ASSERT_TRUE(first.listening);
    EXPECT_FALSE(SingleInstance::Instance()->StartServer());
}
