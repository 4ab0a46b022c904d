/*
 * Carries an update from the feed to the opened installer. The version, release notes and
 * signature go through fetch(), which turns each reply into bytes or a failure;
 * downloadInstaller() requests the package itself, stores it, and then checks its signature and
 * version before opening it and quitting. Replies arrive later through Qt signals, so their
 * handlers test a shared life token before touching the model, and a download counter lets a newer
 * download silence an older one.
 */
#include "Update/UpdaterModel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QNetworkReply>

#include "log/Logger.h"

namespace Halvoren::Shell {

namespace {

constexpr char kCategory[] = "Shell";

UpdateFailure installerFailure(const QString& reason)
{
    // The reason is passed as an argument, not as the format, because it can contain an address
    // whose percent signs would be read as format directives.
    LOG(Logger::Error, kCategory, "%s", qPrintable(QStringLiteral("installer downloading error: ") + reason));
    return {UpdaterModelError::installer, reason};
}

QNetworkRequest request(const QUrl& url)
{
    QNetworkRequest result(url);
    // Always the feed's current files.
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return result;
}

// Only a 200 answer counts; a transport error or another status is the reason given.
std::optional<QString> failureOf(QNetworkReply* reply)
{
    // Status 0 means that no HTTP answer arrived, so the transport's own text is the reason. A 404
    // also sets error(), but it has a status and is reported below as "HTTP status 404 for" the
    // address.
    if (reply->error() != QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0)
        return reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        return QStringLiteral("HTTP status %1 for %2").arg(status).arg(reply->url().toString());
    return std::nullopt;
}

} // namespace

QString message(UpdaterModelError error)
{
    return error == UpdaterModelError::fetch ? QStringLiteral("Failed to fetch data.")
                                             : QStringLiteral("Failed to download installer.");
}

UpdaterModel::UpdaterModel(UpdateFeed feed, QString installedVersion, QByteArray publicKeyPem, QSettings* settings)
    : openPackage([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      quit([] { QCoreApplication::exit(0); }), feed_(std::move(feed)), installedVersion_(std::move(installedVersion)),
      publicKeyPem_(std::move(publicKeyPem)), settings_(settings)
{
    // The feed's paths begin with "/", so a base ending in "feed//" is cut to "feed" to avoid
    // doubled slashes in each address.
    while (feed_.base.endsWith(QLatin1Char('/')))
        feed_.base.chop(1);
}

UpdaterModel::~UpdaterModel() = default;

void UpdaterModel::fetch(const QUrl& url, std::function<void(UpdateResult<QByteArray>)> completion)
{
    // In this case completion runs before fetch() returns; otherwise it runs later, from the
    // reply's finished signal. Callers have to cope with both.
    if (!url.isValid() || url.scheme().isEmpty()) {
        completion(UpdateFailure{UpdaterModelError::fetch, QStringLiteral("not an address: ") + url.toString()});
        return;
    }
    QNetworkReply* reply = network_.get(request(url));
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, completion = std::move(completion), alive = std::weak_ptr<bool>(alive_)] {
                         // The reply is still emitting its signal, so it cannot be deleted
                         // directly. Deletion waits for the event loop, which leaves readAll()
                         // below valid.
                         reply->deleteLater();
                         if (!alive.lock())
                             return;
                         if (const auto failure = failureOf(reply)) {
                             completion(UpdateFailure{UpdaterModelError::fetch, *failure});
                             return;
                         }
                         completion(reply->readAll());
                     });
}

void UpdaterModel::fetchUpdateVersion(std::function<void(UpdateResult<QString>)> completion)
{
    fetch(feed_.currentVersionUrl(), [completion = std::move(completion)](UpdateResult<QByteArray> result) {
        if (auto* failure = std::get_if<UpdateFailure>(&result))
            return completion(*failure);
        const QString text = QString::fromUtf8(std::get<QByteArray>(result));
        if (const auto version = acceptedVersion(text))
            return completion(*version);
        LOG(Logger::Error, kCategory, "The update feed's version is not a version");
        completion(UpdateFailure{UpdaterModelError::fetch, QStringLiteral("not a version")});
    });
}

QStringList UpdaterModel::skippedVersions() const
{
    const QVariant stored = settings_ ? settings_->value(kSkippedVersionsKey) : QVariant();
    // QSettings can return a list of one entry as a plain string, for instance from an INI file.
    // Without the string case a single skipped version would be forgotten; toStringList() makes it
    // a list of one.
    return stored.typeId() == QMetaType::QStringList || stored.typeId() == QMetaType::QString ? stored.toStringList()
                                                                                                : QStringList();
}

bool UpdaterModel::isUpdateRequired(const QString& version) const
{
    // Skipping goes by exact text: with 4.2.0 installed and 4.3.0 skipped, 4.3.0 is not required
    // but 4.3.1 is.
    return compareVersions(installedVersion_, version) == VersionOrder::older && !skippedVersions().contains(version);
}

void UpdaterModel::skipVersion(const QString& version)
{
    // Without settings nothing is remembered, and the same version will be offered again.
    if (!settings_)
        return;
    QStringList skipped = skippedVersions();
    skipped.push_back(version);
    settings_->setValue(kSkippedVersionsKey, skipped);
}

void UpdaterModel::fetchReleaseNotes(const QString& version,
                                     std::function<void(UpdateResult<ReleaseNotesEntry>)> completion)
{
    fetch(feed_.releaseNotesUrl(version), [completion = std::move(completion)](UpdateResult<QByteArray> result) {
        if (auto* failure = std::get_if<UpdateFailure>(&result))
            return completion(*failure);
        if (auto notes = parseReleaseNotes(std::get<QByteArray>(result)))
            return completion(*notes);
        LOG(Logger::Error, kCategory, "The release notes do not decode");
        completion(UpdateFailure{UpdaterModelError::fetch, QStringLiteral("the release notes do not decode")});
    });
}

// Completion runs at most once, with the package's path or the first failure, and not at all when
// a newer download or the model's end overtakes this one. Both callbacks may be empty.
void UpdaterModel::downloadInstaller(const QString& version, std::function<void(double)> progress,
                                     std::function<void(UpdateResult<QString>)> completion)
{
    auto complete = [completion](UpdateResult<QString> result) {
        if (completion)
            completion(std::move(result));
    };
    // An empty optional differs from any text, so a refused version stops here. So does one that
    // acceptedVersion would have to trim, since the text is used unchanged in the address and file
    // name.
    if (acceptedVersion(version) != version) {
        complete(installerFailure(QStringLiteral("not a version: ") + version));
        return;
    }
    // Each download keeps its own number. If a second call raises the counter from 1 to 2, the
    // first one's handlers find 1 against 2 and return silently. A call refused above does not
    // disturb a running download.
    const int download = ++download_;
    QNetworkReply* reply = network_.get(request(feed_.packageUrl(version)));
    // A fraction only of a told length: without one the reply names what it got as the total at its
    // end, which is no progress to show.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [progress, reply](qint64 received, qint64 total) {
        if (total > 0 && progress && reply->header(QNetworkRequest::ContentLengthHeader).isValid())
            progress(double(received) / double(total));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, version, download, complete,
                                                              alive = std::weak_ptr<bool>(alive_)] {
        reply->deleteLater();
        // The token has to be tested first: download_ is read through this, which is no longer
        // valid once the model is gone.
        if (!alive.lock() || download != download_)
            return;
        if (const auto failure = failureOf(reply))
            return complete(installerFailure(*failure));
        // A folder of our own: no other user can place or swap a file under the name we open.
        folder_ = std::make_unique<QTemporaryDir>();
        const QString path = folder_->filePath(feed_.packageFileName(version));
        QFile package(path);
        // The flush brings a write error, such as a full disk, to light here. The data must be in
        // the file before the checks below, which open it again by its path.
        if (!folder_->isValid() || !package.open(QIODevice::WriteOnly) || package.write(reply->readAll()) < 0
            || !package.flush())
            return complete(installerFailure(QStringLiteral("the package could not be stored: ") + package.errorString()));
        package.close();
        fetch(feed_.signatureUrl(version), [this, path, version, complete, download](UpdateResult<QByteArray> signature) {
            // Only the counter is tested, as fetch() has already dropped the answer if the model
            // is gone.
            if (download != download_)
                return;
            if (auto* failure = std::get_if<UpdateFailure>(&signature))
                return complete(installerFailure(QStringLiteral("no signature: ") + failure->reason));
            QString reason;
            // This check comes before the next two uses of the file, so dpkg-deb and the installer
            // are given only a package whose signature matched.
            if (!verifyPackageSignature(path, std::get<QByteArray>(signature), publicKeyPem_, &reason))
                return complete(installerFailure(reason));
            // The signature covers the bytes, not the name they were served under: an older signed
            // package offered as this version would downgrade the program.
            const std::optional<QString> own = packageVersion(path, &reason);
            if (!own)
                return complete(installerFailure(reason));
            if (*own != version)
                return complete(installerFailure(
                    QStringLiteral("the package is version %1, not the offered %2").arg(*own, version)));
            // An equal version passes, so a required update can install the running version again.
            // With 4.3.0 running, a package of 4.2.9 is refused.
            if (compareVersions(installedVersion_, *own) == VersionOrder::newer)
                return complete(installerFailure(QStringLiteral("the package's version %1 is older than the running %2")
                                                     .arg(*own, installedVersion_)));
            // On a refusal here or earlier the folder keeps its automatic removal, and the package
            // disappears when the next download replaces the folder or the model is destroyed.
            if (!openPackage || !openPackage(path))
                return complete(installerFailure(QStringLiteral("the installer could not be opened")));
            // The installer reads the package after this program has ended: its folder stays.
            folder_->setAutoRemove(false);
            // The caller hears of the success before the program is told to quit.
            complete(path);
            if (quit)
                quit();
        });
    });
}

} // namespace Halvoren::Shell
