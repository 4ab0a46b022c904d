// The gate on JSON from outside against nlohmann's plain parse, on the largest real texts: a drawing
// broadcast with a path of the most points a shape may have, and a media server's offer. Targets:
// the gated parse within 1.2x of the plain one; the check alone (the data channel's gate) under a tenth
// of a plain parse.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "config/UntrustedJson.h"

namespace {

using json = nlohmann::json;
using namespace Halvoren;

std::string DrawingBroadcast()
{
    json points = json::array();
    for (int i = 0; i < 20000; ++i)
        points.push_back({100.25 + i % 1280, 200.5 + i % 960});
    const json shape{{"type", "path"}, {"id", "s1"}, {"color", "#ff0000"}, {"data", {{"points", points}}}};
    return json{{"type", "draw-canvas-broadcast"}, {"streamId", "u|cam"}, {"streamType", "basic"},
                {"message", {{"clearCanvas", false}, {"clearAllCanvas", false}, {"shapes", {shape}}}}}
        .dump();
}

std::string ServerOffer()
{
    std::string sdp = "v=0\r\no=- 1702636100913428 1 IN IP4 10.77.0.1\r\ns=VideoRoom 4101\r\nt=0 0\r\n";
    for (int line = 0; line < 120; ++line)
        sdp += "a=rtcp-fb:96 nack pli ccm fir goog-remb transport-cc " + std::to_string(line) + "\r\n";
    return json{{"janus", "event"}, {"session_id", 88}, {"sender", 77}, {"transaction", "AbCdEfGhIjKlMnO"},
                {"plugindata", {{"plugin", "janus.plugin.videoroom"}, {"data", {{"videoroom", "attached"}, {"room", 4101}}}}},
                {"jsep", {{"type", "offer"}, {"sdp", sdp}}}}
        .dump();
}

const std::string& Text(int which)
{
    static const std::string texts[] = {DrawingBroadcast(), ServerOffer()};
    return texts[which];
}

void BM_PlainParse(benchmark::State& state)
{
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text, nullptr, false));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainParse)->Arg(0)->Arg(1);

void BM_GatedParse(benchmark::State& state)
{
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(UntrustedJson::Parse(text, UntrustedJson::kDataChannel, "Benchmark", "Text"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_GatedParse)->Arg(0)->Arg(1);

void BM_Check(benchmark::State& state)
{
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(UntrustedJson::Check(text, UntrustedJson::kDataChannel));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Check)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
