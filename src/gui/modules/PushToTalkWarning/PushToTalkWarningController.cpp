/*
 * Builds the push-to-talk reminder in the main window's scene and stores the user's wish not to
 * see it again. Create checks the opt-out first, then the key, then the window, so no item is made
 * until all three pass.
 */
#include "modules/PushToTalkWarning/PushToTalkWarningController.h"

#include <charconv>

#include <QKeySequence>

#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "log/Logger.h"
#include "MainWindowServices.h"

namespace Config = Halvoren::Configuration;

PushToTalkWarningController* PushToTalkWarningController::Create(const std::shared_ptr<MainWindowServices>& window,
                                                                 const std::string& key)
{
    if (Config::GetPropertyBool(Config::PushToTalkNotificationDisabledConfigKey, true))
        return nullptr;
    // A stored key that is not a whole number would name no key: no reminder.
    int code = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), code);
    // from_chars stops at the first character it cannot use, so the test of end is what rejects
    // trailing text: "32x" yields 32 without an error but leaves end at the x.
    if (key.empty() || error != std::errc() || end != key.data() + key.size()) {
        LOG(Halvoren::Logger::Warning, "PushToTalk", "No reminder for the malformed push-to-talk key \"%s\"", key.c_str());
        return nullptr;
    }
    if (!window)
        return nullptr;
    auto* created = GUI::CreateInScene<PushToTalkWarningController>(
        window, QStringLiteral("components/PushToTalkWarning/PushToTalkWarning.qml"));
    if (created)
        created->SetPushToTalkKey(QKeySequence(code).toString(QKeySequence::PortableText));
    return created;
}

void PushToTalkWarningController::SetPushToTalkKey(const QString& key)
{
    pushToTalkKey = key;
    Q_EMIT PushToTalkKeyChanged();
}

void PushToTalkWarningController::disableWarning()
{
    Config::SetPropertyBool(Config::PushToTalkNotificationDisabledConfigKey, true);
}
