#pragma once

// What the window tests of the screens before a room share: the client pointed at the fake service,
// a signed-in account with a token, and the window's picture saved for review.
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QWindow>
#include <string>

#include "backend/AccountService.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"

namespace Halvoren::Test {

inline void PointTheClientAt(const FakeService& fake)
{
    Configuration::SetPropertyString("HostServer", "127.0.0.1");
    Configuration::SetPropertyString("HostPort", fake.PortText());
    auto api = Backend::BackendAPIService::Instance();
    api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
    api->ReloadConnectionConfig();
}

// An account whose two-factor codes the service verifies, with a token for an hour.
inline void SignInForTest(const std::string& userId)
{
    Backend::AccountInfoEntity account;
    account.id = userId;
    account.displayName = "Noor";
    account.email = "noor@example.test";
    account.isUserAuthVerified = false;
    Backend::AccountService::Instance()->UpdateAccountInfo(account);
    Backend::Auth0CredentialsEntity credentials;
    credentials.accessToken = "token";
    credentials.expiresIn = QDateTime::currentDateTimeUtc().addSecs(3600);
    Backend::BackendAPIService::Instance()->GetAuthProvider()->SetAuthTokens(credentials, false);
}

inline void SignOutForTest()
{
    Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt);
    Backend::BackendAPIService::Instance()->GetAuthProvider()->SetAuthTokens(std::nullopt, false);
}

// The window as the X server shows it, a few frames after its content is in, written to the folder.
inline QImage SaveWindowPicture(QWindow& window, const QString& folder, const QString& name)
{
    WaitFor([] { return false; }, 500);
    const QImage image = ReadWindowImage(window.winId(), QRect(QPoint(0, 0), window.size()));
    QDir().mkpath(folder);
    const bool saved = image.save(folder + QStringLiteral("/") + name + QStringLiteral(".png"));
    EXPECT_TRUE(saved) << name.toStdString();
    return image;
}

} // namespace Halvoren::Test
