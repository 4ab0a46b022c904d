/*
 * Turns the media of one room stream into state and signals for the views, and carries the views'
 * switches back to where the media is handled. Frames enter through SetCurrentFrame, which stores
 * the buffer, updates rate, size, colour and format, passes the frame to a video-card output and
 * then announces it; a one-second timer notices when they stop. Switches and queries branch on
 * direction: an incoming stream asks the shared manager by key_, an own stream asks its capture,
 * which may already be gone. The room and the capture are held weakly, so calls lock them first
 * and fall back to a default when they have ended.
 */
#include "modules/Room/StreamItem.h"

#include <QTimerEvent>

#include "audio/AudioPlaybackDeviceManager.h"
#include "audio/AudioUtils.h"
#include "capture/StreamCapture.h"
#include "capture/decklink/DeckLinkDevice.h"
#include "capture/decklink/DeckLinkOutputDevice.h"
#include "capture/device/DeviceCapture.h"
#include "log/Logger.h"
#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/StreamItemRoom.h"
#include "room/IncomingStreamManager.h"
#include "room/VideoRoom.h"

using Halvoren::Logger;
using Halvoren::StreamDirection;
using Halvoren::StreamType;

namespace {

constexpr const char* kCategory = "StreamItem";

// Wall-clock time in microseconds, the unit of lastFrameTime_. CheckForFrames divides the
// difference by 1000 to get milliseconds, so a replacement clock must count in microseconds too.
int64_t SystemMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* PixelFormatName(Halvoren::PixelFormat format)
{
    // There is no default case, so a compiler can warn when a new format has no name here; a value
    // outside the list falls through to "Unknown".
    switch (format) {
    case Halvoren::kPixelFormatRGB: return "8-bit RGB";
    case Halvoren::kPixelFormatYUV8_420: return "8-bit 4:2:0";
    case Halvoren::kPixelFormatYUV8_422: return "8-bit 4:2:2";
    case Halvoren::kPixelFormatYUV8_444: return "8-bit 4:4:4";
    case Halvoren::kPixelFormatYUV16_420: return "10-bit 4:2:0";
    case Halvoren::kPixelFormatYUV16_422: return "10-bit 4:2:2";
    case Halvoren::kPixelFormatYUV16_444: return "10-bit 4:4:4";
    }
    return "Unknown";
}

// Callers use the result unchecked, so the room singleton and its manager must exist for as long
// as incoming items are built or asked.
std::shared_ptr<Halvoren::IncomingStreamManager> Incoming()
{
    return Halvoren::VideoRoom::Instance()->GetIncomingStreamManager();
}

// "Alice | Screen 1" names a source "SCREEN 1 - ALICE"; a name without the separator names it as is.
QString DeriveSourceName(const QString& name)
{
    const std::string text = name.toStdString();
    // The first separator splits the name, so "Alice | Screen 1 | Left" becomes "SCREEN 1 | LEFT -
    // ALICE".
    const size_t separator = text.find(" | ");
    if (separator == std::string::npos) {
        return name;
    }
    // The 3 is the length of " | ". The part behind the separator goes first, then the part before
    // it.
    std::string candidate = text.substr(separator + 3) + " - " + text.substr(0, separator);
    // Works on UTF-8 bytes and changes only a to z. Bytes of multi-byte characters lie outside
    // that range and stay intact, so "é" remains lower case instead of being damaged.
    for (char& c : candidate) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return QString::fromStdString(candidate);
}

} // namespace

// Frames a second over the times in the ring, at most 32 of them. The rate is intervals over
// elapsed time, not frames over time: ticks at 0, 40 and 80 ms are two intervals in 0.08 s, which
// gives 25. The caller holds frameMutex_, as the counter has no lock of its own.
float StreamItem::FrameRateCounter::Tick(std::chrono::steady_clock::time_point now)
{
    times_[next_] = now;
    next_ = (next_ + 1) % kSize;
    count_ = std::min(count_ + 1, kSize);
    // A single time spans no interval, so the first frame reports 0.
    if (count_ < 2) {
        return 0.0f;
    }
    // next_ already points past the newest entry, so going back count_ places finds the oldest.
    // Adding kSize first keeps the unsigned sum from wrapping: with three entries (3 + 32 - 3) %
    // 32 is 0, and with a full ring it is next_ itself, the slot to be overwritten next.
    const auto oldest = times_[(next_ + kSize - count_) % kSize];
    const double seconds = std::chrono::duration<double>(now - oldest).count();
    // Two ticks at the same instant would divide by zero, so they report 0.
    return seconds > 0 ? static_cast<float>((count_ - 1) / seconds) : 0.0f;
}

