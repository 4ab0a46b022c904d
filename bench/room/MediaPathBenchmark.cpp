// The media path at the sizes the room promises: a publisher and a subscriber of the room, both in this
// process, through a local Janus, sending a generated picture at 30 frames per second for 20 seconds
// (2160p 10-bit 4:2:0 over VP9 profile 2 and AV1, 1080p 8-bit over H.264 and VP8). Per stage
// (capture and conversion, encode, send through the server and receive, decode, delivery to the frame
// callback) it reports the frames per second sustained, the frames dropped (and the datagrams the
// namespace's sockets, the media server's among them, dropped for a full buffer) and the time per frame;
// then the latency from the capture to the frame callback (median, 99th percentile), the resident
// memory at the start and end of the run, the allocations of picture size per frame, the bitrate sent
// against the configured one, and the process's CPU per frame against that of the same frames through
// the encoder and decoder alone. Janus never offers loopback candidates, so the program runs itself
// inside a network namespace of its own (tests/support/netns-run.sh).
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "RoomBenchmarkMain.h"
#include "ResidentMemory.h"
#include "codecs/VideoCodecFactories.h"
#include "core/room/FakeRoomDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "log/Logger.h"
#include "platform/DataLocation.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/RTCHandler.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/base/CpuInfo.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/codecs/DecodedImageCallback.h"
#include "rtc/codecs/EncodedImage.h"
#include "rtc/codecs/EncodedImageCallback.h"
#include "rtc/codecs/SdpVideoFormat.h"
#include "rtc/codecs/VideoBitrateAllocation.h"
#include "rtc/codecs/VideoCodec.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/pc/RTCStatsReport.h"
#include "rtc/video/I010Buffer.h"
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrameBufferPool.h"
#include "support/JanusServer.h"
#include "support/TestCapture.h"

// ---- Allocations of picture size --------------------------------------------------------------------
// The allocating entry points of the C library, counted when they ask for at least a quarter of the
// picture under test; freeing stays the library's own.
extern "C" void* __libc_malloc(size_t);
// These glibc names reach the allocator itself, so the replacements below can pass a request on
// without calling themselves.
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);

namespace {
// SIZE_MAX switches the counting off. MediaPath lowers the threshold before its timed run and puts
// it back afterwards. These atomics are set up from constants, so they are valid even for
// allocations made before the program's own initialisers have run.
std::atomic<size_t> gLargeAllocationSize {SIZE_MAX};
std::atomic<uint64_t> gLargeAllocations {0};
std::atomic<int> gTraced {0};
// Set while this thread prints a trace. Taking a backtrace can itself allocate, and without the
// flag such a request could come back into Note and start another trace.
thread_local bool tTracing = false;
// Runs on whichever thread allocates, so it does little more than one relaxed load for a small
// request. For a 2160p 10-bit picture of 24,883,200 bytes the threshold is 6,220,800: a luma plane
// of 16,588,800 bytes counts, a chroma plane of 4,147,200 on its own does not.
inline void Note(size_t size)
{
    if (size >= gLargeAllocationSize.load(std::memory_order_relaxed)) {
        gLargeAllocations.fetch_add(1, std::memory_order_relaxed);
        // HALVOREN_BENCH_TRACE_ALLOCATIONS=n prints where the first n of them came from.
        static const int traces = std::getenv("HALVOREN_BENCH_TRACE_ALLOCATIONS") ? std::atoi(std::getenv("HALVOREN_BENCH_TRACE_ALLOCATIONS")) : 0;
        // The flag is tested first, so a nested request doesn't use up one of the n traces. With
        // the variable unset the limit is 0 and nothing is printed.
        if (!tTracing && gTraced.fetch_add(1) < traces) {
            tTracing = true;
            void* frames[32];
            const int depth = backtrace(frames, 32);
            std::fprintf(stderr, "allocation of %zu bytes from:\n", size);
            // Writes straight to descriptor 2; unlike backtrace_symbols it allocates no array of
            // strings.
            backtrace_symbols_fd(frames, depth, 2);
            tTracing = false;
        }
    }
}
} // namespace

extern "C" {
// Defined in the executable, this takes the place of the C library's malloc for the whole process,
// shared libraries included, so buffers made inside the codecs are counted as well.
void* malloc(size_t size)
{
    Note(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    // The product only feeds the count; the library gets both factors as they came and does its
    // own overflow check.
    Note(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size)
{
    // Counted by the new size, whether the block grows, shrinks or moves, so one buffer resized
    // twice can count twice.
    Note(size);
    return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size)
{
    Note(size);
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size)
{
    Note(size);
    return __libc_memalign(alignment, size);
}
// Reports failure through its return value, as POSIX asks, and writes the caller's pointer only
// when there is memory to hand over.
int posix_memalign(void** pointer, size_t alignment, size_t size)
{
    Note(size);
    void* memory = __libc_memalign(alignment, size);
    if (!memory)
        return ENOMEM;
    *pointer = memory;
    return 0;
}
}

namespace {

using namespace Halvoren;
using Clock = std::chrono::steady_clock;
using Test::WaitFor;

// Sets the camera's pace, the rate in the stream settings and the pace of the codecs-alone run
// together, so the CPU figures of the two runs are taken at the same load.
constexpr int kFrameRate = 30;
constexpr auto kRun = std::chrono::seconds(20);
// Runs between the first delivered frame and the first readings, so that the start of the stream
// stays out of the figures.
constexpr auto kWarmUp = std::chrono::seconds(3);
// The run between two drained counts of frames lost on the way.
constexpr auto kDrainedRun = std::chrono::seconds(6);
// The frame number as 16 black or white blocks along the top: survives lossy coding.
constexpr int kBits = 16;
// Sixteen blocks of 64 pixels take the first 1024 columns and 64 rows, so a picture must be at
// least that large. Sixteen bits number 65,536 frames, about 36 minutes at 30 per second, before
// the count starts again.
constexpr int kBlock = 64;

// One row of the benchmark. The bitrate is in bits per second and serves as minimum and maximum at
// once.
struct PathCase {
    const char* name;
    VideoCodec codec;
    int width;
    int height;
    bool tenBit;
    int bitrate;
};

// The index into this table is the benchmark's argument and is also added to 6100 to give the
// room's number, so the cases use different rooms.
const PathCase kCases[] = {
    {"2160p 10-bit VP9 profile 2", VideoCodec::VP9, 3840, 2160, true, 25'000'000},
    {"2160p 10-bit AV1", VideoCodec::AV1, 3840, 2160, true, 25'000'000},
    {"1080p H.264", VideoCodec::H264, 1920, 1080, false, 6'000'000},
    {"1080p VP8", VideoCodec::VP8, 1920, 1080, false, 6'000'000},
};

// VP8 is the fallback here and in SdpFormat, so a codec added to the table needs a case in both,
// or it would be run as VP8.
RTC::VideoCodecType RtcCodecType(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::VP9: return RTC::kVideoCodecVP9;
    case VideoCodec::AV1: return RTC::kVideoCodecAV1;
    case VideoCodec::H264: return RTC::kVideoCodecH264;
    default: return RTC::kVideoCodecVP8;
    }
}

// Only a search pattern for CodecsAlone, which looks for the factories' own format that agrees
// with it. For VP9 the profile separates 10-bit (2) from 8-bit (0).
RTC::SdpVideoFormat SdpFormat(const PathCase& c)
{
    switch (c.codec) {
    case VideoCodec::VP9: return RTC::SdpVideoFormat("VP9", {{"profile-id", c.tenBit ? "2" : "0"}});
    case VideoCodec::AV1: return RTC::SdpVideoFormat("AV1", {{"profile", "0"}});
    case VideoCodec::H264:
        return RTC::SdpVideoFormat("H264", {{"profile-level-id", "42e01f"}, {"packetization-mode", "1"},
                                            {"level-asymmetry-allowed", "1"}});
    default: return RTC::SdpVideoFormat("VP8");
    }
}

// User and system time of the process's threads together. Codecs may work on threads of their own,
// so the calling thread's time alone would miss part of their cost.
double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Time of the calling thread alone: two readings can be subtracted only when both were taken on
// the same thread, as PictureCapture::Run does.
double ThreadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// Takes a copy, so sorting leaves the caller's samples in their order. With 10 samples a share of
// 0.5 picks index 5 and 0.99 picks index 9; the minimum keeps a share of 1 from reading past the
// end. No samples give 0.
double Percentile(std::vector<double> samples, double share)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(double(samples.size()) * share))];
}

