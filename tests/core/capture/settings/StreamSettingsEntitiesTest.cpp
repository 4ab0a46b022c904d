/*
 * Checks how the settings records of the stream sources are read from JSON files and written back.
 * A test first builds the record that an empty body should give, then runs a table of bodies
 * through RunTable, which has ReadBody put each one in a file and compares what ReadFromDisk makes
 * of it. RoundTrip then takes a filled record through a named file and through the record's
 * default file. The tables fix which values are accepted, which leave the default in place, how
 * older bodies are migrated and which bodies are refused. All files lie under the test home, and
 * their names are reused, so a later case overwrites an earlier one's file.
 */
#include <functional>

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "capture/settings/StreamSettingsEntities.h"
#include "config/PersistenceEntity.h"
#include "support/TestHome.h"

using namespace Halvoren;
using namespace Halvoren::Configuration;

namespace {

// A body as a file would hold it, and how the record read from it differs from the empty body's.
// A body without "entityVersion" is of the current version; with null the record is refused.
template<typename T>
struct Case {
    const char* body;
    // Changes a copy of the empty body's record into the expected one. An empty lambda and nullptr
    // mean different things: the first expects a record with nothing changed, the second expects
    // no record.
    std::function<void(T&)> expect;
};

template<typename T>
QByteArray Dump(const T& entity)
{
    return QJsonDocument(entity.ToJson()).toJson(QJsonDocument::Compact);
}

template<typename T>
std::optional<T> ReadBody(const char* text, int row)
{
    // The text has to be valid JSON. Anything that doesn't parse becomes an empty object, and the
    // row would then test the same as "{}".
    QJsonObject object = QJsonDocument::fromJson(text).object();
    // Added only where the row has none, so rows about migration or refusal keep the version they
    // state.
    if (!object.contains("entityVersion"))
        object["entityVersion"] = T::CurrentVersion;
    const std::string path = Halvoren::Test::TestHome() + "/case-" + std::to_string(row) + ".hvc";
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
    // Closed before reading, so that buffered text has reached the file.
    file.close();
    return ReadFromDisk<T>(path);
}

template<typename T>
void RunTable(const T& empty, const std::vector<Case<T>>& cases)
{
    int row = 0;
    for (const Case<T>& c : cases) {
        const std::optional<T> read = ReadBody<T>(c.body, row);
        if (!c.expect) {
            EXPECT_FALSE(read.has_value()) << c.body;
        } else {
            // Starting from the empty record means that members the row doesn't mention are
            // checked as well: a bad value must not disturb its neighbours.
            T expected = empty;
            c.expect(expected);
            // Failing here leaves RunTable, so the later rows are skipped, while the test that
            // called it goes on.
            ASSERT_TRUE(read.has_value()) << c.body;
            // The dumps are compared first because they make a readable message. The comparison of
            // the records after it also covers what ToJson leaves out.
            EXPECT_EQ(Dump(*read), Dump(expected)) << c.body;
            EXPECT_TRUE(*read == expected) << c.body;
        }
        ++row;
    }
}

// Written to a file the user picks and read back unchanged; one body member per record member.
template<typename T>
void RoundTrip(const T& entity, int members)
{
    // The number is given by hand, so a member added to a record without being written, or written
    // without being counted, is noticed.
    EXPECT_EQ(entity.ToJson().size(), members);
    const std::string path = Halvoren::Test::TestHome() + "/export." + T::DefaultFileName;
    ASSERT_TRUE(WriteToDisk(entity, path));
    const std::optional<T> read = ReadFromDisk<T>(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == entity) << Dump(*read).constData();
    // And through the default file in the data folder.
    ASSERT_TRUE(WriteToDisk(entity, ""));
    // An empty optional is unequal to any record, so a failed read fails this check too.
    EXPECT_TRUE(ReadFromDisk<T>("") == entity);
}

template<typename Enum>
Enum As(int value)
{
    // Lets a test name a value by its stored number. The cast checks nothing, so numbers without
    // an enumerator pass as well.
    return static_cast<Enum>(value);
}

} // namespace

