/*
 * Reads and clears a stored JSON record that describes a presenter room. ReadRoomInfo fetches the
 * text, parses it and hands the object to FromJson, which refuses a record without its required
 * texts, so a caller gets either a filled record or an empty optional. Reading and clearing cover
 * the same two stores.
 */
#include "PresenterRoomInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "log/Logger.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

namespace Halvoren {

namespace {

const char* const kCategory = "PresenterRoomMonitor";

// A missing key and a value of another type both become an empty string, so FromJson needs only
// one test for either.
std::string Text(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().toStdString() : std::string();
}

// Only a number with an integral value counts; anything else is 0.
int Schema(const QJsonObject& object)
{
    const QJsonValue value = object.value(QStringLiteral("schema"));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    const int integral = static_cast<int>(number);
    // 2.0 becomes 2 and is kept; 2.5 is cut to 2, no longer equals the original and gives 0.
    return static_cast<double>(integral) == number ? integral : 0;
}

} // namespace

std::optional<PresenterRoomInfo> PresenterRoomInfo::FromJson(const QJsonObject& object)
{
    PresenterRoomInfo info{Schema(object), Text(object, "janusWsUrl"), Text(object, "janusToken"), Text(object, "roomId"),
                           Text(object, "roomPIN")};
    // The PIN and the schema are not tested: a record without them still counts.
    if (info.janusToken.empty() || info.janusWsUrl.empty() || info.roomId.empty())
        return std::nullopt;
    return info;
}

std::optional<PresenterRoomInfo> PresenterRoomMonitor::ReadRoomInfo()
{
    // The user defaults win; the keychain is asked only when they hold no text.
    std::string text = UserDefaults::GetValue(kStorageKey, kAppGroupName);
    if (text.empty() && !Keychain::RetrieveSecret(kStorageKey, kKeychainAccessGroupName, text))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError) {
        LOG(Logger::Error, kCategory, "JSON parse error: %s", error.errorString().toUtf8().constData());
        return std::nullopt;
    }
    if (!document.isObject()) {
        LOG(Logger::Error, kCategory, "JSON is not an object");
        return std::nullopt;
    }
    return PresenterRoomInfo::FromJson(document.object());
}

void PresenterRoomMonitor::ClearRoomInfo()
{
    // Both stores are emptied, since a copy left in the keychain would be found by the next read's
    // fallback.
    UserDefaults::RemoveValue(kStorageKey, kAppGroupName);
    Keychain::EraseSecret(kStorageKey, kKeychainAccessGroupName);
}

} // namespace Halvoren
