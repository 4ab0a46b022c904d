/*
 * Turns stream identifiers into '|'-separated text and back, and gives stream types their display
 * names. Reading goes from the text through ParseStreamType to a type, then through
 * GetExpectedSegmentCount to the fewest segments allowed, after which the constructor picks its
 * fields by position. ToString writes with the same GetBasePrefix that parsing uses, so a change
 * to one direction needs a matching change in the other. In text of two or more segments, the last
 * two are the core ID and the owner ID.
 */
#include "room/StreamIdentifier.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include "log/Logger.h"

namespace Halvoren {

namespace {

bool IsKnownType(StreamType type)
{
    const auto value = static_cast<int32_t>(type);
    return value >= 0 && value <= 15;
}

std::string OVLSourceSegment(const std::optional<int32_t>& kind)
{
    if (kind == 1)
        return "Avid";
    if (kind == 2)
        return "PremierePro";
    return "Unknown";
}

std::string DAMSourceSegment(const std::optional<int32_t>& kind)
{
    // The empty segment keeps its place: an unset kind gives browserShare|DAM||BT709|core|owner,
    // where segment 2 is still the source when the text is read back.
    if (!kind)
        return "";
    if (*kind == 0)
        return "Box";
    if (*kind == 1)
        return "Frame";
    return "Unknown";
}

} // namespace

StreamType ParseStreamType(const QString& text)
{
    // A UUID without braces takes 36 characters, and participant text normally opens with one, so
    // this test needs no prefix. Anything else goes on to the prefixes.
    if (text.size() >= 36) {
        const QUuid uuid = QUuid::fromString(QStringView(text).left(36));
        if (!uuid.isNull())
            return StreamType::Participant;
    }
    // Each value from 2 to 15 must have a non-empty base prefix, because startsWith is true for an
    // empty one and the loop would stop there for every text. No prefix is the start of another,
    // so the order of the values does not decide the result.
    for (int value = 2; value <= 15; ++value) {
        const auto type = static_cast<StreamType>(value);
        const QString base = QString::fromStdString(GetBasePrefix(type));
        if (text.startsWith(base, Qt::CaseInsensitive))
            return type;
        // Matching ignores case, so the browserShare that ToString writes meets the lower-case
        // form here. For example, browserShare|NDI|a1|u7 fails the plain NDI test and matches this
        // one.
        if (UsesBrowserSharePrefix(type) && text.startsWith("browsershare|" + base, Qt::CaseInsensitive))
            return type;
        if (UsesStreamKeyPrefix(type) && text.startsWith("streamkey|" + base, Qt::CaseInsensitive))
            return type;
    }
    return StreamType::Content;
}

// The result is a minimum, not an exact count, as leading prefixes and colour segments add more.
// The 4 for DAM, OVL and RemoteApp also guarantees that the parsing constructor's reads of
// segments 1 and 2 are in range.
int GetExpectedSegmentCount(StreamType type)
{
    switch (type) {
    case StreamType::AppleTV:
    case StreamType::Screenshare:
        return 2;
    case StreamType::DeckLink:
    case StreamType::Device:
    case StreamType::Dummy:
    case StreamType::KLT:
    case StreamType::Elgato:
    case StreamType::File:
    case StreamType::NDI:
    case StreamType::RecordingAgent:
    case StreamType::URL:
        return 3;
    case StreamType::DAM:
    case StreamType::OVL:
    case StreamType::RemoteApp:
        return 4;
    default:
        return 1;
    }
}

std::string GetBasePrefix(StreamType type)
{
    switch (type) {
    case StreamType::AppleTV: return "AppleTV";
    case StreamType::DAM: return "DAM";
    case StreamType::DeckLink: return "DeckLink";
    case StreamType::Device: return "Device";
    case StreamType::Dummy: return "Dummy";
    case StreamType::KLT: return "KLT";
    case StreamType::OVL: return "OVL";
    case StreamType::Elgato: return "Elgato";
    case StreamType::File: return "File";
    case StreamType::NDI: return "NDI";
    case StreamType::RecordingAgent: return "RecordingAgent";
    case StreamType::RemoteApp: return "RemoteApp";
    case StreamType::Screenshare: return "screenshare";
    case StreamType::URL: return "URL";
    default: return "";
    }
}

bool UsesStreamKeyPrefix(StreamType type)
{
    return type == StreamType::Dummy || type == StreamType::RemoteApp;
}

bool UsesBrowserSharePrefix(StreamType type)
{
    switch (type) {
    case StreamType::DAM:
    case StreamType::DeckLink:
    case StreamType::Device:
    case StreamType::Elgato:
    case StreamType::File:
    case StreamType::NDI:
    case StreamType::URL:
        return true;
    default:
        return false;
    }
}

StreamIdentifier::StreamIdentifier(StreamType type, std::string coreID, std::string ownerID,
                                   StreamTypeSpecificParameters parameters)
    : type(type), coreID(std::move(coreID)), ownerID(std::move(ownerID)), parameters(std::move(parameters))
{
    // The parameters have the members' names and were moved from above, so this-> is needed to
    // test the stored values. An empty ID is only logged; the object is built all the same.
    if (this->coreID.empty())
        LOG(Logger::Error, "StreamID", "No core ID provided for stream ID");
    if (this->ownerID.empty())
        LOG(Logger::Error, "StreamID", "No owner ID provided for stream ID");
}

// WithoutBraces matters: the 36-character form is what ParseStreamType looks for at the start of
// participant text, and braces would push the UUID's end past the characters it takes.
StreamIdentifier::StreamIdentifier(StreamType type, const std::string& ownerID,
                                   const StreamTypeSpecificParameters& parameters)
    : StreamIdentifier(type, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), ownerID, parameters)
{
}

