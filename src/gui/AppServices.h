#pragma once

// What the application object offers the windows it makes: its debug mode, which the settings window
// shows and changes. The application implements it and hands itself to its windows. GUI thread only.
class AppServices {
public:
    virtual ~AppServices() = default;

    virtual bool DebugMode() const = 0;
    virtual void SetDebugMode(bool on) = 0;
};
