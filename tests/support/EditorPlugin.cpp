// Plays an editing application's plug-in from its own process: it creates and writes the four
// shared-memory channels of a source, one command a line on stdin, and answers each with one line
// ("ok ..." or "error ...") so that the test drives it step by step. It writes records as a plug-in
// does (writing set, record and payload, a higher stamp, writing cleared) and, when told, as a
// misbehaving one would: torn writes left half done, raw bytes anywhere in a header, short objects.
//
//   open ID CHANNEL SIZE                  create (or reuse) and map /ID_CHANNEL at SIZE bytes
//   metadata STAMP W H FOURCC RATE VIDEO AUDIO HZ CH PRIM TRC MAT FULL
//   video STAMP FOURCC W H ROWBYTES SEED [MODE [TIME]]   payload from EditorPluginPattern
//   audio STAMP FORMAT CH FRAMES HZ SEED [MODE [TIME]]
//   tone STAMP CH FRAMES HZ FIRSTFRAME    s16 interleaved sine at 1 kHz
//   hold CHANNEL / release CHANNEL       set or clear writing and leave it so
//   torn CHANNEL STAMP                   a new stamp with writing left set
//   poke CHANNEL OFFSET HEX              raw bytes, no protocol
//   control                              the control record, as hex
//   follow STAMP SEED                    one video frame in the FourCC and size the control asks
//   churn FIRST LAST FOURCC W H ROWBYTES frames as fast as it can, each filled with its stamp's low byte
//   play SECONDS W H HZ                  plays: 25 BGRA frames a second and a stereo s16 tone of HZ,
//                                        in segments of one frame's samples, paced by the clock
//   bars STAMP W H                       BGRA, top half white, bottom half black; H < 0 stores it bottom row first
//   tonep STAMP CH FRAMES HZ FIRSTFRAME   s16 planar: the tone in channel 0, silence in the others
//   truncate CHANNEL SIZE / unlink / quit
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EditorPluginPattern.h"

