/*
 * Makes update coordinators: each call reads the feed's address, package suffix and key from the
 * configuration again and builds a new model, while one settings object, made at the first call
 * and owned here, is passed to every model.
 */
#include "QtAppContainerComponent.h"

#include <QFile>

#include "AppDelegate.h"
#include "AppInfo.h"
#include "HVLogger.h"
#include "config/Configuration.h"
#include "generated/AppVersion.h"

UpdaterCoordinator* QtAppContainerComponent::updaterCoordinator(bool isForceUpdate)
{
    if (!userDefaults)
        userDefaults = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Halvoren"),
                                                   QStringLiteral("Halvoren Studio"));
    Halvoren::Shell::UpdateFeed feed;
    feed.base = QString::fromStdString(Halvoren::Configuration::GetPropertyString("UpdateURLRoot", kUpdateURLRoot));
    feed.packageSuffix = QString::fromStdString(Halvoren::Configuration::GetPropertyString("UpdatePackageSuffix", ".deb"));
    QByteArray publicKey(kUpdatePublicKeyPem);
    const QString keyFile = QString::fromStdString(Halvoren::Configuration::GetPropertyString("UpdatePublicKeyFile", ""));
    // An empty path keeps the build's key; a path that cannot be opened leaves the key empty
    // instead of falling back to it.
    if (QFile file(keyFile); !keyFile.isEmpty())
        publicKey = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A key of only whitespace counts as missing too. This just logs: the coordinator is still
    // made.
    if (publicKey.trimmed().isEmpty())
        HVLogger::error(QStringLiteral("No public key for update packages: every package will be refused"), QStringLiteral("Update"));
    auto model = std::make_shared<Halvoren::Shell::UpdaterModel>(std::move(feed), AppFullVersion(), publicKey, userDefaults.get());
    return new UpdaterCoordinator(std::move(model), isForceUpdate);
}