// Waits with a running event loop instead of a sleep, so that timers and queued calls on this
// thread are still handled while the media flows.
void RunEventsFor(std::chrono::milliseconds period)
{
    QEventLoop loop;
    QTimer::singleShot(period, &loop, &QEventLoop::quit);
    loop.exec();
}

// The generated picture: a ramp with a fine grain of a camera's noise, moving a few pixels a frame, so
// that the encoders have detail to spend the bitrate on; made once, then each frame is copied out of it at its offset
// into a pooled buffer (the conversion a capture does) and stamped with its number.
class Picture {
public:
    Picture(int width, int height, bool tenBit) : width_(width), height_(height), tenBit_(tenBit)
    {
        // The stored rows are wider than the picture by the full travel, so that a row copied from
        // the largest shift, 252, still ends inside the stored row.
        const int wide = width + kTravel;
        // The fixed seed gives the same grain in every run, so the encoders meet the same picture
        // each time.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> grain(-6, 6);
        // Samples are kept in the 10-bit range for both kinds of picture; the 8-bit frames shift
        // them right by two, which turns the limits 64 and 940 into 16 and 235.
        luma_.resize(size_t(wide) * height);
        // The ramp climbs from 64 to just under 864 across the diagonal. The grain adds up to 6
        // either way, and the clamp keeps the result within the 10-bit video range.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < wide; ++x)
                luma_[size_t(y) * wide + x] = uint16_t(std::clamp(64 + (x + y) * 800 / (wide + height) + grain(random), 64, 940));
    }

    // The frame of this number, its luma and chroma limited to the 8-bit range for 8-bit pictures.
    RTC::scoped_refptr<RTC::VideoFrameBuffer> Make(int number, RTC::VideoFrameBufferPool& pool) const
    {
        // Four pixels a frame: frame 1 starts at column 4, frame 63 at 252 and frame 64 at 0
        // again, so the motion repeats every 64 frames with one jump back.
        const int shift = (number * 4) % kTravel;
        const int wide = width_ + kTravel;
        if (tenBit_) {
            // With no buffer to be had, Make returns null instead of waiting, and the camera sends
            // nothing for that number.
            auto buffer = pool.CreateI010Buffer(width_, height_);
            if (!buffer)
                return nullptr;
            // Copied row by row because the buffer's stride may be wider than the picture. The
            // stride counts samples, while the length given to memcpy is in bytes, two per sample.
            for (int y = 0; y < height_; ++y)
                std::memcpy(buffer->MutableDataY() + size_t(y) * buffer->StrideY(), &luma_[size_t(y) * wide + shift],
                            size_t(width_) * 2);
            // The middle of the 10-bit range, 512, means no colour, so the picture is grey and its
            // detail lies in the luma. The 8-bit branch uses 128 to the same end.
            FillChroma(buffer->MutableDataU(), buffer->StrideU(), uint16_t(512), buffer->ChromaHeight());
            FillChroma(buffer->MutableDataV(), buffer->StrideV(), uint16_t(512), buffer->ChromaHeight());
            // Has to follow the luma copy, which would otherwise overwrite the number.
            Stamp(buffer->MutableDataY(), buffer->StrideY(), number, uint16_t(64), uint16_t(940));
            return buffer;
        }
        auto buffer = pool.CreateI420Buffer(width_, height_);
        if (!buffer)
            return nullptr;
        for (int y = 0; y < height_; ++y) {
            uint8_t* row = buffer->MutableDataY() + size_t(y) * buffer->StrideY();
            const uint16_t* source = &luma_[size_t(y) * wide + shift];
            for (int x = 0; x < width_; ++x)
                row[x] = uint8_t(source[x] >> 2);
        }
        FillChroma(buffer->MutableDataU(), buffer->StrideU(), uint8_t(128), buffer->ChromaHeight());
        FillChroma(buffer->MutableDataV(), buffer->StrideV(), uint8_t(128), buffer->ChromaHeight());
        Stamp(buffer->MutableDataY(), buffer->StrideY(), number, uint8_t(16), uint8_t(235));
        return buffer;
    }

