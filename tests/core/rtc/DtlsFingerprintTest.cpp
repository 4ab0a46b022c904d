// The peer's DTLS certificate against the fingerprints its description announces, and our own made ahead.
#include "rtc/gst/DtlsFingerprint.h"
#include "rtc/gst/GstUtils.h"
#include "rtc/pc/PeerConnectionInterface.h"

#include <gtest/gtest.h>

using namespace Halvoren::RTC::Gst;

namespace {

// A self-signed certificate made for this test only, with its SHA-256 and SHA-1 fingerprints.
constexpr const char* kCertificate = "-----BEGIN CERTIFICATE-----\n"
                                     "MIIBhjCCASugAwIBAgIUEVr7KDGLH0e15jM8oAIYFzevXEMwCgYIKoZIzj0EAwIw\n"
                                     "GDEWMBQGA1UEAwwNaGFsdm9yZW4tdGVzdDAeFw0yNjEyMTYxNzE2MTBaFw0zNjEy\n"
                                     "MTMxNzE2MTBaMBgxFjAUBgNVBAMMDWhhbHZvcmVuLXRlc3QwWTATBgcqhkjOPQIB\n"
                                     "BggqhkjOPQMBBwNCAAQgl922sK/Lkwgsgktotm/vwlsoghIYd2JgyFG1DtQaAfXG\n"
                                     "crEtfC5ru5OL9DqEcAj97wrllnObV5Lk4eBJlgzIo1MwUTAdBgNVHQ4EFgQUUdtC\n"
                                     "mZcXO2XKjNr4Wvx6IkT9WGQwHwYDVR0jBBgwFoAUUdtCmZcXO2XKjNr4Wvx6IkT9\n"
                                     "WGQwDwYDVR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNJADBGAiEA2sfG58dTq1sL\n"
                                     "1UpVfRZH54n09RFldS9EyNVOZ2aW+P8CIQCjqRBzVGihconRtMqnBHeYaRFKCeKf\n"
                                     "d7N43G5CjLMPKw==\n"
                                     "-----END CERTIFICATE-----\n";
// Thirty-two colon-separated bytes, the SHA-256 of the certificate's DER form, so a new
// kCertificate needs this value and kSha1 computed afresh. The test below turns the last digit
// into a 7 to get a wrong value, so this one must not end in 7 itself.
constexpr const char* kSha256 =
    "A9:00:79:64:43:FA:7D:C4:46:20:19:02:F7:2B:AC:65:45:D3:32:99:94:6F:34:3F:A9:7A:63:48:9B:09:F5:D6";
// The lower-case row of the table spells this value out by hand, so the two have to change
// together.
constexpr const char* kSha1 = "3C:34:85:6E:79:0A:C0:AC:D5:0F:28:0D:74:E7:C6:5A:6E:25:0F:1E";

// Each line passed in must bring its own \r\n, because the rtpmap line is appended directly after
// it. The lines land below m=audio, at media level; the session-level case therefore builds its
// description itself. An empty string gives a description with no fingerprint.
std::string Description(const std::string& fingerprintLines)
{
    return "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n" + fingerprintLines
        + "a=rtpmap:111 opus/48000/2\r\n";
}

} // namespace

