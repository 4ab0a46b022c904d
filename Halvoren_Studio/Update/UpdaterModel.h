#pragma once

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <variant>

#include "Update/UpdateFeed.h"

namespace Halvoren::Shell {

enum class UpdaterModelError { fetch, installer };
// "Failed to fetch data." and "Failed to download installer.".
QString message(UpdaterModelError error);

struct UpdateFailure {
    UpdaterModelError error;
    // What went wrong, for the log.
    QString reason;
};

template <typename T> using UpdateResult = std::variant<T, UpdateFailure>;

// The update feed's client: the current version, whether it is offered, release notes, skipped
// versions ("skipped-versions" in the settings) and the package: downloaded into a private temporary
// folder, its detached signature checked against the public key and its own version against the
// offered one (never older than the running one), and only then opened with the desktop's installer
// (after which the program quits). Every completion is called once.
// Main thread only: the network replies and the callbacks arrive there.
class UpdaterModel {
public:
    static inline const QString kSkippedVersionsKey = QStringLiteral("skipped-versions");

    UpdaterModel(UpdateFeed feed, QString installedVersion, QByteArray publicKeyPem, QSettings* settings);
    ~UpdaterModel();

    // The feed's version, trimmed; a text that is not a version is a fetch failure.
    void fetchUpdateVersion(std::function<void(UpdateResult<QString>)> completion);
    bool isUpdateRequired(const QString& version) const;
    void skipVersion(const QString& version);
    // Notes that do not decode are a fetch failure.
    void fetchReleaseNotes(const QString& version, std::function<void(UpdateResult<ReleaseNotesEntry>)> completion);
    // Success carries the verified package's path, just before the hand-over quits the program (or
    // when the hand-over is refused: then it is an installer failure). Only the newest download reports.
    void downloadInstaller(const QString& version, std::function<void(double)> progress,
                           std::function<void(UpdateResult<QString>)> completion);

    // Opens the package with the desktop's installer (xdg-open through QDesktopServices); answers
    // whether it could.
    std::function<bool(const QString& path)> openPackage;
    // Ends the program once the installer has the package.
    std::function<void()> quit;

private:
    void fetch(const QUrl& url, std::function<void(UpdateResult<QByteArray>)> completion);
    QStringList skippedVersions() const;

    UpdateFeed feed_;
    QString installedVersion_;
    QByteArray publicKeyPem_;
    QPointer<QSettings> settings_;
    QNetworkAccessManager network_;
    std::unique_ptr<QTemporaryDir> folder_;
    int download_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace Halvoren::Shell