    // Undoes Stamp by sampling one pixel at the middle of each block, as far as possible from the
    // edges that coding blurs. For number 5 the samples at columns 32 and 160 are bright and the
    // rest dark. The positions hold only for a picture that arrives at its original size. A buffer
    // in neither of the two formats reads as 0.
    static int ReadNumber(const RTC::VideoFrameBuffer& buffer)
    {
        int number = 0;
        for (int bit = 0; bit < kBits; ++bit) {
            const int offset = bit * kBlock + kBlock / 2;
            bool set = false;
            if (const auto* ten = buffer.GetI010())
                set = ten->DataY()[ptrdiff_t(kBlock / 2) * ten->StrideY() + offset] > 512;
            else if (const auto* eight = buffer.GetI420())
                set = eight->DataY()[ptrdiff_t(kBlock / 2) * eight->StrideY() + offset] > 128;
            number |= (set ? 1 : 0) << bit;
        }
        return number;
    }

private:
    // A multiple of the four pixels moved per frame; it is both the extra width of the stored rows
    // and the point where the shift starts again.
    static constexpr int kTravel = 256;

    template <typename Pixel>
    static void FillChroma(Pixel* plane, int stride, Pixel value, int rows)
    {
        // Fills whole strides, padding included, so one call covers the plane. The value's type
        // must match the plane's, hence the casts at the calls.
        std::fill_n(plane, size_t(stride) * rows, value);
    }
    template <typename Pixel>
    static void Stamp(Pixel* luma, int stride, int number, Pixel black, Pixel white)
    {
        // The lowest bit goes leftmost. The shift binds tighter than the mask, so the test reads
        // bit number "bit" of the frame number.
        for (int bit = 0; bit < kBits; ++bit)
            for (int y = 0; y < kBlock; ++y)
                std::fill_n(luma + size_t(y) * stride + bit * kBlock, kBlock, number >> bit & 1 ? white : black);
    }

    const int width_;
    const int height_;
    const bool tenBit_;
    std::vector<uint16_t> luma_;
};

// What the capture stage did: when each numbered frame was started, and its own time.
struct CaptureLog {
    // Guards the map and the three totals, which the camera thread writes and the delivery sink
    // and MediaPath read. The pause flag is atomic and stands outside it.
    std::mutex mutex;
    // Start time by frame number. Delivery removes a frame's entry together with the older ones,
    // so frames lost on the way don't pile up here.
    std::map<int, int64_t> startedUs;
    uint64_t frames = 0;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    // While set, the camera makes no frames (it keeps its pace), so the path can empty.
    std::atomic<bool> paused{false};
};

// The publisher's camera: frames of the picture at 30 per second on a thread of its own, no audio,
// with the codec, pixel format and bitrate of the case (minimum and maximum alike, so the rate is fixed).
class PictureCapture : public Test::TestCapture {
public:
    PictureCapture(const PathCase& c, std::shared_ptr<const Picture> picture, std::shared_ptr<CaptureLog> log)
        : picture_(std::move(picture)), log_(std::move(log))
    {
        settings.audio.sourceID = -1;
        settings.video.codec = c.codec;
        settings.video.pixelFormat = c.tenBit ? kStreamPixelFormat10Bit420 : kStreamPixelFormat8Bit420;
        settings.video.frameRate = kFrameRate;
        settings.minBitRate = c.bitrate;
        settings.maxBitRate = c.bitrate;
        // Started last, when the settings and the members that Run uses are in place.
        thread_ = std::thread([this] { Run(); });
    }
    // Joins before the members and the base class go, since Run uses both. The wait can last until
    // the thread wakes from its current frame interval.
    ~PictureCapture() override
    {
        running_ = false;
        thread_.join();
    }

private:
    void Run()
    {
        // Lends out at most eight buffers and leaves their memory uncleared, which is fine because
        // Make writes every visible sample. Reusing buffers keeps the camera from adding a
        // picture-sized allocation per frame.
        RTC::VideoFrameBufferPool pool(false, 8);
        // The deadline moves on by a fixed 33,333 microseconds and is not taken from the current
        // time, so the work of a frame doesn't stretch the interval. After a slow frame the sleeps
        // return at once until the camera has caught up.
        auto next = Clock::now();
        for (int number = 0; running_; number = (number + 1) % (1 << kBits)) {
            // The deadline moves on during a pause too; otherwise the camera would send a burst of
            // late frames on resuming. The loop's increment also still runs, so the numbers that
            // fall in the pause are skipped.
            if (log_->paused) {
                next += std::chrono::microseconds(1'000'000 / kFrameRate);
                std::this_thread::sleep_until(next);
                continue;
            }
            // One clock reading serves as the start of the latency, the start of the capture's
            // wall time and the frame's own timestamp.
            const int64_t start = RTC::TimeMicros();
            const double cpu = ThreadCpuSeconds();
            {
                // Entered before the frame is sent, so that the sink finds the start time however
                // fast the frame arrives. The lock is let go before the picture is made, or the
                // sink would wait for the conversion.
                std::lock_guard lock(log_->mutex);
                log_->startedUs[number] = start;
            }
            if (auto buffer = picture_->Make(number, pool))
                BroadcastVideoFrame(RTC::VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(start).build(),
                                    false);
            {
                std::lock_guard lock(log_->mutex);
                // Counts the attempt even if Make gave no buffer; such a frame then shows up in
                // captured_not_encoded. The times cover the conversion and whatever
                // BroadcastVideoFrame does on this thread.
                ++log_->frames;
                log_->cpuSeconds += ThreadCpuSeconds() - cpu;
                log_->wallSeconds += double(RTC::TimeMicros() - start) / 1e6;
            }
            next += std::chrono::microseconds(1'000'000 / kFrameRate);
            std::this_thread::sleep_until(next);
        }
    }

    const std::shared_ptr<const Picture> picture_;
    const std::shared_ptr<CaptureLog> log_;
    std::atomic<bool> running_ {true};
    std::thread thread_;
};

