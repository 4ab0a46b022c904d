// What the moderation service makes of the messages the service pushes.
#include <map>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "backend/ModerationService.h"
#include "backend/model/RecordingEntities.h"
#include "config/UntrustedJson.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

namespace {

const std::string kCategory = "ModerationService";

// Backend error codes with a text of their own for the user.
const std::map<std::string, std::string> errorsMap = {
    {"07350", "Trying to access a deactivated room"},
    {"09162", "Invalid code \u2013 please try again"},
    {"09164", "Couldn\u2019t connect \u2013 a room admin needs to join the session and approve your request"},
};

// Lenient readers: anything but the expected JSON type reads as empty.
QString Text(const QJsonObject& object, const char* key)
{
    // A missing key and a value of another type look the same to the caller: a "type" of 5 reads
    // as empty and ends up as an unsupported message.
    return object.value(QLatin1String(key)).toString();
}

QByteArray Utf8(const QString& text)
{
    // The result is a temporary in the LOG calls, so a constData() pointer taken from it must not
    // be kept beyond that statement.
    return text.toUtf8();
}

void LogUnsupportedAction(const char* family, const QString& type, const QString& action)
{
    LOG(Logger::Warning, kCategory, "Received a %s message with unsupported action type: %s (type %s)", family,
        Utf8(action).constData(), Utf8(type).constData());
}

} // namespace

// Only logs. The callers carry on afterwards with empty text in place of what was missing.
void LogMessageParseError(const QString& type, const QString& action)
{
    LOG(Logger::Error, kCategory, "Received a message that could not be parsed: type=%s action=%s",
        Utf8(type).constData(), Utf8(action).constData());
}

// Swaps a backend text for the user's own wording when it ends in a known error code. Text without
// the marker, or with an unknown code, comes back unchanged.
std::string ModerationService::ParseErrorMessage(const std::string& text)
{
    static const std::string kMarker = "errcode = ";
    const size_t marker = text.find(kMarker);
    if (marker == std::string::npos)
        return text;
    // The whole rest of the text must be the code. In "x errcode = 07350" the marker starts at 2
    // and is 10 long, so the key is read from 12 as "07350"; a trailing full stop would make the
    // lookup fail.
    const auto known = errorsMap.find(text.substr(marker + kMarker.size()));
    return known == errorsMap.end() ? text : known->second;
}

// Entry point for pushed frames: parses the text, then hands the object to one parser by its
// "type". The "action" is logged here but judged by that parser.
void ModerationService::OnTextMessageReceived(const QString& text)
{
    QJsonParseError parseError {};
    // Two outcomes must be told apart: an empty optional ends the handling without a further log
    // line here, while a null document is a parse failure whose reason is in parseError.
    const auto parsed = UntrustedJson::ParseDocument(text.toUtf8(), UntrustedJson::kServiceSocket, kCategory,
                                                     "Moderation message", &parseError);
    if (!parsed)
        return;
    const QJsonDocument& document = *parsed;
    if (document.isNull()) {
        // The frame may hold anything a participant typed: only its size is logged.
        LOG(Logger::Error, kCategory, "Error parsing JSON: %s (%lld characters)",
            Utf8(parseError.errorString()).constData(), static_cast<long long>(text.size()));
        return;
    }
    // A document whose top level is an array gives an empty object, so it falls through to the
    // unsupported-type warning.
    const QJsonObject message = document.object();
    const QString type = Text(message, "type");
    LOG(Logger::Debug, kCategory, "Received message: type=%s action=%s", Utf8(type).constData(),
        Utf8(Text(message, "action")).constData());
    // The argument type picks the overload: a QJsonObject goes to the message parser, a
    // std::string to the text translation.
    if (type == QLatin1String("error"))
        ParseErrorMessage(message);
    else if (type == QLatin1String("dnd"))
        ParseDnDMessage(message);
    else if (type == QLatin1String("room"))
        ParseRoomMessage(message);
    else if (type == QLatin1String("chat"))
        ParseChatMessage(message);
    else if (type == QLatin1String("device"))
        ParseDeviceMessage(message);
    else
        LOG(Logger::Warning, kCategory, "Received unsupported message type: %s", Utf8(type).constData());
}

// ErrorReceived goes out even when the message text is missing, then with an empty text, so a
// listener still learns that an error came.
void ModerationService::ParseErrorMessage(const QJsonObject& message)
{
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    if (!data.value(QLatin1String("message")).isString())
        LogMessageParseError(QStringLiteral("error"), {});
    ErrorEntity error;
    // A statusCode sent as a JSON number reads as empty, since only strings are taken.
    error.code = Text(data, "statusCode").toStdString();
    error.message = ParseErrorMessage(Text(data, "message").toStdString());
    Q_EMIT ErrorReceived(error);
}

