/*
 * Decides when two SDP video formats mean the same codec, and builds and prints such formats.
 * IsSameCodec compares the names first and then just the fmtp parameters that change the
 * bitstream, with a default standing in for a missing one. IsCodecInList and
 * FuzzyMatchSdpVideoFormat apply that test to lists, the latter putting full equality of name and
 * parameters first.
 */
#include "rtc/codecs/SdpVideoFormat.h"

#include <algorithm>
#include <strings.h>

namespace Halvoren::RTC {

namespace {

bool EqualsIgnoringCase(const std::string& a, const std::string& b)
{
    // Comparing the sizes first keeps a prefix from matching: with the bound of a.size() alone,
    // "VP" would equal "VP8".
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string Param(const CodecParameterMap& params, const char* key, const char* fallback)
{
    const auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

// The profile part of an H.264 profile-level-id: profile_idc and the constraint flags, not the level.
std::string H264Profile(const CodecParameterMap& params)
{
    const std::string id = Param(params, "profile-level-id", "42e01f");
    // Six hex digits are two each for profile_idc, the constraint flags and the level, so 42e01f
    // and 42e034 both give 42e0 and match. An id of another length is compared whole.
    return id.size() == 6 ? std::string(id, 0, 4) : id;
}

} // namespace

SdpVideoFormat::SdpVideoFormat(std::string name) : name(std::move(name)) {}

SdpVideoFormat::SdpVideoFormat(std::string name, CodecParameterMap parameters)
    : name(std::move(name)), parameters(std::move(parameters))
{
}

SdpVideoFormat::SdpVideoFormat(std::string name, CodecParameterMap parameters,
                               std::vector<ScalabilityMode> scalability_modes)
    : name(std::move(name)), parameters(std::move(parameters)), scalability_modes(std::move(scalability_modes))
{
}

bool SdpVideoFormat::IsSameCodec(const SdpVideoFormat& other) const
{
    if (!EqualsIgnoringCase(name, other.name))
        return false;
    // Testing this name is enough, as other.name already matched it. An absent packetization-mode
    // counts as 0, so a format without it does not match one with 1.
    if (EqualsIgnoringCase(name, "H264"))
        return strcasecmp(H264Profile(parameters).c_str(), H264Profile(other.parameters).c_str()) == 0
            && Param(parameters, "packetization-mode", "0") == Param(other.parameters, "packetization-mode", "0");
    if (EqualsIgnoringCase(name, "VP9"))
        return Param(parameters, "profile-id", "0") == Param(other.parameters, "profile-id", "0");
    if (EqualsIgnoringCase(name, "AV1"))
        return Param(parameters, "profile", "0") == Param(other.parameters, "profile", "0");
    // Other codecs, VP8 among them, match on the name alone, whatever their parameters.
    return true;
}

bool SdpVideoFormat::IsCodecInList(const std::vector<SdpVideoFormat>& formats) const
{
    return std::any_of(formats.begin(), formats.end(), [&](const SdpVideoFormat& f) { return IsSameCodec(f); });
}

std::string SdpVideoFormat::ToString() const
{
    std::string text = "Codec name: " + name + ", parameters: {";
    bool first = true;
    for (const auto& [key, value] : parameters) {
        text += (first ? " " : ", ") + key + "=" + value;
        first = false;
    }
    text += " }";
    if (!scalability_modes.empty()) {
        text += ", scalability_modes: [";
        for (size_t i = 0; i < scalability_modes.size(); ++i)
            text += (i ? "," : "") + std::string(ScalabilityModeToString(scalability_modes[i]));
        text += "]";
    }
    return text;
}

SdpVideoFormat SdpVideoFormat::VP8() { return SdpVideoFormat("VP8"); }
SdpVideoFormat SdpVideoFormat::VP9Profile0() { return SdpVideoFormat("VP9", {{"profile-id", "0"}}); }
SdpVideoFormat SdpVideoFormat::VP9Profile1() { return SdpVideoFormat("VP9", {{"profile-id", "1"}}); }
SdpVideoFormat SdpVideoFormat::VP9Profile2() { return SdpVideoFormat("VP9", {{"profile-id", "2"}}); }
SdpVideoFormat SdpVideoFormat::VP9Profile3() { return SdpVideoFormat("VP9", {{"profile-id", "3"}}); }
SdpVideoFormat SdpVideoFormat::AV1Profile0()
{
    return SdpVideoFormat("AV1", {{"level-idx", "5"}, {"profile", "0"}, {"tier", "0"}});
}
SdpVideoFormat SdpVideoFormat::AV1Profile1()
{
    return SdpVideoFormat("AV1", {{"level-idx", "5"}, {"profile", "1"}, {"tier", "0"}});
}

// The result points into supported, so it is valid only while that vector lives and is not
// changed. Null means that no entry is the same codec.
const SdpVideoFormat* FuzzyMatchSdpVideoFormat(const std::vector<SdpVideoFormat>& supported,
                                               const SdpVideoFormat& format)
{
    const SdpVideoFormat* sameCodec = nullptr;
    for (const auto& candidate : supported) {
        if (candidate == format)
            return &candidate;
        // The first entry of the same codec is only remembered, because an exact match may still
        // follow it in the list.
        if (!sameCodec && candidate.IsSameCodec(format))
            sameCodec = &candidate;
    }
    return sameCodec;
}

} // namespace Halvoren::RTC