// Hands out a weak pointer, so a view that keeps it does not keep the room alive and has to lock
// it for each use.
std::weak_ptr<StreamRoom> StreamItem::GetParentRoom() const
{
    const auto room = room_.lock();
    return room ? room->GetItemLinks().whole() : nullptr;
}

std::shared_ptr<RoomInformation> StreamItem::GetRoomInformation() const
{
    const auto room = room_.lock();
    return room ? room->GetItemLinks().information() : nullptr;
}

std::shared_ptr<RoomDrawings> StreamItem::GetRoomDrawings() const
{
    const auto room = room_.lock();
    return room ? room->GetItemLinks().drawings() : nullptr;
}

std::shared_ptr<RoomDataChannel> StreamItem::GetRoomDataChannel() const
{
    const auto room = room_.lock();
    return room ? room->GetItemLinks().dataChannel() : nullptr;
}

std::shared_ptr<RoomServices> StreamItem::GetRoomServices() const
{
    const auto room = room_.lock();
    return room ? room->GetItemLinks().services() : nullptr;
}

// Once the room has gone this gives an empty RoomParts rather than a null pointer, so callers
// check the parts they take from it.
RoomParts StreamItem::GetRoomParts() const
{
    const auto room = room_.lock();
    return room ? room->GetItemLinks().parts() : RoomParts{};
}

std::shared_ptr<StreamItem> StreamItem::CreateOutgoing(std::shared_ptr<StreamItemRoom> room, const std::string& id,
                                                       const std::string& name,
                                                       std::shared_ptr<Halvoren::StreamCapture> capture)
{
    // A capture knows its own type, so it wins over the type read from the ID; the ID decides only
    // when no capture is given.
    const StreamType type = capture ? capture->GetCaptureType() : Halvoren::StreamIdentifier(id, true).type;
    return Create(room, id, type, StreamDirection::Outgoing, name, true, capture);
}

std::shared_ptr<StreamItem> StreamItem::CreateIncoming(std::shared_ptr<StreamItemRoom> room, const std::string& id,
                                                       const std::string& name, bool publisher)
{
    return Create(room, id, Halvoren::StreamIdentifier(id, true).type, StreamDirection::Incoming, name, publisher,
                  nullptr);
}

// An outgoing item without a capture: its capture and render switches have nothing to act on and
// read as off, while HasVideoSource and HasAudioSource answer true.
std::shared_ptr<StreamItem> StreamItem::CreateDummy(std::shared_ptr<StreamItemRoom> room, const std::string& id,
                                                    const std::string& name)
{
    return Create(room, id, Halvoren::StreamIdentifier(id, true).type, StreamDirection::Outgoing, name, false,
                  nullptr);
}

std::shared_ptr<StreamItem> StreamItem::Create(const std::shared_ptr<StreamItemRoom>& room, const std::string& id,
                                               StreamType type, StreamDirection direction, const std::string& name,
                                               bool publisher, const std::shared_ptr<Halvoren::StreamCapture>& capture)
{
    // A media thread holds an item while it hands over a frame; should the stream have left the room
    // meanwhile, that thread drops the last reference, and a Qt object must die on its own thread.
    return std::shared_ptr<StreamItem>(new StreamItem(room, id, type, direction, name, publisher, capture),
                                       DeleteOnOwnThread());
}

// Members are initialised in the order they are declared, so identifier_ must stay declared before
// key_, which is made from it. Only weak references to the room and the capture are kept; their
// owners decide how long they live.
StreamItem::StreamItem(const std::shared_ptr<StreamItemRoom>& room, const std::string& id, StreamType type,
                       StreamDirection direction, const std::string& name, bool publisher,
                       const std::shared_ptr<Halvoren::StreamCapture>& capture)
    : room_(room), capture_(capture), identifier_(id, true), key_(identifier_.ToString(true)), type_(type),
      direction_(direction), publisher_(publisher), clock_(&SystemMicros)
{
    SetName(QString::fromStdString(name));
    Q_EMIT IdChanged();
    Q_EMIT IsPublisherChanged();
    Q_EMIT IsVideoVisibleChanged();
    // The check needs no precision, so a coarse timer does. It belongs to the constructing thread,
    // which therefore needs a Qt event loop, and CheckForFrames then runs on that thread.
    noFrameTimer_ = startTimer(std::chrono::milliseconds(1000), Qt::CoarseTimer);
    ConnectSignals(room, capture);
}

StreamItem::~StreamItem()
{
    // A timer can be stopped only from the thread it belongs to, which is one more reason for the
    // deleter that Create installs.
    if (noFrameTimer_ != 0) {
        killTimer(noFrameTimer_);
    }
}

