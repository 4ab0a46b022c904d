#include "rtc/desktop_capture/DesktopXDisplay.h"

#include "log/Logger.h"

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace Halvoren::RTC {

namespace {

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> Owned(Reply* reply)
{
    return {reply, &std::free};
}

} // namespace

std::shared_ptr<DesktopXDisplay> DesktopXDisplay::Create(const std::string& displayName)
{
    std::shared_ptr<DesktopXDisplay> display(new DesktopXDisplay());
    display->connection_ = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &display->screenNumber_);
    if (xcb_connection_has_error(display->connection_)) {
        LOG(Logger::Error, "DesktopCapture", "Cannot connect to X display %s",
            displayName.empty() ? (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)") : displayName.c_str());
        return nullptr;
    }
    xcb_connection_t* c = display->connection_;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < display->screenNumber_ && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        LOG(Logger::Error, "DesktopCapture", "X display has no screen %d", display->screenNumber_);
        return nullptr;
    }
    const xcb_screen_t* screen = it.data;
    display->root_ = screen->root;
    display->rootWidth_ = screen->width_in_pixels;
    display->rootHeight_ = screen->height_in_pixels;
    if (screen->width_in_millimeters > 0 && screen->height_in_millimeters > 0) {
        display->dpiX_ = int(screen->width_in_pixels * 25.4 / screen->width_in_millimeters + 0.5);
        display->dpiY_ = int(screen->height_in_pixels * 25.4 / screen->height_in_millimeters + 0.5);
    }

    // Ask all versions at once; each extension must be told our version before its first request.
    auto shm = xcb_shm_query_version(c);
    auto composite = xcb_composite_query_version(c, 0, 2);
    auto xfixes = xcb_xfixes_query_version(c, 4, 0);
    auto randr = xcb_randr_query_version(c, 1, 5);
    auto shmReply = Owned(xcb_shm_query_version_reply(c, shm, nullptr));
    auto compositeReply = Owned(xcb_composite_query_version_reply(c, composite, nullptr));
    auto xfixesReply = Owned(xcb_xfixes_query_version_reply(c, xfixes, nullptr));
    auto randrReply = Owned(xcb_randr_query_version_reply(c, randr, nullptr));
    display->hasShm_ = bool(shmReply);
    // NameWindowPixmap needs Composite 0.2.
    display->hasComposite_ = compositeReply && (compositeReply->major_version > 0 || compositeReply->minor_version >= 2);
    display->hasXFixes_ = xfixesReply && xfixesReply->major_version >= 1;
    display->hasRandR_ = randrReply && (randrReply->major_version > 1 || randrReply->minor_version >= 3);
    LOG(Logger::Debug, "DesktopCapture", "X display: %dx%d, XShm %s, Composite %s, XFixes %s, RandR %s",
        display->rootWidth_, display->rootHeight_, display->hasShm_ ? "yes" : "no",
        display->hasComposite_ ? "yes" : "no", display->hasXFixes_ ? "yes" : "no", display->hasRandR_ ? "yes" : "no");
    return display;
}

DesktopXDisplay::~DesktopXDisplay()
{
    if (connection_)
        xcb_disconnect(connection_);
}

bool DesktopXDisplay::IsBgraDepth(int depth) const
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    if (depth != 24 && depth != 32)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32;
    return false;
}

uint32_t DesktopXDisplay::Atom(const char* name)
{
    std::lock_guard lock(atomsMutex_);
    if (auto found = atoms_.find(name); found != atoms_.end())
        return found->second;
    auto reply = Owned(xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, false, strlen(name), name), nullptr));
    const uint32_t atom = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    if (atom != XCB_ATOM_NONE)
        atoms_.emplace(name, atom);
    return atom;
}

} // namespace Halvoren::RTC
