// The Debian package as a user gets it, as root in the test's network namespace under Xvfb on lavapipe:
// scripts/package.sh makes it from the built tree, lintian finds no error in it and apt installs it. The
// installed program, with the checkout and the build hidden from it, enters the development service's
// demo room with the synthetic camera's picture; the service's update feed offers a newer package, whose
// bad signature is refused with the alert and whose good one is handed to the desktop's handler of
// Debian packages, which installs it with apt; the program then reports the new version, and a halvoren:
// link opened with xdg-open reaches it. Removing the package leaves none of its files.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "RoomRuns.h"

namespace Halvoren::Test {
namespace {

const QString kPackage = QStringLiteral("halvoren");
const QString kUpdateWindowTitle = QStringLiteral("Halvoren Studio update");

struct Command {
    int code = -1;
    QString output;
};

Command RunCommand(const QString& program, const QStringList& arguments, int timeoutMs = 600000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("timed out: ") + program};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

// The version dpkg has installed, empty when none.
QString InstalledVersion()
{
    const Command query = RunCommand(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Status} ${Version}"), kPackage});
    const QString installed = QStringLiteral("install ok installed ");
    return query.code == 0 && query.output.startsWith(installed) ? query.output.mid(installed.size()).trimmed() : QString();
}

void Purge()
{
    if (RunCommand(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), kPackage}).code == 0)
        RunCommand(QStringLiteral("apt-get"), {QStringLiteral("purge"), QStringLiteral("-y"), kPackage});
}

