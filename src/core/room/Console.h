#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <QFuture>

// A command-line listing of the devices the core can use, each with the index or identifier the
// core addresses it by: cameras, microphones, audio outputs and, when the screen may be recorded,
// the screens. The device sections print on the calling thread; the screens follow on whichever
// thread completes their list, so a command-line host keeps its event loop running until the
// returned future has finished.
namespace Halvoren::Console {

using DeviceList = std::vector<std::pair<int, std::string>>;

// Where the lists come from; SystemDevices() gives the live services.
struct DeviceSources {
    std::function<void()> prepare;
    std::function<DeviceList()> videoInputs;
    std::function<DeviceList()> audioInputs;
    std::function<DeviceList()> audioOutputs;
    std::function<void()> release;
    std::function<bool()> screenRecordingAllowed;
    std::function<bool()> requestScreenRecording;
    std::function<QFuture<DeviceList>()> screens;
};

DeviceSources SystemDevices();

// Prints to standard output (a failed screen list to standard error).
void ListDevices();
// Finished once the screens are printed (at once without them); a screen list that fails with
// anything but a standard exception fails it.
QFuture<void> ListDevices(const DeviceSources& sources, std::ostream& out, std::ostream& err);

} // namespace Halvoren::Console
