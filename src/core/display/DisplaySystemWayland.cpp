#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <QCryptographicHash>
#include <QScreen>

#include "display/EDID.h"
#include "display/HVDisplayInfo.h"
#include "log/Logger.h"

namespace Halvoren {

std::vector<unsigned char> ReadKernelEDID(const QString& outputName);

namespace {

constexpr const char* kCategory = "NSScreen";

// The display system under Qt's Wayland platform: a display is the compositor's output as Qt's screen
// shows it (its name, model, depth, modes, scale and refresh); its ID is made from the output's name,
// so it stays the same across runs. Wayland gives a client no EDID and no colour profile: the EDID comes
// from the kernel's connector of the output's name where this machine drives it, else there is none
// (said once). The names of the IDs handed out are kept under namesLock_, for the background lookups.
class DisplaySystemWayland : public DisplaySystem {
public:
    std::optional<uint32_t> DisplayID(QScreen* screen) override
    {
        const QString name = screen->name();
        if (name.isEmpty())
            return std::nullopt;
        const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
        uint32_t id = 0;
        for (int i = 0; i < 4; ++i)
            id = id << 8 | uint8_t(digest[i]);
        id = id ? id : 1;
        std::lock_guard lock(namesLock_);
        names_[id] = name;
        return id;
    }

    QString DisplayName(QScreen* screen) override { return screen->model(); }

    int BitsPerSample(QScreen* screen) override { return screen->depth() / 3; }

    QByteArray ICCProfileData(QScreen*) override { return {}; }

    std::shared_ptr<const HVDisplayInfo> LookUpDisplayInfo(uint32_t displayID) override
    {
        QString name;
        {
            std::lock_guard lock(namesLock_);
            const auto found = names_.find(displayID);
            if (found == names_.end())
                return nullptr;
            name = found->second;
        }
        auto info = std::make_shared<HVDisplayInfo>();
        const std::vector<unsigned char> bytes = ReadKernelEDID(name);
        if (!bytes.empty()) {
            info->edid = std::make_shared<EDID>(bytes.data(), bytes.size());
        } else if (!loggedNoEDID_.exchange(true)) {
            LOG(Logger::Info, kCategory, "No EDID for display %s: Wayland gives none", name.toUtf8().constData());
        }
        return info;
    }

    int ReadModeColorDepth(uint32_t) override { return 0; }

private:
    std::mutex namesLock_;
    std::map<uint32_t, QString> names_;
    std::atomic<bool> loggedNoEDID_{false};
};

} // namespace

std::shared_ptr<DisplaySystem> CreateWaylandDisplaySystem()
{
    return std::make_shared<DisplaySystemWayland>();
}

} // namespace Halvoren
