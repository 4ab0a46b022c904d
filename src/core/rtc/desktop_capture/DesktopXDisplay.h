#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct xcb_connection_t;

namespace Halvoren::RTC {

// One connection to the X server shared by the capturers, the cursor composer and the window list, with
// the extensions they use checked once. xcb connections may be used from any thread; atomsMutex_ guards
// the atom cache.
class DesktopXDisplay {
public:
    // Connects to the display named (the DISPLAY variable when empty); null with a log line on failure.
    static std::shared_ptr<DesktopXDisplay> Create(const std::string& displayName = {});
    ~DesktopXDisplay();
    DesktopXDisplay(const DesktopXDisplay&) = delete;
    DesktopXDisplay& operator=(const DesktopXDisplay&) = delete;

    xcb_connection_t* connection() const { return connection_; }
    uint32_t root() const { return root_; }
    int screenNumber() const { return screenNumber_; }
    int rootWidth() const { return rootWidth_; }
    int rootHeight() const { return rootHeight_; }
    // Dots per inch from the size the server reports for the screen (96 when it reports none).
    int dpiX() const { return dpiX_; }
    int dpiY() const { return dpiY_; }

    bool hasShm() const { return hasShm_; }
    bool hasComposite() const { return hasComposite_; }
    bool hasXFixes() const { return hasXFixes_; }
    bool hasRandR() const { return hasRandR_; }

    // Images come back as 32 bits a pixel, least significant byte first, for that depth.
    bool IsBgraDepth(int depth) const;

    uint32_t Atom(const char* name);

private:
    DesktopXDisplay() = default;

    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    int screenNumber_ = 0;
    int rootWidth_ = 0;
    int rootHeight_ = 0;
    int dpiX_ = 96;
    int dpiY_ = 96;
    bool hasShm_ = false;
    bool hasComposite_ = false;
    bool hasXFixes_ = false;
    bool hasRandR_ = false;
    std::mutex atomsMutex_;
    std::unordered_map<std::string, uint32_t> atoms_;
};

} // namespace Halvoren::RTC