// The publisher's camera settings: the case's codec, pixel format and fixed bitrate, which the room
// also tells the server as the publisher's cap.
class PathSettings : public StreamSettings {
public:
    explicit PathSettings(const PathCase& c)
    {
        // These values must agree with those PictureCapture sets for itself: the capture factory
        // in MediaPath builds the camera from the case and ignores the settings it is handed.
        basic_.video.sourceID = 0;
        basic_.video.codec = c.codec;
        basic_.video.pixelFormat = c.tenBit ? kStreamPixelFormat10Bit420 : kStreamPixelFormat8Bit420;
        basic_.video.frameRate = kFrameRate;
        basic_.audio.sourceID = -1;
        basic_.minBitRate = c.bitrate;
        basic_.maxBitRate = c.bitrate;
    }
    StreamIdentifier GenerateStreamID(const std::string& ownerId) const override
    {
        return StreamIdentifier(StreamType::Participant, ownerId, {});
    }
    BasicStreamSettings GetBasicSettings() const override { return basic_; }
    std::string GetSourceName() const override { return "Generated"; }
    std::shared_ptr<StreamSettings> Clone() const override { return std::make_shared<PathSettings>(*this); }

private:
    BasicStreamSettings basic_;
};

class Publisher : public Test::FakeRoomDelegate {
public:
    Publisher(const PathCase& c, std::string room, std::string user, std::string streamId)
        : FakeRoomDelegate(std::move(room), std::move(user), std::move(streamId)), settings_(c)
    {
    }
    // Registers the case's settings for the primary stream with the outgoing stream manager and
    // returns the same basic settings, so the caller and the manager work from one set of values.
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override
    {
        VideoRoom::Instance()->GetOutgoingStreamManager()->ApplyStreamSettings(primaryStreamId, settings_);
        return settings_.GetBasicSettings();
    }

private:
    const PathSettings settings_;
};

// The frame callback of the subscriber's remote track: the latency of every frame whose start it knows,
// and the time from the decoder's output (the frame's timestamp) to here.
class Delivery : public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    explicit Delivery(std::shared_ptr<CaptureLog> log) : log_(std::move(log)) {}
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        // Read before anything else, so that decoding the number and waiting for the locks don't
        // count as latency.
        const int64_t now = RTC::TimeMicros();
        const int number = Picture::ReadNumber(*frame.video_frame_buffer());
        int64_t started = 0;
        {
            std::lock_guard lock(log_->mutex);
            // A number without an entry leaves the start at 0, and the frame then gives no latency
            // sample but still counts as delivered. Erasing up to and including the match drops
            // older frames that were passed over: if 7 arrives after 4, the entries 5 and 6 go
            // with it.
            if (auto it = log_->startedUs.find(number); it != log_->startedUs.end()) {
                started = it->second;
                log_->startedUs.erase(log_->startedUs.begin(), std::next(it));
            }
        }
        // Taken only after the log's lock has been released, so the two are never held together
        // and no lock order has to be kept.
        std::lock_guard lock(mutex_);
        ++frames_;
        width_ = frame.width();
        // Frames and width are recorded from the first frame on, because MediaPath waits for the
        // first arrival; samples are kept only during the timed run.
        if (!measuring_)
            return;
        if (started)
            latencyMs_.push_back(double(now - started) / 1000.0);
        deliveryMs_.push_back(double(now - frame.timestamp_us()) / 1000.0);
    }
    void Measure(bool on)
    {
        std::lock_guard lock(mutex_);
        measuring_ = on;
    }
    uint64_t Frames() const
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    int Width() const
    {
        std::lock_guard lock(mutex_);
        return width_;
    }
    std::vector<double> LatencyMs() const
    {
        std::lock_guard lock(mutex_);
        return latencyMs_;
    }
    std::vector<double> DeliveryMs() const
    {
        std::lock_guard lock(mutex_);
        return deliveryMs_;
    }

private:
    const std::shared_ptr<CaptureLog> log_;
    mutable std::mutex mutex_;
    bool measuring_ = false;
    uint64_t frames_ = 0;
    int width_ = 0;
    std::vector<double> latencyMs_;
    std::vector<double> deliveryMs_;
};

// The room's side of this process: hands every remote stream's video to the delivery sink.
class Viewer : public Test::FakeRoomDelegate {
public:
    explicit Viewer(std::shared_ptr<Delivery> delivery) : FakeRoomDelegate("", "", ""), delivery_(std::move(delivery)) {}
    // The track refers to the sink by plain pointer, so it has to be taken off before this object
    // gives up its share of the sink.
    ~Viewer() override { Detach(); }
    void OnIncomingStreamAdded(const std::string& streamId) override
    {
        FakeRoomDelegate::OnIncomingStreamAdded(streamId);
        auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(streamId);
        if (!stream || stream->GetVideoTracks().empty())
            return;
        // One track at a time feeds the sink. When a further stream appears, the sink leaves the
        // old track first; on both tracks at once it would count two streams as one.
        std::lock_guard lock(mutex_);
        if (track_)
            track_->RemoveSink(delivery_.get());
        track_ = stream->GetVideoTracks().front();
        track_->AddOrUpdateSink(delivery_.get(), RTC::VideoSinkWants());
    }
    // May be called more than once, as the cleared track makes later calls do nothing: MediaPath
    // calls it before the clients leave, and the destructor calls it again.
    void Detach()
    {
        std::lock_guard lock(mutex_);
        if (track_)
            track_->RemoveSink(delivery_.get());
        track_ = nullptr;
    }

private:
    const std::shared_ptr<Delivery> delivery_;
    std::mutex mutex_;
    RTC::scoped_refptr<RTC::VideoTrackInterface> track_;
};

