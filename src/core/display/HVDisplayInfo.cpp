/*
 * Answers questions about a screen's display (its information, colour depth and gamut overlap) by
 * putting a cache in front of a DisplaySystem. A cache miss sets a fetching flag and sends the
 * lookup to the thread pool; the result is then posted to the application's thread, which stores
 * it, clears the flag and calls the completion. DisplayInfo and ColorDepth return what is cached
 * and, on a miss, ask for a lookup. HVScreen objects for the same display share entries, since the
 * tables are keyed by display ID. Where both are held, the fetch monitor is locked before the
 * cache lock.
 */
#include "display/HVDisplayInfo.h"

#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThreadPool>

#include "colour/ICCProfile.h"
#include "display/EDID.h"
#include "log/Logger.h"

namespace Halvoren {

std::shared_ptr<DisplaySystem> CreateX11DisplaySystem();
std::shared_ptr<DisplaySystem> CreateWaylandDisplaySystem();

namespace {

constexpr const char* kCategory = "NSScreen";

// HVScreenPropertyCacheLock and the four tables it guards, by display ID.
struct PropertyCache {
    std::mutex lock;
    std::map<uint32_t, HVCachedDisplayInfo> displayInfo;
    std::map<uint32_t, bool> displayInfoFetchState;
    std::map<uint32_t, int> colorDepth;
    std::map<uint32_t, bool> colorDepthFetchState;
};

// The local static is built on first use, and only once even when several threads get here
// together.
PropertyCache& Cache()
{
    static PropertyCache cache;
    return cache;
}

// Makes the test-and-set of a fetching flag one step.
std::mutex& FetchMonitor()
{
    static std::mutex monitor;
    return monitor;
}

// Guards displaySystem, which stays null until it is set or first asked for.
std::mutex systemLock;
std::shared_ptr<DisplaySystem> displaySystem;

// Queues the work even when the caller is already on the application's thread, so it runs later
// from the event loop. Without an application object the work is dropped.
void RunOnMainThread(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

// All-zero chromaticities pass; a NaN fails, because its comparisons are false.
bool InUnitRange(const Chromaticity& c)
{
    return c.x >= 0.0f && c.x <= 1.0f && c.y >= 0.0f && c.y <= 1.0f;
}

// Takes the sample size and headroom as plain values, so that it can run on a worker without
// touching the QScreen.
int ComputeColorDepth(std::shared_ptr<const HVDisplayInfo> info, uint32_t displayID, int bitsPerSample,
                      double headroom)
{
    ColorDepthSources sources;
    sources.bitsPerSample = bitsPerSample;
    sources.edrHeadroom = headroom;
    if (info && info->edid && info->edid->IsValid()) {
        const int depth = info->edid->GetBitDepth();
        // Other depths the EDID can state, such as 6 or 16, are treated as not stated and leave
        // edidDepth at 0.
        if (depth == 8 || depth == 10 || depth == 12)
            sources.edidDepth = depth;
    }
    LOG(Logger::Info, kCategory, "EDID color depth: %d", sources.edidDepth);
    sources.modeDepth = HVScreen::GetDisplaySystem()->ReadModeColorDepth(displayID);
    LOG(Logger::Info, kCategory, "Display mode color depth: %d", sources.modeDepth);
    if (headroom > 1.0)
        LOG(Logger::Info, kCategory, "HDR support: potential EDR headroom = %f", headroom);
    return DecideColorDepth(sources);
}

} // namespace

// The first source with an answer wins. Samples of 9 bits or more, or headroom above 1.0, give 10
// whatever the EDID says, so 10-bit samples with an EDID depth of 12 give 10. With 8-bit samples
// and headroom 1.0, an EDID depth of 8 wins over a mode depth of 10. When no source answers, the
// result is 8.
int DecideColorDepth(const ColorDepthSources& sources)
{
    if (sources.bitsPerSample >= 9 || sources.edrHeadroom > 1.0)
        return 10;
    if (sources.edidDepth == 8 || sources.edidDepth == 10 || sources.edidDepth == 12)
        return sources.edidDepth;
    if (sources.modeDepth != 0)
        return sources.modeDepth;
    if (sources.profilerDepth != 0)
        return sources.profilerDepth;
    return 8;
}

// Setting null makes the next GetDisplaySystem call create the platform's own system again.
void HVScreen::SetDisplaySystem(std::shared_ptr<DisplaySystem> system)
{
    std::lock_guard guard(systemLock);
    displaySystem = std::move(system);
}

// Creation happens under the lock, so racing first callers get the same system. The returned
// pointer keeps it alive for the caller even if SetDisplaySystem replaces it meanwhile.
std::shared_ptr<DisplaySystem> HVScreen::GetDisplaySystem()
{
    std::lock_guard guard(systemLock);
    if (!displaySystem)
        displaySystem = QGuiApplication::platformName() == QLatin1String("wayland") ? CreateWaylandDisplaySystem()
                                                                                  : CreateX11DisplaySystem();
    return displaySystem;
}

HVScreen::HVScreen(QScreen* qscreen) : screen_(qscreen) {}

std::optional<uint32_t> HVScreen::DisplayID() const
{
    return screen_ ? GetDisplaySystem()->DisplayID(screen_) : std::nullopt;
}

QString HVScreen::DisplayName() const
{
    return screen_ ? GetDisplaySystem()->DisplayName(screen_) : QString();
}

// Asks the display system on the calling thread, neither reading nor filling the cache.
std::shared_ptr<const HVDisplayInfo> HVScreen::GetDisplayInfo() const
{
    const std::optional<uint32_t> id = DisplayID();
    if (!id)
        return nullptr;
    return GetDisplaySystem()->LookUpDisplayInfo(*id);
}

void HVScreen::DisplayInfoWithCompletion(std::function<void(std::shared_ptr<const HVDisplayInfo>)> completion) const
{
    // An entry holding null is still a hit: the completion gets null and no new lookup starts. On
    // a hit the completion runs before this call returns.
    if (const std::optional<HVCachedDisplayInfo> cached = CachedDisplayInfo()) {
        if (completion)
            completion(cached->displayInfo);
        return;
    }
    const std::optional<uint32_t> id = DisplayID();
    if (!id)
        return;
    {
        // Test and set share one lock, so two callers cannot both start a lookup. The flag methods
        // take the cache lock themselves and must not be called with it held.
        std::lock_guard guard(FetchMonitor());
        if (IsFetchingDisplayInfo())
            return;
        SetFetchingDisplayInfo(true);
    }
    const uint32_t displayID = *id;
    // Captures the ID rather than this, so the HVScreen may be gone by the time the worker runs.
    QThreadPool::globalInstance()->start([displayID, completion = std::move(completion)]() mutable {
        std::shared_ptr<const HVDisplayInfo> info = GetDisplaySystem()->LookUpDisplayInfo(displayID);
        RunOnMainThread([displayID, info, completion = std::move(completion)] {
            PropertyCache& cache = Cache();
            {
                // The result is stored before the flag is cleared, so a call that begins once the
                // flag is down finds the entry, unless it was invalidated, instead of looking it
                // up again.
                std::lock_guard guard(cache.lock);
                cache.displayInfo[displayID] = HVCachedDisplayInfo{info};
            }
            {
                // Keeps the lock order used when the fetch was started; the reverse order here
                // could deadlock with it.
                std::lock_guard monitor(FetchMonitor());
                std::lock_guard guard(cache.lock);
                cache.displayInfoFetchState[displayID] = false;
            }
            // Both locks are released by now, so the completion may call HVScreen methods that
            // take them.
            if (completion)
                completion(info);
        });
    });
}

// Null means either that no result is stored yet or that the lookup found nothing; only the first
// case asks for a lookup.
std::shared_ptr<const HVDisplayInfo> HVScreen::DisplayInfo() const
{
    if (const std::optional<HVCachedDisplayInfo> cached = CachedDisplayInfo())
        return cached->displayInfo;
    DisplayInfoWithCompletion(nullptr);
    return nullptr;
}

// Decides afresh on the calling thread and does not touch the cached depth. Without a screen it
// passes 0 bits and headroom 1.0, so the first rule of DecideColorDepth cannot apply.
int HVScreen::GetColorDepth() const
{
    const std::optional<uint32_t> id = DisplayID();
    return ComputeColorDepth(DisplayInfo(), id.value_or(0), screen_ ? GetDisplaySystem()->BitsPerSample(screen_) : 0,
                             screen_ ? GetDisplaySystem()->MaximumPotentialEDRHeadroom(screen_) : 1.0);
}

void HVScreen::ColorDepthWithCompletion(std::function<void(int)> completion) const
{
    if (const int cached = CachedColorDepth()) {
        if (completion)
            completion(cached);
        return;
    }
    const std::optional<uint32_t> id = DisplayID();
    if (!id)
        return;
    {
        std::lock_guard guard(FetchMonitor());
        if (IsFetchingColorDepth() || IsFetchingDisplayInfo())
            return;
        SetFetchingColorDepth(true);
    }
    // The screen object belongs to the GUI thread: read what the decision needs of it here.
    const uint32_t displayID = *id;
    const int bitsPerSample = GetDisplaySystem()->BitsPerSample(screen_);
    const double headroom = GetDisplaySystem()->MaximumPotentialEDRHeadroom(screen_);
    // Must stay outside the monitor's scope above: on a miss DisplayInfo starts a fetch of its
    // own, which locks the same mutex.
    std::shared_ptr<const HVDisplayInfo> info = DisplayInfo();
    QThreadPool::globalInstance()->start([=, completion = std::move(completion)]() mutable {
        const int depth = ComputeColorDepth(info, displayID, bitsPerSample, headroom);
        RunOnMainThread([displayID, depth, completion = std::move(completion)] {
            PropertyCache& cache = Cache();
            {
                std::lock_guard guard(cache.lock);
                cache.colorDepth[displayID] = depth;
            }
            {
                std::lock_guard monitor(FetchMonitor());
                std::lock_guard guard(cache.lock);
                cache.colorDepthFetchState[displayID] = false;
            }
            if (completion)
                completion(depth);
        });
    });
}

// 0 means no usable depth is cached; the call has then asked for a lookup, whose result a later
// call can return.
int HVScreen::ColorDepth() const
{
    const int cached = CachedColorDepth();
    if (cached == 0)
        ColorDepthWithCompletion(nullptr);
    return cached;
}

// Prefers the ICC profile, then the chromaticities the display system reports, then the EDID. An
// overlap of 0.0 counts as no answer, so 0.0, 0.0 and 0.92 in that order give 0.92.
double HVScreen::ColorGamutOverlapWithPrimaries(ColorSpacePrimaries primaries) const
{
    double profileValue = 0.0;
    if (screen_) {
        const QByteArray iccData = GetDisplaySystem()->ICCProfileData(screen_);
        if (!iccData.isEmpty()) {
            ICCProfile profile(iccData.constData(), static_cast<size_t>(iccData.size()));
            if (profile.IsValid()) {
                LOG(Logger::Info, kCategory, "ICC profile color gamut: %s",
                    profile.GetColorGamut().GetDescription().c_str());
                profileValue = profile.CalculateOverlapWithColorSpace(primaries);
            }
        }
    }
    // Null until a lookup has stored its result; the profile then answers alone, with 0.0 when
    // there is no valid one.
    const std::shared_ptr<const HVDisplayInfo> info = DisplayInfo();
    if (!info)
        return profileValue;

    double reportedValue = 0.0;
    const ColorSpaceChromaticities& gamut = info->colorGamut;
    if (InUnitRange(gamut.red) && InUnitRange(gamut.green) && InUnitRange(gamut.blue) && InUnitRange(gamut.white)) {
        LOG(Logger::Info, kCategory, "Display info color gamut: %s", gamut.GetDescription().c_str());
        reportedValue = gamut.CalculateOverlapWithColorSpace(primaries);
    }
    double edidValue = 0.0;
    ColorSpaceChromaticities edidGamut{};
    if (info->edid && info->edid->GetColorGamut(edidGamut)) {
        LOG(Logger::Info, kCategory, "EDID color gamut: %s", edidGamut.GetDescription().c_str());
        edidValue = edidGamut.CalculateOverlapWithColorSpace(primaries);
    }
    if (profileValue != 0.0)
        return profileValue;
    return reportedValue != 0.0 ? reportedValue : edidValue;
}

void HVScreen::InvalidatePropertyCache() const
{
    const std::optional<uint32_t> id = DisplayID();
    if (!id) {
        LOG(Logger::Error, kCategory, "Display ID is nil");
        return;
    }
    PropertyCache& cache = Cache();
    {
        // This scope has to end before the flags are cleared, because the setters lock the same
        // mutex through Write.
        std::lock_guard guard(cache.lock);
        cache.displayInfo.erase(*id);
        cache.colorDepth.erase(*id);
    }
    // With the flags down, the next request can start a lookup even if an earlier one has not
    // finished.
    SetFetchingDisplayInfo(false);
    SetFetchingColorDepth(false);
}

namespace {

// The member pointer selects the table. The value is copied out under the lock, so the caller can
// use it without one; a missing display ID and a missing entry both give nullopt.
template <typename Map, typename Value>
std::optional<Value> Read(const std::optional<uint32_t>& id, Map PropertyCache::*table)
{
    if (!id) {
        LOG(Logger::Error, kCategory, "Display ID is nil");
        return std::nullopt;
    }
    PropertyCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    auto it = (cache.*table).find(*id);
    if (it == (cache.*table).end())
        return std::nullopt;
    return it->second;
}

// Inserts or overwrites the entry; without a display ID it logs and changes nothing.
template <typename Map, typename Value>
void Write(const std::optional<uint32_t>& id, Map PropertyCache::*table, Value value)
{
    if (!id) {
        LOG(Logger::Error, kCategory, "Display ID is nil");
        return;
    }
    PropertyCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    (cache.*table)[*id] = std::move(value);
}

} // namespace

bool HVScreen::IsFetchingDisplayInfo() const
{
    return Read<std::map<uint32_t, bool>, bool>(DisplayID(), &PropertyCache::displayInfoFetchState).value_or(false);
}

void HVScreen::SetFetchingDisplayInfo(bool fetching) const
{
    Write(DisplayID(), &PropertyCache::displayInfoFetchState, fetching);
}

std::optional<HVCachedDisplayInfo> HVScreen::CachedDisplayInfo() const
{
    return Read<std::map<uint32_t, HVCachedDisplayInfo>, HVCachedDisplayInfo>(DisplayID(),
                                                                               &PropertyCache::displayInfo);
}

void HVScreen::SetCachedDisplayInfo(std::shared_ptr<const HVDisplayInfo> displayInfo) const
{
    Write(DisplayID(), &PropertyCache::displayInfo, HVCachedDisplayInfo{std::move(displayInfo)});
}

bool HVScreen::IsFetchingColorDepth() const
{
    return Read<std::map<uint32_t, bool>, bool>(DisplayID(), &PropertyCache::colorDepthFetchState).value_or(false);
}

void HVScreen::SetFetchingColorDepth(bool fetching) const
{
    Write(DisplayID(), &PropertyCache::colorDepthFetchState, fetching);
}

// Lets only 8, 10 and 12 through, so 0 is free to mean a miss. Any other stored value, such as 6,
// also reads as 0 and leads ColorDepthWithCompletion to compute the depth again.
int HVScreen::CachedColorDepth() const
{
    const int depth = Read<std::map<uint32_t, int>, int>(DisplayID(), &PropertyCache::colorDepth).value_or(0);
    return depth == 8 || depth == 10 || depth == 12 ? depth : 0;
}

void HVScreen::SetCachedColorDepth(int depth) const
{
    Write(DisplayID(), &PropertyCache::colorDepth, depth);
}

} // namespace Halvoren
