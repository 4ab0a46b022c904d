/*
 * Measures how well the FFmpeg noise suppressor cleans synthetic speech, and checks how it stores
 * the model file its filter graph needs. The helpers build speech and noise, run the mix through
 * the suppressor in 10 ms blocks and compare the signal-to-noise ratio before and after. The
 * fixture points TMPDIR at a directory named after the test, because the model path is derived
 * from it. The remaining tests cover file permissions, reuse of the graph, refused folders and two
 * threads writing at once.
 */
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "audio/FFmpegNoiseSuppressor.h"
#include "audio/NoiseSuppressionModels.h"
#include "log/Logger.h"
#include "support/LogTail.h"
#include "support/TestHome.h"

using namespace Halvoren;
using Halvoren::Test::CountLogLines;
namespace fs = std::filesystem;

namespace {

// Speech from espeak-ng at the given rate, mono s16.
std::vector<float> MakeSpeech(int rate)
{
    const std::string dir = Halvoren::Test::TestHome();
    const std::string wav = dir + "/speech.wav";
    const std::string raw = dir + "/speech-" + std::to_string(rate) + ".raw";
    const std::string speak = "espeak-ng -w " + wav
                              + " 'The quick brown fox jumps over the lazy dog. Every room carries sound to the "
                                "people who listen, and noise must stay out of it. Please check the level of "
                                "your microphone before the session begins.'";
    const std::string convert =
        "ffmpeg -loglevel error -y -i " + wav + " -ar " + std::to_string(rate) + " -ac 1 -f s16le " + raw;
    EXPECT_EQ(std::system(speak.c_str()), 0);
    EXPECT_EQ(std::system(convert.c_str()), 0);
    std::ifstream in(raw, std::ios::binary);
    std::vector<float> speech(static_cast<size_t>(rate) / 2, 0.0f); // half a second of lead-in
    int16_t sample;
    // Reads one little-endian 16-bit sample at a time and scales it to [-1, 1); the loop ends when
    // no full sample is left.
    while (in.read(reinterpret_cast<char*>(&sample), 2))
        speech.push_back(sample / 32768.0f);
    return speech;
}

// Stationary noise scaled to the given signal-to-noise ratio; pink by a three-pole filter.
std::vector<float> MakeNoise(const std::vector<float>& speech, double snrDB, bool pink)
{
    // Seeded with a constant, so the noise is the same on every run and the gains can be compared.
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<float> noise(speech.size());
    float b0 = 0, b1 = 0, b2 = 0;
    for (float& value : noise) {
        const float white = gauss(random);
        if (pink) {
            // Three smoothers with long, medium and short memory are summed with a little white
            // noise. Their states b0 to b2 must persist from sample to sample, as the memory is
            // what lifts the low frequencies.
            b0 = 0.99765f * b0 + white * 0.0990460f;
            b1 = 0.96300f * b1 + white * 0.2965164f;
            b2 = 0.57000f * b2 + white * 1.0526913f;
            value = b0 + b1 + b2 + white * 0.1848f;
        } else {
            value = white;
        }
    }
    double speechEnergy = 0, noiseEnergy = 0;
    for (size_t i = 0; i < speech.size(); ++i) {
        speechEnergy += speech[i] * speech[i];
        noiseEnergy += noise[i] * noise[i];
    }
    // Energy grows with the square of the amplitude, hence the root. With speech energy 4, noise
    // energy 1 and 0 dB the scale is 2, which brings the noise to 4 as well; at 5 dB it would end
    // up at 4 / 3.16.
    const double scale = std::sqrt(speechEnergy / noiseEnergy / std::pow(10.0, snrDB / 10.0));
    for (float& value : noise)
        value = static_cast<float>(value * scale);
    return noise;
}

// Scale-invariant signal-to-noise ratio of y against the clean reference, y delayed by lag, over
// count samples from begin (all when count is 0).
double SignalToNoise(const std::vector<float>& reference, const std::vector<float>& y, size_t lag,
                     size_t begin = 0, size_t count = 0)
{
    // The lag must not exceed y's length, since the unsigned subtraction would wrap. The minimum
    // matters because y may be shorter than the reference when only whole blocks were processed.
    const size_t end = count ? begin + count : std::min(reference.size(), y.size() - lag);
    double cross = 0, power = 0;
    for (size_t i = begin; i < end; ++i) {
        cross += reference[i] * y[i + lag];
        power += reference[i] * reference[i];
    }
    // The least-squares factor that fits the reference to y, so a mere change of level does not
    // count as noise. If y is exactly half the reference, alpha is 0.5 and the error is 0.
    const double alpha = cross / power;
    double signal = 0, error = 0;
    for (size_t i = begin; i < end; ++i) {
        const double target = alpha * reference[i];
        signal += target * target;
        error += (y[i + lag] - target) * (y[i + lag] - target);
    }
    return 10.0 * std::log10(signal / error);
}

// Runs speech + noise through the suppressor in 10 ms blocks (the same signal on every channel)
// and returns the SNR gain in dB.
double MeasureGain(int rate, int channels, double snrDB, bool pink)
{
    const std::vector<float> speech = MakeSpeech(rate);
    const std::vector<float> noise = MakeNoise(speech, snrDB, pink);
    const size_t frames = static_cast<size_t>(rate) / 100;
    // Integer division drops an incomplete last block, so the outputs can be slightly shorter than
    // the speech.
    const size_t blocks = speech.size() / frames;
    std::vector<float> noisy(blocks * frames), output(blocks * frames);
    FFmpegNoiseSuppressor suppressor;
    std::vector<int16_t> block(frames * static_cast<size_t>(channels));
    for (size_t b = 0; b < blocks; ++b) {
        for (size_t f = 0; f < frames; ++f) {
            const float mixed = speech[b * frames + f] + noise[b * frames + f];
            noisy[b * frames + f] = mixed;
            // Clamped before scaling, because speech plus noise can exceed full scale and would
            // not fit into 16 bits.
            const auto value = static_cast<int16_t>(std::lround(std::clamp(mixed, -1.0f, 1.0f) * 32767));
            for (int c = 0; c < channels; ++c)
                block[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] = value;
        }
        // The block is processed in place, so the loop after it reads the cleaned samples from the
        // same buffer.
        EXPECT_TRUE(suppressor.ProcessAudio(block.data(), rate, channels)) << b;
        // One channel is enough to judge, as all of them were given the same signal.
        for (size_t f = 0; f < frames; ++f)
            output[b * frames + f] = block[f * static_cast<size_t>(channels)] / 32768.0f;
    }
    const double before = SignalToNoise(speech, noisy, 0);
    // The filter's delay, found on one second of speech, then the ratio over all of it.
    size_t delay = 0;
    double best = -100;
    // Tries each delay below 50 ms, which is 2400 lags at 48 kHz, and keeps the one with the best
    // ratio. Without this alignment the filter's delay would be counted as error.
    for (size_t lag = 0; lag < static_cast<size_t>(rate) / 20; ++lag) {
        // The window is the second from 1 s to 2 s, past the half second of silent lead-in. Its
        // fixed length keeps the search short and compares every lag over the same samples.
        const double value = SignalToNoise(speech, output, lag, static_cast<size_t>(rate), static_cast<size_t>(rate));
        if (value > best) {
            best = value;
            delay = lag;
        }
    }
    const double after = SignalToNoise(speech, output, delay);
    std::cout << rate << " Hz, " << channels << " ch, " << (pink ? "pink" : "white") << " noise: SNR " << before
              << " dB -> " << after << " dB (+" << after - before << " dB)" << std::endl;
    return after - before;
}

} // namespace

class FFmpegNoiseSuppressorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A temporary directory of this test's own, so that the shared one is never touched.
        temp = Halvoren::Test::TestHome() + "/tmp-" + testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(temp);
        // Has to be set before a test asks for ModelFilePath or processes its first block.
        setenv("TMPDIR", temp.c_str(), 1);
        LOG(Logger::Info, "Test", "start");
    }
    void TearDown() override { unsetenv("TMPDIR"); }

    std::string temp;
};

TEST_F(FFmpegNoiseSuppressorTest, SuppressesStationaryNoiseInSpeech)
{
    struct Case {
        int rate;
        int channels;
        double snrDB;
        bool pink;
    };
    // At 44.1 kHz the graph converts around the network and back. White noise alone would not show
    // that the network runs there: a plain low-pass filter takes enough of it out of speech too.
    const Case cases[] = {{48000, 1, 0.0, false}, {48000, 1, 5.0, true}, {44100, 2, 0.0, false}, {44100, 2, 5.0, true}};
    // A gain of 3 dB means that the noise energy relative to the speech is about halved; each case
    // has to reach it by itself.
    for (const Case& c : cases)
        EXPECT_GE(MeasureGain(c.rate, c.channels, c.snrDB, c.pink), 3.0)
            << c.rate << " Hz, " << c.channels << " ch, " << (c.pink ? "pink" : "white");
}

