// System information on Linux: kernel values from /proc/sys, the machine from /sys/class/dmi, CPU
// ticks from /proc/stat, the process from /proc/self, the GPU from Vulkan.
#include "diagnostics/Report.h"

#include "diagnostics/BuildStamp.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <thread>
#include <time.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <vulkan/vulkan.h>

#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "config/JsonReading.h"
#include "platform/Platform.h"

using nlohmann::json;

namespace Halvoren::Diagnostics::Report {
namespace {

// Guards the three values below, the last accepted sample of the system's ticks and the figure
// computed from it.
std::mutex tickMutex;
uint64_t previousTotalTicks = 0;
uint64_t previousIdleTicks = 0;
int previousSystemUsage = 0;

std::mutex processMutex;
// Negative means that no sample has been taken yet.
double previousProcessSeconds = -1;
double previousWallSeconds = 0;
long previousProcessUsage = 0;

// A file that is missing or unreadable gives an empty string, the same as an empty first line.
std::string ReadFirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string Machine()
{
    utsname name {};
    return uname(&name) == 0 ? name.machine : "";
}

// 1 of 4 gives "25.000000%", as to_string writes six decimals. A whole of zero gives 0 rather than
// a division by zero.
std::string Percent(uint64_t part, uint64_t whole)
{
    const long double share = whole ? static_cast<long double>(part) / whole * 100 : 0;
    return std::to_string(share) + "%";
}

// In hertz. The kernel's file holds kilohertz, so 4200000 becomes 4200000000; without it, the
// first "cpu MHz" line of /proc/cpuinfo is scaled by a million. Zero when neither source has a
// figure.
int64_t CPUFrequency()
{
    const std::string maxKHz = ReadFirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    if (!maxKHz.empty())
        return std::atoll(maxKHz.c_str()) * 1000;
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("cpu MHz", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                return std::llround(std::atof(line.c_str() + colon + 1) * 1e6);
        }
    }
    return 0;
}

// Seconds since boot, and this process's start and CPU time, from /proc.
std::optional<double> ProcessWallSeconds()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself contain spaces or a ")", so only the
    // last one marks where the plain fields begin.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Field 22 (start time in clock ticks); the text after ")" starts at field 3.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 22) {
            // The result is the age of the process: a start at 5000 ticks with 100 ticks per
            // second is 50 seconds after boot, so an uptime of 80 gives 30.
            const double uptime = std::atof(ReadFirstLine("/proc/uptime").c_str());
            return uptime - std::atof(field.c_str()) / sysconf(_SC_CLK_TCK);
        }
    }
    return std::nullopt;
}

// Empty for a name without a directory in sysfs; GetActiveInterfaceNames then leaves the interface
// out.
std::string InterfaceDisplayName(const std::string& name)
{
    const std::string dir = "/sys/class/net/" + name;
    if (access(dir.c_str(), F_OK) != 0)
        return {};
    // Asked before the type, because Wi-Fi interfaces usually report the Ethernet type 1 as well.
    if (access((dir + "/wireless").c_str(), F_OK) == 0)
        return "Wi-Fi";
    if (ReadFirstLine(dir + "/type") == "1")
        return "Ethernet";
    return name;
}

// Null until SetGPUNameSource is called. Atomic, so it can be set while another thread builds the
// GPU section.
std::atomic<Report::GPUNameSource> gpuNameSource {nullptr};

// Without a GUI application: a discrete device, else the first one.
std::string OwnInstanceGPUName()
{
    VkApplicationInfo app {};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Halvoren";
    app.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo create {};
    create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    create.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    if (vkCreateInstance(&create, nullptr, &instance) != VK_SUCCESS)
        return {};
    uint32_t count = 0;
    // The first call only asks for the count, which sizes the vector for the second.
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    if (count)
        vkEnumeratePhysicalDevices(instance, &count, devices.data());
    std::string name;
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties {};
        vkGetPhysicalDeviceProperties(device, &properties);
        // The first device is taken provisionally and a discrete one replaces it: an integrated
        // GPU listed before a discrete one gives the discrete one's name.
        if (name.empty() || properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)
            name = properties.deviceName;
        if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)
            break;
    }
    // The devices belong to the instance and need no release of their own; the name is already a
    // copy.
    vkDestroyInstance(instance, nullptr);
    return name;
}

} // namespace

