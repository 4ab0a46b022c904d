#pragma once

#include <string>

#include <QUrl>

// The service's live support chat for this user: the configured chat page with its query replaced by
// "noBrowserCheck", the account's name and e-mail when an account is cached, the room's name and
// link when given, and "client" (this version and the running distribution). Empty when no chat page
// is configured. The query carries personal data: log the address with GUI::LoggableURL only.
QUrl GetSupportLiveChatURL(const std::string& roomName, const std::string& roomHash);