// The build's version with its last number one higher.
QString NextVersion(const QString& version)
{
    QStringList numbers = version.section(QLatin1Char('-'), 0, 0).split(QLatin1Char('.'));
    numbers.last() = QString::number(numbers.last().toInt() + 1);
    return numbers.join(QLatin1Char('.'));
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The white "UPDATE" button of the update window: the middle of the longest white run in its bottom strip
// (the other two buttons are grey, their titles only thin white strokes).
std::optional<QPoint> UpdateButton(quint64 window)
{
    const QRect area = WindowOnScreen(window);
    const QImage image = ReadWholeWindow(window);
    if (image.isNull())
        return std::nullopt;
    int bestRun = 0;
    QPoint best;
    for (int y = std::max(0, image.height() - 70); y < image.height(); ++y)
        for (int x = 0, run = 0; x < image.width(); ++x) {
            const QColor colour(image.pixel(x, y));
            run = colour.red() > 235 && colour.green() > 235 && colour.blue() > 235 ? run + 1 : 0;
            if (run > bestRun) {
                bestRun = run;
                best = QPoint(x - run / 2, y);
            }
        }
    if (bestRun < 40)
        return std::nullopt;
    return area.topLeft() + best;
}

// Whether a toast is drawn over the bottom of the update window: 48 high, ending 24 above the view's
// bottom, it makes the window's middle differ from its plain ground at the edge.
bool ShowsToast(quint64 window)
{
    const QImage image = ReadWholeWindow(window);
    const int y = image.height() - 24 - 24;
    return !image.isNull() && y > 0 && image.pixel(image.width() / 2, y) != image.pixel(5, y);
}

class InstalledPackage : public RoomRuns {
protected:
    void SetUp() override
    {
        ASSERT_EQ(geteuid(), 0u) << "installing a package needs root, as CI has it";
        // Checkouts of one machine take turns: the package is installed system-wide.
        lock = ::open("/run/lock/halvoren-package-test.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        Purge(); // what a run that was killed left
        ASSERT_TRUE(work.isValid() && data.isValid());
        for (const char* folder : {"packages", "feed", "desktop/config", "desktop/data/applications"})
            ASSERT_TRUE(QDir().mkpath(work.filePath(QString::fromLatin1(folder))));
        ASSERT_TRUE(service.Start({QStringLiteral("--updates"), work.filePath(QStringLiteral("feed"))}));
        // The programs this test starts know the installed program only, never the checkout or the build.
        qputenv("HALVOREN_HIDDEN_BUILD", HALVOREN_BUILD_DIR);
        RegisterInstaller();
    }
    void TearDown() override
    {
        Purge();
        if (lock >= 0)
            ::close(lock);
    }

    // The desktop's installer of Debian packages, as the test has it: a handler xdg-open finds for their
    // type, which installs the package opened with apt and writes down what it did.
    void RegisterInstaller()
    {
        const QString script = work.filePath(QStringLiteral("install-package.sh"));
        const QString log = work.filePath(QStringLiteral("installed"));
        ASSERT_TRUE(WriteFile(script, ("#!/bin/sh\n"
                                       "echo \"$1\" >>'" + log + "'\n"
                                       "DEBIAN_FRONTEND=noninteractive apt-get install -y \"$1\" >'" + log + ".apt' 2>&1\n"
                                       "echo \"exit $?\" >>'" + log + "'\n").toUtf8()));
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(WriteFile(work.filePath(QStringLiteral("desktop/data/applications/halvoren-test-installer.desktop")),
                              ("[Desktop Entry]\nType=Application\nName=Package installer\nExec=" + script
                               + " %f\nMimeType=application/vnd.debian.binary-package;\n").toUtf8()));
        ASSERT_TRUE(WriteFile(work.filePath(QStringLiteral("desktop/config/mimeapps.list")),
                              "[Default Applications]\napplication/vnd.debian.binary-package=halvoren-test-installer.desktop\n"));
        qputenv("XDG_CONFIG_DIRS", (work.filePath(QStringLiteral("desktop/config")) + QStringLiteral(":/etc/xdg")).toUtf8());
        qputenv("XDG_DATA_DIRS", (work.filePath(QStringLiteral("desktop/data")) + QStringLiteral(":/usr/local/share:/usr/share")).toUtf8());
    }

    // scripts/package.sh on the built tree; the package's path.
    QString MakePackage(const QStringList& arguments)
    {
        const QStringList command{QStringLiteral(HALVOREN_SOURCE_DIR "/scripts/package.sh"), QStringLiteral("--build"),
                                  QStringLiteral(HALVOREN_BUILD_DIR), QStringLiteral("--output"),
                                  work.filePath(QStringLiteral("packages"))};
        const Command made = RunCommand(QStringLiteral("bash"), command + arguments);
        EXPECT_EQ(made.code, 0) << made.output.toStdString();
        return made.output.trimmed().section(QLatin1Char('\n'), -1);
    }

    // The feed offers the version with its package and the signature given.
    void Offer(const QString& version, const QString& package, const QByteArray& signature)
    {
        const QString feed = work.filePath(QStringLiteral("feed/"));
        ASSERT_TRUE(WriteFile(feed + QStringLiteral("desktop-current-version.txt"), version.toUtf8()));
        ASSERT_TRUE(WriteFile(feed + QStringLiteral("desktop-release-notes-") + version + QStringLiteral(".json"),
                              R"({"features":["Installed from its package"],"bugfixes":["Updates through apt"]})"));
        QFile::remove(feed + QFileInfo(package).fileName());
        ASSERT_TRUE(QFile::copy(package, feed + QFileInfo(package).fileName()));
        ASSERT_TRUE(WriteFile(feed + QFileInfo(package).fileName() + QStringLiteral(".sig"), signature));
    }

    void SaveWindow(quint64 window, const QString& name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        ReadWholeWindow(window).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
    }

    QTemporaryDir work;
    int lock = -1;
};

TEST_F(InstalledPackage, InstallsStartsUpdatesAndRemoves)
{
    const QString version = QString::fromLatin1(kAppFullVersion), next = NextVersion(version);
    const QString package = MakePackage({});
    const QString update = MakePackage({QStringLiteral("--version"), next});
    ASSERT_TRUE(package.endsWith(QStringLiteral("/Halvoren-") + version + QStringLiteral(".deb"))) << package.toStdString();
    ASSERT_TRUE(update.endsWith(QStringLiteral("/Halvoren-") + next + QStringLiteral(".deb"))) << update.toStdString();
    // Signing with a key that is not the one the build names is refused before anything is made.
    const QString otherKey = work.filePath(QStringLiteral("other-key.pem"));
    ASSERT_EQ(RunCommand(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                                                     QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                                                     QStringLiteral("-out"), otherKey}).code, 0);
    const Command refused = RunCommand(QStringLiteral("env"), {QStringLiteral("HALVOREN_UPDATE_SIGNING_KEY=") + otherKey,
                                                               QStringLiteral("bash"), QStringLiteral(HALVOREN_SOURCE_DIR "/scripts/package.sh"),
                                                               QStringLiteral("--build"), QStringLiteral(HALVOREN_BUILD_DIR),
                                                               QStringLiteral("--output"), work.filePath(QStringLiteral("refused"))});
    EXPECT_EQ(refused.code, 2) << refused.output.toStdString();
    EXPECT_FALSE(QDir(work.filePath(QStringLiteral("refused"))).exists());
    const Command lintian = RunCommand(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), package});
    EXPECT_EQ(lintian.code, 0) << lintian.output.toStdString();

    const Command install = RunCommand(QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("-y"), package});
    ASSERT_EQ(install.code, 0) << install.output.toStdString();
    ASSERT_EQ(InstalledVersion().toStdString(), version.toStdString());
    const Command metainfo = RunCommand(QStringLiteral("appstreamcli"),
                                 {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                  QStringLiteral("/usr/share/metainfo/studio.halvoren.Halvoren.metainfo.xml")});
    EXPECT_EQ(metainfo.code, 0) << metainfo.output.toStdString();
    // Its libraries from its own folder, through its run path.
    const Command libraries = RunCommand(QStringLiteral("ldd"), {QStringLiteral("/usr/bin/Halvoren")});
    EXPECT_EQ(libraries.output.count(QStringLiteral(" => /usr/bin/../lib/halvoren/libHalvoren")), 5) << libraries.output.toStdString();
    EXPECT_FALSE(libraries.output.contains(QStringLiteral("not found"))) << libraries.output.toStdString();
    const QStringList files = RunCommand(QStringLiteral("dpkg-query"), {QStringLiteral("-L"), kPackage}).output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    // A newer version on the feed whose signature is another package's.
    Offer(next, update, ReadFile(package + QStringLiteral(".sig")));
    {
        GuestInstance first(service, QStringLiteral("Guest 1"));
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(Logs(first, QStringLiteral("Screen: live room")));
        ASSERT_TRUE(WaitFor([&] { return first.FindWindow() != 0; }));
        ASSERT_TRUE(PlaceWindow(first.Window(), QPoint(0, 0)));
        quint64 offer = 0;
        ASSERT_TRUE(WaitFor([&] { return (offer = FindWindow(kUpdateWindowTitle)) != 0; }, 60000)) << first.Log().toStdString();
        ASSERT_TRUE(PlaceWindow(offer, QPoint(WindowOnScreen(first.Window()).right() + 40, 0)));
        // The synthetic camera's picture, in its tile and on the stage.
        EXPECT_EQ(MovingPicturesOnScreen(first, 2).size(), 2u);
        SaveWindow(first.Content(), QStringLiteral("installed-package-room"));

        std::optional<QPoint> button;
        ASSERT_TRUE(WaitFor([&] { return (button = UpdateButton(offer)).has_value(); })) << "no UPDATE button";
        ClickOnScreen(*button);
        EXPECT_TRUE(Logs(first, QStringLiteral("installer downloading error: the package's signature does not match")));
        EXPECT_TRUE(WaitFor([&] { return ShowsToast(offer); })) << "no alert over the update window";
        SaveWindow(offer, QStringLiteral("installed-package-bad-signature"));
        EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("installed"))));
        EXPECT_EQ(InstalledVersion().toStdString(), version.toStdString());

        // Signed as it should be, the user tries again: the handler installs it and the program ends.
        Offer(next, update, ReadFile(update + QStringLiteral(".sig")));
        ASSERT_TRUE(WaitFor([&] { return (button = UpdateButton(offer)).has_value(); }));
        ClickOnScreen(*button);
        EXPECT_TRUE(WaitFor([&] { return ReadFile(work.filePath(QStringLiteral("installed"))).contains("exit "); }, 120000))
            << first.Log().toStdString();
        EXPECT_TRUE(ReadFile(work.filePath(QStringLiteral("installed"))).contains("exit 0"))
            << ReadFile(work.filePath(QStringLiteral("installed.apt"))).toStdString();
        EXPECT_TRUE(WaitFor([&] { return first.Process().state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(first.Process().exitCode(), 0);
    }
    ASSERT_EQ(InstalledVersion().toStdString(), next.toStdString());

    {
        // The new version reports itself, offers nothing and takes a link from the desktop.
        GuestInstance second(service, QStringLiteral("Guest 2"));
        ASSERT_TRUE(second.Started());
        ASSERT_TRUE(Logs(second, QStringLiteral("Screen: live room")));
        EXPECT_TRUE(WaitFor([&] { return second.FindWindow(QStringLiteral("Halvoren Studio ") + next) != 0; }))
            << second.Log().toStdString();
        ASSERT_TRUE(PlaceWindow(second.Window(), QPoint(0, 0)));
        EXPECT_EQ(MovingPicturesOnScreen(second, 2).size(), 2u);
        SaveWindow(second.Content(), QStringLiteral("installed-package-updated"));
        QProcess open;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), second.Home());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), second.Home() + QStringLiteral("/run"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), second.Home() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), second.Home() + QStringLiteral("/.local/share"));
        // The package's desktop entry is the scheme's handler of a profile that chose none.
        QProcess query;
        query.setProcessEnvironment(environment);
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/halvoren")});
        ASSERT_TRUE(query.waitForFinished(20000));
        EXPECT_EQ(query.readAllStandardOutput().trimmed().toStdString(), "halvoren.desktop");
        open.setProcessEnvironment(environment);
        open.setProcessChannelMode(QProcess::ForwardedChannels);
        open.start(QStringLiteral("xdg-open"), {QStringLiteral("halvoren://env/rooms/") + DevService::Store::kDemoRoomHash});
        ASSERT_TRUE(open.waitForFinished(60000));
        EXPECT_EQ(open.exitCode(), 0);
        EXPECT_TRUE(Logs(second, QStringLiteral("The link went to the program already running")));
        EXPECT_TRUE(Logs(second, QStringLiteral("Link handed to the GUI")));
        EXPECT_EQ(FindWindow(kUpdateWindowTitle), 0u);
        EXPECT_TRUE(second.Close());
    }

    const Command removal = RunCommand(QStringLiteral("apt-get"), {QStringLiteral("purge"), QStringLiteral("-y"), kPackage});
    ASSERT_EQ(removal.code, 0) << removal.output.toStdString();
    EXPECT_TRUE(InstalledVersion().isEmpty());
    ASSERT_GT(files.size(), 20);
    // Folders the package shares with others (/usr/share/icons/hicolor/...) stay; nothing of its own does.
    for (const QString& file : files) {
        if (!QFileInfo(file).isDir() || file.contains(QStringLiteral("halvoren"))) {
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString() << " is left";
        }
    }
}

} // namespace
} // namespace Halvoren::Test
