#pragma once

#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace Halvoren::RTC::Gst {

struct MediaEngine;
class Transceiver;

// The mid of the transceiver a webrtcbin source pad belongs to; empty before negotiation gave it one.
std::string MidOfPad(GstPad* pad);

// Links a webrtcbin source pad → depayloader → appsink → our decoder → the transceiver's receiver, with
// the format its payload type has in the remote description. Media of no receiver, or of a codec we do
// not carry, is logged and flows into a fakesink, or webrtcbin would stall the bundle. Runs on the
// streaming thread of pad-added.
void LinkReceiveChain(GstElement* pipeline, GstPad* pad, const std::string& mid, Transceiver* transceiver,
                      const std::string& remoteSdp, MediaEngine& engine);

} // namespace Halvoren::RTC::Gst
