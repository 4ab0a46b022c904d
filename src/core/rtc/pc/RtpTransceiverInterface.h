/*
 * Abstract, reference-counted views of one media line: a transceiver pairs a sender with a
 * receiver and holds the direction and codec preferences they share. Callers reach both halves
 * through the transceiver and hold them by scoped_refptr. Operations that can be refused report it
 * through RTCError, or through bool for SetTrack.
 */
#pragma once

#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/base/RTCError.h"
#include "rtc/pc/RtpParameters.h"

#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC {

class RtpSenderInterface : public RefCountInterface {
public:
    virtual bool SetTrack(MediaStreamTrackInterface* track) = 0;
    virtual scoped_refptr<MediaStreamTrackInterface> track() const = 0;
    virtual uint32_t ssrc() const = 0;
    virtual MediaType media_type() const = 0;
    virtual std::string id() const = 0;
    virtual std::vector<std::string> stream_ids() const = 0;
    virtual void SetStreams(const std::vector<std::string>& stream_ids) = 0;
    // Returned by value, so editing the result changes nothing until it is handed to
    // SetParameters.
    virtual RtpParameters GetParameters() const = 0;
    // Encodings may change active and the bitrate bounds; the number of encodings may not.
    virtual RTCError SetParameters(const RtpParameters& parameters) = 0;

protected:
    // Protected, so code holding an interface pointer can't delete it; the object's life ends
    // through its reference count.
    ~RtpSenderInterface() override = default;
};

class RtpReceiverInterface : public RefCountInterface {
public:
    virtual scoped_refptr<MediaStreamTrackInterface> track() const = 0;
    virtual std::vector<std::string> stream_ids() const = 0;
    virtual std::vector<scoped_refptr<MediaStreamInterface>> streams() const = 0;
    virtual MediaType media_type() const = 0;
    virtual std::string id() const = 0;
    virtual RtpParameters GetParameters() const = 0;

protected:
    ~RtpReceiverInterface() override = default;
};

class RtpTransceiverInterface : public RefCountInterface {
public:
    virtual MediaType media_type() const = 0;
    // Optional, so callers must handle a transceiver that has no mid.
    virtual std::optional<std::string> mid() const = 0;
    virtual scoped_refptr<RtpSenderInterface> sender() const = 0;
    virtual scoped_refptr<RtpReceiverInterface> receiver() const = 0;
    virtual bool stopped() const = 0;
    virtual RtpTransceiverDirection direction() const = 0;
    virtual RTCError SetDirectionWithError(RtpTransceiverDirection direction) = 0;
    // Kept apart from direction(), and optional: callers must handle there being no current
    // direction, whatever direction() says.
    virtual std::optional<RtpTransceiverDirection> current_direction() const = 0;
    virtual RTCError StopStandard() = 0;
    // The codecs to offer, in order; an empty list restores the defaults.
    virtual RTCError SetCodecPreferences(const std::vector<RtpCodecCapability>& codecs) = 0;
    virtual std::vector<RtpCodecCapability> codec_preferences() const = 0;

protected:
    ~RtpTransceiverInterface() override = default;
};

} // namespace Halvoren::RTC
