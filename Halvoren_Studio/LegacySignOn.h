#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>

// Identity providers a legacy single sign-on request can name; a text that is none of them names no
// provider.
enum class IDProvider { google, apple, microsoft, company };
std::optional<IDProvider> IDProviderFromRawValue(const QString& text);

enum class SSOLoginError { appleID, generic, canceled };
QString Description(SSOLoginError error);

// One legacy single sign-on: the provider's page in the desktop's browser, which ends at a
// halvoren: link (the callback), through the desktop's link handling and so the get-URL path.
// Sign in with Apple has no form here: every provider takes the browser. Main thread only.
class SSOLoginModel : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<SSOLoginError>)>;

    SSOLoginModel(QUrl authUrl, QString trackingId, QObject* parent = nullptr);

    const QUrl& authUrl() const { return authUrl_; }
    const QString& trackingId() const { return trackingId_; }

    // Opens the page (an https address only); done runs once: without an error at the callback,
    // `generic` when the address is no https page, the browser did not open or the callback carries
    // an error, `canceled` at the time-out or on cancel().
    void authenticationSession(Completion done, int timeoutMs);
    bool isPending() const { return static_cast<bool>(done_); }
    // While pending, a halvoren: single sign-on link (its path names "sso") is the callback and is
    // taken (true); anything else is left.
    bool takeCallback(const QUrl& url);
    void cancel();

private:
    void finish(std::optional<SSOLoginError> error);

    QUrl authUrl_;
    QString trackingId_;
    Completion done_;
    QTimer timeout;
};
