/*
 * Loads the NDI driver library on demand and hands out its table of calls. Driver settles the path
 * and runs Load when that path differs from the last one tried. Load accepts a table only when
 * Complete finds the right version and no empty entry. One mutex covers the paths, the result and
 * the load itself, so concurrent first callers cannot load twice.
 */
#include "capture/ndi/NDIRuntime.h"

#include <cstdlib>
#include <mutex>

#include <dlfcn.h>

#include "log/Logger.h"

namespace Halvoren {

namespace {

const std::string kCategory = "NDI";

std::mutex mutex;
std::string configuredPath;
std::string loadedPath;
const HalvorenNDIDriverTable* driver = nullptr;

// The version is compared first, so the entries of a table with another layout are not read.
bool Complete(const HalvorenNDIDriverTable& table)
{
    return table.version == HALVOREN_NDI_DRIVER_VERSION && table.initialize && table.destroy && table.findCreate &&
           table.findWaitForSources && table.findGetCurrentSources && table.findDestroy && table.receiverCreate &&
           table.receiverConnect && table.receiverDestroy && table.frameSyncCreate && table.frameSyncDestroy &&
           table.frameSyncCaptureVideo && table.frameSyncFreeVideo && table.frameSyncCaptureAudio &&
           table.frameSyncFreeAudio && table.audioToInterleaved16;
}

const HalvorenNDIDriverTable* Load(const std::string& path)
{
    // RTLD_NOW makes unresolved symbols fail here instead of at a later driver call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        LOG(Logger::Error, kCategory, "Cannot load the NDI driver %s: %s", path.c_str(), dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<HalvorenNDIDriverEntry>(dlsym(library, HALVOREN_NDI_DRIVER_ENTRY));
    const HalvorenNDIDriverTable* table = entry ? entry() : nullptr;
    if (!table || !Complete(*table)) {
        LOG(Logger::Error, kCategory, "The NDI driver %s offers no usable table of calls", path.c_str());
        dlclose(library);
        return nullptr;
    }
    LOG(Logger::Info, kCategory, "NDI driver %s loaded", path.c_str());
    // The library handle is dropped without dlclose, because the table and its functions live
    // inside the library.
    return table;
}

} // namespace

void NDIRuntime::SetDriverPath(const std::string& path)
{
    std::lock_guard lock(mutex);
    configuredPath = path;
}

const HalvorenNDIDriverTable* NDIRuntime::Driver()
{
    std::lock_guard lock(mutex);
    std::string path = configuredPath;
    if (path.empty())
        if (const char* fromEnvironment = std::getenv("HALVOREN_NDI_DRIVER"))
            path = fromEnvironment;
    if (path.empty())
        return nullptr;
    // A failed path is tried again only when another one is given.
    if (path != loadedPath) {
        loadedPath = path;
        driver = Load(path);
    }
    return driver;
}

} // namespace Halvoren