namespace {

struct Channel {
    std::string name;
    unsigned char* mapping = nullptr;
    size_t size = 0;
};

std::string sourceId;
std::map<std::string, Channel> channels;
// Channel layouts of the writer's side: offsets as the reader expects them.
constexpr size_t kVideoPayload = 264;
constexpr size_t kAudioPayload = 136;

template <typename T>
void Put(unsigned char* base, size_t offset, T value)
{
    std::memcpy(base + offset, &value, sizeof(T));
}

uint32_t FourCC(const std::string& text)
{
    uint32_t code = 0;
    for (size_t i = 0; i < 4 && i < text.size(); ++i)
        code |= uint32_t(uint8_t(text[i])) << (8 * i);
    return code;
}

std::string FourCCText(uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += char(code >> (8 * i));
    return text;
}

void Begin(unsigned char* base)
{
    __atomic_store_n(base + 1, uint8_t(1), __ATOMIC_SEQ_CST);
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void Publish(unsigned char* base, int64_t stamp)
{
    // A full fence: large memsets use non-temporal stores, which a release fence does not order
    // before the stamp on x86.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    __atomic_store_n(reinterpret_cast<int64_t*>(base + 8), stamp, __ATOMIC_RELEASE);
    __atomic_store_n(base + 1, uint8_t(0), __ATOMIC_RELEASE);
}

Channel* Find(const std::string& name)
{
    const auto it = channels.find(name);
    return it == channels.end() ? nullptr : &it->second;
}

std::string Open(std::istringstream& in)
{
    std::string channel;
    size_t size = 0;
    in >> sourceId >> channel >> size;
    const std::string name = "/" + sourceId + "_" + channel;
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return "error shm_open";
    struct stat status {};
    fstat(fd, &status);
    if (size_t(status.st_size) != size && ftruncate(fd, off_t(size)) != 0) {
        close(fd);
        return "error ftruncate";
    }
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (mapping == MAP_FAILED)
        return "error mmap";
    if (auto* old = Find(channel))
        munmap(old->mapping, old->size);
    channels[channel] = {name, static_cast<unsigned char*>(mapping), size};
    return "ok";
}

std::string Metadata(std::istringstream& in)
{
    Channel* c = Find("metadata");
    if (!c)
        return "error not open";
    int64_t stamp = 0;
    int width = 0, height = 0, video = 0, audio = 0, hz = 0, ch = 0, prim = 0, trc = 0, mat = 0, full = 0;
    std::string fourcc;
    float rate = 0;
    in >> stamp >> width >> height >> fourcc >> rate >> video >> audio >> hz >> ch >> prim >> trc >> mat >> full;
    unsigned char* b = c->mapping;
    Begin(b);
    Put<uint8_t>(b, 0, 1);
    Put<int32_t>(b, 0x10, 7);
    Put<uint8_t>(b, 0x14, uint8_t(video));
    Put<int32_t>(b, 0x18, height);
    Put<int32_t>(b, 0x1C, width);
    Put<uint32_t>(b, 0x20, FourCC(fourcc));
    Put<float>(b, 0x24, rate);
    Put<uint8_t>(b, 0x2C, uint8_t(prim));
    Put<uint8_t>(b, 0x2D, uint8_t(trc));
    Put<uint8_t>(b, 0x2E, uint8_t(mat));
    Put<uint8_t>(b, 0x2F, uint8_t(full));
    Put<uint8_t>(b, 0x30, uint8_t(audio));
    Put<int32_t>(b, 0x34, hz);
    Put<uint8_t>(b, 0x38, uint8_t(ch));
    Publish(b, stamp);
    return "ok";
}

void VideoHeader(unsigned char* b, uint32_t fourcc, int width, int height, int rowBytes, int mode, float time)
{
    Put<uint8_t>(b, 0, 1);
    Put<float>(b, 0x10, time);
    Put<float>(b, 0x14, 0.0f);
    Put<int32_t>(b, 0x18, height);
    Put<int32_t>(b, 0x1C, width);
    Put<int32_t>(b, 0x20, rowBytes);
    Put<uint32_t>(b, 0x24, fourcc);
    Put<float>(b, 0x28, 25.0f);
    Put<uint8_t>(b, 0x30, 1);
    Put<uint8_t>(b, 0x31, 1);
    Put<uint8_t>(b, 0x32, 1);
    // RGB pictures are full range, Y'CbCr ones limited.
    Put<uint8_t>(b, 0x33, fourcc == FourCC("BGRA") || fourcc == FourCC("RX30") ? 1 : 0);
    Put<uint8_t>(b, 0x68, uint8_t(mode));
}

std::string Video(int64_t stamp, uint32_t fourcc, int width, int height, int rowBytes, int seed, int mode, float time)
{
    Channel* c = Find("video");
    if (!c)
        return "error not open";
    const size_t payload = size_t(std::abs(height)) * size_t(rowBytes);
    if (kVideoPayload + payload > c->size)
        return "error too large";
    unsigned char* b = c->mapping;
    Begin(b);
    VideoHeader(b, fourcc, width, height, rowBytes, mode, time);
    Halvoren::Test::FillEditorPattern(b + kVideoPayload, payload, seed);
    Publish(b, stamp);
    return "ok";
}

std::string Audio(int64_t stamp, int format, int channelCount, int frames, int hz, const unsigned char* samples,
                  int seed, int mode, float time)
{
    Channel* c = Find("audio");
    if (!c)
        return "error not open";
    const size_t bytes = size_t(channelCount) * size_t(frames) * ((format == 1 || format == 4) ? 2 : 4);
    if (kAudioPayload + bytes > c->size)
        return "error too large";
    unsigned char* b = c->mapping;
    Begin(b);
    Put<uint8_t>(b, 0, 1);
    Put<float>(b, 0x10, time);
    Put<int32_t>(b, 0x18, hz);
    Put<int32_t>(b, 0x1C, frames);
    Put<uint8_t>(b, 0x20, uint8_t(channelCount));
    Put<uint8_t>(b, 0x21, uint8_t(format));
    Put<uint8_t>(b, 0x68, uint8_t(mode)); // the mode byte sits where the video header has it
    if (samples)
        std::memcpy(b + kAudioPayload, samples, bytes);
    else
        Halvoren::Test::FillEditorPattern(b + kAudioPayload, bytes, seed);
    Publish(b, stamp);
    return "ok";
}

std::string Control()
{
    Channel* c = Find("control");
    if (!c)
        return "error not open";
    std::string hex = "ok ";
    char byte[3];
    for (size_t i = 0; i < 136; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", c->mapping[i]);
        hex += byte;
    }
    return hex;
}

std::string Follow(int64_t stamp, int seed)
{
    Channel* control = Find("control");
    Channel* metadata = Find("metadata");
    if (!control || !metadata)
        return "error not open";
    uint32_t fourcc = 0;
    int width = 0, height = 0;
    std::memcpy(&height, control->mapping + 0x14, 4);
    std::memcpy(&width, control->mapping + 0x18, 4);
    std::memcpy(&fourcc, control->mapping + 0x1C, 4);
    if (width <= 0 || height <= 0) {
        std::memcpy(&height, metadata->mapping + 0x18, 4);
        std::memcpy(&width, metadata->mapping + 0x1C, 4);
    }
    const int rowBytes = Halvoren::Test::EditorRowBytes(fourcc, width);
    if (rowBytes <= 0)
        return "error format " + FourCCText(fourcc);
    const std::string result = Video(stamp, fourcc, width, height, rowBytes, seed, 1, 0.0f);
    if (result != "ok")
        return result;
    return "ok " + FourCCText(fourcc) + " " + std::to_string(width) + " " + std::to_string(height) + " " +
           std::to_string(rowBytes);
}

std::string Poke(std::istringstream& in)
{
    std::string channel, hex;
    size_t offset = 0;
    in >> channel >> offset >> hex;
    Channel* c = Find(channel);
    if (!c || offset + hex.size() / 2 > c->size)
        return "error";
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        c->mapping[offset + i / 2] = uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16));
    return "ok";
}

