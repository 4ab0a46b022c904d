#include "room/Console.h"

#include <exception>
#include <iostream>

#include "audio/AudioPlaybackDeviceManager.h"
#include "platform/Platform.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "room/stream/StreamSourceUtils.h"

namespace Halvoren::Console {
namespace {

DeviceList Listed(const std::vector<DeviceCaptureSource>& devices)
{
    DeviceList list;
    for (const DeviceCaptureSource& device : devices)
        list.emplace_back(device.index, device.name);
    return list;
}

void PrintDevices(std::ostream& out, const DeviceList& devices)
{
    for (const auto& [index, name] : devices)
        out << index << " | " << name << std::endl;
}

} // namespace

DeviceSources SystemDevices()
{
    DeviceSources sources;
    sources.prepare = [] {
        VideoRoom::Instance()->GetOutgoingStreamManager()->Init({});
        Stream::AudioPlaybackDeviceManager::Instance()->Init();
    };
    sources.videoInputs = [] { return Listed(StreamSourceUtils::GetVideoCaptureDevices()); };
    sources.audioInputs = [] { return Listed(StreamSourceUtils::GetAudioCaptureDevices()); };
    sources.audioOutputs = [] {
        DeviceList list;
        // The position in the list is the index the core addresses an output by.
        int position = 0;
        for (const AudioPlaybackDeviceInfo& device : Stream::AudioPlaybackDeviceManager::Instance()->GetDevices())
            list.emplace_back(position++, device.name);
        return list;
    };
    sources.release = [] {
        VideoRoom::Instance()->GetOutgoingStreamManager()->Deinit();
        Stream::AudioPlaybackDeviceManager::Instance()->Deinit();
    };
    sources.screenRecordingAllowed = IsScreenRecordingAllowed;
    sources.requestScreenRecording = RequestScreenRecordingPermission;
    sources.screens = [] { return StreamSourceUtils::GetAvailableScreenshareSources(Stream::kScreenshareSourceScreen); };
    return sources;
}

void ListDevices()
{
    ListDevices(SystemDevices(), std::cout, std::cerr);
}

QFuture<void> ListDevices(const DeviceSources& sources, std::ostream& out, std::ostream& err)
{
    sources.prepare();
    out << "Video inputs:" << std::endl;
    PrintDevices(out, sources.videoInputs());
    out << std::endl;
    out << "Audio inputs:" << std::endl;
    PrintDevices(out, sources.audioInputs());
    out << std::endl;
    out << "Audio outputs:" << std::endl;
    PrintDevices(out, sources.audioOutputs());
    sources.release();

    if (!sources.screenRecordingAllowed() && !sources.requestScreenRecording()) {
        out << "This application does not have permission to record the screen. Please enable access for Terminal "
               "in Settings under Privacy & Security > Screen Recording."
            << std::endl;
        return QtFuture::makeReadyFuture();
    }
    out << std::endl;
    out << "Displays:" << std::endl;
    return sources.screens()
        .then([&out](const DeviceList& screens) {
            PrintDevices(out, screens);
            out << std::endl;
        })
        .onFailed([&err](const std::exception& error) {
            err << "Failed to list displays: " << error.what() << std::endl;
        });
}

} // namespace Halvoren::Console
