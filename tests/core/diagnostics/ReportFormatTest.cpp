/*
 * Checks the JSON text of an error report: the wording of its error code and the sections of its
 * payload. Contexts set through the facade and settings from the configuration are both
 * process-wide or stored state that is read when a report is created. The tests therefore change
 * that state, build a new report and compare the sections they expect. A section without content
 * is left out, except for the network one, which is then null.
 */
#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/Configuration.h"
#include "diagnostics/Diagnostics.h"
#include "diagnostics/Report.h"

using nlohmann::json;
using namespace Halvoren::Diagnostics;

namespace {

// Builds a new report on each call, so it shows the contexts and settings of that moment. The
// error code is fixed because the callers look only at the payload.
json Payload(const json& network = nullptr)
{
    const json report = json::parse(Report::CreateReport(PeerConnectionFailed, network));
    // The two members are errorCode and payload, so anything else added at the top level fails
    // here.
    EXPECT_EQ(report.size(), 2u) << report.dump();
    return report.at("payload");
}

} // namespace

TEST(ReportFormat, ErrorCodeTexts)
{
    // 700 and 701 share one text, and numbers outside the known codes, zero and negatives
    // included, fall back to the last one.
    const std::pair<int, const char*> codes[] = {
        {100, "Peer connection failed"}, {101, "Peer connection disconnected"},
        {200, "Room connection establishment failed"}, {203, "Room pong timeout"},
        {204, "Janus connection establishment failed"}, {207, "Janus pong timeout"},
        {300, "Application crashed"}, {400, "Video pausing or freezing"}, {500, "Audio lag"},
        {600, "No audio"}, {700, "No audio/video"}, {701, "No audio/video"},
        {999, "Unknown error"}, {0, "Unknown error"}, {-1, "Unknown error"},
    };
    for (const auto& [code, text] : codes) {
        EXPECT_EQ(ErrorCodeToString(static_cast<ErrorCode>(code)), text) << code;
        const json report = json::parse(Report::CreateReport(static_cast<ErrorCode>(code), nullptr));
        EXPECT_EQ(report.at("errorCode"), text) << code;
    }
}

TEST(ReportFormat, ContextsGoToTheirSections)
{
    // Each step changes the store through the facade; then the two sections the payload carries
    // (null: absent).
    struct Step {
        std::function<void()> change;
        json profile;
        json liveroom;
    };
    // The steps build on each other: p-2 replaces p-1, and fullScreen stays until the last step
    // clears it. Values remain strings in the report, so "true" and "0.5" do not become a bool or
    // a number.
    const Step steps[] = {
        {[] {}, nullptr, nullptr},
        {[] { SetContext(FullScreen, "true"); }, nullptr, {{"fullScreen", "true"}}},
        {[] { SetContext(ProfileID, "p-1"); }, {{"profileID", "p-1"}}, {{"fullScreen", "true"}}},
        {[] { SetContext(ProfileID, "p-2"); }, {{"profileID", "p-2"}}, {{"fullScreen", "true"}}},
        {[] {
             SetContext(RoomID, "room 'a'");
             SetContext(CameraEnabled, "false");
             SetContext(MicrophoneEnabled, "true");
             SetContext(ParticipantsVolume, "0.5");
             SetContext(KltStreamsVolume, "1");
         },
         {{"profileID", "p-2"}},
         {{"roomID", "room 'a'"}, {"cameraEnabled", "false"}, {"microphoneEnabled", "true"},
          {"participantsVolume", "0.5"}, {"kltStreamsVolume", "1"}, {"fullScreen", "true"}}},
        {[] {
             // The loop clears the seven contexts set above, after which both sections disappear
             // instead of staying as empty objects. Unsetting RoomID a second time does no harm,
             // and an unknown context adds nothing to either section. It also leaves the store
             // clear for later tests.
             for (int context = 0; context <= 6; ++context)
                 UnsetContext(static_cast<Context>(context));
             UnsetContext(RoomID);
             SetContext(static_cast<Context>(42), "nowhere");
         },
         nullptr, nullptr},
    };
    int index = 0;
    for (const Step& step : steps) {
        step.change();
        const json payload = Payload();
        EXPECT_EQ(payload.value("profile", json()), step.profile) << index;
        EXPECT_EQ(payload.value("liveroom", json()), step.liveroom) << index;
        ++index;
    }
    EXPECT_EQ(Report::ContextToString(static_cast<Context>(42)), "");
}

TEST(ReportFormat, PayloadSectionsAndConfiguration)
{
    json payload = Payload();
    EXPECT_TRUE(std::regex_match(payload.at("timestamp").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    for (const char* key : {"app", "system", "cpu", "memory", "disk"})
        EXPECT_TRUE(payload.at(key).is_object()) << key;
    EXPECT_TRUE(payload.contains("network"));
    // The key is there even when the caller has no network figures, whereas configuration below is
    // missing until one of its settings has a value.
    EXPECT_TRUE(payload.at("network").is_null());
    for (const char* key : {"gpu", "connection", "configuration"})
        EXPECT_FALSE(payload.contains(key)) << key;

    const json network = {{"eth0", {{"sent", 1}, {"received", 2}, {"sent/sec", 0}, {"received/sec", 0}}}};
    EXPECT_EQ(Payload(network).at("network"), network);

    using namespace Halvoren::Configuration;
    // Each row has the stored key, its value and the name used in the report, which can differ:
    // Device.MicName appears as MicrophoneName. Empty values are expected to be left out, and the
    // quotes around sink must survive both the settings file and the report.
    const std::tuple<const char*, const char*, const char*> keys[] = {
        {"Device.CameraName", "Synthetic camera", "CameraName"},
        {"Device.MicName", "", "MicrophoneName"},
        {"Device.CameraQualityPreset", "high", "CameraQualityPreset"},
        {"Device.SpeakerName", "Null \"sink\"", "SpeakerName"},
        {"Device.PushToTalkKey", "", "PushToTalkKey"},
    };
    json expected = json::object();
    for (const auto& [configKey, value, reportKey] : keys) {
        SetPropertyString(configKey, value);
        if (*value)
            expected[reportKey] = value;
    }
    EXPECT_EQ(Payload().at("configuration"), expected);
}