void StreamItem::ConnectSignals(const std::shared_ptr<StreamItemRoom>& room,
                                const std::shared_ptr<Halvoren::StreamCapture>& capture)
{
    using Capture = Halvoren::StreamCapture;
    // Own streams pass on the capture's notices one to one. Qt drops these connections when either
    // side is destroyed, so a capture that ends first leaves nothing dangling.
    if (capture) {
        connect(capture.get(), &Capture::IsAudioCaptureEnabledChanged, this, &StreamItem::IsAudioCaptureEnabledChanged);
        connect(capture.get(), &Capture::IsAudioPlaybackEnabledChanged, this,
                &StreamItem::IsAudioPlaybackEnabledChanged);
        connect(capture.get(), &Capture::IsVideoCaptureEnabledChanged, this, &StreamItem::IsVideoCaptureEnabledChanged);
        connect(capture.get(), &Capture::IsVideoRenderEnabledChanged, this, &StreamItem::IsVideoRenderEnabledChanged);
        connect(capture.get(), &Capture::PlaybackVolumeChanged, this, &StreamItem::PlaybackVolumeChanged);
        // A camera or microphone chosen, set to none or unplugged changes whether this item has a source.
        if (auto* device = qobject_cast<Halvoren::Stream::DeviceCaptureInterface*>(capture.get())) {
            using Device = Halvoren::Stream::DeviceCaptureInterface;
            connect(device, &Device::VideoCaptureDeviceChanged, this, &StreamItem::HasVideoSourceChanged);
            connect(device, &Device::AudioCaptureDeviceChanged, this, &StreamItem::HasAudioSourceChanged);
        }
    }
    // The manager serves all incoming streams and names the stream in each notice, so every
    // handler compares it with key_ first. Passing this as the context ends the connection with
    // the item and runs the handler on the item's thread.
    if (IsIncoming()) {
        const auto manager = Incoming();
        using Manager = Halvoren::IncomingStreamManager;
        connect(manager.get(), &Manager::IsAudioPlaybackEnabledChanged, this, [this](const std::string& id) {
            if (id == key_) {
                // For an incoming stream the capture switch and the playback switch act on the
                // same manager setting, so one change is announced for both properties. The video
                // handler below does the same.
                Q_EMIT IsAudioCaptureEnabledChanged();
                Q_EMIT IsAudioPlaybackEnabledChanged();
            }
        });
        connect(manager.get(), &Manager::IsVideoRenderEnabledChanged, this, [this](const std::string& id) {
            if (id == key_) {
                Q_EMIT IsVideoCaptureEnabledChanged();
                Q_EMIT IsVideoRenderEnabledChanged();
            }
        });
        connect(manager.get(), &Manager::RemoteVolumeChanged, this, [this](const std::string& id) {
            if (id == key_) {
                Q_EMIT PlaybackVolumeChanged();
            }
        });
    }
    // Display is computed from capture, render, arriving frames and the presence of a source, so a
    // change in one of them re-announces it, even if the result stays the same. When a media
    // thread raises the source signal, Qt queues the repeat to the item's thread.
    connect(this, &StreamItem::IsVideoCaptureEnabledChanged, this, &StreamItem::IsVideoDisplayEnabledChanged);
    connect(this, &StreamItem::IsVideoRenderEnabledChanged, this, &StreamItem::IsVideoDisplayEnabledChanged);
    connect(this, &StreamItem::IsSourceReceivingFramesChanged, this, &StreamItem::IsVideoDisplayEnabledChanged);
    connect(this, &StreamItem::HasVideoSourceChanged, this, &StreamItem::IsVideoDisplayEnabledChanged);
    if (!room) {
        return;
    }
    // Recorded before the item follows the room, so that the first UpdateActiveSpeaker compares
    // with the real state and announces only a true change.
    activeSpeaker_ = IsActiveSpeaker();
    // The room gets a reference because this runs inside the constructor, where no shared pointer
    // to the item exists yet.
    room->GetItemLinks().follow(*this);
}

void StreamItem::UpdateActiveSpeaker()
{
    // The stage announces its speaker every second, mostly the same one.
    const bool speaking = IsActiveSpeaker();
    if (speaking == activeSpeaker_) {
        return;
    }
    activeSpeaker_ = speaking;
    Q_EMIT IsActiveSpeakerChanged();
}

void StreamItem::SetName(const QString& name)
{
    if (name == name_) {
        return;
    }
    name_ = name;
    Q_EMIT NameChanged();
    Q_EMIT UserNameInitialsChanged();
    // The source name is derived only while there is none. A later rename changes the name and
    // initials but keeps the source name, whether it was derived or set explicitly.
    if (sourceName_.isEmpty()) {
        SetSourceName(DeriveSourceName(name));
    }
}

