// Link forwarding between two processes of the application over the local socket.
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "SingleInstance.h"
#include "support/WaitFor.h"

using Halvoren::Test::WaitFor;

namespace {

// This process and its peers keep their socket in a runtime folder of the test's own.
class SingleInstanceTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // In the test process's home, which goes with the process however it ends.
        static QTemporaryDir runtime(QDir::homePath() + "/runtime-XXXXXX");
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }

    static int Send(const QString& url)
    {
        return QProcess::execute(QStringLiteral(HALVOREN_SINGLE_INSTANCE_PEER), {QStringLiteral("send"), url});
    }
};

const QString kLink = QStringLiteral("halvoren://env/rooms/5f0c6a8e-2b1d-4c3e-9f7a-1b2c3d4e5f60");

TEST_F(SingleInstanceTest, NoFirstInstanceMeansTheSecondKeepsItsLink)
{
    EXPECT_EQ(Send(kLink), 1);
}

TEST_F(SingleInstanceTest, ASecondProcessHandsItsLinkToTheFirst)
{
    auto instance = SingleInstance::Instance();
    ASSERT_TRUE(instance->StartServer());
    ASSERT_TRUE(instance->StartServer());
    QSignalSpy received(instance.get(), &SingleInstance::URLReceived);
    // The peer blocks in its own process; this one keeps serving its event loop meanwhile.
    QProcess peer;
    peer.start(QStringLiteral(HALVOREN_SINGLE_INSTANCE_PEER), {QStringLiteral("send"), kLink});
    ASSERT_TRUE(WaitFor([&] { return peer.state() == QProcess::NotRunning; }));
    EXPECT_EQ(peer.exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toUrl(), QUrl(kLink));
}

TEST_F(SingleInstanceTest, TheSocketIsThisUsersAlone)
{
    ASSERT_TRUE(SingleInstance::Instance()->StartServer());
    struct stat info {};
    ASSERT_EQ(stat(SingleInstance::ServerName().toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << (info.st_mode & 0777);
}

TEST_F(SingleInstanceTest, ASlowOrOversizedPeerBlocksNothingAndDeliversNothing)
{
    auto instance = SingleInstance::Instance();
    ASSERT_TRUE(instance->StartServer());
    QSignalSpy received(instance.get(), &SingleInstance::URLReceived);
    // Half a length word, then silence.
    QLocalSocket slow;
    slow.connectToServer(SingleInstance::ServerName());
    ASSERT_TRUE(slow.waitForConnected(1000));
    slow.write(QByteArray("\0\0", 2));
    slow.flush();
    // A length beyond the bound: dropped and disconnected.
    QLocalSocket oversized;
    oversized.connectToServer(SingleInstance::ServerName());
    ASSERT_TRUE(oversized.waitForConnected(1000));
    oversized.write(QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(100, 'x'));
    oversized.flush();
    // Served while both are still there.
    QProcess peer;
    peer.start(QStringLiteral(HALVOREN_SINGLE_INSTANCE_PEER), {QStringLiteral("send"), kLink});
    ASSERT_TRUE(WaitFor([&] { return received.size() == 1; }));
    EXPECT_EQ(received.at(0).at(0).toUrl(), QUrl(kLink));
    EXPECT_TRUE(WaitFor([&] { return oversized.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(slow.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(received.size(), 1);
    // The slow peer leaving early counts as an empty message.
    slow.disconnectFromServer();
    ASSERT_TRUE(WaitFor([&] { return received.size() == 2; }));
    EXPECT_TRUE(received.at(1).at(0).toUrl().isEmpty());
    peer.waitForFinished();
}

} // namespace
