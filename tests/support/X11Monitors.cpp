// Splits the X screen into RandR monitors, as a desktop with several displays shows it:
//   halvoren-x11-monitors NAME:WxH+X+Y ... -- program [args...]
// then runs the program. Qt takes each monitor for a screen, so per-screen scale factors
// (QT_SCREEN_SCALE_FACTORS=NAME=2;...) give windows on them other device pixel ratios.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        char name[64];
        int w, h, x, y;
        if (std::sscanf(argv[i], "%63[^:]:%dx%d+%d+%d", name, &w, &h, &x, &y) != 5) {
            std::fprintf(stderr, "bad monitor %s\n", argv[i]);
            return 2;
        }
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
        monitor->name = XInternAtom(display, name, False);
        monitor->primary = i == 1;
        monitor->x = x;
        monitor->y = y;
        monitor->width = w;
        monitor->height = h;
        monitor->mwidth = w * 254 / 960; // 96 dpi
        monitor->mheight = h * 254 / 960;
        XRRSetMonitor(display, DefaultRootWindow(display), monitor);
        XRRFreeMonitors(monitor);
    }
    XSync(display, False);
    XCloseDisplay(display);
    if (i + 1 >= argc)
        return 0;
    execvp(argv[i + 1], argv + i + 1);
    std::perror(argv[i + 1]);
    return 127;
}
