/*
 * Runs one microphone worker at a time and forwards the enabled flag to it. Start replaces any
 * running worker, then queues StartCapture on the worker's thread. Stop ends with a blocking call
 * into that thread, so it must never be called from there: it would deadlock.
 */
#include "audio/AudioCapturer.h"

#include <QMetaObject>

#include "audio/AudioCaptureWorker.h"

namespace Halvoren::Stream {

AudioCapturer::AudioCapturer(AudioCaptureTarget* capture) : capture_(capture) {}

AudioCapturer::~AudioCapturer()
{
    Stop();
}

void AudioCapturer::Start(AudioCaptureSettings settings)
{
    std::lock_guard lock(mutex_);
    // Locks mutex_ a second time, which is why the mutex is recursive.
    Stop();
    worker_ = std::make_shared<AudioCaptureWorker>(capture_);
    worker_->Init(settings);
    AudioCaptureWorker* worker = worker_.get();
    QMetaObject::invokeMethod(worker, [worker] { worker->StartCapture(); }, Qt::QueuedConnection);
}

void AudioCapturer::Stop()
{
    std::lock_guard lock(mutex_);
    if (!worker_)
        return;
    worker_->Deinit();
    AudioCaptureWorker* worker = worker_.get();
    // Waits, so that no data notification runs once Stop has returned.
    QMetaObject::invokeMethod(worker, [worker] { worker->StopCapture(); }, Qt::BlockingQueuedConnection);
    // Released only after the blocking call: the queued lambdas hold a raw pointer, and those
    // posted earlier have run by then.
    worker_.reset();
}

void AudioCapturer::SetCaptureEnabled(bool enabled)
{
    std::lock_guard lock(mutex_);
    if (!worker_)
        return;
    worker_->SetEnabled(enabled);
    AudioCaptureWorker* worker = worker_.get();
    QMetaObject::invokeMethod(worker, [worker, enabled] { worker->SetCaptureEnabled(enabled); }, Qt::QueuedConnection);
}

} // namespace Halvoren::Stream