void StreamItem::SetSourceName(const QString& name)
{
    // An empty name is ignored, so a source name once set can be replaced but not cleared.
    if (!name.isEmpty() && name != sourceName_) {
        sourceName_ = name;
        Q_EMIT SourceNameChanged();
    }
}

QString StreamItem::GetUserNameInitials() const
{
    // Whole characters (code points), not bytes or UTF-16 units: "Émile Zola" gives "ÉZ".
    const QList<uint> text = name_.toUcs4();
    if (text.isEmpty()) {
        return {};
    }
    auto upper = [](uint c) { return QChar::toUpper(char32_t(c)); };
    std::u32string initials(1, upper(text.front()));
    const qsizetype blank = text.indexOf(uint(' '));
    // The second initial follows the first blank: "Anna Maria Berg" gives "AM". The bounds check
    // covers a name ending in its only blank, so "Anna " gives "A".
    if (blank >= 0 && blank + 1 < text.size()) {
        initials += upper(text[blank + 1]);
    }
    return QString::fromStdU32String(initials);
}

bool StreamItem::IsContentStream() const
{
    switch (type_) {
    case StreamType::Participant:
    case StreamType::Dummy:
    case StreamType::RecordingAgent:
        return false;
    // A stream type not listed above counts as content, so a new type that stands for a person or
    // an agent must be added to the list.
    default:
        return true;
    }
}

void StreamItem::SetIsPublisher(bool publisher)
{
    if (publisher_ != publisher) {
        publisher_ = publisher;
        Q_EMIT IsPublisherChanged();
    }
}

void StreamItem::SetHasConnectionIssues(bool issues)
{
    if (connectionIssues_ != issues) {
        connectionIssues_ = issues;
        Q_EMIT HasConnectionIssuesChanged();
    }
}

void StreamItem::SetVideoVisible(bool visible)
{
    if (videoVisible_ != visible) {
        videoVisible_ = visible;
        Q_EMIT IsVideoVisibleChanged();
    }
}

void StreamItem::SetPoppedOut(bool poppedOut)
{
    if (poppedOut_ != poppedOut) {
        poppedOut_ = poppedOut;
        Q_EMIT IsPoppedOutChanged();
    }
}

void StreamItem::SetSourceFrameRate(float rate)
{
    // A NaN differs from everything, itself included.
    if (!(rate == sourceFrameRate_)) {
        sourceFrameRate_ = rate;
        Q_EMIT SourceFrameRateChanged();
    }
}

Halvoren::VideoColorCharacteristics StreamItem::GetSourceColorCharacteristics() const
{
    std::lock_guard lock(frameMutex_);
    return colorCharacteristics_;
}

std::pair<float, std::chrono::steady_clock::time_point> StreamItem::GetActualFrameRate() const
{
    // Rate and time are read under one lock so that they belong together. Neither is reset when
    // frames stop; the time tells a caller how old the rate is.
    std::lock_guard lock(frameMutex_);
    return frameRate_;
}

void StreamItem::UpdateSize(int width, int height)
{
    // The exchange stores the new value and returns the old one in a single step, so a signal
    // follows only a real change. Width is announced before height is stored: going from 1280x720
    // to 1920x1080, a direct listener to the width still reads a height of 720.
    if (sourceWidth_.exchange(width, std::memory_order_relaxed) != width) {
        Q_EMIT SourceWidthChanged();
    }
    if (sourceHeight_.exchange(height, std::memory_order_relaxed) != height) {
        Q_EMIT SourceHeightChanged();
    }
}

