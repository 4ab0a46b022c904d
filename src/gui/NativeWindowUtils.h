#pragma once

#include <QRect>
#include <QString>
#include <QWindow>
#include <array>
#include <cstdint>
#include <vector>
#include <vulkan/vulkan.h>

class QScreen;

// Reaching through a Qt window to the window system: X11 and its EWMH conventions (Xwayland too).
// Window numbers of other applications are X11 window ids. GUI thread only. A missing window or
// display makes a setter do nothing and a query give its fallback (false, 1.0, an empty rectangle,
// null). What X11 has no counterpart for (standard buttons, capture exclusion, tracking areas, drawable
// sizes, compositor HDR metadata) does nothing and says so once in the log.
namespace NativeWindowUtils {

// Floating: frameless, above the other windows of the desktop, without a taskbar entry.
void SetUpFloatingNativeWindow(QWindow* window);
bool IsFloatingWindowSetupValid(QWindow* window);
void HideWindowStandardButtons(WId view);
// Makes the window a child of the shell's view parentView. A view of this process (what the shell shows on
// every platform) takes the window into its own Qt window tree, which works on Wayland as on X11, and null
// is returned; another process's X11 window is wrapped in a foreign window, returned for the caller to
// delete once the window has left it. Null too when there is no such view.
QWindow* EmbedInNativeWindow(QWindow& window, WId parentView);
// The X11 half of the above: another process's window.
QWindow* EmbedInForeignWindow(QWindow& window, WId parentView);
void SetNativeWindowTransparent(WId view, bool transparent);
// Whether windows' alpha reaches the screen: on X11 only while a compositing manager runs (it owns
// _NET_WM_CM_S0); elsewhere always.
bool IsCompositingActive();
void DisableScreenSharing(WId view);
void DisableTrackingAreas(WId view);

// In root (global) coordinates; empty at (0, 0) when there is no such window.
QRect GetRectFromWindowId(quint64 window);
// _NET_WM_STATE_ABOVE, asked of the window manager for a mapped window and preset for an unmapped one.
void SetTopMostWindow(WId view);
bool HasTopMostFlag(quint64 window);
// Stacks a window the window manager does not manage directly under another window (its frame, when
// managed), so that the other stays in front of it.
void StackBelow(WId view, WId above);
// The root's child that holds the window: the window manager's frame of a managed window, the window
// itself when unmanaged; 0 when there is no such window. One round trip per level.
quint64 GetFrameWindow(WId view);
// Hands a move (no edges) or a resize on those edges of the window to the window manager, from where
// the pointer is now, while the left button is held. False when no window manager takes such requests;
// the caller then moves or resizes the window itself.
bool StartSystemMoveResize(WId view, Qt::Edges edges);
// Whether a native event, as an application's native event filter gets it, tells that another
// client's pointer grab ended with the pointer over the window: how a window manager's move or resize
// ends for the window, which never sees that button's release.
bool IsPointerGrabEndOver(const QByteArray& eventType, void* message, WId view);
// Stacks the unmanaged window directly under a child of the root (a frame as GetFrameWindow gives);
// no reply is waited for.
void StackDirectlyBelow(WId view, quint64 sibling);
// Whether the window is the front-most ordinary window of any application: windows kept above the
// rest, docks, menus, tooltips and unmapped windows do not count.
bool IsTopMostWindow(quint64 window);
// The top-level windows of every application, as the window manager lists them (_NET_CLIENT_LIST), or
// the root's children without one. Any thread (xcb serialises the connection).
std::vector<quint64> GetWindowList();
// _NET_WM_NAME, else WM_NAME; empty when the window has neither.
QString GetWindowTitle(quint64 window);
// The owning application: the class of WM_CLASS, else the process name of _NET_WM_PID; empty if neither.
QString GetWindowOwner(quint64 window);

// The display number is a RandR output id.
QScreen* GetQScreen(int displayNumber);
void UpdateDrawableSize(WId view, QSize size);

// X11 has no extended-dynamic-range headroom: SDR white is the maximum.
void SetEDRMetadata(WId view, const VkHdrMetadataEXT& metadata);
void SetEDRMetadataForHLG(WId view);
void ClearEDRMetadata(WId view);
double GetEDRPotentialMaximum(WId view);
bool SupportsEDR(WId view);
double GetEDRReferenceMaximum(WId view);
bool SupportsEDRReferenceRendering(WId view);
double GetEDRCurrentMaximum(WId view);

// Arrow, pointing hand, open and closed hand; any other shape leaves the cursor as it is.
void SetCursor(Qt::CursorShape shape);

// HDR10 static metadata in the big-endian layout of the mastering display colour volume (24 bytes:
// G, B, R and white chromaticities x 50000 as 16 bits, then maximum and minimum luminance x 10000 as
// 32 bits) and of the content light level (4 bytes: MaxCLL, MaxFALL). Products truncate toward zero;
// the 16-bit fields keep the low 16 bits.
using HDR10DisplayInfo = std::array<std::uint8_t, 24>;
using HDR10ContentInfo = std::array<std::uint8_t, 4>;
HDR10DisplayInfo PackHDR10DisplayInfo(const VkHdrMetadataEXT& metadata);
HDR10ContentInfo PackHDR10ContentInfo(const VkHdrMetadataEXT& metadata);

} // namespace NativeWindowUtils