StreamIdentifier::StreamIdentifier(const std::string& text, bool keepOriginal)
{
    const QString qtext = QString::fromStdString(text);
    const QStringList segments = qtext.split('|');
    type = ParseStreamType(qtext);
    const int expected = GetExpectedSegmentCount(type);
    // With too few segments the constructor returns with type already set, while the IDs,
    // parameters and original text stay as the class initialises them.
    if (segments.size() < expected) {
        LOG(Logger::Error, "StreamID", "Invalid segment count (expected %d): %s", expected, text.c_str());
        return;
    }
    // The IDs are counted from the end because the number of segments before them varies:
    // browserShare|NDI|a1|u7 gives core ID a1 and owner ID u7. With a single segment both IDs take
    // the whole text.
    coreID = segments.size() == 1 ? segments[0].toStdString() : segments[segments.size() - 2].toStdString();
    ownerID = segments.last().toStdString();
    // Positions follow what ToString writes: StreamKey|RemoteApp|app|core|owner has the app at 2,
    // and OVL|Avid|BT709|core|owner has the source at 1. The source comparisons respect case,
    // unlike the prefix match.
    if (type == StreamType::RemoteApp) {
        parameters.remoteAppID = segments[2].toStdString();
    } else if (type == StreamType::OVL) {
        parameters.ovlSourceType = segments[1] == "Avid" ? 1 : segments[1] == "PremierePro" ? 2 : 0;
    } else if (type == StreamType::DAM) {
        if (segments[2] == "Box")
            parameters.damIntegrationType = 0;
        else if (segments[2] == "Frame")
            parameters.damIntegrationType = 1;
    }
    if (keepOriginal)
        originalText = text;
}

// With preferOriginal, text kept by the parsing constructor comes back unchanged, including
// segments that no field stores. Otherwise the text is built from the fields, which gives an empty
// string for Content, AppleTV and KLT.
std::string StreamIdentifier::ToString(bool preferOriginal) const
{
    if (preferOriginal && !originalText.empty())
        return originalText;
    if (!IsKnownType(type))
        return "";
    std::string prefix = GetBasePrefix(type);
    if (UsesBrowserSharePrefix(type))
        prefix = "browserShare|" + prefix;
    else if (UsesStreamKeyPrefix(type))
        prefix = "StreamKey|" + prefix;
    const std::string tail = coreID + "|" + ownerID;
    switch (type) {
    case StreamType::Participant:
        return tail;
    case StreamType::Content:
    case StreamType::AppleTV:
    case StreamType::KLT:
        return "";
    case StreamType::DAM:
        return prefix + "|" + DAMSourceSegment(parameters.damIntegrationType) + "|BT709|" + tail;
    case StreamType::DeckLink:
    case StreamType::Device:
    case StreamType::Elgato:
    case StreamType::File:
    case StreamType::URL:
        return prefix + "|BT709|" + tail;
    case StreamType::OVL:
        return prefix + "|" + OVLSourceSegment(parameters.ovlSourceType) + "|BT709|" + tail;
    case StreamType::RemoteApp: {
        const std::string app = parameters.remoteAppID.value_or("");
        return prefix + "|" + (app.empty() ? std::string("Unknown") : app) + "|" + tail;
    }
    default:
        return prefix + "|" + tail;
    }
}