void StreamItem::SetCurrentFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    // The output is copied under the lock and used after it. The copy keeps the device alive if
    // the GUI thread replaces it meanwhile, and a slow send does not hold up readers of the
    // current frame.
    std::shared_ptr<Halvoren::DeckLinkOutputDevice> output;
    bool colorChanged = false;
    {
        std::lock_guard lock(frameMutex_);
        // Only the very same buffer is a repeat: a source without timestamps sends every frame at 0.
        if (frame && frame == currentFrame_) {
            return;
        }
        currentFrame_ = frame;
        output = deckLinkOutput_;
        // A null frame clears the picture but leaves the frame rate and the colour characteristics
        // of the last real frame in place.
        if (frame) {
            frameRate_ = {frameRateCounter_.Tick(std::chrono::steady_clock::now()), std::chrono::steady_clock::now()};
            if (colorCharacteristics_ != frame->colorCharacteristics) {
                colorCharacteristics_ = frame->colorCharacteristics;
                colorChanged = true;
            }
        }
    }
    if (frame) {
        lastFrameTime_.store(clock_(), std::memory_order_relaxed);
        // Only the step from not receiving to receiving is announced and logged; the frames that
        // follow find the flag already set.
        if (!receiving_.exchange(true, std::memory_order_relaxed)) {
            LOG(Logger::Debug, kCategory, "Started receiving video frames (%s)", key_.c_str());
            Q_EMIT IsSourceReceivingFramesChanged();
            LOG(Logger::Debug, kCategory, "Video pixel format: %s", PixelFormatName(frame->GetFormat()));
        }
        UpdateSize(frame->width, frame->height);
        if (colorChanged) {
            Q_EMIT SourceColorCharacteristicsChanged();
        }
        if (bufferType_.exchange(frame->GetFormat(), std::memory_order_relaxed) != frame->GetFormat()) {
            Q_EMIT SourceBufferTypeChanged();
        }
        if (output) {
            output->SendVideoFrame(frame);
        }
    } else {
        UpdateSize(0, 0);
    }
    // Comes last, so that listeners to the new frame already find its size, colour and format in
    // the getters. A null frame is announced too, which tells views to drop the picture.
    Q_EMIT CurrentFrameChanged(frame);
}

std::shared_ptr<Halvoren::VideoFrameBuffer> StreamItem::GetCurrentFrame() const
{
    std::lock_guard lock(frameMutex_);
    return currentFrame_;
}

// Audio only passes through to the video-card output; with no output set, the segment is ignored.
// The device is copied under the lock and called outside it, as for frames.
void StreamItem::HandleAudioSegment(const void* samples, int bitsPerSample, int sampleRate, size_t channels,
                                    size_t frames, int64_t timestamp)
{
    std::shared_ptr<Halvoren::DeckLinkOutputDevice> output;
    {
        std::lock_guard lock(frameMutex_);
        output = deckLinkOutput_;
    }
    if (output) {
        output->SendAudioSegment(samples, bitsPerSample, sampleRate, channels, frames, timestamp);
    }
}

void StreamItem::timerEvent(QTimerEvent* event)
{
    // The base class gets each timer event first, since timers of its own would arrive here as
    // well; the ID then picks out the no-frame timer.
    DrawingsSource::timerEvent(event);
    if (event->timerId() == noFrameTimer_) {
        CheckForFrames();
    }
}

void StreamItem::CheckForFrames()
{
    // Before the first frame lastFrameTime_ is 0, so the elapsed time is huge; that does no harm,
    // because the receiving flag is still false and there is no frame to clear.
    const int64_t elapsedMs = (clock_() - lastFrameTime_.load(std::memory_order_relaxed)) / 1000;
    // Exactly 5000 ms still counts as receiving. With a check about every second, a stop is
    // noticed roughly five to six seconds after the last frame.
    if (elapsedMs <= kNoFrameThreshold.count()) {
        return;
    }
    if (receiving_.exchange(false, std::memory_order_relaxed)) {
        LOG(Logger::Debug, kCategory, "Stopped receiving frames (%s)", key_.c_str());
        Q_EMIT IsSourceReceivingFramesChanged();
    }
    // A participant whose camera stopped falls back to initials; content keeps its last picture.
    if (type_ == StreamType::Participant && GetCurrentFrame()) {
        LOG(Logger::Debug, kCategory, "Clearing current frame (%s)", key_.c_str());
        // Clearing takes the normal frame path, so the size falls to 0x0 and views are told. Later
        // checks find no current frame and do not repeat it.
        SetCurrentFrame(nullptr);
    }
}

// Media switches.

bool StreamItem::IsVideoCaptureEnabled(bool ownOnly) const
{
    if (IsIncoming()) {
        return Incoming()->IsVideoCaptureEnabled(key_);
    }
    const auto capture = Capture();
    return capture && capture->IsVideoCaptureEnabled(ownOnly);
}

void StreamItem::SetVideoCaptureEnabled(bool on)
{
    // An incoming stream has no capture here to switch, so the request turns its rendering on or
    // off instead.
    if (IsIncoming()) {
        Incoming()->SetVideoRenderEnabled(key_, on);
    } else if (const auto capture = Capture()) {
        capture->SetVideoCaptureEnabled(on);
        // Turning the video on also asks the room for that component, leaving the audio half of
        // the request empty. Turning it off sends no such request.
        if (on) {
            ConfigureStreamComponents({true, std::nullopt});
        }
    }
}

