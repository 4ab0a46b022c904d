#include "capture/decklink/DeckLinkDriver.h"

#include "config/Configuration.h"
#include "log/Logger.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace Halvoren::DeckLinkDriver {

namespace {

std::string DriverPath()
{
    std::string path = Configuration::GetPropertyString(Configuration::VideoCardDriverPathConfigKey, "");
    if (path.empty()) {
        if (const char* environment = std::getenv("HALVOREN_VIDEO_CARD_DRIVER"))
            path = environment;
    }
    return path;
}

// The symbol of the driver the setting names now; null without a driver.
void* Symbol(const char* name)
{
    static std::mutex mutex;
    static std::map<std::string, void*> handles;
    const std::string path = DriverPath();
    if (path.empty())
        return nullptr;
    std::lock_guard lock(mutex);
    auto found = handles.find(path);
    if (found == handles.end()) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            LOG(Logger::Error, "DeckLink", "Video card driver %s cannot be loaded: %s", path.c_str(), dlerror());
        found = handles.emplace(path, handle).first;
    }
    if (!found->second)
        return nullptr;
    void* symbol = dlsym(found->second, name);
    if (!symbol)
        LOG(Logger::Error, "DeckLink", "Video card driver %s has no %s", path.c_str(), name);
    return symbol;
}

} // namespace

IDeckLinkDiscovery* CreateDeckLinkDiscoveryInstance()
{
    auto create = reinterpret_cast<HalvorenCardCreateDiscoveryFunction>(Symbol(kCardDriverDiscoverySymbol));
    return create ? create() : nullptr;
}

IDeckLinkIterator* CreateDeckLinkIteratorInstance()
{
    auto create = reinterpret_cast<HalvorenCardCreateIteratorFunction>(Symbol(kCardDriverIteratorSymbol));
    return create ? create() : nullptr;
}

} // namespace Halvoren::DeckLinkDriver
