// A configuration file and a versioned settings file, whatever bytes they hold: every getter kind, the
// room's ICE server setting, and each stream settings entity with its version checks and migrations.
#include <fstream>

#include "capture/settings/StreamSettingsEntities.h"
#include "config/PersistenceEntity.h"
#include "fuzz/FuzzSupport.h"
#include "room/ICEServerSettings.h"

namespace Halvoren::Fuzz {
namespace {

template <typename Entity>
void ReadEntity(const QJsonObject& object)
{
    if (auto entity = Configuration::PersistenceEntity<Entity>::FromJson(object))
        (void)Configuration::PersistenceEntity<Entity>::ToJson(*entity);
}

} // namespace
} // namespace Halvoren::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren;
    const std::string path = Test::TestHome() + "/fuzz-config.json";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

    // The keys a seed file holds, and one of each value kind.
    for (const char* key : {"HostServer", "Room.ICEServers", "Layout.MaxThumbnailsCount", "disableTelemetry",
                            "Device.Camera.IsEnabled", "a.b", "version"}) {
        if (auto text = Configuration::GetPropertyMaybeString(key, path))
            (void)ParseICEServers(*text);
        (void)Configuration::GetPropertyMaybeBool(key, path);
        (void)Configuration::GetPropertyMaybeInt(key, path);
        (void)Configuration::GetPropertyMaybeUint32(key, path);
        (void)Configuration::GetPropertyMaybeDouble(key, path);
    }
    (void)ParseICEServers(Fuzz::Text(data, size));

    // The file may be gone now: a malformed configuration file is set aside.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    if (const auto object = Configuration::Persistence::ReadObject(path)) {
        using namespace Configuration;
        Fuzz::ReadEntity<DeckLinkSettingsEntity>(*object);
        Fuzz::ReadEntity<DeviceSettingsEntity>(*object);
        Fuzz::ReadEntity<ElgatoSettingsEntity>(*object);
        Fuzz::ReadEntity<NDISettingsEntity>(*object);
        Fuzz::ReadEntity<OVLSettingsEntity>(*object);
        Fuzz::ReadEntity<FileSettingsEntity>(*object);
        Fuzz::ReadEntity<URLSettingsEntity>(*object);
        Fuzz::ReadEntity<ScreenshareSettingsEntity>(*object);
    }
    return 0;
}