// Takes the dotted form: "kernel.ostype" is read from /proc/sys/kernel/ostype. Empty when there is
// no such value.
std::string GetSysctlValueString(const char* name)
{
    std::string path = "/proc/sys/";
    for (const char* c = name; *c; ++c)
        path += *c == '.' ? '/' : *c;
    if (path.find("..") != std::string::npos)
        return {};
    return ReadFirstLine(path);
}

// A missing or non-numeric value gives 0, which a caller cannot tell from a real zero.
int GetSysctlValueInt(const char* name)
{
    return std::atoi(GetSysctlValueString(name).c_str());
}

std::string GetCPUTranslatedType()
{
    // Linux runs no translated binaries of ours: the type is the machine.
    return Machine();
}

// Measured against one core, so a process with several busy threads exceeds 100: 3 seconds of CPU
// time within 2 seconds give 150. The span runs from the previous accepted sample, whoever asked
// for it, and -1 means a reading failed.
long GetCPUUsagePercentage()
{
    timespec cpu {};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) != 0)
        return -1;
    const double processSeconds = cpu.tv_sec + cpu.tv_nsec / 1e9;
    const auto wall = ProcessWallSeconds();
    if (!wall)
        return -1;
    std::lock_guard lock(processMutex);
    // The first call has no earlier sample and yields the average over the life of the process.
    double cpuDelta = processSeconds;
    double wallDelta = *wall;
    if (previousProcessSeconds >= 0) {
        cpuDelta = processSeconds - previousProcessSeconds;
        wallDelta = *wall - previousWallSeconds;
    }
    // Too short a span to measure: repeat the last figure and keep measuring from the same sample.
    if (wallDelta <= 0.01)
        return previousProcessUsage;
    // The samples are read before the lock is taken, so a thread may arrive here with an older one
    // than is stored. Its negative span is caught by the check above and never becomes the
    // baseline.
    previousProcessSeconds = processSeconds;
    previousWallSeconds = *wall;
    previousProcessUsage = std::lround(std::max(0.0, cpuDelta) / wallDelta * 100);
    return previousProcessUsage;
}

// Works on the difference to the previous sample: 200 more ticks in total, 150 of them idle, give
// 25. The first call compares with zero and so yields the average over all ticks counted since
// boot. The last parameter is ignored.
int CalculateCPUSystemUsage(uint64_t idleTicks, uint64_t totalTicks, int)
{
    std::lock_guard lock(tickMutex);
    const uint64_t lastTotal = previousTotalTicks;
    const uint64_t lastIdle = previousIdleTicks;
    // Counters that did not move (or went back) carry no new information: repeat the last figure.
    if (totalTicks <= lastTotal || idleTicks < lastIdle)
        return previousSystemUsage;
    previousTotalTicks = totalTicks;
    previousIdleTicks = idleTicks;
    // Capped at 1, since idle ticks that grew by more than the total would make the usage
    // negative.
    const float idleFraction = std::min(1.0f, static_cast<float>(idleTicks - lastIdle) / (totalTicks - lastTotal));
    previousSystemUsage = static_cast<int>(std::round((1 - idleFraction) * 100));
    return previousSystemUsage;
}

int GetCPUSystemUsage(int)
{
    std::ifstream stat("/proc/stat");
    std::string cpu;
    // Zero from the start, so that a column the kernel does not supply adds nothing to the sum.
    uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    // The first line, labelled "cpu", sums up all cores; its first four figures are required, the
    // later ones optional.
    if (!(stat >> cpu >> user >> nice >> system >> idle) || cpu != "cpu")
        return -1;
    stat >> iowait >> irq >> softirq >> steal;
    // Waiting for I/O counts as idle. The guest columns are left unread because the kernel already
    // includes them in user and nice.
    return CalculateCPUSystemUsage(idle + iowait, user + nice + system + idle + iowait + irq + softirq + steal);
}

