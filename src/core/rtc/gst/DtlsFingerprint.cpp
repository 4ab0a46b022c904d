/*
 * Checks a peer's DTLS certificate against the fingerprints in its SDP.
 * RemoteCertificateMatchesFingerprint gets the transport from BundleTransport, reads the
 * certificate from it as PEM text and passes that to CertificateMatchesFingerprint. Whatever is
 * absent on the way, be it transport, certificate or usable hash, ends in false.
 */
#include "rtc/gst/DtlsFingerprint.h"

#include "rtc/gst/GstUtils.h"
#include "rtc/pc/SdpMessage.h"

#include <gst/gst.h>
// webrtcbin's library API is marked unstable; 1.22 is the version we build against.
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <optional>

namespace Halvoren::RTC::Gst {

namespace {
// The GLib checksum of a fingerprint's hash function; none for one GLib does not compute (no value of
// the enumeration may stand for "none").
std::optional<GChecksumType> ChecksumOf(const std::string& hash)
{
    if (hash == "sha-1")
        return G_CHECKSUM_SHA1;
    if (hash == "sha-256")
        return G_CHECKSUM_SHA256;
    if (hash == "sha-384")
        return G_CHECKSUM_SHA384;
    if (hash == "sha-512")
        return G_CHECKSUM_SHA512;
    return std::nullopt;
}
} // namespace

bool CertificateMatchesFingerprint(const std::string& pem, const std::string& sdp)
{
    const std::string begin = "-----BEGIN CERTIFICATE-----", end = "-----END CERTIFICATE-----";
    const auto from = pem.find(begin);
    const auto to = pem.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return false;
    // Only the base64 text between the first pair of markers counts. The fingerprint is a hash of
    // the binary DER form, so the text is decoded first; the decoder skips line breaks.
    const std::string body = pem.substr(from + begin.size(), to - from - begin.size());
    gsize derSize = 0;
    guchar* der = g_base64_decode(body.c_str(), &derSize);
    bool matches = false;
    for (const auto& [hash, value] : SdpMessage::Parse(sdp).AllFingerprints()) {
        // A fingerprint with a hash we cannot compute is passed over, so a description with no
        // other kind never matches.
        const std::optional<GChecksumType> type = ChecksumOf(hash);
        if (!type || !der || derSize == 0)
            continue;
        const std::string digest = ToStdString(g_compute_checksum_for_data(*type, der, derSize));
        std::string expected;
        // Puts a colon between the bytes: "ab12ef" becomes "ab:12:ef". GLib writes lower-case hex,
        // so the parsed value has to come in lower case too.
        for (size_t i = 0; i < digest.size(); i += 2)
            expected += (i ? ":" : "") + digest.substr(i, 2);
        matches = matches || expected == value;
    }
    g_free(der);
    return matches;
}

GstWebRTCDTLSTransport* BundleTransport(GstElement* webrtc)
{
    GstWebRTCDTLSTransport* transport = nullptr;
    GArray* gstTransceivers = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceivers", &gstTransceivers);
    // Bundled media share one transport, so the search stops at the first sender that has one.
    for (guint i = 0; gstTransceivers && i < gstTransceivers->len && !transport; ++i) {
        auto* gstTransceiver = g_array_index(gstTransceivers, GstWebRTCRTPTransceiver*, i);
        GstWebRTCRTPSender* sender = nullptr;
        g_object_get(gstTransceiver, "sender", &sender, nullptr);
        if (sender) {
            // g_object_get hands out a new reference each time. The sender's is dropped here; the
            // transport's goes to the caller, who has to release it.
            g_object_get(sender, "transport", &transport, nullptr);
            gst_object_unref(sender);
        }
    }
    if (gstTransceivers)
        g_array_unref(gstTransceivers);
    // A connection with data channels alone has no transceivers, so its transport is found through
    // SCTP.
    if (!transport) {
        GstWebRTCSCTPTransport* sctp = nullptr;
        g_object_get(webrtc, "sctp-transport", &sctp, nullptr);
        if (sctp) {
            g_object_get(sctp, "transport", &transport, nullptr);
            gst_object_unref(sctp);
        }
    }
    return transport;
}

bool RemoteCertificateMatchesFingerprint(GstElement* webrtc, const std::string& remoteSdp)
{
    GstWebRTCDTLSTransport* transport = BundleTransport(webrtc);
    if (!transport)
        return false;
    gchar* pem = nullptr;
    g_object_get(transport, "remote-certificate", &pem, nullptr);
    gst_object_unref(transport);
    // A null certificate becomes an empty string, which has no PEM markers and gives false.
    return CertificateMatchesFingerprint(ToStdString(pem), remoteSdp);
}

} // namespace Halvoren::RTC::Gst