TEST(StreamSettingsEntities, VideoCard)
{
    // Members that aren't set here are expected to have the value the record is constructed with.
    DeckLinkSettingsEntity empty;
    empty.deviceId = -1;
    empty.connectionType = DeckLinkConnectionType::HDMI;
    empty.displayMode = As<DeckLinkDisplayMode>(25);
    empty.pixelFormat = As<StreamPixelFormat>(1);
    empty.audioChannelLayout = StreamAudioChannelLayoutUnset;
    // Current bodies count in thousands of bits per second. Migration divides the old value by
    // 1000 and drops the rest towards zero: 2500000 gives 2500, 1500 gives 1 and -2500 gives -2.
    // An old value that isn't a whole number is not moved: 2500000.5 leaves the default of 1000,
    // and the text "2500000" leaves the 700 stored beside it under the current key.
    empty.bitRate = 1000;
    using E = DeckLinkSettingsEntity;
    // A value that doesn't fit leaves the default, without refusing the body. Enumerations are
    // checked by their known values and not just by a range: primaries 22 and 265 are accepted, 3
    // and 23 are not. A bit rate has to be a whole number of 32 bits, so "3000", 2500.5 and
    // 4294967296 are passed over, while the negative -8000 is kept. If an old body holds both an
    // old and a current key, a usable old value wins: range 0 replaces the 2.
    RunTable<E>(empty, {
        {"{}", [](E&) {}},
        {R"({"NativeStream.Decklink.DeviceId": 3, "NativeStream.Decklink.ConnectionType": 6})",
         [](E& e) { e.deviceId = 3; e.connectionType = DeckLinkConnectionType::SVideo; }},
        {R"({"NativeStream.Decklink.ConnectionType": 7})", [](E&) {}},
        {R"({"NativeStream.Decklink.ChannelLayout": 3})", [](E& e) { e.audioChannelLayout = StreamAudioChannelLayoutStereo; }},
        {R"({"NativeStream.Decklink.ChannelLayout": 8})", [](E& e) { e.audioChannelLayout = StreamAudioChannelLayout7_1; }},
        {R"({"NativeStream.Decklink.ColorSpacePrimaries": 3})", [](E&) {}},
        {R"({"NativeStream.Decklink.ColorSpacePrimaries": 22})", [](E& e) { e.colorSpacePrimaries = ColorSpacePrimaries::EBU3213; }},
        {R"({"NativeStream.Decklink.ColorSpacePrimaries": 23})", [](E&) {}},
        {R"({"NativeStream.Decklink.ColorSpacePrimaries": 265})", [](E& e) { e.colorSpacePrimaries = ColorSpacePrimaries::BT2020; }},
        {R"({"NativeStream.Decklink.TransferCharacteristics": 64})", [](E& e) { e.transferCharacteristic = TransferCharacteristic::Gamma26; }},
        {R"({"NativeStream.Decklink.TransferCharacteristics": 19})", [](E&) {}},
        {R"({"NativeStream.Decklink.ColorMatrixCoefficients": 0})", [](E& e) { e.lumaChromaMatrix = LumaChromaMatrix::Identity; }},
        {R"({"NativeStream.Decklink.ColorMatrixCoefficients": 3})", [](E&) {}},
        {R"({"NativeStream.Decklink.VideoRange": 2, "NativeStream.Decklink.AllowApproximateGamma": false})",
         [](E& e) { e.videoRange = VideoRange::Full; e.allowApproximateGamma = false; }},
        {R"({"NativeStream.Decklink.DisplayMode": 110})", [](E& e) { e.displayMode = DeckLinkDisplayMode::Unknown; }},
        {R"({"NativeStream.Decklink.DisplayMode": 111})", [](E&) {}},
        {R"({"NativeStream.Decklink.PixelFormat": 5})", [](E& e) { e.pixelFormat = As<StreamPixelFormat>(5); }},
        {R"({"NativeStream.Decklink.PixelFormat": 7})", [](E&) {}},
        {R"({"NativeStream.Decklink.Bitrate": "3000", "NativeStream.Decklink.TessalineScaling": 0})", [](E&) {}},
        {R"({"NativeStream.Decklink.Bitrate": 2500.5})", [](E&) {}},
        {R"({"NativeStream.Decklink.Bitrate": 4294967296})", [](E&) {}},
        {R"({"NativeStream.Decklink.Bitrate": -8000})", [](E& e) { e.bitRate = -8000; }},
        // Older bodies: the capital L, bits per second.
        {R"({"entityVersion": 0, "NativeStream.DeckLink.BitRate": 2500000})", [](E& e) { e.bitRate = 2500; }},
        {R"({"entityVersion": 0, "NativeStream.DeckLink.BitRate": 1500})", [](E& e) { e.bitRate = 1; }},
        {R"({"entityVersion": 0, "NativeStream.DeckLink.BitRate": -2500})", [](E& e) { e.bitRate = -2; }},
        {R"({"entityVersion": 0, "NativeStream.DeckLink.BitRate": 2500000.5})", [](E& e) { e.bitRate = 1000; }},
        {R"({"entityVersion": 0, "NativeStream.DeckLink.BitRate": "2500000", "NativeStream.Decklink.Bitrate": 700})",
         [](E& e) { e.bitRate = 700; }},
        {R"({"entityVersion": 0, "NativeStream.DeckLink.ColorSpace.Range": 0, "NativeStream.Decklink.VideoRange": 2})",
         [](E& e) { e.videoRange = VideoRange::Unspecified; }},
        {R"({"entityVersion": -3, "NativeStream.DeckLink.ColorSpace.Primaries": 9,
             "NativeStream.DeckLink.ColorSpace.Matrix": 9, "NativeStream.DeckLink.ColorSpace.Transfer": 16})",
         [](E& e) {
             // Version -3 is migrated just as 0 is; being older than the current version is what
             // counts. A newer one, such as the 2 below, is refused.
             e.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
             e.lumaChromaMatrix = LumaChromaMatrix::BT2020_NCL;
             e.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
         }},
        // The current layout ignores the old keys.
        {R"({"entityVersion": 1, "NativeStream.DeckLink.BitRate": 2500000})", [](E&) {}},
        {R"({"entityVersion": 2})", nullptr},
        {R"({"entityName": "NDIConfig"})", nullptr},
    });
    // Migration takes older bodies and gives nothing for one that is already at version 1.
    EXPECT_FALSE(E::MigrateToCurrentVersion({}, 1).has_value());

    // The values differ from those of the empty record, so a member that is lost on the way can't
    // pass by falling back to its default. Pixel format 6 is the neighbour of the 7 refused above.
    E card;
    card.deviceId = 2;
    card.connectionType = DeckLinkConnectionType::SDI;
    card.displayMode = As<DeckLinkDisplayMode>(109);
    card.pixelFormat = As<StreamPixelFormat>(6);
    card.audioChannelLayout = StreamAudioChannelLayout5_1;
    card.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
    card.lumaChromaMatrix = LumaChromaMatrix::BT2100_ICtCp;
    card.videoRange = VideoRange::Full;
    card.transferCharacteristic = TransferCharacteristic::ARIB_STD_B67;
    card.allowApproximateGamma = false;
    card.tessalineScaling = false;
    card.bitRate = 50000;
    RoundTrip(card, 12);
}

