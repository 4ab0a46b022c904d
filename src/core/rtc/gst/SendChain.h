#pragma once

typedef struct _GstElement GstElement;

namespace Halvoren::RTC::Gst {

struct MediaEngine;
class Transceiver;

// Links appsrc → payloader → the transceiver's sink pad with the codec the preferences (or the factory's
// first format) choose, before the first description that offers it.
// Takes its payload type from nextPayloadType and counts it up. A transceiver that has its chain, or no
// sink pad, is left alone; a sender whose codec the network side cannot carry is logged and gets none.
void EnsureSendChain(GstElement* pipeline, Transceiver& transceiver, MediaEngine& engine, int& nextPayloadType);

} // namespace Halvoren::RTC::Gst
