#pragma once

#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstWebRTCDTLSTransport GstWebRTCDTLSTransport;

namespace Halvoren::RTC::Gst {

// webrtcbin does not compare the peer's DTLS certificate with the fingerprint the peer signalled; without
// that check anyone on the path could take the connection over. True when the PEM certificate matches one
// of the description's fingerprints.
bool CertificateMatchesFingerprint(const std::string& pem, const std::string& sdp);

// The bundle's DTLS transport (a new reference), or null before negotiation made one.
GstWebRTCDTLSTransport* BundleTransport(GstElement* webrtc);

// True when the certificate the peer presented on the bundle's transport matches a fingerprint of its
// description; false as well before there is a transport.
bool RemoteCertificateMatchesFingerprint(GstElement* webrtc, const std::string& remoteSdp);

} // namespace Halvoren::RTC::Gst
