#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/DAMIntegrationType.h"
#include "capture/StreamTypes.h"

class QString;

namespace Halvoren {

enum class StreamType : int32_t {
    Participant = 0,
    Content = 1,
    AppleTV = 2,
    DAM = 3,
    DeckLink = 4,
    Device = 5,
    Dummy = 6,
    KLT = 7,
    OVL = 8,
    Elgato = 9,
    File = 10,
    NDI = 11,
    RecordingAgent = 12,
    RemoteApp = 13,
    Screenshare = 14,
    URL = 15,
};

// A stream ID: segments joined by "|" naming the kind of source, a unique core ID and the owner.
// A plain value; every function here is reentrant.
class StreamIdentifier {
public:
    struct StreamTypeSpecificParameters {
        std::optional<int32_t> ovlSourceType;
        std::optional<int32_t> damIntegrationType;
        std::optional<std::string> remoteAppID;
    };

    StreamIdentifier(StreamType type, std::string coreID, std::string ownerID,
                     StreamTypeSpecificParameters parameters);
    // A new stream of the owner, with a random core ID.
    StreamIdentifier(StreamType type, const std::string& ownerID, const StreamTypeSpecificParameters& parameters);
    // Parses a stream ID; never fails towards the caller (a text with too few segments is logged).
    StreamIdentifier(const std::string& text, bool keepOriginal);

    std::string ToString(bool preferOriginal) const;
    bool operator==(const StreamIdentifier& other) const { return ToString(true) == other.ToString(true); }
    bool operator==(const std::string& text) const { return ToString(true) == text; }

    StreamType type = StreamType::Content;
    std::string coreID;
    std::string ownerID;
    StreamTypeSpecificParameters parameters;
    std::string originalText;
};

StreamType ParseStreamType(const QString& text);
int GetExpectedSegmentCount(StreamType type);
std::string GetBasePrefix(StreamType type);
bool UsesStreamKeyPrefix(StreamType type);
bool UsesBrowserSharePrefix(StreamType type);

// The segment readers of the parser; each expects at least the type's minimum segment count.
std::string ParseCoreID(const std::vector<std::string>& segments);
std::string ParseOwnerID(const std::vector<std::string>& segments);
std::optional<DAMIntegrationType> ParseDAMSourceType(const std::vector<std::string>& segments);
OVLSourceType ParseOVLSourceType(const std::vector<std::string>& segments);
std::string ParseRemoteAppID(const std::vector<std::string>& segments);
std::string GetDAMSourceSegment(DAMIntegrationType type);
std::string GetOVLSourceSegment(OVLSourceType type);

namespace StreamUtils {

std::string GetStreamTypeName(StreamType type);
std::string GetOutgoingStreamDisplayName(const StreamIdentifier& identifier, const std::string& name);
std::string GetStreamKeyDisplayNameForStreamType(StreamType type);
void CorrectIncomingStreamDisplayName(std::string& name);
// The stream ID of a local source preview, e.g. browserShare|Device|BT709|2|VideoView.
std::string GetStreamIDForVideoView(int index, StreamType type);

} // namespace StreamUtils
} // namespace Halvoren