// One statistics report, waited for.
class Report : public RTC::RTCStatsCollectorCallback {
public:
    // Turns the asynchronous statistics call into a blocking one. After five seconds without a
    // report it returns null, which SentVideo and ReceivedVideo turn into zeros.
    static RTC::scoped_refptr<const RTC::RTCStatsReport> Of(RTC::PeerConnectionInterface& connection)
    {
        auto callback = RTC::make_ref_counted<Report>();
        connection.GetStats(callback.get());
        std::unique_lock lock(callback->mutex_);
        // The condition is checked before the wait begins, so a report delivered already inside
        // GetStats is not missed.
        callback->done_.wait_for(lock, std::chrono::seconds(5), [&] { return callback->report_ != nullptr; });
        return callback->report_;
    }
    void OnStatsDelivered(const RTC::scoped_refptr<const RTC::RTCStatsReport>& report) override
    {
        std::lock_guard lock(mutex_);
        report_ = report;
        done_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    RTC::scoped_refptr<const RTC::RTCStatsReport> report_;
};

// Running totals of the connection, not of an interval: MediaPath takes them at both ends of a run
// and uses the differences.
struct Sent {
    uint32_t encoded = 0;
    uint32_t keyFrames = 0;
    uint32_t dropped = 0;
    double encodeSeconds = 0;
    uint64_t bytes = 0;
    uint64_t packets = 0;
    uint32_t keyFrameRequests = 0;
    // The publisher's connection carries its video alone (and an idle data channel).
    uint64_t transportBytes = 0;
};
struct Received {
    uint32_t received = 0;
    uint32_t decoded = 0;
    uint32_t dropped = 0;
    double decodeSeconds = 0;
    uint64_t packets = 0;
    int64_t packetsLost = 0;
    uint32_t nacks = 0;
    uint64_t retransmitted = 0;
};

Sent SentVideo(RTC::PeerConnectionInterface& connection)
{
    Sent sent;
    // The fields are assigned, not added up, which fits a connection with one outgoing video
    // stream. A value the report lacks counts as 0.
    if (const auto report = Report::Of(connection))
        for (const auto* outbound : report->GetStatsOfType<RTC::RTCOutboundRtpStreamStats>())
            if (outbound->kind == "video") {
                sent.encoded = outbound->frames_encoded.value_or(0);
                sent.dropped = outbound->frames_dropped.value_or(0);
                sent.keyFrames = outbound->key_frames_encoded.value_or(0);
                sent.encodeSeconds = outbound->total_encode_time.value_or(0);
                sent.bytes = outbound->bytes_sent.value_or(0);
                sent.packets = outbound->packets_sent.value_or(0);
                sent.keyFrameRequests = outbound->pli_count.value_or(0);
            }
    // Asks for a second report, so the transport bytes are read slightly later than the stream's
    // own counts. Here the transports are added up.
    if (const auto report = Report::Of(connection))
        for (const auto* transport : report->GetStatsOfType<RTC::RTCTransportStats>())
            sent.transportBytes += transport->bytes_sent.value_or(0);
    return sent;
}

Received ReceivedVideo(RTC::PeerConnectionInterface& connection)
{
    Received received;
    if (const auto report = Report::Of(connection))
        for (const auto* inbound : report->GetStatsOfType<RTC::RTCInboundRtpStreamStats>())
            if (inbound->kind == "video") {
                received.received = inbound->frames_received.value_or(0);
                received.decoded = inbound->frames_decoded.value_or(0);
                received.dropped = inbound->frames_dropped.value_or(0);
                received.decodeSeconds = inbound->total_decode_time.value_or(0);
                received.packets = inbound->packets_received.value_or(0);
                received.packetsLost = inbound->packets_lost.value_or(0);
                received.nacks = inbound->nack_count.value_or(0);
                received.retransmitted = inbound->retransmitted_packets_received.value_or(0);
            }
    return received;
}

struct Client {
    std::shared_ptr<Test::FakeRoomDelegate> delegate;
    std::shared_ptr<VideoRoomConnection> connection;
};

Client Join(const std::string& url, const std::string& room, std::shared_ptr<Test::FakeRoomDelegate> delegate,
            bool publish)
{
    // A client either publishes or subscribes, never both, so the statistics of its connection
    // describe one direction of the path. Joining is not waited for here; MediaPath does that
    // through the delegate's record of events.
    Client client;
    client.delegate = std::move(delegate);
    ServerConnectionParameters serverParameters;
    serverParameters.signalingUrl = url;
    serverParameters.serverKind = 3;
    GenericJanusVideoRoomParameters parameters;
    parameters.roomId = room;
    SubscriptionOptions options;
    options.subscribe = !publish;
    client.connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), client.delegate,
                                                              serverParameters, parameters, publish, options);
    client.connection->Init();
    client.connection->Connect();
    return client;
}

void Leave(Client& client)
{
    client.connection->Disconnect();
    client.connection->Terminate();
    client.connection.reset();
}

// The connection is made some time after joining, so this polls for up to 15 seconds until the
// record exists and holds one. Null means there was no handler or the time ran out.
RTC::scoped_refptr<RTC::PeerConnectionInterface> PeerConnectionOf(const Client& client, const std::string& streamId)
{
    auto* handler = client.connection->GetRTCHandler();
    std::shared_ptr<RTCHandler::PeerConnectionResources> record;
    if (!handler || !WaitFor(
            [&] {
                record = handler->GetPeerConnection(streamId);
                return record && record->peerConnection;
            },
            15000))
        return nullptr;
    return record->peerConnection;
}

// The same pictures through the product's encoder and decoder alone, at 30 per second: the process
// CPU of each per frame.
struct CodecCost {
    double encodeCpuMs = 0;
    double decodeCpuMs = 0;
    int decoded = 0;
    double mbps = 0;
};

// Receives the output of both codecs. It keeps the latest encoded picture, so CodecsAlone can
// decode it after Encode has returned and time the two steps apart.
struct CodecCallbacks : RTC::EncodedImageCallback, RTC::DecodedImageCallback {
    Result OnEncodedImage(const RTC::EncodedImage& image, const RTC::CodecSpecificInfo*) override
    {
        last = image;
        ++encoded;
        bytes += image.size();
        return Result(Result::OK);
    }
    int32_t Decoded(RTC::VideoFrame&) override
    {
        ++decoded;
        return 0;
    }
    RTC::EncodedImage last;
    int encoded = 0;
    uint64_t bytes = 0;
    int decoded = 0;
};