TEST(StreamSettingsEntities, CaptureDeviceAndCaptureCard)
{
    DeviceSettingsEntity empty;
    using D = DeviceSettingsEntity;
    // Members of the wrong type leave their defaults: a number as a name, text as a frame rate,
    // 1.5 as a resolution. Version 0 needs no renamed keys here, so its 720 is read as in a
    // current body.
    RunTable<D>(empty, {
        {"{}", [](D&) {}},
        {R"({"NativeStream.Device.CameraName": "Synthetic", "NativeStream.Device.MicName": "Null \u00e9",
             "NativeStream.Device.Quality": 1080, "NativeStream.Device.Fps": 30, "NativeStream.Device.Bitrate": 800})",
         [](D& e) {
             e.videoSourceName = "Synthetic";
             e.audioSourceName = QString::fromUtf8("Null \xc3\xa9");
             e.resolution = k1080p;
             e.frameRate = 30.0;
             e.bitRate = 800;
         }},
        {R"({"NativeStream.Device.CameraName": 5, "NativeStream.Device.Fps": "30", "NativeStream.Device.Quality": 1.5})",
         [](D&) {}},
        // A capture card's body is refused as a device's.
        {R"({"entityName": "ElgatoConfig"})", nullptr},
        {R"({"entityVersion": 0, "NativeStream.Device.Quality": 720})", [](D& e) { e.resolution = k720p; }},
    });

    // A capture card's body uses the same NativeStream.Device keys as a device's, so the keys
    // can't tell the two apart. The entityName does, and each record refuses the other's.
    ElgatoSettingsEntity card;
    using G = ElgatoSettingsEntity;
    RunTable<G>(card, {
        {"{}", [](G&) {}},
        {R"({"NativeStream.Device.CameraName": "Card", "NativeStream.Device.ColorSpacePrimaries": 9,
             "NativeStream.Device.TransferCharacteristics": 16, "NativeStream.Device.VideoRange": 3,
             "NativeStream.Device.ColorMatrixCoefficients": 9})",
         [](G& e) {
             // The range of 3 and the matrix of 9 change nothing: the record writes eight members,
             // and a matrix isn't among them.
             e.videoSourceName = "Card";
             e.colorSpacePrimaries = ColorSpacePrimaries::BT2020;
             e.transferCharacteristic = TransferCharacteristic::SMPTE_ST2084;
         }},
        {R"({"entityName": "DeviceConfig"})", nullptr},
    });

    // Filled by position here and in the other tests, so reordering members of like type would
    // still compile and put values in the wrong place.
    D device {"Camera", "Microphone", k2160p, 59.94, 12000};
    RoundTrip(device, 5);
    G elgato {"Card", "Card audio", k1440p, 50.0, 9000, ColorSpacePrimaries::SMPTE_EG432,
              TransferCharacteristic::Linear, VideoRange::Unspecified};
    RoundTrip(elgato, 8);
}

