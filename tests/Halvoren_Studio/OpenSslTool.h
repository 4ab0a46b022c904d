#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace Halvoren::Test {

// Runs the openssl program (keys and signatures for the update tests); fails the test when it fails.
inline void OpenSsl(const QStringList& arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A Debian package of the given version (its control field), made with dpkg-deb in the folder,
// holding one file of `filler` bytes; its bytes, empty (and the test failed) when it could not be made.
inline QByteArray MakeDebianPackage(const QString& folder, const QString& version, qsizetype filler = 256 * 1024)
{
    const QString root = folder + QStringLiteral("/deb-") + version;
    if (!QDir().mkpath(root + QStringLiteral("/DEBIAN")) || !QDir().mkpath(root + QStringLiteral("/usr/share/halvoren-test"))) {
        ADD_FAILURE() << "cannot make " << root.toStdString();
        return {};
    }
    QFile control(root + QStringLiteral("/DEBIAN/control"));
    QFile payload(root + QStringLiteral("/usr/share/halvoren-test/filler"));
    if (!control.open(QIODevice::WriteOnly) || !payload.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write into " << root.toStdString();
        return {};
    }
    control.write("Package: halvoren-test\nVersion: " + version.toUtf8() +
                  "\nArchitecture: all\nMaintainer: Tests <tests@example.test>\nDescription: test package\n");
    control.close();
    payload.write(QByteArray(filler, 'd'));
    payload.close();
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-Znone"), QStringLiteral("--build"), root, root + QStringLiteral(".deb")});
    if (!dpkg.waitForFinished(30000) || dpkg.exitCode() != 0) {
        ADD_FAILURE() << "dpkg-deb: " << dpkg.readAllStandardError().toStdString();
        return {};
    }
    return ReadFile(root + QStringLiteral(".deb"));
}

} // namespace Halvoren::Test
