/*
 * Extends the process's default TLS configuration with certificates from a PEM file named in the
 * settings, and remembers which files it has added.
 */
#include "backend/DevelopmentTrust.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <mutex>
#include <set>

#include "config/Configuration.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

namespace {

constexpr char kCategory[] = "DevelopmentTrust";

} // namespace

bool TrustDevelopmentCertificateAuthority()
{
    static std::mutex mutex;
    static std::set<std::string> added;
    const std::string path = Configuration::GetPropertyString(DevelopmentCertificateAuthorityConfigKey, "");
    if (path.empty())
        return false;
    // Held to the end, because changing the default configuration takes a read, an edit and a
    // write. Two threads interleaving these could lose one addition.
    const std::lock_guard lock(mutex);
    if (added.count(path))
        return true;
    QFile file(QString::fromStdString(path));
    const QList<QSslCertificate> certificates =
        file.open(QIODevice::ReadOnly) ? QSslCertificate::fromData(file.readAll(), QSsl::Pem) : QList<QSslCertificate>{};
    // A file that cannot be opened also ends up here, through the empty list. Its path is not
    // remembered, so a later call tries it again.
    if (certificates.isEmpty()) {
        LOG(Logger::Error, kCategory, "No certificate in the development authority file %s; not trusted", path.c_str());
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    LOG(Logger::Warning, kCategory, "Trusting the development certificate authority %s in this process",
        path.c_str());
    // Recorded only after success. If the setting later names another file, that one is added as
    // well and the earlier one stays trusted.
    added.insert(path);
    return true;
}

} // namespace Halvoren::Backend
