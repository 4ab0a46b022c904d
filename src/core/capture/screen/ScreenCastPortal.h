#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;

namespace Halvoren {

// Where a Wayland share's PipeWire stream comes from: the desktop's ScreenCast portal (below), or in
// tests a PipeWire node of their own. Threads: as ScreenCastPortal's.
class ScreenCastSource {
public:
    // Source types as the portal numbers them.
    static constexpr uint32_t kMonitor = 1;
    static constexpr uint32_t kWindow = 2;

    struct Stream {
        int fd = -1; // the PipeWire connection; the caller's to close
        uint32_t node = 0;
        int width = 0;
        int height = 0;
        std::string restoreToken; // empty when none was given
    };

    virtual ~ScreenCastSource() = default;
    // The source types offered (kMonitor | kWindow), 0 when there is nothing to share from.
    virtual uint32_t AvailableSourceTypes() = 0;
    // Opens the stream of one source of the type; a restore token of an earlier share names the same
    // source again. Null with the reason in error; a set cancel flag ends a wait for an answer.
    virtual std::optional<Stream> Open(uint32_t sourceType, bool showCursor, const std::string& restoreToken,
                                       const std::atomic<bool>& cancelled, std::string& error) = 0;
    // Ends what Open began: the stream stops. Harmless when nothing is open.
    virtual void Close() = 0;
    // Whether the other side ended what Open began (the desktop closed the session); asked now and then
    // while a share runs, on the thread that opened it.
    virtual bool HasEnded() = 0;
};

// One session of the desktop's ScreenCast portal (org.freedesktop.portal.ScreenCast on the session
// bus): CreateSession, SelectSources, Start (where the desktop's own picker chooses what is shared) and
// OpenPipeWireRemote, which hands over the PipeWire connection and node of the chosen stream.
// Threads: every call blocks and runs on the caller's thread, with a main context of its own for the
// portal's answers; one thread uses an object at a time. A cancel flag set from another thread ends a
// wait for the desktop's answer.
class ScreenCastPortal : public ScreenCastSource {
public:
    ScreenCastPortal();
    // Closes the session, if one is open.
    ~ScreenCastPortal() override;
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

    // Whether this is a Wayland session (WAYLAND_DISPLAY, or XDG_SESSION_TYPE=wayland).
    static bool IsWaylandSession();
    // 0 without a portal.
    uint32_t AvailableSourceTypes() override;
    // A session with the desktop's picker (unless the restore token names a source it still allows).
    std::optional<Stream> Open(uint32_t sourceType, bool showCursor, const std::string& restoreToken,
                               const std::atomic<bool>& cancelled, std::string& error) override;
    // Ends the session: the desktop stops the stream.
    void Close() override;
    // The session's Closed signal came (the desktop's own stop).
    bool HasEnded() override;

private:
    GDBusConnection* connection_ = nullptr;
    std::string session_;
    // The session's Closed signal, delivered to closedContext_ while HasEnded runs it.
    GMainContext* closedContext_ = nullptr;
    unsigned closedSubscription_ = 0;
    bool closed_ = false;
};

} // namespace Halvoren