TEST_F(FFmpegNoiseSuppressorTest, WritesTheModelPrivatelyOncePerGraph)
{
    FFmpegNoiseSuppressor suppressor;
    std::vector<int16_t> block(960, 100);
    EXPECT_FALSE(suppressor.ProcessAudio(block.data(), 0, 2));
    // 99 Hz leaves no whole frame in 10 ms, as 99 / 100 is 0 in integers.
    EXPECT_FALSE(suppressor.ProcessAudio(block.data(), 99, 2));
    EXPECT_FALSE(suppressor.ProcessAudio(nullptr, 48000, 2));

    const std::string path = FFmpegNoiseSuppressor::ModelFilePath();
    EXPECT_EQ(fs::path(path).filename(), "halvoren_arnndn_std.rnnn");
    // The file sits in a folder of its own directly below TMPDIR, so two steps up lead back to it.
    EXPECT_EQ(fs::path(path).parent_path().parent_path(), fs::path(temp));
    ASSERT_TRUE(suppressor.ProcessAudio(block.data(), 48000, 2)) << "48 kHz stereo: 480 frames, 1920 bytes";
    struct stat folder {}, file {};
    ASSERT_EQ(stat(fs::path(path).parent_path().c_str(), &folder), 0);
    // The mask strips the file type from st_mode; what remains must grant access to the owner
    // alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &file), 0);
    std::ifstream in(path, std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, NoiseSuppressionModels::GetArnndnStdModel());
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 22);

    ASSERT_TRUE(suppressor.ProcessAudio(block.data(), 48000, 2));
    // The inode tells whether the file was replaced: an equal number means that the second block
    // wrote no new file.
    struct stat again {};
    ASSERT_EQ(stat(path.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, file.st_ino) << "the graph is reused";
    std::vector<int16_t> mono(480, 100);
    ASSERT_TRUE(suppressor.ProcessAudio(mono.data(), 48000, 1));
    ASSERT_EQ(stat(path.c_str(), &again), 0);
    // A new inode also shows that the file is replaced and not rewritten in place, so a reader
    // that has the old one open keeps its content.
    EXPECT_NE(again.st_ino, file.st_ino) << "a new channel count builds and writes again";
}

TEST_F(FFmpegNoiseSuppressorTest, RefusesAPlantedLinkAndAnUnwritableFolder)
{
    // The path is known before a suppressor has created anything, so a link can be put where the
    // folder would go.
    const fs::path folder = fs::path(FFmpegNoiseSuppressor::ModelFilePath()).parent_path();
    const fs::path elsewhere = fs::path(temp) / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, folder);

    FFmpegNoiseSuppressor suppressor;
    std::vector<int16_t> block(480, 1234);
    // Each attempt fails afresh and logs its own line, which the count of 3 below confirms; the
    // caller's samples survive every time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(suppressor.ProcessAudio(block.data(), 48000, 1));
        EXPECT_EQ(block[100], 1234) << "passed through unchanged";
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing written through the link";
    EXPECT_EQ(CountLogLines("Failed to write model file to " + FFmpegNoiseSuppressor::ModelFilePath()), 3);

    const std::string file = temp + "/plain-file";
    std::ofstream(file) << "x";
    // TMPDIR now names a regular file, so no folder can be created beneath it.
    setenv("TMPDIR", file.c_str(), 1);
    EXPECT_FALSE(suppressor.ProcessAudio(block.data(), 48000, 1));
    EXPECT_EQ(block[100], 1234);
}

TEST_F(FFmpegNoiseSuppressorTest, ConcurrentGraphsReadWholeModels)
{
    // Every pass builds a new suppressor and with it a new graph, so each thread writes the model
    // 15 times to the same path. The offset makes the threads alternate between mono and stereo in
    // opposite order; 960 samples are enough for either.
    auto run = [](int offset) {
        int built = 0;
        for (int i = 0; i < 15; ++i) {
            FFmpegNoiseSuppressor suppressor;
            std::vector<int16_t> block(960, 0);
            // The bool adds 1 for each block processed, so 15 means that no graph failed.
            built += suppressor.ProcessAudio(block.data(), 48000, 1 + (i + offset) % 2);
        }
        return built;
    };
    int first = 0, second = 0;
    std::thread other([&] { second = run(1); });
    first = run(0);
    // The join comes before second is read, as the other thread writes it without a lock.
    other.join();
    EXPECT_EQ(first, 15);
    EXPECT_EQ(second, 15);
}
