#include "room/ICEServerSettings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "config/Configuration.h"
#include "config/JsonReading.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {
const char* kCategory = "WebRTC";
// The scheme and port are fixed; the host is the configuration's to change.
const char* kDefaultStunServer = "stun:stun.l.google.com:19302";

bool IsICEServerURL(const std::string& url)
{
    for (const char* scheme : {"stun:", "turn:", "turns:"})
        if (url.rfind(scheme, 0) == 0 && url.size() > std::char_traits<char>::length(scheme))
            return true;
    return false;
}
} // namespace

ICEServers DefaultICEServers()
{
    RTC::PeerConnectionInterface::IceServer stun;
    stun.urls.push_back(kDefaultStunServer);
    return {stun};
}

std::optional<ICEServers> ParseICEServers(const std::string& text)
{
    const auto value = nlohmann::json::parse(text, nullptr, false);
    if (!value.is_array())
        return std::nullopt;
    ICEServers servers;
    for (const auto& entry : value) {
        RTC::PeerConnectionInterface::IceServer server;
        const auto& urls = JsonReading::Member(entry, "urls");
        if (urls.is_string())
            server.urls.push_back(urls.get<std::string>());
        else if (urls.is_array())
            for (const auto& url : urls)
                server.urls.push_back(url.is_string() ? url.get<std::string>() : std::string());
        server.username = JsonReading::String(entry, "username");
        server.password = JsonReading::String(entry, "credential");
        const bool valid = !server.urls.empty() && std::all_of(server.urls.begin(), server.urls.end(), IsICEServerURL);
        if (!valid) {
            // The entry is logged to say which one, without its credential.
            auto shown = entry;
            if (shown.is_object())
                shown.erase("credential");
            LOG(Logger::Warning, kCategory, "ICE server setting left out (no stun:, turn: or turns: URLs): %s",
                JsonReading::Dump(shown).c_str());
            continue;
        }
        servers.push_back(std::move(server));
    }
    return servers;
}

ICEServers ConfiguredICEServers()
{
    const auto text = Configuration::GetPropertyMaybeString(Configuration::RoomICEServersConfigKey);
    if (!text)
        return DefaultICEServers();
    if (auto servers = ParseICEServers(*text))
        return *servers;
    LOG(Logger::Warning, kCategory, "The ICE server setting is not a JSON array; the default STUN server is used");
    return DefaultICEServers();
}

} // namespace Halvoren
