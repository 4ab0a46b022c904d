/*
 * Captures a microphone on a thread of its own and hands the audio to its target in 10 ms blocks.
 * Init settles on a format the device supports and stores it, StartCapture opens the source with
 * it, and AudioDataReady cuts the arriving bytes into segments. StopCapture forgets the device, so
 * Init has to succeed again before another StartCapture does anything. The lock covers the target
 * pointer and the delivery flag, which other threads may change while the worker thread delivers.
 */
#include "audio/AudioCaptureWorker.h"

#include <algorithm>

#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "audio/AudioCaptureTarget.h"
#include "audio/AudioSegment.h"
#include "audio/AudioUtils.h"
#include "log/Logger.h"
#include "rtc/base/TimeUtils.h"

namespace Halvoren::Stream {

namespace {

constexpr const char* kCategory = "AudioCapture";

const char* StateName(QAudio::State state)
{
    switch (state) {
    case QAudio::ActiveState:
        return "active";
    case QAudio::SuspendedState:
        return "suspended";
    case QAudio::StoppedState:
        return "stopped";
    case QAudio::IdleState:
        return "idle";
    default:
        return "unknown";
    }
}

const char* ErrorName(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return "error opening device";
    case QAudio::IOError:
        return "read/write error";
    case QAudio::UnderrunError:
        return "underrun";
    case QAudio::FatalError:
        return "fatal error";
    default:
        return "unknown error";
    }
}

} // namespace

// Qt sets one bit per speaker position, counted from its own enum: 0x6 is bits 1 and 2, front left
// and front right. FFmpeg orders its bits differently, and Qt's back pair in 0x6e is matched to
// FFmpeg's side pair, so a table is needed and not a shift. A combination without an entry gives
// 0, which tells Init to go by the channel count.
uint64_t AudioCaptureWorker::FFmpegMaskForChannelConfig(QAudioFormat::ChannelConfig config)
{
    switch (static_cast<uint32_t>(config)) {
    case 0x6:
        return AV_CH_LAYOUT_STEREO;
    case 0x8:
        return AV_CH_LAYOUT_MONO;
    case 0xe:
        return AV_CH_LAYOUT_SURROUND;
    case 0x16:
        return AV_CH_LAYOUT_2POINT1;
    case 0x1e:
        return AV_CH_LAYOUT_3POINT1;
    case 0x6e:
        return AV_CH_LAYOUT_5POINT0;
    case 0x7e:
        return AV_CH_LAYOUT_5POINT1;
    case 0xc6e:
        return AV_CH_LAYOUT_7POINT0;
    case 0xc7e:
        return AV_CH_LAYOUT_7POINT1;
    default:
        return 0;
    }
}

AudioCaptureWorker::AudioCaptureWorker(AudioCaptureTarget* capture) : capture_(capture)
{
    settings_.sourceID = -1;
    settings_.channelLayout = StreamAudioChannelLayoutUnset;
    thread_.setObjectName("AudioCaptureWorker");
    thread_.start(QThread::InheritPriority);
    // From here on, queued calls and signals to this object run in the worker thread's event loop.
    moveToThread(&thread_);
}

// Ends the event loop and waits for the slot in progress, so that no slot runs on members being
// destroyed. A thread cannot wait for itself, so this must run on another thread than the
// worker's.
AudioCaptureWorker::~AudioCaptureWorker()
{
    thread_.quit();
    thread_.wait();
}

