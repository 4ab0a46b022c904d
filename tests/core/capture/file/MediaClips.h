#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <mutex>
#include <string>

namespace Halvoren::Test {

inline bool RunFFmpeg(const QStringList& arguments, const QString& standardOutput = {})
{
    QProcess process;
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput);
    process.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"} + arguments);
    if (!process.waitForFinished(180000) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// The test media, made by ffmpeg once per test process in a temporary folder. Pictures are
// testsrc2 (moving, so every frame differs); tones are sine waves.
struct MediaClip {
    const char* name;
    QStringList arguments; // everything between the inputs and the output file
    bool piped = false;    // written through a pipe: the muxer cannot go back to write a duration
};

inline const std::map<std::string, MediaClip>& MediaClips()
{
    static const std::map<std::string, MediaClip> clips = {
        // 10 s of H.264 at 25 frame/s with a key frame every second, AAC stereo at 44.1 kHz.
        {"h264_aac.mp4",
         {"h264_aac.mp4",
          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=44100:duration=10", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
           "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-movflags", "+faststart"}}},
        // As a camera or an editor writes it: x264's own choices, so B-frames and a single key frame in
        // its 10 s (at 0), with AAC sound.
        {"one_key_frame.mp4",
         {"one_key_frame.mp4",
          {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=10", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=48000:duration=10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
           "-ac", "2"}}},
        {"video_only.mp4",
         {"video_only.mp4",
          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4", "-c:v", "libx264", "-preset",
           "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"}}},
        {"piped.mkv",
         {"piped.mkv",
          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-c:v", "libx264", "-preset",
           "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-f", "matroska"},
          true}},
        {"hevc10.mkv",
         {"hevc10.mkv",
          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "libx265", "-preset",
           "ultrafast", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020",
           "-color_trc", "smpte2084", "-colorspace", "bt2020nc"}}},
        // MPEG-TS starts its clock near 1.4 s.
        {"start.ts",
         {"start.ts",
          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=8", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=48000:duration=8", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
           "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-f", "mpegts"}}},
        // Two seconds of MPEG-TS, for playing to the end again and again.
        {"loop.ts",
         {"loop.ts",
          {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
           "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-f", "mpegts"}}},
        {"loop.mp4",
         {"loop.mp4",
          {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-c:v", "libx264", "-preset",
           "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"}}},
        {"surround71.mkv",
         {"surround71.mkv",
          {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
           "yuv420p", "-c:a", "aac", "-af", "aformat=channel_layouts=7.1"}}},
        {"surround51_96k.mkv",
         {"surround51_96k.mkv",
          {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=96000:duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
           "yuv420p", "-c:a", "aac", "-af", "aformat=channel_layouts=5.1"}}},
        // The source modal's probes: a 10-bit 4:2:2 picture at 24000/1001 with 5.1 sound at 48 kHz, a
        // 2.39:1 picture without sound, and a 120 frame/s picture; one second each.
        {"uhd_422_10bit_51.mov",
         {"uhd_422_10bit_51.mov",
          {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=24000/1001:duration=1", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=48000:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
           "yuv422p10le", "-c:a", "aac", "-af", "aformat=channel_layouts=5.1"}}},
        {"wide_silent.mp4",
         {"wide_silent.mp4",
          {"-f", "lavfi", "-i", "testsrc2=size=1280x536:rate=25:duration=1", "-c:v", "libx264", "-preset",
           "ultrafast", "-pix_fmt", "yuv420p"}}},
        {"fast120.mp4",
         {"fast120.mp4",
          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=120:duration=1", "-c:v", "libx264", "-preset",
           "ultrafast", "-pix_fmt", "yuv420p"}}},
        // Ten minutes at a low size and rate, a key frame every 5 s: the thumbnail strip.
        {"long600.mp4",
         {"long600.mp4",
          {"-f", "lavfi", "-i", "testsrc2=size=96x64:rate=5:duration=600", "-c:v", "libx264", "-preset",
           "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"}}},
    };
    return clips;
}

// The clip's path, made on first use.
inline std::string MediaClipPath(const std::string& name)
{
    // In the test process's home, which goes with the process however it ends.
    static QTemporaryDir folder(QDir::homePath() + "/clips-XXXXXX");
    static std::mutex mutex;
    static std::map<std::string, std::string> made;
    std::lock_guard lock(mutex);
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const MediaClip& clip = MediaClips().at(name);
    const QString path = folder.filePath(QString::fromUtf8(clip.name));
    const bool ok = clip.piped ? RunFFmpeg(clip.arguments + QStringList{"pipe:1"}, path)
                               : RunFFmpeg(clip.arguments + QStringList{path});
    if (!ok)
        return {};
    made[name] = path.toStdString();
    return made[name];
}

// The first bytes of a clip only: a file cut short, which no reader can open.
inline std::string TruncatedClipPath(const std::string& name, qint64 bytes = 600)
{
    const std::string whole = MediaClipPath(name);
    if (whole.empty())
        return {};
    const QString path = QString::fromStdString(whole) + QStringLiteral(".truncated");
    QFile in(QString::fromStdString(whole)), out(path);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    out.write(in.read(bytes));
    return path.toStdString();
}

} // namespace Halvoren::Test
