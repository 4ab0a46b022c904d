#include "LegacySignOn.h"

#include <QDesktopServices>
#include <QUrlQuery>

#include "HVLogger.h"

namespace {

const QString kCategory = QStringLiteral("Shell");

} // namespace

std::optional<IDProvider> IDProviderFromRawValue(const QString& text)
{
    if (text == QStringLiteral("google"))
        return IDProvider::google;
    if (text == QStringLiteral("apple"))
        return IDProvider::apple;
    if (text == QStringLiteral("microsoft"))
        return IDProvider::microsoft;
    if (text == QStringLiteral("company"))
        return IDProvider::company;
    return std::nullopt;
}

QString Description(SSOLoginError error)
{
    switch (error) {
    case SSOLoginError::appleID:
        return QStringLiteral("Failed to sign in with Apple ID.");
    case SSOLoginError::generic:
        return QStringLiteral("Failed to sign in.");
    case SSOLoginError::canceled:
        return QStringLiteral("Operation canceled.");
    }
    return {};
}

SSOLoginModel::SSOLoginModel(QUrl authUrl, QString trackingId, QObject* parent)
    : QObject(parent)
    , authUrl_(std::move(authUrl))
    , trackingId_(std::move(trackingId))
{
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, this, [this] {
        HVLogger::info(QStringLiteral("The legacy sign-on got no answer in time"), kCategory);
        finish(SSOLoginError::canceled);
    });
}

void SSOLoginModel::authenticationSession(Completion done, int timeoutMs)
{
    done_ = std::move(done);
    // The address comes with the GUI's request: the browser opens a web page, never a file or a program.
    if (authUrl_.scheme() != QStringLiteral("https") || authUrl_.host().isEmpty()) {
        HVLogger::error(QStringLiteral("The legacy sign-on's address is not an https page; not opened"), kCategory);
        finish(SSOLoginError::generic);
        return;
    }
    if (!QDesktopServices::openUrl(authUrl_)) {
        HVLogger::error(QStringLiteral("No web browser could be opened for the legacy sign-on"), kCategory);
        finish(SSOLoginError::generic);
        return;
    }
    timeout.start(timeoutMs);
}

bool SSOLoginModel::takeCallback(const QUrl& url)
{
    if (!isPending() || url.scheme() != QStringLiteral("halvoren"))
        return false;
    // Only the sign-on's own answer (a single sign-on link, whose path names "sso") ends it: a room or
    // invitation link opened meanwhile is the GUI's, and must not pass for a sign-on that succeeded.
    if (!url.path(QUrl::FullyDecoded).contains(QStringLiteral("sso"))) {
        HVLogger::info(QStringLiteral("A link during the legacy sign-on that is not its answer"), kCategory);
        return false;
    }
    // The provider's refusal comes back on the same link, carrying an error.
    if (QUrlQuery(url).hasQueryItem(QStringLiteral("error"))) {
        HVLogger::info(QStringLiteral("The legacy sign-on was refused"), kCategory);
        finish(SSOLoginError::generic);
    } else {
        finish(std::nullopt);
    }
    return true;
}

void SSOLoginModel::cancel()
{
    finish(SSOLoginError::canceled);
}

void SSOLoginModel::finish(std::optional<SSOLoginError> error)
{
    timeout.stop();
    if (Completion done = std::exchange(done_, nullptr))
        done(error);
}
