#pragma once

namespace Halvoren::RTC::Gst {

// GStreamer has no AV1 RTP elements here: registers ours, "halvorenav1pay" (temporal units in, RTP
// out, the marker on each unit's last packet) and "halvorenav1depay" (RTP in, whole temporal units out,
// delta units flagged; after a loss it asks upstream for a key frame). Once per process, after
// gst_init; false when registration failed.
bool RegisterAv1RtpElements();

} // namespace Halvoren::RTC::Gst