// A match needs both the hash name and the value to agree with the certificate, and letter case
// counts in neither. One agreeing line among several is enough, first or last. With no fingerprint
// or no readable certificate the answer is false.
TEST(DtlsFingerprint, CertificateMatchesOnlyAnAnnouncedFingerprintOfItsOwn)
{
    std::string wrong = kSha256;
    // The final D6 becomes D7: length and form stay valid, so only a comparison of the whole value
    // can turn it down.
    wrong.back() = '7';
    const struct {
        const char* label;
        std::string pem;
        std::string sdp;
        bool matches;
    } cases[] = {
        {"sha-256", kCertificate, Description(std::string("a=fingerprint:sha-256 ") + kSha256 + "\r\n"), true},
        {"sha-1, lower case", kCertificate, Description("a=fingerprint:SHA-1 3c:34:85:6e:79:0a:c0:ac:d5:0f:28:0d:74:e7:c6:5a:6e:25:0f:1e\r\n"), true},
        {"one of several", kCertificate,
         Description("a=fingerprint:sha-256 " + wrong + "\r\na=fingerprint:sha-1 " + kSha1 + "\r\n"), true},
        {"one of several, the match first", kCertificate,
         Description("a=fingerprint:sha-1 " + std::string(kSha1) + "\r\na=fingerprint:sha-256 " + wrong + "\r\n"), true},
        {"session level", kCertificate,
         "v=0\r\na=fingerprint:sha-256 " + std::string(kSha256) + "\r\nm=audio 9 RTP/AVP 0\r\n", true},
        {"another certificate's", kCertificate, Description("a=fingerprint:sha-256 " + wrong + "\r\n"), false},
        {"right value, other hash", kCertificate, Description(std::string("a=fingerprint:sha-384 ") + kSha256 + "\r\n"), false},
        {"unknown hash", kCertificate, Description(std::string("a=fingerprint:md5 ") + kSha1 + "\r\n"), false},
        {"no fingerprint", kCertificate, Description(""), false},
        {"no certificate", "", Description(std::string("a=fingerprint:sha-256 ") + kSha256 + "\r\n"), false},
        {"broken certificate", "-----BEGIN CERTIFICATE-----\n!!\n-----END CERTIFICATE-----\n",
         Description(std::string("a=fingerprint:sha-256 ") + kSha256 + "\r\n"), false},
        {"end before begin", "-----END CERTIFICATE-----\n-----BEGIN CERTIFICATE-----\n",
         Description(std::string("a=fingerprint:sha-256 ") + kSha256 + "\r\n"), false},
    };
    // EXPECT rather than ASSERT, so a failing row is named by its label and the remaining rows
    // still run.
    for (const auto& c : cases)
        EXPECT_EQ(CertificateMatchesFingerprint(c.pem, c.sdp), c.matches) << c.label;
}

// The certificate made ahead is the one every DTLS element of the process presents afterwards, and an
// element made while it is being made waits for it instead of making another.
TEST(DtlsCertificate, PreparedAheadIsTheOneEveryElementUses)
{
    ASSERT_TRUE(EnsureInitialized());
    const std::shared_future<void> prepared = Halvoren::RTC::PrepareDtlsCertificate();
    const auto pemOfANewDecoder = [] {
        GstElement* decoder = gst_element_factory_make("dtlsdec", nullptr);
        // The factory hands out a floating reference. Sinking it makes it ours, so the unref below
        // releases the decoder.
        gst_object_ref_sink(decoder);
        gchar* pem = nullptr;
        g_object_get(decoder, "pem", &pem, nullptr);
        // The string read from the property is a copy, so it outlives the decoder.
        gst_object_unref(decoder);
        return ToStdString(pem);
    };
    // Deliberately called before the wait: the certificate may or may not be finished here, and
    // the test has to hold either way.
    const std::string madeMeanwhile = pemOfANewDecoder();
    // A future whose work is merely deferred would report that instead of ready, and fail here
    // too.
    ASSERT_EQ(prepared.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // A zero wait only polls, so this second call has to hand back work that is already finished.
    EXPECT_EQ(Halvoren::RTC::PrepareDtlsCertificate().wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // Two empty strings would pass the comparison below, so first make sure there is a
    // certificate.
    EXPECT_NE(madeMeanwhile.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
    EXPECT_EQ(pemOfANewDecoder(), madeMeanwhile);
}

// The plugins loaded ahead are those a connection's elements come from: loaded once, for every later call.
TEST(ConnectionPlugins, PreparedAheadAreLoaded)
{
    ASSERT_TRUE(EnsureInitialized());
    ASSERT_EQ(Halvoren::RTC::PrepareConnectionPlugins().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(Halvoren::RTC::PrepareConnectionPlugins().wait_for(std::chrono::seconds(0)), std::future_status::ready);
    for (const char* name : {"webrtcbin", "rtpbin", "nicesrc", "rtpvp8pay", "vp8enc", "appsrc"}) {
        // Finding a factory needs only the registry entry, not the loaded plugin, hence the
        // separate check of the plugin below.
        GstElementFactory* factory = gst_element_factory_find(name);
        ASSERT_NE(factory, nullptr) << name;
        GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
        ASSERT_NE(plugin, nullptr) << name;
        EXPECT_TRUE(gst_plugin_is_loaded(plugin)) << name;
        // Both lookups returned references of our own, so each is given back on every round.
        gst_object_unref(plugin);
        gst_object_unref(factory);
    }
}