bool AudioCaptureWorker::Init(AudioCaptureSettings settings)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    // The index refers to the list as it is now; -1 and an index past the end, as after a device
    // was unplugged, both fail.
    if (settings.sourceID < 0 || settings.sourceID >= inputs.size())
        return false;
    const QAudioDevice device = inputs.at(settings.sourceID);
    const std::string description = device.description().toStdString();

    QAudioFormat format = device.preferredFormat();
    LOG(Logger::Debug, kCategory,
        "%s preferred format: QAudioFormat::SampleFormat(%u), %dHz, %dch, QAudioFormat::ChannelConfig(0x%x)",
        description.c_str(), static_cast<unsigned>(format.sampleFormat()), format.sampleRate(), format.channelCount(),
        static_cast<unsigned>(format.channelConfig()));
    LOG(Logger::Debug, kCategory, "%s requested format: %dHz, %dch", description.c_str(),
        static_cast<int>(settings.sampleRate), static_cast<int>(settings.channelLayout));

    int sampleFormat;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        sampleFormat = AV_SAMPLE_FMT_U8;
        break;
    case QAudioFormat::Int16:
        sampleFormat = AV_SAMPLE_FMT_S16;
        break;
    case QAudioFormat::Int32:
        sampleFormat = AV_SAMPLE_FMT_S32;
        break;
    case QAudioFormat::Float:
        sampleFormat = AV_SAMPLE_FMT_FLT;
        break;
    // The device format and the FFmpeg value must change together, because the target learns the
    // sample type only from the latter.
    default:
        format.setSampleFormat(QAudioFormat::Int16);
        sampleFormat = AV_SAMPLE_FMT_S16;
        break;
    }
    // Zero keeps the device's preferred rate. Otherwise the request is held to the device's range:
    // 48000 on a device that ends at 44100 becomes 44100.
    if (settings.sampleRate != 0)
        format.setSampleRate(
            std::clamp(static_cast<int>(settings.sampleRate), device.minimumSampleRate(), device.maximumSampleRate()));
    switch (settings.channelLayout) {
    case StreamAudioChannelLayoutMono:
        format.setChannelConfig(QAudioFormat::ChannelConfigMono);
        break;
    case StreamAudioChannelLayoutStereo:
        format.setChannelConfig(QAudioFormat::ChannelConfigStereo);
        break;
    case StreamAudioChannelLayout5_1:
        format.setChannelConfig(QAudioFormat::ChannelConfigSurround5Dot1);
        break;
    case StreamAudioChannelLayout7_1:
        format.setChannelConfig(QAudioFormat::ChannelConfigSurround7Dot1);
        break;
    default:
        break;
    }
    uint64_t mask = FFmpegMaskForChannelConfig(format.channelConfig());
    // No table entry fits, so the mask comes from the channel count, held to the range the device
    // offers.
    if (mask == 0) {
        const int channels =
            std::clamp(format.channelCount(), device.minimumChannelCount(), device.maximumChannelCount());
        format.setChannelConfig(QAudioFormat::defaultChannelConfigForChannelCount(channels));
        format.setChannelCount(channels);
        mask = AudioUtils::GetCaptureLayoutForChannelCount(channels);
    }

    if (device.isFormatSupported(format)) {
        std::lock_guard lock(lock_);
        if (!capture_)
            return false;
        // Rate and layout are filled in only where the target has none; values it already has
        // stay, even if the device runs with others.
        if (capture_->GetAudioChannelLayout() == StreamAudioChannelLayoutUnset)
            capture_->SetAudioChannelLayout(AudioUtils::GetClosestSupportedChannelLayoutForCount(format.channelCount()));
        if (capture_->GetAudioSampleRate() == StreamAudioSampleRateNone)
            capture_->SetAudioSampleRate(AudioUtils::GetClosestSupportedSampleRate(format.sampleRate()));
        deliveryEnabled_ = true;
        device_ = device;
        description_ = description;
        format_ = format;
        settings_ = settings;
        channelCount_ = format.channelCount();
        channelMask_ = mask;
        sampleFormat_ = sampleFormat;
        // The duration is in microseconds, so this is 10 ms of audio: at 48000 Hz, stereo, 16 bit,
        // 480 frames of 4 bytes make 1920.
        blockSize_ = format.bytesForDuration(10000);
        return true;
    }

    LOG(Logger::Warning, kCategory, "Supported audio input format not found");
    // Retries once with the device's own rate and layout. The second pass arrives with both unset,
    // so it skips this branch and the recursion ends.
    if (settings.sampleRate != StreamAudioSampleRateNone || settings.channelLayout != StreamAudioChannelLayoutUnset) {
        LOG(Logger::Warning, kCategory, "Trying preferred format for device");
        settings.sampleRate = StreamAudioSampleRateNone;
        settings.channelLayout = StreamAudioChannelLayoutUnset;
        return Init(settings);
    }
    return false;
}

// Segments are delivered with the lock held, so this waits for a delivery in progress, and once it
// returns the target is not called again. The device itself keeps running until StopCapture.
void AudioCaptureWorker::Deinit()
{
    std::lock_guard lock(lock_);
    capture_ = nullptr;
    deliveryEnabled_ = false;
}

// Gates delivery only: the source runs on and its data is read and dropped. A successful Init
// turns delivery on again.
void AudioCaptureWorker::SetEnabled(bool enabled)
{
    std::lock_guard lock(lock_);
    deliveryEnabled_ = enabled;
}