TEST(StreamSettingsEntities, NetworkSource)
{
    NDISettingsEntity empty;
    empty.bandwidth = kNDIBandwidthHighest;
    empty.pixelFormat = kNDIPixelFormat8Bit422;
    empty.videoRange = VideoRange::Limited;
    using N = NDISettingsEntity;
    // The first body has a number out of range for all three enumerations, the second has accepted
    // ones, with 0 among them as a real value. The delimiter j is needed because the source name
    // ends in a bracket followed by a quote, which would close a plain raw string early.
    RunTable<N>(empty, {
        {"{}", [](N&) {}},
        {R"({"NativeStream.NDI.PixelFormat": 5, "NativeStream.NDI.Bandwidth": 3, "NativeStream.NDI.VideoRange": 9})",
         [](N&) {}},
        {R"j({"NativeStream.NDI.PixelFormat": 4, "NativeStream.NDI.Bandwidth": 2, "NativeStream.NDI.VideoRange": 0,
             "NativeStream.NDI.SourceName": "HOST (Camera 1)"})j",
         [](N& e) {
             // The name with its brackets and space has to come through unchanged.
             e.pixelFormat = kNDIPixelFormat10Bit422;
             e.bandwidth = kNDIBandwidthAudioOnly;
             e.videoRange = VideoRange::Unspecified;
             e.sourceName = "HOST (Camera 1)";
         }},
        {R"({"entityVersion": 0, "NativeStream.NDI.BitRate": 6000000, "NativeStream.NDI.ENableTessaline": false})",
         [](N& e) { e.bitRate = 6000; e.tessalineScaling = false; }},
        // A number is no flag: the old key stays and the default holds.
        {R"({"entityVersion": 0, "NativeStream.NDI.ENableTessaline": 0, "NativeStream.NDI.BitRate": null})",
         [](N&) {}},
    });
    EXPECT_FALSE(N::MigrateToCurrentVersion({}, 1).has_value());
    // Looks at the migrated body itself, since the record read from it would show just the
    // default. The 1 is not a boolean, so the key isn't moved, and the call still succeeds.
    const auto migrated = N::MigrateToCurrentVersion(
        QJsonDocument::fromJson(R"({"NativeStream.NDI.ENableTessaline": 1})").object(), 0);
    ASSERT_TRUE(migrated.has_value());
    EXPECT_TRUE(migrated->contains("NativeStream.NDI.ENableTessaline"));

    N source {"HOST (Camera 2)", kNDIBandwidthLowest, k720p, 25.0, kNDIPixelFormat10Bit420, VideoRange::Full, false,
              StreamAudioChannelLayoutMono, 4000};
    RoundTrip(source, 9);
}