// Keeps the waiting list in step with the pushed access events. In each branch that changes the
// list, the change is made before the event's own signal, so a directly connected slot sees the
// new list.
void ModerationService::ParseDnDMessage(const QJsonObject& message)
{
    const QString action = Text(message, "action");
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    // Every listed field must be a string; a missing one is logged and read as empty.
    auto field = [&](const char* key) {
        const QJsonValue value = data.value(QLatin1String(key));
        // The optional keeps an empty string apart from a missing field: "" is accepted, while 7
        // or no value at all gives nullopt and gets logged.
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    // Shared by the three ways a participant leaves the list; they differ only in the final state
    // and the signal, which is passed as a member pointer.
    auto removal = [&](WaitingParticipantState state, void (ModerationService::*signal)(const std::string&)) {
        const auto profileId = field("profileId");
        if (!profileId)
            LogMessageParseError(QStringLiteral("dnd"), action);
        DnDRemoveAccessParticipant(profileId.value_or(QString()), state);
        Q_EMIT(this->*signal)(profileId.value_or(QString()).toStdString());
    };

    if (action == QLatin1String("participantRequestedAccess")) {
        const auto profileId = field("profileId");
        const auto name = field("name");
        const auto email = field("email");
        const auto method = field("authenticationMethod");
        // One log line covers however many fields are missing, and the participant is still added
        // with the fields that did arrive.
        if (!profileId || !name || !email || !method)
            LogMessageParseError(QStringLiteral("dnd"), action);
        DnDAddAccessParticipant(profileId.value_or(QString()), name.value_or(QString()), email.value_or(QString()),
                                WaitingParticipantItem::GetAuthTypeFromString(method.value_or(QString())));
        Q_EMIT DnDParticipantRequestedAccess(profileId.value_or(QString()).toStdString());
    } else if (action == QLatin1String("participantApproved")) {
        removal(WaitingParticipantState::Approved, &ModerationService::DnDParticipantApproved);
    } else if (action == QLatin1String("participantDenied")) {
        removal(WaitingParticipantState::Denied, &ModerationService::DnDParticipantDenied);
    } else if (action == QLatin1String("participantLeft")) {
        removal(WaitingParticipantState::Left, &ModerationService::DnDParticipantLeft);
    } else if (action == QLatin1String("startLockdown")) {
        // The start of a lockdown leaves the waiting list as it is; only its end empties it.
        Q_EMIT DnDLockdownStatusChanged(true);
    } else if (action == QLatin1String("stopLockdown")) {
        // The end of the lockdown admits everybody still waiting.
        DnDClearAccessParticipants(WaitingParticipantState::Approved);
        Q_EMIT DnDLockdownStatusChanged(false);
    } else {
        LogUnsupportedAction("DnD", QStringLiteral("dnd"), action);
    }
}

void ModerationService::ParseRoomMessage(const QJsonObject& message)
{
    const QString action = Text(message, "action");
    if (action == QLatin1String("roomStateUpdated")) {
        Q_EMIT RoomStateUpdated();
    } else if (action == QLatin1String("roomParticipantsUpdated")) {
        Q_EMIT RoomParticipantsUpdated();
    } else if (action == QLatin1String("roomPermissionsUpdated")) {
        Q_EMIT RoomPermissionsUpdated();
    } else if (action == QLatin1String("roomEndSessionAccepted")) {
        std::vector<std::string> admins;
        // A missing "data" or an "adminsIds" that is not an array gives an empty array, so the
        // signal still goes out with no ids.
        const QJsonArray ids = message.value(QLatin1String("data")).toObject().value(QLatin1String("adminsIds")).toArray();
        for (const QJsonValue& id : ids) {
            // Entries of another type are skipped silently: ["a", 5, "b"] yields a and b.
            if (id.isString())
                admins.push_back(id.toString().toStdString());
        }
        Q_EMIT RoomEndSessionAccepted(admins);
    } else if (action == QLatin1String("roomSessionEnded")) {
        Q_EMIT RoomSessionEnded();
    } else {
        LogUnsupportedAction("room", QStringLiteral("room"), action);
    }
}

void ModerationService::ParseChatMessage(const QJsonObject& message)
{
    const QString action = Text(message, "action");
    // Handled first because it carries no message entity to read.
    if (action == QLatin1String("chatMessagesCleared")) {
        Q_EMIT ChatMessagesCleared();
        return;
    }
    // The three remaining actions share one payload and one signal signature, so only the signal
    // is chosen here. A null pointer afterwards means the action is unknown.
    void (ModerationService::*signal)(const ChatMessageEntity&) = nullptr;
    if (action == QLatin1String("chatNewMessage"))
        signal = &ModerationService::ChatMessageCreated;
    else if (action == QLatin1String("chatMessageUpdated"))
        signal = &ModerationService::ChatMessageUpdated;
    else if (action == QLatin1String("chatMessageDeleted"))
        signal = &ModerationService::ChatMessageDeleted;
    if (!signal) {
        LogUnsupportedAction("room", QStringLiteral("chat"), action);
        return;
    }
    // A payload that yields no entity is dropped without a signal.
    if (auto chat = ChatMessageEntity::CreateFromEvent(message.value(QLatin1String("data")).toObject()))
        Q_EMIT(this->*signal)(*chat);
}

void ModerationService::ParseDeviceMessage(const QJsonObject& message)
{
    const QString action = Text(message, "action");
    if (action == QLatin1String("deviceCodeAccepted")) {
        Q_EMIT OnDeviceLoginCodeAccepted();
        return;
    }
    // Unknown actions are turned away before the payload is read, which lets the last branch below
    // treat everything but "deviceAttached" as "deviceAttacherUpdate".
    if (action != QLatin1String("deviceAttached") && action != QLatin1String("deviceAttacherUpdate")) {
        LogUnsupportedAction("room", QStringLiteral("device"), action);
        return;
    }
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    if (data.isEmpty())
        return;
    const auto device = DeviceAttachEntity::Create(data);
    if (!device)
        return;
    // The request signal carries the deviceCodeId, the value ApproveDevice() takes for its answer;
    // the approval signal carries the name and the decision.
    if (action == QLatin1String("deviceAttached"))
        Q_EMIT OnDeviceLoginRequested(device->deviceCodeId, device->deviceName);
    else
        Q_EMIT OnDeviceLoginApproved(device->deviceName, device->deviceCodeApproved);
}

} // namespace Halvoren::Backend
