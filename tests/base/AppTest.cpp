/*
 * Checks how App tells a store installation and a sandbox from marker files and the SNAP variable,
 * with a temporary folder standing in for the root and a lambda for the environment.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/App.h"

using namespace HalvorenBase;

namespace AppTest {

TEST(AppTest, InstallationSourceOnAFakeRootAndEnvironment)
{
    struct Case {
        const char* name;
        QStringList files;
        std::optional<QString> snap;
        bool fromStore;
        bool sandboxed;
    };
    // The two answers part where the evidence is partial: SNAP counts as a sandbox even when
    // empty, but as a store only with meta/snap.yaml below its path, looked up under the fake
    // root.
    const Case cases[] = {
        {"built from source", {}, std::nullopt, false, false},
        {"flatpak", {".flatpak-info"}, std::nullopt, true, true},
        {"snap with its description", {"snap/app/1/meta/snap.yaml"}, QStringLiteral("/snap/app/1"), true, true},
        {"snap variable without a description", {}, QStringLiteral("/snap/app/1"), false, true},
        {"empty snap variable", {}, QString(), false, true},
        {"flatpak marker that is a folder", {".flatpak-info/"}, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        for (const QString& file : c.files) {
            // A trailing slash asks for a folder; other entries become empty files, so their
            // existence alone has to decide.
            if (file.endsWith('/')) {
                QDir(root.path()).mkpath(file);
                continue;
            }
            QDir(root.path()).mkpath(QFileInfo(file).path());
            QFile f(root.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        App::Environment environment;
        environment.root = root.path();
        // Names other than SNAP read as unset, which differs from the set but empty value of one
        // row.
        environment.variable = [&](const char* name) -> std::optional<QString> {
            if (QByteArray(name) == "SNAP")
                return c.snap;
            return std::nullopt;
        };
        EXPECT_EQ(App::isInstalledFromAppStore(environment), c.fromStore) << c.name;
        EXPECT_EQ(App::isSandboxed(environment), c.sandboxed) << c.name;
    }
}

} // namespace AppTest
