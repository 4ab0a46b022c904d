#pragma once

#include <memory>
#include <mutex>

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QThread>

#include "audio/AudioCaptureSettings.h"

class QAudioSource;
class QIODevice;

namespace Halvoren {
class AudioCaptureTarget;
}

namespace Halvoren::Stream {

// Reads one audio input with QAudioSource on a thread of its own and hands the capture 10 ms blocks.
// Threads: Init, Deinit and SetEnabled run on the caller's thread; everything else on thread_.
// lock_ guards capture_, deliveryEnabled_ and the negotiated format that Init writes; the device
// members are touched on thread_ only (and by Init before capture starts).
class AudioCaptureWorker : public QObject {
    Q_OBJECT

public:
    explicit AudioCaptureWorker(AudioCaptureTarget* capture);
    ~AudioCaptureWorker() override;

    bool Init(AudioCaptureSettings settings);
    void Deinit();
    void SetEnabled(bool enabled);

    void StartCapture();
    void StopCapture();
    void SetCaptureEnabled(bool enabled);

    // Qt's channel configuration of a negotiated format → FFmpeg channel mask; 0 when not listed.
    static uint64_t FFmpegMaskForChannelConfig(QAudioFormat::ChannelConfig config);

public Q_SLOTS:
    void AudioInputStateChanged(QAudio::State state);
    void AudioDataReady();

private:
    QThread thread_;
    std::recursive_mutex lock_; // recursive: reading data can report a state change on the same thread
    QPointer<AudioCaptureTarget> capture_;
    bool deliveryEnabled_ = false;
    QAudioDevice device_;
    std::string description_;
    QAudioFormat format_;
    AudioCaptureSettings settings_;
    int sampleFormat_ = -1; // AVSampleFormat
    int channelCount_ = 0;
    uint64_t channelMask_ = 0;
    std::unique_ptr<QAudioSource> source_;
    QPointer<QIODevice> input_;
    QAudio::State state_ = QAudio::StoppedState;
    QByteArray pending_;
    int blockSize_ = 0;
};

} // namespace Halvoren::Stream
