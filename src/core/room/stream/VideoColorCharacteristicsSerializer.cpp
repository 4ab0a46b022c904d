/*
 * Converts colour characteristics to and from the JSON object carried by the broadcast. The four
 * codes are required and the HDR object is optional, but an HDR object that is present must be
 * complete. A rejected form yields the value from Unspecified, never a partly filled one. Code and
 * Number report an absent or unusable member as nullopt, and Deserialize decides what that means.
 */
#include "room/stream/VideoColorCharacteristicsSerializer.h"

#include <cmath>
#include <optional>
#include <utility>

namespace Halvoren::Stream {

namespace {
using json = nlohmann::json;

// An enumeration value: integers keep their low 8 bits, fractions are truncated toward zero first.
std::optional<uint8_t> Code(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    // Unsigned comes first because is_number_integer is also true for unsigned values, and those
    // above the int64_t range need the uint64_t read. For example, 258 gives 2, and -1 in the
    // branch below gives 255.
    if (it->is_number_unsigned())
        return static_cast<uint8_t>(it->get<uint64_t>());
    if (it->is_number_integer())
        return static_cast<uint8_t>(it->get<int64_t>());
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // NaN and infinity have no integer value, so they count as missing. A finite 2.9 gives 2.
        if (!std::isfinite(value))
            return std::nullopt;
        return static_cast<uint8_t>(static_cast<int64_t>(std::trunc(value)));
    }
    return std::nullopt;
}

// Reads one HDR member. Unlike Code it accepts booleans, which need their own branch because
// is_number is false for them; strings, null and nested values give nullopt.
std::optional<float> Number(const json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_boolean())
        return it->get<bool>() ? 1.0f : 0.0f;
    if (it->is_number())
        return static_cast<float>(it->get<double>());
    return std::nullopt;
}
} // namespace

// The reset makes the result free of HDR metadata whatever a default-constructed value holds.
VideoColorCharacteristics VideoColorCharacteristicsSerializer::Unspecified()
{
    VideoColorCharacteristics value;
    value.colorSpacePrimaries = static_cast<ColorSpacePrimaries>(2);
    value.transferCharacteristic = static_cast<TransferCharacteristic>(2);
    value.lumaChromaMatrix = static_cast<LumaChromaMatrix>(2);
    value.videoRange = static_cast<VideoRange>(0);
    value.hdrMetadata.reset();
    return value;
}

json VideoColorCharacteristicsSerializer::Serialize(const VideoColorCharacteristics& value)
{
    json form = json::object();
    // The codes are written as plain numbers, so Code reads any value up to 255 back unchanged.
    form[PrimariesKey] = static_cast<unsigned>(value.colorSpacePrimaries);
    form[TransferKey] = static_cast<unsigned>(value.transferCharacteristic);
    form[MatrixKey] = static_cast<unsigned>(value.lumaChromaMatrix);
    form[RangeKey] = static_cast<unsigned>(value.videoRange);
    // Without HDR metadata the key is left out altogether, which Deserialize reads back as none.
    if (value.hdrMetadata) {
        const auto& hdr = *value.hdrMetadata;
        const auto& c = hdr.masteringDisplay.chromaticities;
        // Single-precision values widened, so 0.64 is written 0.6399999856948853.
        json metadata = json::object();
        metadata[ChromaticityRedXKey] = static_cast<double>(c.red.x);
        metadata[ChromaticityRedYKey] = static_cast<double>(c.red.y);
        metadata[ChromaticityGreenXKey] = static_cast<double>(c.green.x);
        metadata[ChromaticityGreenYKey] = static_cast<double>(c.green.y);
        metadata[ChromaticityBlueXKey] = static_cast<double>(c.blue.x);
        metadata[ChromaticityBlueYKey] = static_cast<double>(c.blue.y);
        metadata[ChromaticityWhiteXKey] = static_cast<double>(c.white.x);
        metadata[ChromaticityWhiteYKey] = static_cast<double>(c.white.y);
        metadata[MinLuminanceKey] = static_cast<double>(hdr.masteringDisplay.minLuminance);
        metadata[MaxLuminanceKey] = static_cast<double>(hdr.masteringDisplay.maxLuminance);
        metadata[MaxFALLKey] = static_cast<double>(hdr.maxFALL);
        metadata[MaxCLLKey] = static_cast<double>(hdr.maxCLL);
        form[HDRMetadataKey] = std::move(metadata);
    }
    return form;
}

VideoColorCharacteristics VideoColorCharacteristicsSerializer::Deserialize(const json& form)
{
    if (!form.is_object())
        return Unspecified();
    const auto primaries = Code(form, PrimariesKey);
    const auto transfer = Code(form, TransferKey);
    const auto matrix = Code(form, MatrixKey);
    const auto range = Code(form, RangeKey);
    // One bad code rejects the whole form: primaries 9, transfer 16 and matrix 9 without a range
    // give 2, 2, 2, 0, not the three codes with a default range.
    if (!primaries || !transfer || !matrix || !range)
        return Unspecified();
    VideoColorCharacteristics value;
    value.colorSpacePrimaries = static_cast<ColorSpacePrimaries>(*primaries);
    value.transferCharacteristic = static_cast<TransferCharacteristic>(*transfer);
    value.lumaChromaMatrix = static_cast<LumaChromaMatrix>(*matrix);
    value.videoRange = static_cast<VideoRange>(*range);
    value.hdrMetadata.reset();
    const auto hdrIt = form.find(HDRMetadataKey);
    // Null or an array under this key counts as no HDR metadata and keeps the four codes, whereas
    // an object with a bad member discards them too.
    if (hdrIt == form.end() || !hdrIt->is_object())
        return value;
    HDRMetadata hdr;
    auto& c = hdr.masteringDisplay.chromaticities;
    // Pairs each key with the float it fills. The pointers lead into the local hdr, so it is
    // copied into the result only after the loop has filled all twelve.
    const std::pair<const char*, float*> members[] = {
        {ChromaticityRedXKey, &c.red.x},     {ChromaticityRedYKey, &c.red.y},
        {ChromaticityGreenXKey, &c.green.x}, {ChromaticityGreenYKey, &c.green.y},
        {ChromaticityBlueXKey, &c.blue.x},   {ChromaticityBlueYKey, &c.blue.y},
        {ChromaticityWhiteXKey, &c.white.x}, {ChromaticityWhiteYKey, &c.white.y},
        {MinLuminanceKey, &hdr.masteringDisplay.minLuminance},
        {MaxLuminanceKey, &hdr.masteringDisplay.maxLuminance},
        {MaxFALLKey, &hdr.maxFALL},          {MaxCLLKey, &hdr.maxCLL},
    };
    for (const auto& [key, target] : members) {
        const auto number = Number(*hdrIt, key);
        if (!number)
            return Unspecified();
        *target = *number;
    }
    value.hdrMetadata = hdr;
    return value;
}

} // namespace Halvoren::Stream