namespace StreamUtils {

std::string GetStreamTypeName(StreamType type)
{
    switch (type) {
    case StreamType::Participant: return "Participant";
    case StreamType::Content: return "Content";
    case StreamType::AppleTV: return "Apple TV";
    case StreamType::DAM: return "DAM";
    case StreamType::DeckLink: return "DeckLink";
    case StreamType::Device: return "Device";
    case StreamType::Dummy: return "Dummy";
    case StreamType::KLT: return "KLT";
    case StreamType::OVL: return "OVL";
    case StreamType::Elgato: return "Elgato";
    case StreamType::File: return "File";
    case StreamType::NDI: return "NDI";
    case StreamType::RecordingAgent: return "Recording Agent";
    case StreamType::RemoteApp: return "Remote App";
    case StreamType::Screenshare: return "Screenshare";
    case StreamType::URL: return "URL";
    }
    return "Other";
}

std::string GetOutgoingStreamDisplayName(const StreamIdentifier& identifier, const std::string& name)
{
    std::string prefix;
    switch (identifier.type) {
    case StreamType::DAM: prefix = "DAM | "; break;
    case StreamType::DeckLink: prefix = "DeckLink | "; break;
    case StreamType::Device: prefix = "Device | "; break;
    case StreamType::KLT: prefix = "KLT | "; break;
    case StreamType::OVL:
        prefix = identifier.parameters.ovlSourceType == 2   ? "Premiere Pro (OVL) | "
                 : identifier.parameters.ovlSourceType == 1 ? "Avid (OVL) | "
                                                            : "OVL | ";
        break;
    case StreamType::Elgato: prefix = "Elgato | "; break;
    case StreamType::File: prefix = "File | "; break;
    case StreamType::NDI: prefix = "NDI | "; break;
    case StreamType::RemoteApp: prefix = "Viz Avuze | "; break;
    case StreamType::Screenshare: prefix = "Screenshare | "; break;
    case StreamType::URL: prefix = "URL | "; break;
    default: break;
    }
    return prefix + name;
}

std::string GetStreamKeyDisplayNameForStreamType(StreamType type)
{
    switch (type) {
    case StreamType::DeckLink: return "Remote DeckLink";
    case StreamType::Device: return "Remote Device";
    case StreamType::Dummy: return "Dummy";
    case StreamType::OVL: return "Remote OVL";
    case StreamType::Elgato: return "Remote Elgato";
    case StreamType::File: return "Remote File";
    case StreamType::NDI: return "Remote NDI";
    case StreamType::RecordingAgent: return "Recording Agent";
    case StreamType::RemoteApp: return "Remote App";
    case StreamType::Screenshare: return "Remote Screenshare";
    case StreamType::URL: return "Remote URL";
    default: return "Unknown (Remote)";
    }
}

// Edits the name in place: "AppleTV Lounge" becomes "Apple TV Lounge". A name already spaced does
// not match, so a repeated call changes nothing.
void CorrectIncomingStreamDisplayName(std::string& name)
{
    if (name.size() >= 7 && name.compare(0, 7, "AppleTV") == 0)
        name.replace(0, 7, "Apple TV");
}

// Puts the view's index where the core ID goes: index 2 with Screenshare gives
// screenshare|2|VideoView. Content, AppleTV and KLT give an empty string whatever the index.
std::string GetStreamIDForVideoView(int index, StreamType type)
{
    return StreamIdentifier(type, std::to_string(index), "VideoView", {}).ToString(true);
}

} // namespace StreamUtils
} // namespace Halvoren