TEST(StreamSettingsEntities, EditorInput)
{
    OVLSettingsEntity empty;
    empty.pixelFormat = As<StreamPixelFormat>(1);
    using O = OVLSettingsEntity;
    RunTable<O>(empty, {
        {"{}", [](O&) {}},
        {R"({"Stream.OVL.SourceId": "edit-1", "Stream.OVL.FrameSync": true, "Stream.OVL.PixelFormat": 0,
             "Stream.OVL.ColorMatrixCoefficients": 14})",
         [](O& e) {
             // Pixel format 0 is a value like any other and must not pass for a missing one; the
             // empty record has 1, so a mix-up would show.
             e.sourceId = "edit-1";
             e.frameSync = true;
             e.pixelFormat = As<StreamPixelFormat>(0);
             e.lumaChromaMatrix = LumaChromaMatrix::BT2100_ICtCp;
         }},
        // No migration: an old body reads like a current one.
        {R"({"entityVersion": 0, "Stream.OVL.FrameSync": true})", [](O& e) { e.frameSync = true; }},
        {R"({"Stream.OVL.ChannelLayout": 7, "Stream.OVL.Bitrate": 1e3})", [](O& e) {
             // What counts is the number and not how it is written: 1e3 is the whole number 1000.
             e.audioChannelLayout = StreamAudioChannelLayoutStereo;
             e.bitRate = 1000;
         }},
    });
    O editor {"edit-2", k2160p, 23.976, As<StreamPixelFormat>(5), ColorSpacePrimaries::BT2020,
              TransferCharacteristic::SMPTE_ST2084, LumaChromaMatrix::BT2020_NCL, VideoRange::Limited, false, false,
              StreamAudioChannelLayout7_1, true, 80000};
    RoundTrip(editor, 13);
}

