/*
 * Checks how a map of codec parameters becomes fmtp text and how such texts are placed into an SDP
 * by payload type. Whole strings are compared, so the order of lines, the separators and the line
 * ends are all part of what is fixed here.
 */
#include "rtc/gst/VideoFmtp.h"

#include <gtest/gtest.h>

using namespace Halvoren::RTC;
using namespace Halvoren::RTC::Gst;

TEST(VideoFmtp, TextListsTheParametersInMapOrder)
{
    // The sorted keys decide the order: profile-level-id is given first and comes out last, with
    // no semicolon after it.
    EXPECT_EQ(FmtpText({{"profile-level-id", "42e01f"}, {"packetization-mode", "1"}, {"level-asymmetry-allowed", "1"}}),
              "level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f");
    EXPECT_EQ(FmtpText({}), "");
}

// Replaced, added where missing, removed when empty; other payload types and lines stay as they were.
TEST(VideoFmtp, SenderFmtpFollowsItsRtpmap)
{
    // Payload type 96 has its fmtp ahead of its rtpmap, 98 has none and 99 has one to drop. 960
    // begins with the digits of 96, so matching by prefix would hit the wrong line. The last
    // section ends its lines with a bare LF.
    const std::string sdp = "v=0\r\n"
                            "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\n"
                            "a=fmtp:96 level-asymmetry-allowed=1;packetization-mode=1\r\n"
                            "a=rtpmap:96 H264/90000\r\n"
                            "a=rtpmap:97 rtx/90000\r\n"
                            "a=fmtp:97 apt=96\r\n"
                            "m=video 9 UDP/TLS/RTP/SAVPF 98\r\n"
                            "a=rtpmap:98 VP9/90000\r\n"
                            "m=video 9 UDP/TLS/RTP/SAVPF 99 100\n"
                            "a=rtpmap:99 VP8/90000\n"
                            "a=fmtp:99 x-google-start-bitrate=800\n"
                            "a=fmtp:100 apt=99\n"
                            "a=fmtp:960 apt=96\n";
    const std::map<int, std::string> fmtp {{96, "level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f"},
                                           {98, "profile-id=2"},
                                           {99, ""}};
    // The line for 96 moves behind its rtpmap, and the lines that ended in a bare LF come out with
    // CRLF.
    EXPECT_EQ(WithSenderFmtp(sdp, fmtp), "v=0\r\n"
                                         "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\n"
                                         "a=rtpmap:96 H264/90000\r\n"
                                         "a=fmtp:96 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f\r\n"
                                         "a=rtpmap:97 rtx/90000\r\n"
                                         "a=fmtp:97 apt=96\r\n"
                                         "m=video 9 UDP/TLS/RTP/SAVPF 98\r\n"
                                         "a=rtpmap:98 VP9/90000\r\n"
                                         "a=fmtp:98 profile-id=2\r\n"
                                         "m=video 9 UDP/TLS/RTP/SAVPF 99 100\r\n"
                                         "a=rtpmap:99 VP8/90000\r\n"
                                         "a=fmtp:100 apt=99\r\n"
                                         "a=fmtp:960 apt=96\r\n");
    // Entries in the map add nothing without an rtpmap to follow.
    EXPECT_EQ(WithSenderFmtp("", fmtp), "");
}