// Nothing when the system call fails, an empty list when it succeeds but no interface qualifies.
std::optional<std::vector<std::string>> GetActiveInterfaceNames()
{
    ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) != 0)
        return std::nullopt;
    std::vector<std::string> names;
    for (const ifaddrs* entry = addresses; entry; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
            continue;
        // The list has an entry per address, and one without an address has a null pointer here.
        // Keeping one family avoids naming an interface again for its IPv6 address, though two
        // IPv4 addresses still give two names.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const std::string display = InterfaceDisplayName(entry->ifa_name);
        if (!display.empty())
            names.push_back(display);
    }
    freeifaddrs(addresses);
    return names;
}

void GetAppInfo(json& info)
{
    info["platform"] = "Desktop";
    info["version"] = HALVOREN_VERSION;
    info["commit"] = HALVOREN_COMMIT;
}

// Values that cannot be read from /proc/sys or /sys appear as empty strings; their keys are still
// there.
void GetSystemInfo(json& info)
{
    info["platform"] = "Linux";
    info["osType"] = GetSysctlValueString("kernel.ostype");
    info["osVersion"] = Halvoren::GetShortOSVersion();
    info["name"] = ReadFirstLine("/sys/class/dmi/id/product_name");
    info["model"] = ReadFirstLine("/sys/class/dmi/id/product_version");
}

void GetCPUInfo(json& info)
{
    // hardware_concurrency may return 0 when it does not know, and the usage below is divided by
    // this.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    info["cores"] = cores;
    info["frequency"] = CPUFrequency();
    info["arch"] = Machine();
    // Relative to one core until it is divided: 150 on 4 cores becomes "37%", as the division
    // drops the fraction.
    const long usage = GetCPUUsagePercentage();
    // A failed reading stays -1 rather than wrapping round in the division per core.
    info["usage"] = (usage < 0 ? std::string("-1") : std::to_string(static_cast<unsigned long>(usage) / cores)) + "%";
    info["systemUsage"] = std::to_string(GetCPUSystemUsage()) + "%";
    info["type"] = GetCPUTranslatedType();
}

void SetGPUNameSource(GPUNameSource source)
{
    gpuNameSource.store(source, std::memory_order_release);
}

void GetGPUInfo(json& info)
{
    // Stays unset when no source is registered; only then, or when the source gives no name, is a
    // Vulkan instance created for the question. An empty string from the source counts as an
    // answer.
    std::optional<std::string> name;
    if (const GPUNameSource source = gpuNameSource.load(std::memory_order_acquire))
        name = source();
    info["name"] = name ? *name : OwnInstanceGPUName();
}

void GetMemoryInfo(json& info)
{
    const uint64_t pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t size = static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * pageSize;
    info["size"] = size;
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0, resident = 0;
    // Both figures are in pages and only the resident one is used: 25600 pages of 4096 bytes are
    // 104857600 bytes. If the file cannot be read, the section has the size alone.
    if (statm >> pages >> resident) {
        info["used"] = resident * pageSize;
        info["usage"] = Percent(resident * pageSize, size);
    }
}

void GetDiskInfo(json& info)
{
    struct statvfs disk {};
    // Describes the file system of the working directory. On failure the object is left as it was,
    // and CreateReport omits an empty disk section.
    if (statvfs(".", &disk) != 0)
        return;
    const uint64_t size = static_cast<uint64_t>(disk.f_frsize) * disk.f_blocks;
    // f_bavail leaves out the blocks reserved for privileged users, so these count as used below.
    const uint64_t available = static_cast<uint64_t>(disk.f_frsize) * disk.f_bavail;
    info["size"] = size;
    info["available"] = available;
    // The values are unsigned, so without the comparison a larger available figure would wrap
    // round to a huge one.
    info["used"] = size >= available ? size - available : 0;
    info["usage"] = Percent(size >= available ? size - available : 0, size);
}

void GetConnectionInfo(json& info)
{
    const auto names = GetActiveInterfaceNames();
    // Only the first active interface counts, in the order the system lists them. A failed query
    // reads as "Disconnected" too.
    info["connectionType"] = names && !names->empty() ? names->front() : std::string("Disconnected");
}


namespace {

// Guards the map below, which is shared by the whole process and keeps each value until it is
// replaced or unset.
std::mutex contextMutex;
std::map<Context, std::string> contextMap;

// Leaves the key out of the report altogether instead of adding an empty object.
void AddWhenNotEmpty(json& payload, const char* key, json section)
{
    if (!section.is_null() && !section.empty())
        payload[key] = std::move(section);
}

json Section(void (*build)(json&))
{
    json section = json::object();
    build(section);
    return section;
}

} // namespace

