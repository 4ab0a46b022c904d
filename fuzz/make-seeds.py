#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora under fuzz/corpus from the tests' own fixtures: the texts the
tests hand to each reader (their string literals), the tests' SDP files, and small binary inputs made
the way the tests make theirs (FFmpeg for media, Little CMS for colour profiles, the EDID test's block,
the editor records' layout). Run it again after adding fixtures; existing seeds and kept crash inputs
stay (files are named by their content)."""
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
corpus = os.path.join(root, "fuzz", "corpus")
MAX_SEEDS = 120


def write(target, data):
    if isinstance(data, str):
        data = data.encode()
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + hashlib.sha1(data).hexdigest()[:16]), "wb") as out:
        out.write(data)


def literals(paths):
    """The raw and ordinary string literals of C++ sources, adjacent ordinary ones joined."""
    found = []
    for path in paths:
        text = open(os.path.join(root, path), encoding="utf-8").read()
        found += re.findall(r'R"\((.*?)\)"', text, re.S)
        for run in re.findall(r'((?:"(?:[^"\\\n]|\\.)*"\s*)+)', re.sub(r'R"\(.*?\)"', "", text, flags=re.S)):
            parts = re.findall(r'"((?:[^"\\\n]|\\.)*)"', run)
            joined = "".join(parts)
            try:
                found.append(joined.encode("latin-1", "backslashreplace").decode("unicode_escape").encode("latin-1").decode("utf-8"))
            except (UnicodeError, ValueError):
                pass
    return found


def texts(target, paths, keep, prefix=""):
    seeds = [t for t in dict.fromkeys(literals(paths)) if keep(t)]
    for text in seeds[:MAX_SEEDS]:
        write(target, prefix + text)


def tests(folder, pattern=r".*\.(cpp|h)$"):
    base = os.path.join(root, folder)
    return [os.path.join(folder, name) for name in sorted(os.listdir(base)) if re.match(pattern, name)]


def is_json(text):
    return len(text) > 2 and text.lstrip()[:1] in "{["


texts("config_files", tests("tests/core/config") + tests("tests/core/capture/settings") + ["tests/core/room/MediaScenarioTest.cpp"], is_json)
texts("backend_entities", tests("tests/core/backend") + tests("tests/core/backend/model"), is_json)
texts("service_messages", ["tests/core/backend/ModerationServiceTest.cpp", "tests/core/backend/RemoteAppServiceTest.cpp",
                           "tests/core/backend/AssetPlaybackClientTest.cpp", "tests/core/backend/SidecarEndpointsTest.cpp",
                           "tests/support/FakeModeration.cpp"], is_json)
texts("janus_messages", tests("tests/core/room") + ["tests/support/JanusSignalling.cpp"],
      lambda t: is_json(t) and "janus" in t)
# The first line is the stream the text came in on.
texts("data_channel_messages", tests("tests/core/room/stream") + tests("tests/core/room/input"),
      lambda t: is_json(t) and "type" in t, "5a1c0e7e-1d2b-4c3d-9e4f-bob|bob\n")
# The server's side of a join, one frame a line, as Janus sends it: session, handle, the join with the
# publishers already in the room, an offer for a subscription, candidates and the media events.
offer = open(os.path.join(root, "tests/core/room/sdp/server-offer.sdp")).read().replace("\r\n", "\\r\\n").replace("\n", "\\n")
write("janus_messages", "\n".join([
    '{"janus":"success","transaction":"t1","data":{"id":4455667788}}',
    '{"janus":"success","session_id":4455667788,"transaction":"t2","data":{"id":99887766}}',
    '{"janus":"event","session_id":4455667788,"sender":99887766,"transaction":"t3","plugindata":{"plugin":"janus.plugin.videoroom","data":{"videoroom":"joined","room":4101,"id":111,"private_id":222,"publishers":[{"id":333,"display":"bob","metadata":{"stream_id":"5a1c|bob"},"streams":[{"type":"audio","mindex":0,"mid":"0","codec":"opus"},{"type":"video","mindex":1,"mid":"1","codec":"vp8"},{"type":"data","mindex":2,"mid":"2"}]}]}}}',
    '{"janus":"event","session_id":4455667788,"sender":99887767,"transaction":"t4","plugindata":{"plugin":"janus.plugin.videoroom","data":{"videoroom":"attached","room":4101,"id":333,"streams":[{"mindex":0,"mid":"0","type":"audio","feed_id":333}]}},"jsep":{"type":"offer","sdp":"' + offer + '"}}',
    '{"janus":"trickle","session_id":4455667788,"sender":99887767,"candidate":{"sdpMid":"0","sdpMLineIndex":0,"candidate":"candidate:1 1 udp 2015363327 10.213.0.1 40000 typ host"}}',
    '{"janus":"trickle","session_id":4455667788,"sender":99887767,"candidate":{"completed":true}}',
    '{"janus":"webrtcup","session_id":4455667788,"sender":99887766}',
    '{"janus":"media","session_id":4455667788,"sender":99887766,"type":"video","receiving":true}',
    '{"janus":"slowlink","session_id":4455667788,"sender":99887766,"uplink":true,"lost":12}',
    '{"janus":"event","session_id":4455667788,"sender":99887766,"plugindata":{"plugin":"janus.plugin.videoroom","data":{"videoroom":"event","room":4101,"unpublished":333}}}',
    '{"janus":"event","session_id":4455667788,"sender":99887766,"plugindata":{"plugin":"janus.plugin.videoroom","data":{"videoroom":"event","room":4101,"leaving":333}}}',
    '{"janus":"hangup","session_id":4455667788,"sender":99887767,"reason":"DTLS alert"}',
    '{"janus":"detached","session_id":4455667788,"sender":99887767}',
    '{"janus":"timeout","session_id":4455667788}',
    '{"janus":"ack","session_id":4455667788,"transaction":"t5"}',
]))
for name in sorted(os.listdir(os.path.join(root, "tests/core/room/sdp"))):
    write("sdp", open(os.path.join(root, "tests/core/room/sdp", name), "rb").read())
texts("sdp", ["tests/core/room/SDPTest.cpp", "tests/core/rtc/SdpMessageTest.cpp", "tests/core/rtc/VideoFmtpTest.cpp"],
      lambda t: t.startswith(("v=0", "a=", "m=", "candidate:")))

# The EDID test's base block: sRGB chromaticities, versions 1.3 and 1.4 (8 and 10 bits).
def edid(version, revision, inputs):
    block = bytearray(128)
    block[0:8] = bytes([0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00])
    block[18], block[19], block[20] = version, revision, inputs
    for i, value in enumerate([655, 338, 307, 614, 154, 61, 320, 337]):
        block[27 + i] = value >> 2
        block[25 if i < 4 else 26] |= (value & 3) << (6 - 2 * (i % 4))
    return bytes(block)


for seed in (edid(1, 3, 0x80), edid(1, 4, 0xA5), edid(1, 4, 0xB5) + bytes(128)):
    write("display_profiles", seed)

with tempfile.TemporaryDirectory() as work:
    # Colour profiles as the display tests make them, with Little CMS.
    source = os.path.join(work, "icc.c")
    open(source, "w").write(r"""
#include <lcms2.h>
#include <stdio.h>
static void save(cmsHPROFILE profile, const char* path)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, NULL, &size);
    unsigned char bytes[65536];
    if (size > sizeof bytes) return;
    cmsSaveProfileToMem(profile, bytes, &size);
    FILE* out = fopen(path, "wb"); fwrite(bytes, 1, size, out); fclose(out);
}
int main(int argc, char** argv)
{
    save(cmsCreate_sRGBProfile(), argv[1]);
    cmsCIExyY white = {0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE wide = {{0.708, 0.292, 1.0}, {0.170, 0.797, 1.0}, {0.131, 0.046, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(NULL, 2.4);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    save(cmsCreateRGBProfile(&white, &wide, curves), argv[2]);
    return argc < 3;
}
""")
    binary = os.path.join(work, "icc")
    subprocess.run(["cc", source, "-o", binary, "-llcms2"], check=True)
    subprocess.run([binary, os.path.join(work, "a.icc"), os.path.join(work, "b.icc")], check=True)
    for name in ("a.icc", "b.icc"):
        write("display_profiles", open(os.path.join(work, name), "rb").read())

    # Media as the file tests make theirs, with FFmpeg: tiny, one of each container and codec family.
    def ffmpeg(name, *arguments):
        path = os.path.join(work, name)
        subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *arguments, path], check=True)
        return open(path, "rb").read()

    video = ["-f", "lavfi", "-i", "testsrc2=size=32x24:rate=10:duration=0.3"]
    audio = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.3"]
    write("media_files", ffmpeg("a.mp4", *video, *audio, "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-b:a", "16k"))
    write("media_files", ffmpeg("b.webm", *video, *audio, "-c:v", "libvpx", "-b:v", "50k", "-c:a", "libopus", "-b:a", "8k"))
    write("media_files", ffmpeg("c.mov", *video, "-c:v", "prores_ks", "-profile:v", "0"))
    write("media_files", ffmpeg("d.wav", *audio, "-t", "0.05"))
    write("media_files", ffmpeg("e.mkv", *video, "-c:v", "libaom-av1", "-cpu-used", "8", "-b:v", "30k", "-frames:v", "2"))
    h264 = ffmpeg("f.h264", *video, "-c:v", "libx264", "-preset", "ultrafast", "-frames:v", "2", "-f", "h264")
    write("h264_bitstream", h264)
    write("h264_bitstream", ffmpeg("g.h264", *video, "-c:v", "libx264", "-profile:v", "high", "-frames:v", "1", "-qp", "30", "-f", "h264"))
    write("media_files", h264)

# Audio payloads: the first byte picks the decoder (0-2 L16, 3 Opus stereo, 4 Opus 5.1).
tone = b"".join(struct.pack(">h", int(8000 * ((i % 48) / 24 - 1))) for i in range(480))
for selector in (0, 1, 2):
    write("audio_payloads", bytes([selector]) + tone)
# Opus: a silent 20 ms CELT frame (TOC 0xF8, mono) and a stereo code-3 packet of two frames.
write("audio_payloads", bytes([3, 0xF8, 0xFF, 0xFE]))
write("audio_payloads", bytes([3, 0xFF, 0x02, 0xFF, 0xFE, 0xFF, 0xFE]))
write("audio_payloads", bytes([4]) + bytes([0xF8, 0xFF, 0xFE]) * 4)

# AV1 payloads: length, flags (bit 0 the marker), payload. A sequence header and a frame in one packet,
# then a frame split over two packets (Z and Y bits).
def leb128(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def packet(payload, marker):
    return struct.pack("<HB", len(payload), 1 if marker else 0) + payload


sequence_header = bytes([0x08, 0x00, 0x00, 0x00, 0x42, 0xA7, 0xBF, 0xE4, 0x60, 0x0D, 0x40])
frame = bytes([0x30]) + bytes(range(40))
element = lambda obu: leb128(len(obu)) + obu
write("av1_payloads", packet(bytes([0x28]) + element(sequence_header) + frame, True))
write("av1_payloads", packet(bytes([0x58]) + element(sequence_header) + frame[:20], False) + packet(bytes([0x90]) + frame[20:], True))

# Editor records: the first byte picks the channel (0 metadata, 1 video, 2 audio); each a header marked
# complete, then the record as the plug-in lays it out.
header = struct.pack("<BB6xq", 1, 0, 1)
metadata = header + struct.pack("<iB3xiiIf4xBBBBB3xiB", 7, 1, 24, 32, 0x41524742, 25.0, 1, 1, 1, 0, 1, 48000, 2)
write("editor_shared_memory", bytes([0]) + metadata.ljust(136, b"\0"))
video_header = header + struct.pack("<ffiiiIf4xBBBBB3x48xB", 0.0, 0.0, 24, 32, 128, 0x41524742, 25.0, 1, 1, 1, 0, 0, 0)
write("editor_shared_memory", bytes([1]) + video_header.ljust(264, b"\0") + bytes(range(256)) * 12)
audio_header = header + struct.pack("<f4xiiBB", 0.0, 48000, 32, 2, 1)
write("editor_shared_memory", bytes([2]) + audio_header.ljust(136, b"\0") + bytes(128))

for target in sorted(os.listdir(corpus)):
    print(target, len(os.listdir(os.path.join(corpus, target))), file=sys.stderr)