std::string Run(const std::string& line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "open")
        return Open(in);
    if (command == "metadata")
        return Metadata(in);
    if (command == "video") {
        int64_t stamp = 0;
        std::string fourcc;
        int width = 0, height = 0, rowBytes = 0, seed = 0, mode = 1;
        float time = 0;
        in >> stamp >> fourcc >> width >> height >> rowBytes >> seed;
        in >> mode >> time;
        return Video(stamp, FourCC(fourcc), width, height, rowBytes, seed, mode, time);
    }
    if (command == "audio") {
        int64_t stamp = 0;
        int format = 0, ch = 0, frames = 0, hz = 0, seed = 0, mode = 1;
        float time = 0;
        in >> stamp >> format >> ch >> frames >> hz >> seed;
        in >> mode >> time;
        return Audio(stamp, format, ch, frames, hz, nullptr, seed, mode, time);
    }
    if (command == "tone") {
        int64_t stamp = 0;
        int ch = 0, frames = 0, hz = 0;
        long long first = 0;
        in >> stamp >> ch >> frames >> hz >> first;
        std::string samples(size_t(ch) * size_t(frames) * 2, '\0');
        auto* s = reinterpret_cast<int16_t*>(samples.data());
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < ch; ++c)
                s[f * ch + c] = int16_t(std::lround(8000.0 * std::sin(2 * M_PI * 1000.0 * double(first + f) / hz)));
        return Audio(stamp, 1, ch, frames, hz, reinterpret_cast<const unsigned char*>(samples.data()), 0, 1,
                     float(first) / float(hz));
    }
    if (command == "hold" || command == "release" || command == "torn") {
        std::string channel;
        in >> channel;
        Channel* c = Find(channel);
        if (!c)
            return "error not open";
        if (command == "release") {
            __atomic_store_n(c->mapping + 1, uint8_t(0), __ATOMIC_RELEASE);
            return "ok";
        }
        Begin(c->mapping);
        if (command == "torn") {
            int64_t stamp = 0;
            in >> stamp;
            __atomic_store_n(reinterpret_cast<int64_t*>(c->mapping + 8), stamp, __ATOMIC_RELEASE);
        }
        return "ok";
    }
    if (command == "poke")
        return Poke(in);
    if (command == "control")
        return Control();
    if (command == "follow") {
        int64_t stamp = 0;
        int seed = 0;
        in >> stamp >> seed;
        return Follow(stamp, seed);
    }
    if (command == "play") {
        int seconds = 0, width = 0, height = 0, hz = 0;
        in >> seconds >> width >> height >> hz;
        Channel* video = Find("video");
        if (!video || !Find("audio") || kVideoPayload + size_t(width) * height * 4 > video->size)
            return "error";
        const auto start = std::chrono::steady_clock::now();
        std::string samples(1920 * 2 * 2, '\0');
        auto* s = reinterpret_cast<int16_t*>(samples.data());
        for (int frame = 0; frame < seconds * 25; ++frame) {
            Begin(video->mapping);
            VideoHeader(video->mapping, FourCC("BGRA"), width, height, width * 4, 1, float(frame) / 25.0f);
            // A bright bar moving down a grey picture.
            for (int row = 0; row < height; ++row) {
                const uint8_t value = (row + frame * 4) % height < height / 8 ? 230 : 90;
                std::memset(video->mapping + kVideoPayload + size_t(row) * width * 4, value, size_t(width) * 4);
            }
            Publish(video->mapping, frame + 1);
            for (int i = 0; i < 1920; ++i)
                s[2 * i] = s[2 * i + 1] =
                    int16_t(std::lround(8000.0 * std::sin(2 * M_PI * hz * double(frame * 1920 + i) / 48000.0)));
            Audio(frame + 1, 1, 2, 1920, 48000, reinterpret_cast<const unsigned char*>(samples.data()), 0, 1,
                  float(frame) / 25.0f);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * (frame + 1)));
        }
        return "ok";
    }
    if (command == "bars") {
        int64_t stamp = 0;
        int width = 0, height = 0;
        in >> stamp >> width >> height;
        Channel* c = Find("video");
        const int rows = std::abs(height);
        if (!c || kVideoPayload + size_t(rows) * width * 4 > c->size)
            return "error";
        Begin(c->mapping);
        VideoHeader(c->mapping, FourCC("BGRA"), width, height, width * 4, 1, 0.0f);
        for (int row = 0; row < rows; ++row) {
            // Row `row` of storage is picture row `row`, or row rows - 1 - row when stored bottom first.
            const int pictureRow = height < 0 ? rows - 1 - row : row;
            const uint8_t value = pictureRow < rows / 2 ? 255 : 0;
            uint8_t* pixels = c->mapping + kVideoPayload + size_t(row) * width * 4;
            for (int x = 0; x < width; ++x)
                pixels[4 * x] = pixels[4 * x + 1] = pixels[4 * x + 2] = value, pixels[4 * x + 3] = 255;
        }
        Publish(c->mapping, stamp);
        return "ok";
    }
    if (command == "tonep") {
        int64_t stamp = 0;
        int ch = 0, frames = 0, hz = 0;
        long long first = 0;
        in >> stamp >> ch >> frames >> hz >> first;
        std::string samples(size_t(ch) * size_t(frames) * 2, '\0');
        auto* s = reinterpret_cast<int16_t*>(samples.data());
        for (int f = 0; f < frames; ++f)
            s[f] = int16_t(std::lround(8000.0 * std::sin(2 * M_PI * 1000.0 * double(first + f) / hz)));
        return Audio(stamp, 4, ch, frames, hz, reinterpret_cast<const unsigned char*>(samples.data()), 0, 1,
                     float(first) / float(hz));
    }
    if (command == "churn") {
        int64_t first = 0, last = 0;
        std::string fourcc;
        int width = 0, height = 0, rowBytes = 0;
        in >> first >> last >> fourcc >> width >> height >> rowBytes;
        Channel* c = Find("video");
        const size_t payload = size_t(std::abs(height)) * size_t(rowBytes);
        if (!c || kVideoPayload + payload > c->size)
            return "error";
        for (int64_t stamp = first; stamp <= last; ++stamp) {
            Begin(c->mapping);
            VideoHeader(c->mapping, FourCC(fourcc), width, height, rowBytes, 1, 0.0f);
            std::memset(c->mapping + kVideoPayload, int(stamp & 0xff), payload);
            Publish(c->mapping, stamp);
        }
        return "ok";
    }
    if (command == "truncate") {
        std::string channel;
        size_t size = 0;
        in >> channel >> size;
        Channel* c = Find(channel);
        if (!c)
            return "error not open";
        const int fd = shm_open(c->name.c_str(), O_RDWR, 0600);
        const bool done = fd >= 0 && ftruncate(fd, off_t(size)) == 0;
        if (fd >= 0)
            close(fd);
        return done ? "ok" : "error truncate";
    }
    if (command == "unlink") {
        for (const char* channel : {"metadata", "control", "video", "audio"})
            shm_unlink(("/" + sourceId + "_" + channel).c_str());
        return "ok";
    }
    return "error unknown command " + command;
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit")
            break;
        std::cout << Run(line) << std::endl;
    }
    return 0;
}
