#pragma once

#include "rtc/pc/SdpMessage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC {

enum class SdpType { kOffer, kPrAnswer, kAnswer, kRollback };
const char* SdpTypeToString(SdpType type);
std::optional<SdpType> SdpTypeFromString(const std::string& type);

// One candidate of the ICE candidate attribute, with the m-line it belongs to.
class IceCandidateInterface {
public:
    virtual ~IceCandidateInterface() = default;
    virtual std::string sdp_mid() const = 0;
    virtual int sdp_mline_index() const = 0;
    // "candidate:..." without the "a=" prefix.
    virtual bool ToString(std::string* out) const = 0;
    virtual std::string server_url() const { return {}; }
};

// A parsed offer or answer. Media sections are kept in order with their mid.
class SessionDescriptionInterface {
public:
    virtual ~SessionDescriptionInterface() = default;
    virtual SdpType GetType() const = 0;
    std::string type() const { return SdpTypeToString(GetType()); }
    virtual bool ToString(std::string* out) const = 0;
    virtual size_t number_of_mediasections() const = 0;
    // The mid of a section, empty when it has none.
    virtual std::string mid(size_t index) const = 0;
    // Adds a candidate to the section it names (by mid first, then by index); false if there is none.
    virtual bool AddCandidate(const IceCandidateInterface* candidate) = 0;
    virtual std::unique_ptr<SessionDescriptionInterface> Clone() const = 0;
};

// Null with the error filled when the text is not a usable session description.
std::unique_ptr<SessionDescriptionInterface> CreateSessionDescription(SdpType type, const std::string& sdp,
                                                                      SdpParseError* error = nullptr);
SessionDescriptionInterface* CreateSessionDescription(const std::string& type, const std::string& sdp,
                                                      SdpParseError* error);
std::unique_ptr<IceCandidateInterface> CreateIceCandidate(const std::string& sdp_mid, int sdp_mline_index,
                                                          const std::string& sdp, SdpParseError* error = nullptr);

} // namespace Halvoren::RTC