TEST(StreamSettingsEntities, MediaFileAndURL)
{
    FileSettingsEntity empty;
    empty.pixelFormat = As<StreamPixelFormat>(1);
    using F = FileSettingsEntity;
    // Privileges accept 0, while 2, -5 and the text "0" leave the default. The sample rate isn't
    // held to the named rates, so 12345 comes through. In old bodies a channel count becomes a
    // layout, 6 giving 5.1, and the acceleration flag becomes tessalineScaling if it is a boolean.
    // At version 1 the old flag is ignored.
    RunTable<F>(empty, {
        {"{}", [](F&) {}},
        {R"({"NativeStream.File.PlaybackPrivileges": 0})", [](F& e) { e.playbackControlPrivileges = PlaybackControlPrivileges::OnlyLocal; }},
        {R"({"NativeStream.File.PlaybackPrivileges": 2})", [](F&) {}},
        {R"({"NativeStream.File.PlaybackPrivileges": -5})", [](F&) {}},
        {R"({"NativeStream.File.PlaybackPrivileges": "0"})", [](F&) {}},
        {R"({"NativeStream.File.AudioSampleRate": 12345, "NativeStream.File.ChannelLayout": 3})",
         [](F& e) { e.audioSampleRate = As<StreamAudioSampleRate>(12345); e.audioChannelLayout = StreamAudioChannelLayoutStereo; }},
        {R"({"NativeStream.File.Path": "/media/a'b.mov", "NativeStream.File.PathBookmark": "bm"})",
         [](F& e) { e.path = "/media/a'b.mov"; e.bookmark = "bm"; }},
        {R"({"entityVersion": 0, "NativeStream.File.UseHardwareAcceleration": false, "NativeStream.File.AudioChannels": 6})",
         [](F& e) { e.tessalineScaling = false; e.audioChannelLayout = StreamAudioChannelLayout5_1; }},
        {R"({"entityVersion": 0, "NativeStream.File.UseHardwareAcceleration": "no"})", [](F&) {}},
        {R"({"entityVersion": 1, "NativeStream.File.UseHardwareAcceleration": false})", [](F&) {}},
    });
    EXPECT_FALSE(F::MigrateToCurrentVersion({}, 1).has_value());

    URLSettingsEntity emptyURL;
    emptyURL.pixelFormat = As<StreamPixelFormat>(1);
    using U = URLSettingsEntity;
    // In an old body the value under Path replaces the one under URL when both are present. The
    // bookmark key is ignored in a current body even if a file holds it.
    RunTable<U>(emptyURL, {
        {"{}", [](U&) {}},
        {R"({"entityVersion": 0, "NativeStream.URL.Path": "rtsp://old", "NativeStream.URL.URL": "rtsp://new",
             "NativeStream.URL.AudioChannels": 1})",
         [](U& e) { e.url = "rtsp://old"; e.audioChannelLayout = StreamAudioChannelLayoutMono; }},
        {R"({"NativeStream.URL.URL": "https://example.test/live.m3u8", "NativeStream.URL.PlaybackPrivileges": 0,
             "NativeStream.URL.PathBookmark": "never read"})",
         [](U& e) { e.url = "https://example.test/live.m3u8"; e.playbackControlPrivileges = PlaybackControlPrivileges::OnlyLocal; }},
    });
    EXPECT_FALSE(U::MigrateToCurrentVersion({}, 1).has_value());

    F file {"/media/clip.mov", "bookmark", k1080p, 29.97, 8000, As<StreamPixelFormat>(2), false,
            StreamAudioSampleRate48000, StreamAudioChannelLayoutStereo, PlaybackControlPrivileges::OnlyLocal};
    RoundTrip(file, 10);
    // The last member, the bookmark, is left empty: it isn't written, so a filled one would make
    // the record read back unequal. That is also why 9 members are expected of a record with ten.
    U url {"rtmp://localhost/live", k720p, 30.0, 2000, As<StreamPixelFormat>(1), true, StreamAudioSampleRate44100,
           StreamAudioChannelLayoutMono, PlaybackControlPrivileges::OnlyLocal, ""};
    RoundTrip(url, 9);

    // The bookmark is never written, so it never comes back.
    url.bookmark = "held";
    for (const QString& key : url.ToJson().keys())
        EXPECT_FALSE(key.contains("Bookmark")) << key.toStdString();
    ASSERT_TRUE(WriteToDisk(url, ""));
    // The record held a bookmark when it was written, so an empty one here shows that the file
    // doesn't carry it.
    const auto read = ReadFromDisk<U>("");
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->bookmark.isEmpty());
}

TEST(StreamSettingsEntities, ScreenShare)
{
    ScreenshareSettingsEntity empty;
    using S = ScreenshareSettingsEntity;
    // The layout numbers differ from the card's: here 2 is stereo, and 3, which is stereo there,
    // gives an unset layout, in old bodies as well. An audio source may be negative, as the -2
    // shows, and a frame rate may have a fraction.
    RunTable<S>(empty, {
        {"{}", [](S&) {}},
        {R"({"Screenshare.ChannelLayout": 3})", [](S& e) { e.audioChannelLayout = StreamAudioChannelLayoutUnset; }},
        {R"({"Screenshare.ChannelLayout": 2, "Screenshare.AudioSource": -2, "Screenshare.MaxBitrate": 9000,
             "Screenshare.Resolution": 1080, "Screenshare.FrameRate": 15.5})",
         [](S& e) {
             e.audioChannelLayout = StreamAudioChannelLayoutStereo;
             e.audioSource = -2;
             e.maxBitRate = 9000;
             e.resolution = k1080p;
             e.frameRate = 15.5;
         }},
        {R"({"entityVersion": 0, "Screenshare.ChannelLayout": 3, "Screenshare.TessalineScaling": false})",
         [](S& e) { e.audioChannelLayout = StreamAudioChannelLayoutUnset; e.tessalineScaling = false; }},
    });
    S share {k2160p, 60.0, false, 3, StreamAudioChannelLayout5_1, 20000};
    RoundTrip(share, 6);
    // Fixes the place and name of the default file; with another name, settings saved earlier
    // would no longer be found.
    EXPECT_EQ(GetInternalFilePath(S::DefaultFileName), Halvoren::Test::TestHome() + "/.halvoren/config-screenshare.json");
}