bool StreamItem::IsVideoRenderEnabled() const
{
    // A blocked stream reads as not rendered, whatever the manager or capture says.
    // SetStreamBlocked therefore reads the real state before it sets the flag.
    if (blocked_) {
        return false;
    }
    if (IsIncoming()) {
        return Incoming()->IsVideoRenderEnabled(key_);
    }
    const auto capture = Capture();
    return capture && capture->IsVideoRenderEnabled();
}

// Switches rendering without looking at blocked_, which lets the blocking itself use it; other
// callers go through SetVideoRenderEnabled.
void StreamItem::ApplyRender(bool on)
{
    if (IsIncoming()) {
        Incoming()->SetVideoRenderEnabled(key_, on);
    } else if (const auto capture = Capture()) {
        capture->SetVideoRenderEnabled(on);
    }
}

void StreamItem::SetVideoRenderEnabled(bool on)
{
    // While the stream is blocked, the wish is only noted, and SetStreamBlocked(false) applies it.
    // Switching at once would bring the picture back in spite of the block.
    if (blocked_) {
        rememberedRender_ = on;
        return;
    }
    ApplyRender(on);
}

bool StreamItem::IsVideoDisplayEnabled() const
{
    // An own camera stream without a camera sends black pictures to keep its track alive: they are no
    // picture of the person, whose initials show at once.
    return IsVideoCaptureEnabled(false) && IsVideoRenderEnabled()
        && (!IsParticipant() || (IsSourceReceivingFrames() && HasVideoSource()));
}

void StreamItem::SetVideoDisplayEnabled(bool on)
{
    // For the own participant, showing the picture means running the camera, so this switches what
    // is captured; for other streams it changes only what is rendered here.
    if (IsLocalParticipant()) {
        SetVideoCaptureEnabled(on);
    } else {
        SetVideoRenderEnabled(on);
    }
}

bool StreamItem::IsPictureMirrored() const
{
    const auto capture = IsIncoming() ? nullptr : Capture();
    return capture && capture->IsLocalMirroringEnabled();
}

bool StreamItem::HasVideoSource() const
{
    if (IsIncoming()) {
        return true;
    }
    // Without a capture the answer is true: a source counts as missing only when a living capture
    // says so. HasAudioSource follows the same rule.
    const auto capture = Capture();
    return !capture || capture->HasVideoSource();
}

bool StreamItem::HasAudioSource() const
{
    if (IsIncoming()) {
        return true;
    }
    const auto capture = Capture();
    return !capture || capture->HasAudioSource();
}

bool StreamItem::IsAudioCaptureEnabled(bool ownOnly) const
{
    if (IsIncoming()) {
        return Incoming()->IsAudioCaptureEnabled(key_);
    }
    const auto capture = Capture();
    return capture && capture->IsAudioCaptureEnabled(ownOnly);
}

void StreamItem::SetAudioCaptureEnabled(bool on)
{
    if (IsIncoming()) {
        Incoming()->SetAudioPlaybackEnabled(key_, on);
    } else if (const auto capture = Capture()) {
        capture->SetAudioCaptureEnabled(on);
        if (on) {
            ConfigureStreamComponents({std::nullopt, true});
        }
    }
}

bool StreamItem::IsAudioPlaybackEnabled(bool ownOnly) const
{
    if (IsIncoming()) {
        return Incoming()->IsAudioPlaybackEnabled(key_);
    }
    if (const auto capture = Capture()) {
        return capture->IsAudioPlaybackEnabled(ownOnly);
    }
    // An own stream without a capture has no playback switch, so the room's mute state answers;
    // with the room gone too, the answer is false.
    const auto room = room_.lock();
    return room && !room->GetItemLinks().isPlaybackMuted();
}

void StreamItem::SetAudioPlaybackEnabled(bool on)
{
    // The own participant's playback switch stands for the sound of the whole room, so it mutes or
    // unmutes the room and then sets the capture's own switch as well.
    if (IsLocalParticipant()) {
        if (const auto room = room_.lock()) {
            room->GetItemLinks().mutePlayback(!on);
        }
    }
    if (IsIncoming()) {
        Incoming()->SetAudioPlaybackEnabled(key_, on);
    } else if (const auto capture = Capture()) {
        capture->SetAudioPlaybackEnabled(on);
    }
}

bool StreamItem::HasAudioPlaybackDevice() const
{
    // The choice of a playback device matters only for the own participant, whose switch controls
    // the room's sound; other streams report true.
    return !IsLocalParticipant() || Halvoren::Stream::AudioPlaybackDeviceManager::Instance()->HasSelectedDevice();
}