CodecCost CodecsAlone(const PathCase& c, const Picture& picture, int frames)
{
    CodecCost cost;
    // The factories' own format of the case's codec and profile, with the parameters they add.
    const auto wanted = SdpFormat(c);
    // Takes the first format whose name fits and whose parameters don't contradict the wanted
    // ones; a parameter the format doesn't list counts as agreeing. An H.264 format with
    // packetization mode 0 is passed over, for example. If nothing fits, the wanted format itself
    // is tried.
    const auto match = [&](const std::vector<RTC::SdpVideoFormat>& formats) {
        for (const auto& format : formats) {
            bool same = format.name == wanted.name;
            for (const auto& [key, value] : wanted.parameters)
                if (key != "level-asymmetry-allowed") {
                    const auto it = format.parameters.find(key);
                    same = same && (it == format.parameters.end() || it->second == value);
                }
            if (same)
                return format;
        }
        return wanted;
    };
    const auto encoderFactory = CreateVideoEncoderFactory();
    const auto decoderFactory = CreateVideoDecoderFactory();
    auto encoder = encoderFactory->CreateVideoEncoder(match(encoderFactory->GetSupportedFormats()));
    auto decoder = decoderFactory->CreateVideoDecoder(match(decoderFactory->GetSupportedFormats()));
    // On this and the other early returns the costs stay zero, and the figures derived from them
    // then charge nothing to the codecs.
    if (!encoder || !decoder)
        return cost;
    RTC::VideoCodec codec;
    codec.codecType = RtcCodecType(c.codec);
    codec.width = uint16_t(c.width);
    codec.height = uint16_t(c.height);
    codec.maxFramerate = 60;
    // These fields are in kilobits per second, so 25,000,000 becomes 25,000 with a ceiling of
    // 100,000. The allocation given to SetRates below is in bits per second.
    codec.startBitrate = unsigned(c.bitrate / 1000);
    codec.maxBitrate = codec.startBitrate * 4;
    codec.minBitrate = 30;
    codec.numberOfSimulcastStreams = 1;
    // As the send and receive streams set them up.
    const int cores = RTC::CpuInfo::DetectNumberOfCores();
    RTC::VideoEncoder::Settings settings(RTC::VideoEncoder::Capabilities(false), cores, 1200);
    settings.encoder_thread_limit = cores;
    CodecCallbacks callbacks;
    if (encoder->InitEncode(&codec, settings) != 0)
        return cost;
    encoder->RegisterEncodeCompleteCallback(&callbacks);
    RTC::VideoBitrateAllocation allocation;
    allocation.SetBitrate(0, 0, uint32_t(c.bitrate));
    encoder->SetRates(RTC::VideoEncoder::RateControlParameters(allocation, 30.0));
    RTC::VideoDecoder::Settings decoderSettings;
    decoderSettings.set_codec_type(codec.codecType);
    decoderSettings.set_number_of_cores(cores);
    if (!decoder->Configure(decoderSettings))
        return cost;
    decoder->RegisterDecodeCompleteCallback(&callbacks);
    RTC::VideoFrameBufferPool pool(false, 8);
    double encodeCpu = 0, decodeCpu = 0;
    auto next = Clock::now();
    for (int n = 0; n < frames; ++n) {
        auto buffer = picture.Make(n, pool);
        // The first picture has to be a key frame, since a decoder can't start from a delta frame.
        const std::vector<RTC::VideoFrameType> types {n == 0 ? RTC::VideoFrameType::kVideoFrameKey
                                                             : RTC::VideoFrameType::kVideoFrameDelta};
        double before = ProcessCpuSeconds();
        // Shows whether this Encode call produced output. When the encoder skips a picture, the
        // callbacks still hold the previous one, and decoding that again would add a cost the
        // stream doesn't have.
        const int encodedBefore = callbacks.encoded;
        encoder->Encode(RTC::VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(RTC::TimeMicros()).build(),
                        &types);
        encodeCpu += ProcessCpuSeconds() - before;
        if (callbacks.encoded > encodedBefore) {
            before = ProcessCpuSeconds();
            decoder->Decode(callbacks.last, false, 0);
            decodeCpu += ProcessCpuSeconds() - before;
        }
        // Paced like the camera instead of run flat out, so that codec threads idle and wake as
        // they do in the room and the CPU figures can be compared.
        next += std::chrono::microseconds(1'000'000 / kFrameRate);
        std::this_thread::sleep_until(next);
    }
    encoder->Release();
    decoder->Release();
    // The encoder's cost is spread over the pictures offered, the decoder's over the pictures it
    // was given.
    cost.encodeCpuMs = encodeCpu * 1000 / frames;
    cost.decodeCpuMs = callbacks.encoded ? decodeCpu * 1000 / callbacks.encoded : 0;
    cost.decoded = callbacks.decoded;
    // Bytes per picture scaled to the frame rate: 31,250,000 bytes over 300 frames give 25 Mbit/s.
    cost.mbps = double(callbacks.bytes) * 8 * kFrameRate / frames / 1e6;
    return cost;
}

// Datagrams the namespace's sockets dropped because their receive buffer was full (the media server's
// and ours alike): where packets of a clean network go missing.
// A field of the namespace's UDP counters in /proc/net/snmp: the first "Udp:" line names the fields,
// the second holds them.
enum class UdpCounter { ReceiveBufferErrors = 4, SendBufferErrors = 5 };
// The kernel's counters only grow, so callers subtract two readings. A missing file or a line
// without six numbers reads as 0.
uint64_t ReadUdpCounter(UdpCounter counter)
{
    std::FILE* file = std::fopen("/proc/net/snmp", "r");
    if (!file)
        return 0;
    char line[512];
    uint64_t value = 0;
    bool header = true;
    while (std::fgets(line, sizeof line, file)) {
        // The colon is part of the comparison, so the "UdpLite:" lines of the same file are not
        // taken for these.
        if (std::strncmp(line, "Udp:", 4) != 0)
            continue;
        if (!header) {
            unsigned long long fields[6] = {};
            if (std::sscanf(line + 4, "%llu %llu %llu %llu %llu %llu", &fields[0], &fields[1], &fields[2],
                            &fields[3], &fields[4], &fields[5]) == 6)
                value = fields[int(counter)];
            break;
        }
        header = false;
    }
    std::fclose(file);
    return value;
}

// The first number in the file, the one-minute average of the whole machine; it tells whether
// other work may have disturbed the run.
double SystemLoad()
{
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0;
        std::fclose(file);
    }
    return load;
}