// These are the keys under which GetContext writes the values. A number outside the enum gives an
// empty string.
std::string ContextToString(Context context)
{
    switch (context) {
    case RoomID: return "roomID";
    case ProfileID: return "profileID";
    case CameraEnabled: return "cameraEnabled";
    case MicrophoneEnabled: return "microphoneEnabled";
    case FullScreen: return "fullScreen";
    case ParticipantsVolume: return "participantsVolume";
    case KltStreamsVolume: return "kltStreamsVolume";
    }
    return {};
}

void SetContext(Context context, const std::string& value)
{
    std::lock_guard lock(contextMutex);
    contextMap[context] = value;
}

void UnsetContext(Context context)
{
    std::lock_guard lock(contextMutex);
    contextMap.erase(context);
}

// Adds nothing for a context that was not set, which is how an object without any of them stays
// empty and is dropped from the report.
void GetContext(Context context, json& object)
{
    std::lock_guard lock(contextMutex);
    const auto found = contextMap.find(context);
    if (found != contextMap.end())
        object[ContextToString(context)] = found->second;
}

void GetTimestamp(json& object)
{
    const time_t now = time(nullptr);
    tm utc {};
    // The reentrant form writes into the caller's struct; gmtime would share one buffer between
    // threads.
    gmtime_r(&now, &utc);
    // The format yields 20 characters, YYYY-MM-DDThh:mm:ssZ, plus the terminator.
    char text[21] = {};
    strftime(text, sizeof text, "%FT%TZ", &utc);
    object["timestamp"] = text;
}

void GetConfiguration(json& object)
{
    const std::pair<const char*, const char*> keys[] = {
        {Configuration::CameraNameConfigKey, "CameraName"},
        {Configuration::MicNameConfigKey, "MicrophoneName"},
        {Configuration::CameraQualityPresetConfigKey, "CameraQualityPreset"},
        {Configuration::SpeakerNameConfigKey, "SpeakerName"},
        {Configuration::PushToTalkConfigKey, "PushToTalkKey"},
    };
    for (const auto& [configKey, reportKey] : keys) {
        const std::string value = Configuration::GetPropertyString(configKey, "");
        // A property that is not set reads as the empty default and is left out.
        if (!value.empty())
            object[reportKey] = value;
    }
}

// Calls the section builders at that moment, so a report describes the machine when it is created,
// not when it is sent. Building the CPU section also takes a new usage sample, which shortens the
// span for the next caller. The GPU and connection sections are not part of a report.
std::string CreateReport(ErrorCode code, const json& network)
{
    json payload = json::object();
    GetTimestamp(payload);
    AddWhenNotEmpty(payload, "app", Section(GetAppInfo));
    AddWhenNotEmpty(payload, "system", Section(GetSystemInfo));
    AddWhenNotEmpty(payload, "cpu", Section(GetCPUInfo));
    AddWhenNotEmpty(payload, "memory", Section(GetMemoryInfo));
    // Added even when empty, unlike the sections around it.
    payload["network"] = network;
    AddWhenNotEmpty(payload, "disk", Section(GetDiskInfo));
    AddWhenNotEmpty(payload, "configuration", Section(GetConfiguration));

    json profile = json::object();
    GetContext(ProfileID, profile);
    AddWhenNotEmpty(payload, "profile", std::move(profile));

    json room = json::object();
    // Each value is read under its own lock, so a context changed meanwhile may appear beside
    // older ones. The order here does not show in the report, as nlohmann's objects sort their
    // keys.
    for (Context context : {RoomID, CameraEnabled, MicrophoneEnabled, ParticipantsVolume, KltStreamsVolume, FullScreen})
        GetContext(context, room);
    AddWhenNotEmpty(payload, "liveroom", std::move(room));

    // The inner braces are key and value pairs, which nlohmann turns into an object; payload is
    // moved from and must not be used afterwards.
    const json report = {{"errorCode", ErrorCodeToString(code)}, {"payload", std::move(payload)}};
    return JsonReading::Dump(report);
}

} // namespace Halvoren::Diagnostics::Report