bool StreamItem::IsAudioLossless() const
{
    if (IsIncoming()) {
        return Incoming()->IsAudioLossless(key_);
    }
    const auto capture = Capture();
    return capture && capture->IsAudioLossless();
}

void StreamItem::SetNoiseSuppression(Halvoren::NoiseSuppressionLevel level)
{
    if (const auto capture = IsIncoming() ? nullptr : Capture()) {
        capture->SetNoiseSuppression(level);
    }
}

float StreamItem::GetPlaybackVolume() const
{
    if (IsIncoming()) {
        return Incoming()->GetRemoteVolume(key_);
    }
    const auto capture = Capture();
    return capture ? capture->GetPlaybackVolume() : 0.0f;
}

void StreamItem::SetPlaybackVolume(float volume)
{
    if (IsIncoming()) {
        Incoming()->SetRemoteVolume(key_, volume);
    } else if (const auto capture = Capture()) {
        capture->SetPlaybackVolume(volume);
    }
}

float StreamItem::GetMaxAudioPlaybackVolume() const
{
    // The two directions use different volume scales: an incoming stream ends at 1.0, an own one
    // at the default volume position. IsLocalSoundMixed compares against the same two limits.
    return IsIncoming() ? 1.0f : static_cast<float>(Halvoren::AudioUtils::GetDefaultVolumePosition());
}

// True when the volume is neither silent nor at its full value: an incoming stream at 0.5 is
// mixed, one at 0 or 1.0 is not. The comparison is exact, so even 0.99 counts as mixed.
bool StreamItem::IsLocalSoundMixed() const
{
    if (IsIncoming()) {
        const float volume = Incoming()->GetRemoteVolume(key_);
        return volume != 0.0f && volume != 1.0f;
    }
    const auto capture = Capture();
    if (!capture) {
        return false;
    }
    const float volume = capture->GetPlaybackVolume();
    return volume != 0.0f && volume != static_cast<float>(Halvoren::AudioUtils::GetDefaultVolumePosition());
}

bool StreamItem::IsLocalParticipant() const
{
    // A living capture decides by its own type; the item's type and direction answer only when
    // there is none or it has ended.
    if (const auto capture = Capture()) {
        return capture->GetCaptureType() == StreamType::Participant;
    }
    return type_ == StreamType::Participant && direction_ == StreamDirection::Outgoing;
}

// Media components and blocking.

void StreamItem::ConfigureStreamVideoComponent(bool on)
{
    // Comes before the blocked case, so in a recording room a request to stop the video is neither
    // sent nor remembered.
    if (!on && IsRecordingRoom()) {
        return;
    }
    if (blocked_) {
        rememberedVideoComponent_ = on;
        return;
    }
    // components_ holds the last wish for both halves, so changing the video sends the audio wish
    // along unchanged. The lock is still held during the call and is not recursive, so
    // ConfigureStreamComponents must not take it.
    std::lock_guard lock(componentMutex_);
    components_.video = on;
    ConfigureStreamComponents(components_);
}

std::optional<bool> StreamItem::GetConfiguredVideoComponent() const
{
    // Covers only what went through the two component setters. A request made straight through
    // ConfigureStreamComponents, as SetVideoCaptureEnabled does, is not recorded here.
    std::lock_guard lock(componentMutex_);
    return components_.video;
}

void StreamItem::ConfigureStreamAudioComponent(bool on)
{
    if (!on && IsRecordingRoom()) {
        return;
    }
    // Blocking is not checked here: it concerns the picture only, and the sound of a blocked
    // stream can still be switched.
    std::lock_guard lock(componentMutex_);
    components_.audio = on;
    ConfigureStreamComponents(components_);
}

void StreamItem::ConfigureStreamComponents(const Halvoren::StreamComponentConfiguration& configuration)
{
    // Without a key the room could not tell which stream is meant, so nothing is sent.
    if (key_.empty()) {
        return;
    }
    if (IsIncoming()) {
        Halvoren::VideoRoom::Instance()->ConfigureIncomingStream(key_, configuration);
    } else {
        Halvoren::VideoRoom::Instance()->ConfigureOutgoingStream(key_, configuration);
    }
}