void MediaPath(benchmark::State& state)
{
    const PathCase& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    Test::JanusServer server;
    if (!server.Start()) {
        state.SkipWithError("Janus did not start");
        return;
    }
    const auto picture = std::make_shared<const Picture>(c.width, c.height, c.tenBit);
    const auto log = std::make_shared<CaptureLog>();
    const auto delivery = std::make_shared<Delivery>(log);
    const auto viewer = std::make_shared<Viewer>(delivery);
    Test::RoomMediaServices services;
    VideoRoom::Instance()->Init(viewer);
    // The lambda refers to this function's locals, so it can be called only while MediaPath is
    // running. Each camera it makes shares the one picture and the one log, which lets the sink
    // find the camera's start times.
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
        [&](const std::string&, const StreamSettings&) {
            return std::static_pointer_cast<StreamCapture>(std::make_shared<PictureCapture>(c, picture, log));
        });
    const std::string room = std::to_string(6100 + state.range(0));
    const std::string streamId = "5a1c0e7e-1d2b-4c3d-9e4f-publisher|publisher";
    for (auto _ : state) {
        Client publisher = Join(server.Url(), room, std::make_shared<Publisher>(c, room, "publisher", streamId), true);
        // The publisher is in the room before the subscriber joins, so there is a participant for
        // the subscriber to find.
        if (!WaitFor([&] { return publisher.delegate->Count("RoomConnectionComplete") == 1; }, 20000)) {
            state.SkipWithError("the publisher did not join");
            return;
        }
        auto viewerDelegate = std::make_shared<Test::FakeRoomDelegate>(room, "viewer", "");
        Client subscriber = Join(server.Url(), room, viewerDelegate, false);
        std::string remote;
        // The subscriber's peer connection is looked up by the first id in its participant list.
        // The second wait, for a delivered frame, shows that the whole path carries video before
        // anything is timed.
        if (!WaitFor([&] {
                const auto list = viewerDelegate->LastParticipantList();
                if (!list.empty())
                    remote = list.front();
                return !remote.empty();
            },
                     20000)
            || !WaitFor([&] { return delivery->Frames() > 0; }, 20000)) {
            state.SkipWithError("no frame reached the subscriber");
            return;
        }
        const auto sending = PeerConnectionOf(publisher, streamId);
        const auto receiving = PeerConnectionOf(subscriber, remote);
        if (!sending || !receiving) {
            state.SkipWithError("no peer connection");
            return;
        }
        RunEventsFor(kWarmUp);

        // A 4:2:0 picture has one and a half samples per pixel, of two bytes each at 10 bits:
        // 24,883,200 bytes for 2160p and 3,110,400 for 1080p at 8 bits.
        const size_t pictureBytes = size_t(c.width) * c.height * 3 / 2 * (c.tenBit ? 2 : 1);
        gLargeAllocationSize = pictureBytes / 4;
        const auto memoryStart = Bench::ReadResidentMemory();
        // The statistics reports come first because each may block; the cheap counters and the
        // clock are read last, right before the run starts.
        const Sent sentStart = SentVideo(*sending);
        const Received receivedStart = ReceivedVideo(*receiving);
        uint64_t capturedStart;
        double captureCpuStart, captureWallStart;
        {
            std::lock_guard lock(log->mutex);
            capturedStart = log->frames;
            captureCpuStart = log->cpuSeconds;
            captureWallStart = log->wallSeconds;
        }
        const uint64_t deliveredStart = delivery->Frames();
        const uint64_t allocationsStart = gLargeAllocations;
        const uint64_t udpDropsStart = ReadUdpCounter(UdpCounter::ReceiveBufferErrors);
        const double cpuStart = ProcessCpuSeconds();
        const auto start = Clock::now();
        delivery->Measure(true);

        RunEventsFor(kRun);

        // The mirror of the start: sampling stops, then the clock, the CPU time and the cheap
        // counters are read before the statistics reports, whose waiting and work would otherwise
        // fall inside the run.
        delivery->Measure(false);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = ProcessCpuSeconds() - cpuStart;
        const uint64_t allocations = gLargeAllocations - allocationsStart;
        const uint64_t udpDrops = ReadUdpCounter(UdpCounter::ReceiveBufferErrors) - udpDropsStart;
        const uint64_t delivered = delivery->Frames() - deliveredStart;
        const Sent sentEnd = SentVideo(*sending);
        const Received receivedEnd = ReceivedVideo(*receiving);
        const auto memoryEnd = Bench::ReadResidentMemory();
        uint64_t captured;
        double captureCpu, captureWall;
        {
            std::lock_guard lock(log->mutex);
            captured = log->frames - capturedStart;
            captureCpu = log->cpuSeconds - captureCpuStart;
            captureWall = log->wallSeconds - captureWallStart;
        }
        // Counting stops here, so the buffers of the drained run and of the codecs on their own
        // are neither counted nor traced.
        gLargeAllocationSize = SIZE_MAX;

        // Encoded less received over the run counts the frames on their way at its end (less those on
        // their way at its start). Frames that never arrived are counted over a shorter run that starts
        // and ends with nothing on the way: the camera pauses until neither count moves any more.
        const auto drain = [&] {
            // Polls four times a second for at most five seconds and ends after two polls in a row
            // without movement; one quiet poll could be just a gap between frames. On return the
            // camera runs again, so the next run starts from the counts returned here.
            log->paused = true;
            Sent sent = SentVideo(*sending);
            Received received = ReceivedVideo(*receiving);
            int still = 0;
            for (int poll = 0; poll < 20 && still < 2; ++poll) {
                RunEventsFor(std::chrono::milliseconds(250));
                const Sent nextSent = SentVideo(*sending);
                const Received nextReceived = ReceivedVideo(*receiving);
                still = nextSent.encoded == sent.encoded && nextReceived.received == received.received ? still + 1 : 0;
                sent = nextSent;
                received = nextReceived;
            }
            log->paused = false;
            return std::make_pair(sent, received);
        };
        const auto drainedStart = drain();
        const uint64_t drainedSendErrorsStart = ReadUdpCounter(UdpCounter::SendBufferErrors);
        RunEventsFor(kDrainedRun);
        const auto drainedEnd = drain();
        const uint64_t drainedSendErrorsEnd = ReadUdpCounter(UdpCounter::SendBufferErrors);
        const int width = delivery->Width();
        // The sink comes off the track while the subscriber's connection still exists. Then both
        // clients leave, and the events queued by that get 200 ms to run before the codecs are
        // timed.
        viewer->Detach();
        Leave(subscriber);
        Leave(publisher);
        RunEventsFor(std::chrono::milliseconds(200));

        const uint32_t encoded = sentEnd.encoded - sentStart.encoded;
        const uint32_t received = receivedEnd.received - receivedStart.received;
        const uint32_t decoded = receivedEnd.decoded - receivedStart.decoded;
        const uint32_t receiverDropped = receivedEnd.dropped - receivedStart.dropped;
        // A stage that handled no frames reports 0 instead of dividing by zero. Capture and the
        // two codec times are averages over the frames of their own stage.
        const double captureMs = captured ? captureWall * 1000 / double(captured) : 0;
        const double encodeMs = encoded ? (sentEnd.encodeSeconds - sentStart.encodeSeconds) * 1000 / encoded : 0;
        const double decodeMs = decoded ? (receivedEnd.decodeSeconds - receivedStart.decodeSeconds) * 1000 / decoded : 0;
        const auto latency = delivery->LatencyMs();
        const auto deliveryMs = delivery->DeliveryMs();
        const double latencyMedian = Percentile(latency, 0.5);
        const double deliveryMedian = Percentile(deliveryMs, 0.5);
        const double bitrate = double(sentEnd.bytes - sentStart.bytes) * 8 / seconds;

        // Run only after both clients have left, because it reads the CPU time of the whole
        // process and would otherwise charge the room's work to the codecs. It lasts ten seconds,
        // 300 frames.
        const CodecCost codecs = CodecsAlone(c, *picture, 10 * kFrameRate);
        // Per delivered frame; the codecs' share is what they cost alone for the frames they handled here
        // (an encoder that falls behind encodes fewer frames than were captured).
        const double perFrame = delivered ? 1000.0 / double(delivered) : 0;
        // CPU seconds to milliseconds per delivered frame: 30 CPU seconds over 600 frames are 50
        // ms.
        const double processCpuMs = cpu * perFrame;
        const double captureCpuMs = captured ? captureCpu * 1000 / double(captured) : 0;
        // With 20 ms to encode and 10 ms to decode, 600 frames each way cost 18 CPU seconds, or 30
        // ms per delivered frame.
        const double codecCpuMs = (codecs.encodeCpuMs * encoded + codecs.decodeCpuMs * decoded) / 1000.0 * perFrame;
        // What remains after capture and codecs is put down to the layer between them. It is a
        // difference of two separate runs, so it can come out negative when the codecs cost more
        // alone than in the room.
        const double layerCpuMs = processCpuMs - captureCpu * perFrame - codecCpuMs;

        auto& k = state.counters;
        k["cores"] = RTC::CpuInfo::DetectNumberOfCores();
        k["load_avg_1min"] = SystemLoad();
        k["received_width"] = width;
        k["capture_fps"] = double(captured) / seconds;
        k["encode_fps"] = double(encoded) / seconds;
        k["receive_fps"] = double(received) / seconds;
        k["decode_fps"] = double(decoded) / seconds;
        k["delivery_fps"] = double(delivered) / seconds;
        // The sender's own count; captured and not encoded also holds frames still waiting at the end.
        k["dropped_before_encode"] = sentEnd.dropped - sentStart.dropped;
        // Computed as double because the counts are unsigned: frames captured before the run but
        // encoded within it can make the difference negative, which would wrap around as an
        // integer. The same holds for dropped_in_transport.
        k["captured_not_encoded"] = double(captured) - encoded;
        k["key_frames_encoded"] = sentEnd.keyFrames - sentStart.keyFrames;
        k["dropped_in_transport"] = double(encoded) - received;
        k["dropped_by_receiver"] = receiverDropped;
        k["drained_run_encoded"] = drainedEnd.first.encoded - drainedStart.first.encoded;
        k["drained_run_lost_in_transport"] = double(drainedEnd.first.encoded - drainedStart.first.encoded)
            - double(drainedEnd.second.received - drainedStart.second.received);
        k["drained_run_packets_sent_less_received"] = double(drainedEnd.first.packets - drainedStart.first.packets)
            - double(drainedEnd.second.packets - drainedStart.second.packets);
        k["drained_run_retransmitted_received"] = double(drainedEnd.second.retransmitted - drainedStart.second.retransmitted);
        k["drained_run_udp_send_errors"] = double(drainedSendErrorsEnd - drainedSendErrorsStart);
        k["drained_run_packets_lost"] = double(drainedEnd.second.packetsLost - drainedStart.second.packetsLost);
        k["drained_run_nacks"] = double(drainedEnd.second.nacks - drainedStart.second.nacks);
        k["drained_run_key_frame_requests"] =
            double(drainedEnd.first.keyFrameRequests - drainedStart.first.keyFrameRequests);
        k["udp_receive_buffer_drops"] = double(udpDrops);
        k["capture_ms"] = captureMs;
        k["capture_cpu_ms"] = captureCpuMs;
        k["encode_ms"] = encodeMs;
        k["encode_cpu_ms_codec_alone"] = codecs.encodeCpuMs;
        // Not measured but left over: median latency less the other stages, so time spent waiting
        // in queues lands here too. With a latency of 60 ms and 3, 20, 10 and 1 ms for capture,
        // encode, decode and delivery, it gives 26 ms. It mixes medians with averages and is
        // therefore an estimate.
        k["send_and_receive_ms"] = latencyMedian - captureMs - encodeMs - decodeMs - deliveryMedian;
        k["decode_ms"] = decodeMs;
        k["decode_cpu_ms_codec_alone"] = codecs.decodeCpuMs;
        k["delivery_ms"] = deliveryMedian;
        k["latency_median_ms"] = latencyMedian;
        k["latency_p99_ms"] = Percentile(latency, 0.99);
        k["rss_start_mb"] = memoryStart.currentMb;
        k["rss_end_mb"] = memoryEnd.currentMb;
        k["picture_allocations_per_frame"] = delivered ? double(allocations) / double(delivered) : 0;
        k["bitrate_mbps"] = bitrate / 1e6;
        // Negative when less was sent than configured: 24 Mbit/s against 25 gives -4.
        k["bitrate_error_percent"] = (bitrate - c.bitrate) * 100.0 / c.bitrate;
        k["codec_alone_mbps"] = codecs.mbps;
        k["transport_mbps"] = double(sentEnd.transportBytes - sentStart.transportBytes) * 8 / seconds / 1e6;
        k["process_cpu_ms_per_frame"] = processCpuMs;
        k["codecs_cpu_ms_per_frame"] = codecCpuMs;
        k["layer_cpu_ms_per_frame"] = layerCpuMs;
        k["layer_cpu_percent_of_codecs"] = codecCpuMs > 0 ? layerCpuMs * 100 / codecCpuMs : 0;
    }
    VideoRoom::Instance()->Terminate();
}
// The range includes its last value, hence the size less one. A single iteration is enough, as it
// holds the full timed run, and the counters are assigned rather than summed, so a second one
// would overwrite the first.
BENCHMARK(MediaPath)->DenseRange(0, int(std::size(kCases)) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return Halvoren::Bench::RunRoomBenchmarks(argc, argv);
}
