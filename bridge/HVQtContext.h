#pragma once

// The GUI library's application object as a whole. Each call runs inside the base library's
// exception guard: a failure of the GUI is swallowed, and the start-up goes on without it.
class HVQtContext {
public:
    HVQtContext() = delete;
    static void createQtApp();
    static void destroyQtApp();
    static void showAboutModal();
    // False also when the GUI's answer failed.
    static bool settingsEnabled();
    static void showSettingsModal();
};
