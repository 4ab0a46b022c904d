/*
 * Produces the audio the output device plays and reports on its pace. The device sets rate and
 * channel count, then for each block calls RequestPlayoutData, which leaves the finished samples
 * in the play buffer, and one of the GetPlayoutData methods, which copy them out. The transport
 * supplies the base mix; extra sources are summed on top before the audio processor sees the
 * result. Separately, a timer thread works through a queue of delayed tasks, and LogStats keeps
 * itself going there by posting its own next run.
 */
#include "audio/AudioDeviceBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <pthread.h>

#include "log/Logger.h"
#include "rtc/audio/AudioFrame.h"
#include "rtc/audio/AudioTransport.h"
#include "rtc/audio/FrameCombiner.h"
#include "rtc/base/TimeUtils.h"

namespace Halvoren::Stream {

namespace {

constexpr const char* kCategory = "AudioDeviceBuffer";
constexpr int kStatsIntervalMs = 5000;
constexpr int kMinValidCallTimeMs = 2500;
// With 10 ms requests the level is measured twice a second, which spares a scan of the whole
// buffer on the other requests.
constexpr int kLevelEveryNthRequest = 50;
constexpr size_t kMaxGuessableChannels = 8;

// Clips instead of wrapping: 30000 + 10000 = 40000 becomes 32767, where a plain cast would give
// -25536, an audible crack.
int16_t Saturate(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

} // namespace

// A source with the frame it fills. The frame lives as long as the entry, so MixSources can keep
// pointers to it while it sums.
struct AudioDeviceBuffer::SourceEntry {
    RTC::AudioMixer::Source* source;
    RTC::AudioFrame frame;
};

AudioDeviceBuffer::AudioDeviceBuffer(RTC::scoped_refptr<RTC::AudioProcessing> audioProcessor)
    : transportFrame_(std::make_unique<RTC::AudioFrame>())
    , outputFrame_(std::make_unique<RTC::AudioFrame>())
    , audioProcessor_(std::move(audioProcessor))
{
    // Room for the usual case, not a limit: more sources can be added, but MixSources sums at most
    // this many.
    sources_.reserve(kMaxMixedSources);
    // Started in the body because TimerLoop uses the queue, mutex and condition variable, which
    // must be constructed first.
    timerThread_ = std::thread([this] { TimerLoop(); });
    LOG(Logger::Debug, kCategory, "Creating AudioDeviceBuffer");
}

AudioDeviceBuffer::~AudioDeviceBuffer()
{
    {
        std::lock_guard lock(timerMutex_);
        // Set under the mutex so that the change cannot slip in between the loop's check and its
        // wait, where the wake-up would be lost.
        timerStopping_ = true;
    }
    timerWake_.notify_all();
    // A task already running finishes first; those still queued are dropped. The tasks use this
    // object, so the thread must end before the members do.
    timerThread_.join();
    LOG(Logger::Debug, kCategory, "Destroying AudioDeviceBuffer");
}

// Also while playing: the lock waits for the request in progress, and the next one pulls the new mix.
// Refusing would leave the device pulling a transport whose owner goes away (one room's factory
// handing the device to another's).
int32_t AudioDeviceBuffer::RegisterAudioCallback(RTC::AudioTransport* audioCallback)
{
    std::lock_guard lock(transportMutex_);
    audioTransport_ = audioCallback;
    return 0;
}

void AudioDeviceBuffer::StartPlayout()
{
    if (playing_)
        return;
    // Posted instead of done here because lastStats_ belongs to the timer thread. The task is
    // queued ahead of the Start report, so logging begins from zero.
    PostTimerTask(
        [this] {
            std::lock_guard lock(statsMutex_);
            stats_ = {};
            lastStats_ = {};
        },
        0);
    StartPeriodicLogging();
    playStartMs_ = RTC::TimeMillis();
    playing_ = true;
}

void AudioDeviceBuffer::StopPlayout()
{
    if (!playing_)
        return;
    playing_ = false;
    StopPeriodicLogging();
    LOG(Logger::Debug, kCategory, "Total playout time: %ld", static_cast<long>(RTC::TimeMillis() - playStartMs_.load()));
}

int32_t AudioDeviceBuffer::SetPlayoutSampleRate(uint32_t rate)
{
    LOG(Logger::Debug, kCategory, "Setting playback sample rate to %u Hz", rate);
    playoutSampleRate_ = rate;
    return 0;
}

int32_t AudioDeviceBuffer::SetPlayoutChannels(size_t channels)
{
    LOG(Logger::Debug, kCategory, "Setting playback channel count to %llu", static_cast<unsigned long long>(channels));
    // Takes effect with the next request, which resizes the play buffer to match.
    playoutChannels_ = channels;
    return 0;
}

void AudioDeviceBuffer::AddSource(RTC::AudioMixer::Source* source)
{
    std::lock_guard lock(sourcesMutex_);
    // A source listed twice would be asked for two frames per request and be heard twice.
    for (const auto& entry : sources_) {
        if (entry->source == source) {
            LOG(Logger::Warning, kCategory, "Source already added to mixer");
            return;
        }
    }
    auto entry = std::make_unique<SourceEntry>();
    entry->source = source;
    sources_.push_back(std::move(entry));
}

void AudioDeviceBuffer::RemoveSource(RTC::AudioMixer::Source* source)
{
    // Waits for a request that is mixing. Once this returns, the mixer no longer calls the source,
    // and the caller may destroy it.
    std::lock_guard lock(sourcesMutex_);
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [source](const auto& entry) { return entry->source == source; });
    if (found == sources_.end()) {
        LOG(Logger::Warning, kCategory, "Source not present in mixer");
        return;
    }
    sources_.erase(found);
}

size_t AudioDeviceBuffer::SourceCount()
{
    std::lock_guard lock(sourcesMutex_);
    return sources_.size();
}

int32_t AudioDeviceBuffer::RequestPlayoutData(size_t samplesPerChannel)
{
    // Rate and channel count are read once, so a change from another thread cannot mix old and new
    // values within a request.
    const size_t channels = playoutChannels_.load();
    const uint32_t rate = playoutSampleRate_.load();
    // Samples over all channels: 480 per channel in stereo make 960.
    const size_t total = samplesPerChannel * channels;
    if (playBuffer_.size() != total) {
        // New samples start silent, so nothing stale or random is ever played.
        playBuffer_.assign(total, 0);
        LOG(Logger::Debug, kCategory, "Size of play buffer: %llu", static_cast<unsigned long long>(total));
    }

    std::lock_guard transportLock(transportMutex_);
    if (!audioTransport_) {
        LOG(Logger::Warning, kCategory, "Invalid audio transport");
        return 0;
    }
    {
        // Held from the check to the end of the mix, so the list cannot become empty or gain
        // entries after the target has been chosen.
        std::lock_guard sourcesLock(sourcesMutex_);
        const bool mixing = !sources_.empty();
        int16_t* target = playBuffer_.data();
        // With extra sources the transport writes to a scratch frame to be summed later; without
        // them it fills the play buffer directly and no copy is needed.
        if (mixing) {
            transportFrame_->UpdateFrame(0, nullptr, samplesPerChannel, static_cast<int>(rate),
                                         RTC::AudioFrame::kUndefined, RTC::AudioFrame::kVadUnknown, channels);
            target = transportFrame_->mutable_data();
        }
        int64_t elapsedMs = -1;
        int64_t ntpMs = -1;
        audioTransport_->PullRenderData(16, static_cast<int>(rate), channels, samplesPerChannel, target, &elapsedMs,
                                        &ntpMs);
        if (mixing) {
            MixSources(static_cast<int>(rate), channels, samplesPerChannel);
            // Limited to the smaller of the two sizes, so the copy stays inside both buffers.
            const size_t count = std::min(playBuffer_.size(), outputFrame_->samples_per_channel() * channels);
            std::copy(outputFrame_->data(), outputFrame_->data() + count, playBuffer_.begin());
        }
    }

    // Runs after mixing, so the processor's reference is what the device will play, extra sources
    // included. It works in place; a failure is only logged, and the block is still played.
    if (audioProcessor_ && channels > 0) {
        const RTC::AudioProcessing::StreamConfig config(static_cast<int>(rate), channels);
        if (audioProcessor_->ProcessReverseStream(playBuffer_.data(), config, config, playBuffer_.data()) != 0)
            LOG(Logger::Error, kCategory, "ProcessReverseStream() failed");
    }

    int16_t level = 0;
    if (++playStatsCounter_ >= kLevelEveryNthRequest) {
        playStatsCounter_ = 0;
        // The absolute value of -32768 is 32768, which does not fit int16_t, hence the cap at
        // 32767.
        for (int16_t sample : playBuffer_)
            level = std::max<int16_t>(level, static_cast<int16_t>(std::min(std::abs(static_cast<int>(sample)), 32767)));
    }
    {
        std::lock_guard statsLock(statsMutex_);
        ++stats_.callbacks;
        // Counts samples per channel, taking each request as 10 ms: 480 at 48000 Hz.
        stats_.samples += rate / 100;
        stats_.maxLevel = std::max(stats_.maxLevel, level);
    }
    return static_cast<int32_t>(rate / 100);
}

// With sourcesMutex_ held. At most ten unmuted sources of a channel count WebRTC can place are
// summed with the transport's mix; samples saturate.
void AudioDeviceBuffer::MixSources(int sampleRate, size_t channels, size_t samplesPerChannel)
{
    std::vector<const RTC::AudioFrame*> unmuted;
    unmuted.reserve(sources_.size());
    for (const auto& entry : sources_) {
        // Each source is asked on every request, even when ten are already chosen, so those beyond
        // the limit also deliver their frame.
        const auto info = entry->source->GetAudioFrameWithInfo(sampleRate, &entry->frame);
        if (info == RTC::AudioMixer::Source::AudioFrameInfo::kError) {
            LOG(Logger::Warning, kCategory, "GetAudioFrameWithInfo() failed");
            continue;
        }
        if (info == RTC::AudioMixer::Source::AudioFrameInfo::kMuted)
            continue;
        const size_t sourceChannels = entry->frame.num_channels();
        if (sourceChannels < 1 || sourceChannels > kMaxGuessableChannels)
            continue;
        // The first ten usable sources in the order they were added win; muted or failed ones take
        // no place.
        if (unmuted.size() < kMaxMixedSources)
            unmuted.push_back(&entry->frame);
    }

    outputFrame_->UpdateFrame(0, nullptr, samplesPerChannel, sampleRate, RTC::AudioFrame::kUndefined,
                              RTC::AudioFrame::kVadUnknown, channels);
    int16_t* out = outputFrame_->mutable_data();
    const int16_t* mix = transportFrame_->data();
    for (size_t f = 0; f < samplesPerChannel; ++f) {
        for (size_t c = 0; c < channels; ++c) {
            // 32 bits leave ample room: eleven full-scale samples reach about 360,000. Clipping
            // once at the end lets loud samples of opposite sign cancel first.
            int32_t sum = mix[f * channels + c];
            for (const RTC::AudioFrame* frame : unmuted) {
                // A frame shorter than the block adds nothing past its end.
                if (f < frame->samples_per_channel())
                    sum += RTC::RemixedSample(frame->data(), frame->num_channels(), f, c, channels);
            }
            out[f * channels + c] = Saturate(sum);
        }
    }
}

// The destination must have room for the whole play buffer. The result is samples per channel, 480
// for 960 stereo samples, or 0 while no channel count is set.
int32_t AudioDeviceBuffer::GetPlayoutData(int16_t* destination)
{
    std::copy(playBuffer_.begin(), playBuffer_.end(), destination);
    const size_t channels = playoutChannels_.load();
    return channels ? static_cast<int32_t>(playBuffer_.size() / channels) : 0;
}

// channelMap[i] names the play buffer channel that feeds output channel i: {1, 0} swaps left and
// right. It needs one entry per channel, each from 0 to the channel count minus one.
int32_t AudioDeviceBuffer::GetPlayoutDataMapped(int16_t* destination, const int* channelMap)
{
    const size_t channels = playoutChannels_.load();
    if (channels == 0)
        return 0;
    const size_t frames = playBuffer_.size() / channels;
    for (size_t f = 0; f < frames; ++f)
        for (size_t i = 0; i < channels; ++i)
            destination[f * channels + i] = playBuffer_[f * channels + static_cast<size_t>(channelMap[i])];
    return static_cast<int32_t>(frames);
}

void AudioDeviceBuffer::StartPeriodicLogging()
{
    PostTimerTask([this] { LogStats(LogState::Start); }, 0);
}

void AudioDeviceBuffer::StopPeriodicLogging()
{
    PostTimerTask([this] { LogStats(LogState::Stop); }, 0);
}

// Start resets the counters and goes on to schedule the next run; Active repeats that. Stop only
// clears logEnabled_, and the run still queued then returns without posting another.
void AudioDeviceBuffer::LogStats(LogState state)
{
    const int64_t now = RTC::TimeMillis();
    if (state == LogState::Start) {
        reportCount_ = 0;
        lastLogMs_ = now;
        logEnabled_ = true;
    } else if (state == LogState::Stop) {
        logEnabled_ = false;
        return;
    }
    if (!logEnabled_)
        return;
    const int64_t sinceLast = now - lastLogMs_;
    lastLogMs_ = now;
    Statistics stats;
    {
        // Copies the totals under the lock and logs afterwards, so that output does not hold up
        // the audio thread. The peak is cleared so that each report covers its own interval.
        std::lock_guard lock(statsMutex_);
        stats = stats_;
        stats_.maxLevel = 0;
    }
    const uint32_t rate = playoutSampleRate_.load();
    // The Start run counts as the first, so the first line appears on the third run, about ten
    // seconds after the start.
    if (++reportCount_ > 2 && sinceLast > kMinValidCallTimeMs) {
        const uint64_t samples = stats.samples - lastStats_.samples;
        const double measured = static_cast<double>(samples) / (static_cast<double>(sinceLast) / 1000.0);
        if (rate > 0 && measured > 0) {
            // Rounded to whole percent: 237600 samples in 5000 ms are 47520 per second, 1% off
            // 48000.
            const auto deviation =
                static_cast<unsigned>(std::abs(measured - rate) * 100.0 / rate + 0.5);
            LOG(Logger::Debug, kCategory, "[PLAY: %ldms, %ukHz] callbacks=%llu samples=%u rate=%d diff=%u%% level=%d",
                static_cast<long>(sinceLast), rate / 1000,
                static_cast<unsigned long long>(stats.callbacks - lastStats_.callbacks),
                static_cast<unsigned>(samples), static_cast<int>(std::lround(measured)), deviation,
                static_cast<int>(stats.maxLevel));
        }
    }
    // Updated even when nothing was logged, so the next difference spans one interval only.
    lastStats_ = stats;
    // Subtracts the time this run took: after 20 ms of work the next is posted 4980 ms ahead,
    // which keeps the spacing near five seconds.
    const int64_t due = std::max<int64_t>(0, kStatsIntervalMs - (RTC::TimeMillis() - now));
    PostTimerTask([this] { LogStats(LogState::Active); }, static_cast<int>(due));
}

void AudioDeviceBuffer::PostTimerTask(std::function<void()> task, int delayMs)
{
    {
        std::lock_guard lock(timerMutex_);
        const int64_t due = RTC::TimeMillis() + delayMs;
        // Inserts behind tasks with the same due time, so tasks posted with equal delays run in
        // the order they were posted; StartPlayout relies on this.
        const auto position = std::upper_bound(timerTasks_.begin(), timerTasks_.end(), due,
                                               [](int64_t value, const TimerTask& t) { return value < t.dueMs; });
        timerTasks_.insert(position, TimerTask{due, std::move(task)});
    }
    // Wakes the loop even if it is waiting for a later task, since the new one may be due sooner.
    timerWake_.notify_all();
}

void AudioDeviceBuffer::TimerLoop()
{
    // Linux allows thread names of 15 characters at most; a longer one would be refused.
    pthread_setname_np(pthread_self(), "AudioDeviceBuff");
    std::unique_lock lock(timerMutex_);
    while (!timerStopping_) {
        if (timerTasks_.empty()) {
            timerWake_.wait(lock);
            continue;
        }
        const int64_t wait = timerTasks_.front().dueMs - RTC::TimeMillis();
        if (wait > 0) {
            // Any wake-up goes back to the top, where the stop flag and the front of the queue are
            // read afresh.
            timerWake_.wait_for(lock, std::chrono::milliseconds(wait));
            continue;
        }
        // Moved out and removed while locked, because other threads may change the queue during
        // the run.
        std::function<void()> task = std::move(timerTasks_.front().task);
        timerTasks_.pop_front();
        // The task runs unlocked because it may post another, as LogStats does, and PostTimerTask
        // takes this non-recursive mutex.
        lock.unlock();
        task();
        lock.lock();
    }
}

} // namespace Halvoren::Stream