// Stops the picture and restores it later with any wishes made in between. If rendering is on when
// the block starts and a view turns it off meanwhile, the release asks for the video component
// again but leaves rendering off. Blocking twice must change nothing, or the second call would
// remember the blocked state as the one to restore.
void StreamItem::SetStreamBlocked(bool blocked)
{
    if (blocked == blocked_) {
        return;
    }
    if (blocked) {
        {
            std::lock_guard lock(componentMutex_);
            rememberedVideoComponent_ = components_.video.value_or(true);
        }
        rememberedRender_ = IsVideoRenderEnabled();
        const bool videoComponent = rememberedVideoComponent_;
        const bool render = rememberedRender_;
        ConfigureStreamVideoComponent(false);
        ApplyRender(false);
        rememberedVideoComponent_ = videoComponent;
        rememberedRender_ = render;
        // Set only after the switches have been turned off, because ConfigureStreamVideoComponent
        // merely remembers its request once this flag is set.
        blocked_ = true;
        return;
    }
    // Cleared first for the same reason: with the flag still set, the two calls below would store
    // their values again instead of applying them.
    blocked_ = false;
    ConfigureStreamVideoComponent(rememberedVideoComponent_);
    SetVideoRenderEnabled(rememberedRender_);
}

// Room-relative.

bool StreamItem::IsPinned() const
{
    const auto room = room_.lock();
    return room && room->GetItemLinks().isPinned(key_);
}

void StreamItem::SetPinned(bool pinned)
{
    if (const auto room = room_.lock()) {
        room->GetItemLinks().pin(key_, pinned);
    }
}

bool StreamItem::IsPrimaryStream() const
{
    const auto room = room_.lock();
    return room && room->GetItemLinks().primaryStream() == key_;
}

bool StreamItem::IsActiveSpeaker() const
{
    const auto room = room_.lock();
    return room && room->GetItemLinks().activeSpeaker() == key_;
}

bool StreamItem::ShouldControlRenderSettings() const
{
    const auto room = room_.lock();
    // With no primary stream each item of the room may control the render settings; once there is
    // one, only that item may.
    return room && (room->GetItemLinks().primaryStream().empty() || IsPrimaryStream());
}

RoomAccess* StreamItem::GetRoomAccess() const
{
    const auto information = GetRoomInformation();
    // The raw pointer, meant for QML, carries no ownership, and the information that supplied it
    // is released on return; do not keep it beyond the room's life.
    return information ? information->GetRoomAccess().get() : nullptr;
}

bool StreamItem::IsRecordingRoom() const
{
    const auto information = GetRoomInformation();
    // Without a room the answer is false, so requests to stop media are then not held back.
    return information && information->GetRoomMode() == RoomMode::Recording;
}

std::string StreamItem::GetRemoteAppID() const
{
    // Other stream types, and a remote app whose ID carries no app parameter, give an empty
    // string.
    return type_ == StreamType::RemoteApp ? identifier_.parameters.remoteAppID.value_or("") : std::string();
}

void StreamItem::removeFromRoom()
{
    // The item only passes its key on; the room does the removal. Once the room has gone, the call
    // does nothing.
    if (const auto room = room_.lock()) {
        room->GetItemLinks().remove(key_);
    }
}

void StreamItem::muteForAll()
{
    if (const auto room = room_.lock()) {
        room->GetItemLinks().muteForAll(key_);
    }
}

// Video-card output.

void StreamItem::SetDeckLinkOutputDevice(std::shared_ptr<Halvoren::DeckLinkOutputDevice> device)
{
    {
        // Media threads copy this pointer for each frame and audio segment, so it is compared and
        // exchanged under their lock.
        std::lock_guard lock(frameMutex_);
        if (device == deckLinkOutput_) {
            return;
        }
        if (deckLinkOutput_ && deckLinkOutput_->GetDeckLinkDevice()) {
            deckLinkOutput_->GetDeckLinkDevice()->disconnect();
        }
        deckLinkOutput_ = std::move(device);
        // A null device ends the output and leaves nothing to follow; otherwise the card's status
        // changes are passed on as this item's own signal.
        if (deckLinkOutput_ && deckLinkOutput_->GetDeckLinkDevice()) {
            connect(deckLinkOutput_->GetDeckLinkDevice().get(), &Halvoren::DeckLinkDevice::OutputStatusChanged, this,
                    &StreamItem::IsDeckLinkOutputActiveChanged);
        }
    }
    // Raised after the lock is released: a listener that reads IsDeckLinkOutputActive takes
    // frameMutex_ itself and would otherwise deadlock on the same thread.
    Q_EMIT IsDeckLinkOutputActiveChanged();
}

std::shared_ptr<Halvoren::DeckLinkOutputDevice> StreamItem::GetDeckLinkOutputDevice() const
{
    std::lock_guard lock(frameMutex_);
    return deckLinkOutput_;
}

bool StreamItem::IsDeckLinkOutputActive() const
{
    // Works on a copy, so the device is asked outside the lock and stays alive for the call even
    // if it is being replaced.
    const auto device = GetDeckLinkOutputDevice();
    return device && device->IsCapturing();
}
