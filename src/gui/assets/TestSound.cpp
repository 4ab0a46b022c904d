// Writes the speaker test's sound: a short two-note chime, 48 kHz 16-bit stereo PCM in a WAV file.
// Made at build time, so the library carries no recorded audio of anybody's.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s output.wav\n", argv[0]);
        return 2;
    }
    constexpr uint32_t kRate = 48000;
    constexpr uint16_t kChannels = 2;
    constexpr double kSeconds = 1.5;
    constexpr double kPi = 3.14159265358979323846;
    const uint32_t frames = uint32_t(kRate * kSeconds);
    std::vector<uint8_t> samples;
    for (uint32_t n = 0; n < frames; ++n) {
        const double t = double(n) / kRate;
        // A5 then E6, each struck and fading, the second over the tail of the first.
        auto note = [t](double start, double frequency) {
            if (t < start)
                return 0.0;
            const double s = t - start;
            return std::sin(2 * kPi * frequency * s) * std::exp(-3.0 * s) * std::min(1.0, s * 200);
        };
        const double fadeOut = std::min(1.0, (kSeconds - t) * 20);
        const double value = 0.35 * (note(0.0, 880.0) + note(0.25, 1318.51)) * fadeOut;
        const auto sample = uint16_t(int16_t(std::lround(std::clamp(value, -1.0, 1.0) * 32767)));
        for (int c = 0; c < kChannels; ++c)
            Put(samples, sample, 2);
    }
    std::vector<uint8_t> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    Put(file, uint32_t(36 + samples.size()), 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(file, 16, 4);
    Put(file, 1, 2); // PCM
    Put(file, kChannels, 2);
    Put(file, kRate, 4);
    Put(file, kRate * kChannels * 2, 4);
    Put(file, kChannels * 2, 2);
    Put(file, 16, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Put(file, uint32_t(samples.size()), 4);
    file.insert(file.end(), samples.begin(), samples.end());
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
        std::perror(argv[1]);
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
