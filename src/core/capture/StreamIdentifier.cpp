/*
 * Turns stream IDs into text and back, driven by one table with a row per stream kind. Parsing
 * first finds the kind from the start of the text, then checks the segment count, then takes the
 * core ID and owner from the back and the kind's extra parameter from a fixed position. Writing
 * reads the same row to put the segments together in that order. Display names come from the table
 * too, apart from a few special cases. The parse and write halves must agree on prefixes and
 * positions, so a change to a row affects both.
 */
#include "capture/StreamIdentifier.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <iterator>

#include "log/Logger.h"

namespace Halvoren {

namespace {

using Parameters = StreamIdentifier::StreamTypeSpecificParameters;

std::string OVLSourceSegment(const Parameters& parameters)
{
    // An unset type is written like the test type, as "Unknown", which ParseOVLSourceType reads
    // back as the test type.
    return GetOVLSourceSegment(static_cast<OVLSourceType>(parameters.ovlSourceType.value_or(kOVLSourceTest)));
}

std::string DAMSourceSegment(const Parameters& parameters)
{
    // Empty text still takes up a segment, so an unset integration gives
    // "browserShare|DAM||BT709|core|owner" and the later segments keep their positions.
    if (!parameters.damIntegrationType)
        return "";
    return GetDAMSourceSegment(static_cast<DAMIntegrationType>(*parameters.damIntegrationType));
}

std::string RemoteAppSegment(const Parameters& parameters)
{
    // Unset and empty both become "Unknown", so parsing that ID yields the app ID "Unknown" rather
    // than an empty one.
    const std::string app = parameters.remoteAppID.value_or("");
    return app.empty() ? "Unknown" : app;
}

// What comes before the kind's own prefix in a stream ID.
enum class Outer { None, BrowserShare, StreamKey };
// How ToString writes the kind: only coreID|ownerID, nothing (the kind is never sent), or the prefix
// followed by the optional source segment, the optional colour segment and coreID|ownerID.
enum class Layout { Bare, Unsent, Prefixed };

// One row holds what the parser, the writer and the display names need to know about a kind.
struct StreamTypeFacts {
    StreamType type;
    int segments; // the fewest a parsed ID of this kind has
    // Written as it stands but matched without regard to case; an empty one is skipped when
    // parsing, or it would match any text.
    const char* prefix;
    Outer outer;
    Layout layout;
    // Null when the kind has no source segment; otherwise ToString calls it with the identifier's
    // parameters.
    std::string (*source)(const Parameters&);
    bool colour; // a "BT709" segment before the core ID
    const char* name;
    const char* outgoingPrefix; // before an outgoing stream's display name
    const char* streamKeyName;  // null: "Unknown (Remote)"
};

// Indexed by the type's value.
constexpr StreamTypeFacts kStreamTypes[] = {
    {StreamType::Participant, 1, "", Outer::None, Layout::Bare, nullptr, false, "Participant", "", nullptr},
    {StreamType::Content, 1, "", Outer::None, Layout::Unsent, nullptr, false, "Content", "", nullptr},
    {StreamType::AppleTV, 2, "AppleTV", Outer::None, Layout::Unsent, nullptr, false, "Apple TV", "", nullptr},
    {StreamType::DAM, 4, "DAM", Outer::BrowserShare, Layout::Prefixed, DAMSourceSegment, true, "DAM", "DAM | ",
     nullptr},
    {StreamType::DeckLink, 3, "DeckLink", Outer::BrowserShare, Layout::Prefixed, nullptr, true, "DeckLink",
     "DeckLink | ", "Remote DeckLink"},
    {StreamType::Device, 3, "Device", Outer::BrowserShare, Layout::Prefixed, nullptr, true, "Device", "Device | ",
     "Remote Device"},
    {StreamType::Dummy, 3, "Dummy", Outer::StreamKey, Layout::Prefixed, nullptr, false, "Dummy", "", "Dummy"},
    {StreamType::KLT, 3, "KLT", Outer::None, Layout::Unsent, nullptr, false, "KLT", "KLT | ", nullptr},
    {StreamType::OVL, 4, "OVL", Outer::None, Layout::Prefixed, OVLSourceSegment, true, "OVL", "OVL | ",
     "Remote OVL"},
    {StreamType::Elgato, 3, "Elgato", Outer::BrowserShare, Layout::Prefixed, nullptr, true, "Elgato", "Elgato | ",
     "Remote Elgato"},
    {StreamType::File, 3, "File", Outer::BrowserShare, Layout::Prefixed, nullptr, true, "File", "File | ",
     "Remote File"},
    {StreamType::NDI, 3, "NDI", Outer::BrowserShare, Layout::Prefixed, nullptr, false, "NDI", "NDI | ",
     "Remote NDI"},
    {StreamType::RecordingAgent, 3, "RecordingAgent", Outer::None, Layout::Prefixed, nullptr, false,
     "Recording Agent", "", "Recording Agent"},
    {StreamType::RemoteApp, 4, "RemoteApp", Outer::StreamKey, Layout::Prefixed, RemoteAppSegment, false,
     "Remote App", "Viz Avuze | ", "Remote App"},
    {StreamType::Screenshare, 2, "screenshare", Outer::None, Layout::Prefixed, nullptr, false, "Screenshare",
     "Screenshare | ", "Remote Screenshare"},
    {StreamType::URL, 3, "URL", Outer::BrowserShare, Layout::Prefixed, nullptr, true, "URL", "URL | ",
     "Remote URL"},
};

// Facts indexes the table by the type's value, so a row out of place would describe the wrong
// kind. Checking at compile time turns that into a build error.
constexpr bool TableInEnumOrder()
{
    for (size_t i = 0; i < std::size(kStreamTypes); ++i)
        if (static_cast<size_t>(kStreamTypes[i].type) != i)
            return false;
    return true;
}
static_assert(TableInEnumOrder());

// Null for a value outside the enumeration (a newer peer's kind).
const StreamTypeFacts* Facts(StreamType type)
{
    // A negative value becomes a huge unsigned number here, so the single upper bound check
    // rejects it as well.
    const auto value = static_cast<size_t>(static_cast<int32_t>(type));
    return value < std::size(kStreamTypes) ? &kStreamTypes[value] : nullptr;
}

} // namespace

// Picks the kind by how the text starts. The UUID test comes first because a participant's ID has
// no prefix, only coreID|ownerID; after that the first matching row wins, with or without its
// outer prefix. Both "Device|c|o" and "browserShare|Device|BT709|c|o" give Device. Text that
// matches nothing is Content.
StreamType ParseStreamType(const QString& text)
{
    if (text.size() >= 36) {
        // 36 characters is the length of a UUID with hyphens and no braces, the form the random
        // core IDs are made in.
        const QUuid uuid = QUuid::fromString(QStringView(text).left(36));
        if (!uuid.isNull())
            return StreamType::Participant;
    }
    for (const StreamTypeFacts& facts : kStreamTypes) {
        if (!*facts.prefix)
            continue;
        const QString base = QString::fromLatin1(facts.prefix);
        if (text.startsWith(base, Qt::CaseInsensitive))
            return facts.type;
        if (facts.outer == Outer::BrowserShare && text.startsWith("browsershare|" + base, Qt::CaseInsensitive))
            return facts.type;
        if (facts.outer == Outer::StreamKey && text.startsWith("streamkey|" + base, Qt::CaseInsensitive))
            return facts.type;
    }
    return StreamType::Content;
}

// A kind outside the table needs just one segment.
int GetExpectedSegmentCount(StreamType type)
{
    const StreamTypeFacts* facts = Facts(type);
    return facts ? facts->segments : 1;
}

std::string GetBasePrefix(StreamType type)
{
    const StreamTypeFacts* facts = Facts(type);
    return facts ? facts->prefix : "";
}

bool UsesStreamKeyPrefix(StreamType type)
{
    const StreamTypeFacts* facts = Facts(type);
    return facts && facts->outer == Outer::StreamKey;
}

bool UsesBrowserSharePrefix(StreamType type)
{
    const StreamTypeFacts* facts = Facts(type);
    return facts && facts->outer == Outer::BrowserShare;
}

// Missing IDs are only logged; the object is still built with the empty value.
StreamIdentifier::StreamIdentifier(StreamType type, std::string coreID, std::string ownerID,
                                   StreamTypeSpecificParameters parameters)
    : type(type), coreID(std::move(coreID)), ownerID(std::move(ownerID)), parameters(std::move(parameters))
{
    // The parameter of the same name has been moved from by now, so the check has to read the
    // member through this.
    if (this->coreID.empty())
        LOG(Logger::Error, "StreamID", "No core ID provided for stream ID");
    if (this->ownerID.empty())
        LOG(Logger::Error, "StreamID", "No owner ID provided for stream ID");
}

StreamIdentifier::StreamIdentifier(StreamType type, const std::string& ownerID,
                                   const StreamTypeSpecificParameters& parameters)
    : StreamIdentifier(type, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(), ownerID, parameters)
{
}

std::string ParseCoreID(const std::vector<std::string>& segments)
{
    if (segments.empty())
        return "";
    // The core ID is next to last, which holds however many optional segments come before it. A
    // lone segment serves as both core ID and owner.
    return segments.size() == 1 ? segments[0] : segments[segments.size() - 2];
}

std::string ParseOwnerID(const std::vector<std::string>& segments)
{
    return segments.empty() ? "" : segments.back();
}

std::optional<DAMIntegrationType> ParseDAMSourceType(const std::vector<std::string>& segments)
{
    if (segments.size() < 3)
        return std::nullopt;
    // Position 2 follows the outer prefix and the kind, as in
    // "browserShare|DAM|Box|BT709|core|owner". These words must match what GetDAMSourceSegment
    // writes.
    if (segments[2] == "Box")
        return DAMIntegrationType::Box;
    if (segments[2] == "Frame")
        return DAMIntegrationType::FrameIO;
    return std::nullopt;
}

OVLSourceType ParseOVLSourceType(const std::vector<std::string>& segments)
{
    if (segments.size() < 2)
        return kOVLSourceTest;
    // OVL has no outer prefix, so its source is at position 1, as in "OVL|Avid|BT709|core|owner".
    if (segments[1] == "Avid")
        return kOVLSourceAvid;
    if (segments[1] == "PremierePro")
        return kOVLSourcePremierePro;
    return kOVLSourceTest;
}

std::string ParseRemoteAppID(const std::vector<std::string>& segments)
{
    // The app ID comes after "StreamKey" and "RemoteApp", hence position 2.
    return segments.size() < 3 ? "" : segments[2];
}

std::string GetDAMSourceSegment(DAMIntegrationType type)
{
    switch (type) {
    case DAMIntegrationType::Box:
        return "Box";
    case DAMIntegrationType::FrameIO:
        return "Frame";
    }
    return "Unknown";
}

std::string GetOVLSourceSegment(OVLSourceType type)
{
    switch (type) {
    case kOVLSourceAvid:
        return "Avid";
    case kOVLSourcePremierePro:
        return "PremierePro";
    default:
        return "Unknown";
    }
}

StreamIdentifier::StreamIdentifier(const std::string& text, bool keepOriginal)
{
    const QString qtext = QString::fromStdString(text);
    std::vector<std::string> segments;
    for (const QString& segment : qtext.split('|'))
        segments.push_back(segment.toStdString());
    type = ParseStreamType(qtext);
    // This is a minimum, not the exact count: a Device ID is written with five segments, yet three
    // are enough, so one without the outer prefix and colour is accepted.
    const int expected = GetExpectedSegmentCount(type);
    if (static_cast<int>(segments.size()) < expected) {
        LOG(Logger::Error, "StreamID", "Invalid segment count (expected %d): %s", expected, text.c_str());
        // The kind stays set, but the IDs, parameters and original text remain empty, even with
        // keepOriginal.
        return;
    }
    coreID = ParseCoreID(segments);
    ownerID = ParseOwnerID(segments);
    if (type == StreamType::RemoteApp) {
        parameters.remoteAppID = ParseRemoteAppID(segments);
    } else if (type == StreamType::OVL) {
        parameters.ovlSourceType = ParseOVLSourceType(segments);
    } else if (type == StreamType::DAM) {
        // An unrecognised integration leaves the parameter unset.
        if (const auto integration = ParseDAMSourceType(segments))
            parameters.damIntegrationType = static_cast<int32_t>(*integration);
    }
    if (keepOriginal)
        originalText = text;
}

// Original text, if kept and preferred, is returned unchanged, even after other fields were
// modified. Otherwise the ID is rebuilt from the fields, so an NDI stream with core c1 and owner
// o1 gives "browserShare|NDI|c1|o1". Unsent kinds and kinds outside the table give an empty
// string.
std::string StreamIdentifier::ToString(bool preferOriginal) const
{
    if (preferOriginal && !originalText.empty())
        return originalText;
    const StreamTypeFacts* facts = Facts(type);
    if (!facts || facts->layout == Layout::Unsent)
        return "";
    const std::string tail = coreID + "|" + ownerID;
    if (facts->layout == Layout::Bare)
        return tail;
    std::string text = facts->outer == Outer::BrowserShare ? "browserShare|"
                       : facts->outer == Outer::StreamKey  ? "StreamKey|"
                                                           : "";
    text += facts->prefix;
    // The source goes before the colour segment because the parser looks for it at a fixed
    // position counted from the front.
    if (facts->source)
        text += "|" + facts->source(parameters);
    if (facts->colour)
        text += "|BT709";
    return text + "|" + tail;
}

namespace StreamUtils {

std::string GetStreamTypeName(StreamType type)
{
    const StreamTypeFacts* facts = Facts(type);
    return facts ? facts->name : "Other";
}

std::string GetOutgoingStreamDisplayName(const StreamIdentifier& identifier, const std::string& name)
{
    // An unset source type equals neither 1 nor 2, so such a stream falls through to the general
    // "OVL | " prefix.
    if (identifier.type == StreamType::OVL && identifier.parameters.ovlSourceType == 1)
        return "Avid (OVL) | " + name;
    if (identifier.type == StreamType::OVL && identifier.parameters.ovlSourceType == 2)
        return "Premiere Pro (OVL) | " + name;
    const StreamTypeFacts* facts = Facts(identifier.type);
    return (facts ? facts->outgoingPrefix : "") + name;
}

std::string GetStreamKeyDisplayNameForStreamType(StreamType type)
{
    const StreamTypeFacts* facts = Facts(type);
    // A kind outside the table and a row without a name share the same fallback.
    return facts && facts->streamKeyName ? facts->streamKeyName : "Unknown (Remote)";
}

void CorrectIncomingStreamDisplayName(std::string& name)
{
    // "AppleTV Den" becomes "Apple TV Den". The corrected name no longer starts with "AppleTV", so
    // a second call changes nothing.
    if (name.size() >= 7 && name.compare(0, 7, "AppleTV") == 0)
        name.replace(0, 7, "Apple TV");
}

std::string GetStreamIDForVideoView(int index, StreamType type)
{
    // The index stands in for a random core ID, so the same index and type give the same ID each
    // time. No original text exists here, so the ID is built from the fields, and unsent kinds
    // give an empty string.
    return StreamIdentifier(type, std::to_string(index), "VideoView", {}).ToString(true);
}

} // namespace StreamUtils
} // namespace Halvoren