void AudioCaptureWorker::StartCapture()
{
    QAudioDevice device;
    QAudioFormat format;
    {
        // Copied out so that the lock is free while the device opens: StopCapture and the state
        // handler take it themselves and can run before this method returns.
        std::lock_guard lock(lock_);
        device = device_;
        format = format_;
    }
    if (device.isNull())
        return;
    LOG(Logger::Debug, kCategory,
        "%s capture setup: QAudioFormat::SampleFormat(%u), %dHz, %dch, QAudioFormat::ChannelConfig(0x%x)",
        description_.c_str(), static_cast<unsigned>(format.sampleFormat()), format.sampleRate(), format.channelCount(),
        static_cast<unsigned>(format.channelConfig()));
    // Keeps the old source's last state changes, sent while it is being replaced, from being taken
    // for the new one's.
    if (source_)
        source_->disconnect(this);
    source_ = std::make_unique<QAudioSource>(device, format);
    if (source_->error() != QAudio::NoError) {
        LOG(Logger::Error, kCategory, "Failed to instantiate audio input");
        StopCapture();
        return;
    }
    connect(source_.get(), &QAudioSource::stateChanged, this, &AudioCaptureWorker::AudioInputStateChanged);
    LOG(Logger::Debug, kCategory, "Starting audio input");
    // Without a device of ours to write to, the source returns one that it owns, or null on
    // failure.
    input_ = source_->start();
    if (input_ && source_->error() == QAudio::NoError) {
        connect(input_.data(), &QIODevice::readyRead, this, &AudioCaptureWorker::AudioDataReady, Qt::DirectConnection);
        source_->setVolume(1.0);
    } else {
        LOG(Logger::Error, kCategory, "Failed to start audio input");
        StopCapture();
    }
}

void AudioCaptureWorker::StopCapture()
{
    // The source owns this device, so it is let go before the source is destroyed.
    if (input_) {
        input_->close();
        input_->disconnect(this);
        input_ = nullptr;
    }
    if (source_) {
        source_->stop();
        source_->disconnect(this);
        source_.reset();
    }
    // A leftover part of a block would otherwise open the next capture with old audio.
    pending_.clear();
    // Locked only now, because stopping the source above can call AudioInputStateChanged, which
    // locks too.
    std::lock_guard lock(lock_);
    if (!device_.isNull()) {
        LOG(Logger::Info, kCategory, "Stopped capture: %s", description_.c_str());
        device_ = QAudioDevice();
    }
}

// Only revives a source that exists but has failed or stopped. With no source, or with false,
// nothing happens.
void AudioCaptureWorker::SetCaptureEnabled(bool enabled)
{
    if (enabled && source_ && (source_->error() != QAudio::NoError || source_->state() == QAudio::StoppedState))
        StartCapture();
}

void AudioCaptureWorker::AudioInputStateChanged(QAudio::State state)
{
    // Only a stop with an error tears the capture down; an ordinary stop is just recorded.
    if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError) {
        LOG(Logger::Error, kCategory, "%s: device error: %s", description_.c_str(), ErrorName(source_->error()));
        StopCapture();
        return;
    }
    state_ = state;
    std::lock_guard lock(lock_);
    if (!device_.isNull())
        LOG(Logger::Debug, kCategory, "%s changed state to %s", description_.c_str(), StateName(state));
}

void AudioCaptureWorker::AudioDataReady()
{
    // Taken before the lock, so that waiting for it does not shift the timestamps.
    const int64_t now = RTC::TimeMillis();
    std::lock_guard lock(lock_);
    if (!input_)
        return;
    if (!capture_ || !deliveryEnabled_) {
        input_->readAll(); // keeps the device from stalling
        return;
    }
    pending_.append(input_->readAll());
    if (blockSize_ <= 0)
        return;
    // Whole blocks only, stamped backwards from now. With 1920-byte blocks, 700 bytes left over
    // and 4000 new ones make 4700: two blocks, stamped now - 20 and now - 10, and 860 bytes stay
    // for the next call.
    const int blocks = static_cast<int>(pending_.size() / blockSize_);
    int64_t timestamp = now - 10 * blocks;
    for (int i = 0; i < blocks; ++i) {
        AudioSegment segment;
        // Points into the pending buffer, which changes after the loop, so the plane is valid only
        // during the BroadcastAudio call.
        segment.planes = {reinterpret_cast<uint8_t*>(pending_.data()) + static_cast<qsizetype>(i) * blockSize_};
        segment.sampleFormat = sampleFormat_;
        segment.sampleRate = format_.sampleRate();
        segment.channelCount = channelCount_;
        segment.channelMask = channelMask_;
        // Samples per channel in 10 ms: 441 at 44100 Hz.
        segment.sampleCount = format_.sampleRate() / 100;
        segment.timestamp = timestamp;
        capture_->BroadcastAudio(segment, false);
        timestamp += 10;
    }
    pending_.remove(0, static_cast<qsizetype>(blocks) * blockSize_);
}

} // namespace Halvoren::Stream
