#include "capture/decklink/DeckLinkManager.h"

#include "capture/decklink/DeckLinkDriver.h"
#include "log/Logger.h"
#include "log/LogUtils.h"

#include <set>

namespace Halvoren {

std::shared_ptr<DeckLinkManager> DeckLinkManager::Instance()
{
    static const auto instance = std::make_shared<DeckLinkManager>();
    return instance;
}

DeckLinkManager::~DeckLinkManager()
{
    {
        std::lock_guard lock(devicesMutex_);
        inputDevices_.clear();
        outputDevices_.clear();
    }
    // The driver stays loaded for the process: its discovery is handed back even at exit.
    if (discovery_) {
        discovery_->UninstallDeviceNotifications();
        discovery_->Release();
    }
    if (iterator_)
        iterator_->Release();
}

HRESULT DeckLinkManager::GetDeckLinkDiscoveryInstance(IDeckLinkDiscovery** out)
{
    *out = DeckLinkDriver::CreateDeckLinkDiscoveryInstance();
    return *out ? S_OK : E_FAIL;
}

HRESULT DeckLinkManager::GetDeckLinkIterator(IDeckLinkIterator** out)
{
    *out = DeckLinkDriver::CreateDeckLinkIteratorInstance();
    return *out ? S_OK : E_FAIL;
}

int DeckLinkManager::Init()
{
    std::lock_guard lock(initMutex_);
    if (initialized_)
        return 0;
    if (GetDeckLinkDiscoveryInstance(&discovery_) != S_OK) {
        CleanUp();
        return 2;
    }
    if (discovery_->InstallDeviceNotifications(this) != S_OK) {
        CleanUp();
        return 3;
    }
    GetDeckLinkIterator(&iterator_);
    initialized_ = true;
    return 0;
}

void DeckLinkManager::CleanUp()
{
    StopOutput();
    StopInput();
    if (discovery_) {
        discovery_->UninstallDeviceNotifications();
        discovery_->Release();
        discovery_ = nullptr;
    }
    if (iterator_) {
        iterator_->Release();
        iterator_ = nullptr;
    }
}

void DeckLinkManager::ShutDown()
{
    std::lock_guard lock(initMutex_);
    CleanUp();
    initialized_ = false;
}

bool DeckLinkManager::IsInitialized()
{
    std::lock_guard lock(initMutex_);
    return initialized_;
}

std::shared_ptr<DeckLinkInputDevice> DeckLinkManager::GetOrCreateInputDevice(uint64_t cardID)
{
    std::lock_guard lock(devicesMutex_);
    auto& entry = inputDevices_[cardID];
    if (!entry) {
        if (auto card = GetDeviceFromId(cardID))
            entry = std::make_shared<DeckLinkInputDevice>(card);
    }
    return entry;
}

std::shared_ptr<DeckLinkOutputDevice> DeckLinkManager::GetOrCreateOutputDevice(uint64_t cardID)
{
    std::lock_guard lock(devicesMutex_);
    auto& entry = outputDevices_[cardID];
    if (!entry) {
        if (auto card = GetDeviceFromId(cardID))
            entry = std::make_shared<DeckLinkOutputDevice>(card);
    }
    return entry;
}

bool DeckLinkManager::StartInput(uint64_t cardID, DeckLinkConnectionType connection, DeckLinkDisplayMode mode,
                                 StreamPixelFormat format, const VideoColorCharacteristics& color,
                                 bool allowApproximateGamma, bool useTessaline, StreamCapture* capture)
{
    const auto input = GetOrCreateInputDevice(cardID);
    if (!input || !input->SetConnectionType(connection))
        return false;
    return input->StartCapture(mode, format, color, allowApproximateGamma, useTessaline, capture);
}

bool DeckLinkManager::IsInputDeviceCapturing(uint64_t cardID)
{
    std::lock_guard lock(devicesMutex_);
    const auto found = inputDevices_.find(cardID);
    return found != inputDevices_.end() && found->second && found->second->IsCapturing();
}

void DeckLinkManager::RemoveInputDevice(uint64_t cardID)
{
    std::lock_guard lock(devicesMutex_);
    const auto found = inputDevices_.find(cardID);
    if (found == inputDevices_.end())
        return;
    if (found->second)
        found->second->ShutDown();
    inputDevices_.erase(found);
}

void DeckLinkManager::RemoveInputDevice(uint64_t cardID, const std::shared_ptr<DeckLinkInputDevice>& device)
{
    std::lock_guard lock(devicesMutex_);
    const auto found = inputDevices_.find(cardID);
    if (found == inputDevices_.end() || !device || found->second != device)
        return;
    device->ShutDown();
    inputDevices_.erase(found);
}

void DeckLinkManager::RemoveOutputDevice(uint64_t cardID)
{
    std::lock_guard lock(devicesMutex_);
    const auto found = outputDevices_.find(cardID);
    if (found == outputDevices_.end())
        return;
    if (found->second)
        found->second->ShutDown();
    outputDevices_.erase(found);
}

void DeckLinkManager::StopInput()
{
    std::lock_guard lock(devicesMutex_);
    for (auto& [id, device] : inputDevices_)
        if (device)
            device->ShutDown();
    inputDevices_.clear();
}

void DeckLinkManager::StopOutput()
{
    std::lock_guard lock(devicesMutex_);
    for (auto& [id, device] : outputDevices_)
        if (device)
            device->ShutDown();
    outputDevices_.clear();
}

bool DeckLinkManager::StartOutput(const std::string&, uint64_t cardID, DeckLinkConnectionType connection,
                                  DeckLinkSDILinkConfig link, DeckLinkDisplayMode mode,
                                  const VideoColorCharacteristics& color, bool allowApproximateGamma, bool useTessaline,
                                  std::shared_ptr<DeckLinkOutputDevice>& out)
{
    DeckLinkOutputConfiguration configuration{connection, link, mode, color, allowApproximateGamma, useTessaline};
    const auto output = GetOrCreateOutputDevice(cardID);
    if (!output || !output->StartCapture(configuration))
        return false;
    out = output;
    return true;
}

void DeckLinkManager::StopOutput(const std::shared_ptr<DeckLinkOutputDevice>& device)
{
    if (!device)
        return;
    if (const auto card = device->GetDeckLinkDevice())
        RemoveOutputDevice(card->GetID());
}

namespace {

template <typename Device>
void FillConnection(const Device& device, const char* category, std::optional<DeckLinkConnectionType>* connection,
                    std::optional<DeckLinkSDILinkConfig>* link, std::optional<DeckLinkDisplayMode>* mode)
{
    unsigned bit = 0;
    const bool hasConnection = device.GetConnectionType(bit);
    if (hasConnection) {
        LOG(Logger::Info, category, "Device configuration: connection type = %d", int(bit));
        if (connection)
            *connection = DeckLinkUtils::GetConnectionType(bit);
    }
    unsigned value = 0;
    if (hasConnection && (bit == bmdVideoConnectionSDI || bit == bmdVideoConnectionOpticalSDI) &&
        device.GetSDILinkConfig(value)) {
        LOG(Logger::Info, category, "Device configuration: SDI link config = '%s' (0x%08x)",
            LogUtils::FourCCBigEndianToString(value).c_str(), value);
        if (link)
            *link = DeckLinkUtils::GetSDILinkConfig(value);
    }
    if (device.GetDisplayMode(value)) {
        LOG(Logger::Info, category, "Device configuration: display mode = '%s' (0x%08x)",
            LogUtils::FourCCBigEndianToString(value).c_str(), value);
        if (mode)
            *mode = DeckLinkUtils::GetDisplayMode(value, false);
    }
}

} // namespace

void DeckLinkManager::GetInputDeviceConfiguration(uint64_t cardID, std::optional<DeckLinkConnectionType>* connection,
                                                  std::optional<DeckLinkSDILinkConfig>* link,
                                                  std::optional<DeckLinkDisplayMode>* mode,
                                                  std::optional<StreamPixelFormat>* format,
                                                  std::optional<VideoColorCharacteristics>* color)
{
    const auto input = GetOrCreateInputDevice(cardID);
    if (!input) {
        LOG(Logger::Error, "DeckLinkInput", "Failed to retrieve device");
        return;
    }
    FillConnection(*input, "DeckLinkInput", connection, link, mode);
    VideoColorCharacteristics result = DeckLinkInputDevice::Unspecified();
    unsigned value = 0;
    if (input->GetPixelFormat(value)) {
        LOG(Logger::Info, "DeckLinkInput", "Device configuration: pixel format = '%s' (0x%08x)",
            LogUtils::FourCCBigEndianToString(value).c_str(), value);
        if (format)
            *format = DeckLinkUtils::GetPixelFormat(value);
        result.videoRange = DeckLinkUtils::GetVideoRange(value);
    }
    if (input->GetColorSpace(value)) {
        LOG(Logger::Info, "DeckLinkInput", "Device configuration: color space = '%s' (0x%08x)",
            LogUtils::FourCCBigEndianToString(value).c_str(), value);
        result.colorSpacePrimaries = DeckLinkUtils::GetColorSpacePrimaries(value);
        result.lumaChromaMatrix = DeckLinkUtils::GetLumaChromaMatrix(value);
    }
    if (input->GetDynamicRange(value)) {
        LOG(Logger::Info, "DeckLinkInput", "Device configuration: dynamic range = 0x%x", value);
        result.transferCharacteristic = DeckLinkUtils::GetTransferCharacteristicForDynamicRange(value);
    }
    if (color)
        *color = result;
}

void DeckLinkManager::GetOutputDeviceConfiguration(uint64_t cardID, std::optional<DeckLinkConnectionType>* connection,
                                                   std::optional<DeckLinkSDILinkConfig>* link,
                                                   std::optional<DeckLinkDisplayMode>* mode)
{
    const auto output = GetOrCreateOutputDevice(cardID);
    if (!output) {
        LOG(Logger::Error, "DeckLinkOutput", "Failed to retrieve device");
        return;
    }
    FillConnection(*output, "DeckLinkOutput", connection, link, mode);
}

bool DeckLinkManager::GetDeviceSupportedConnectionTypes(uint64_t cardID, DeckLinkDeviceMode deviceMode,
                                                        std::vector<DeckLinkConnectionType>& out)
{
    const auto card = GetDeviceFromId(cardID);
    if (!card)
        return false;
    auto attributes = DeckLinkQuery<IDeckLinkProfileAttributes>(card->GetDeviceReference(), IID_IDeckLinkProfileAttributes);
    int64_t bits = 0;
    if (!attributes ||
        attributes->GetInt(deviceMode == DeckLinkDeviceMode::Input ? BMDDeckLinkVideoInputConnections
                                                                   : BMDDeckLinkVideoOutputConnections,
                           &bits) != S_OK)
        return false;
    for (const uint32_t bit : {1u, 2u, 4u, 8u, 16u, 32u})
        if (bits & bit)
            out.push_back(DeckLinkUtils::GetConnectionType(bit));
    return true;
}

bool DeckLinkManager::GetDeviceSupportedSDILinkConfigs(uint64_t cardID, DeckLinkDeviceMode,
                                                       std::vector<DeckLinkSDILinkConfig>& out)
{
    const auto card = GetDeviceFromId(cardID);
    if (!card)
        return false;
    auto attributes = DeckLinkQuery<IDeckLinkProfileAttributes>(card->GetDeviceReference(), IID_IDeckLinkProfileAttributes);
    if (!attributes)
        return false;
    out.push_back(DeckLinkSDILinkConfig::Single);
    bool flag = false;
    if (attributes->GetFlag(BMDDeckLinkSupportsDualLinkSDI, &flag) == S_OK && flag)
        out.push_back(DeckLinkSDILinkConfig::Dual);
    flag = false;
    if (attributes->GetFlag(BMDDeckLinkSupportsQuadLinkSDI, &flag) == S_OK && flag)
        out.push_back(DeckLinkSDILinkConfig::Quad);
    return true;
}

bool DeckLinkManager::GetDeviceSupportedDisplayModes(uint64_t cardID, DeckLinkDeviceMode deviceMode,
                                                     std::vector<DeckLinkDisplayMode>& out)
{
    const auto card = GetDeviceFromId(cardID);
    if (!card || (deviceMode != DeckLinkDeviceMode::Input && deviceMode != DeckLinkDeviceMode::Output))
        return false;
    DeckLinkRef<IDeckLinkDisplayModeIterator> iterator;
    if (deviceMode == DeckLinkDeviceMode::Input) {
        if (auto input = DeckLinkQuery<IDeckLinkInput>(card->GetDeviceReference(), IID_IDeckLinkInput))
            input->GetDisplayModeIterator(iterator.Out());
    } else if (auto output = DeckLinkQuery<IDeckLinkOutput>(card->GetDeviceReference(), IID_IDeckLinkOutput)) {
        output->GetDisplayModeIterator(iterator.Out());
    }
    if (!iterator)
        return false;
    std::set<uint32_t> modes;
    IDeckLinkDisplayMode* mode = nullptr;
    while (iterator->Next(&mode) == S_OK && mode) {
        modes.insert(uint32_t(DeckLinkUtils::GetDisplayMode(mode->GetDisplayMode(), true)));
        mode->Release();
        mode = nullptr;
    }
    for (const uint32_t value : modes)
        if (DeckLinkDisplayMode(value) != DeckLinkDisplayMode::Unknown)
            out.push_back(DeckLinkDisplayMode(value));
    return true;
}

bool DeckLinkManager::GetDisplayModeResolution(uint64_t cardID, DeckLinkDeviceMode deviceMode,
                                               DeckLinkDisplayMode mode, int& width, int& height)
{
    const BMDDisplayMode code = DeckLinkUtils::GetBMDDisplayMode(mode);
    if (deviceMode == DeckLinkDeviceMode::Output) {
        const auto output = GetOrCreateOutputDevice(cardID);
        return output && output->GetDisplayModeResolution(code, width, height);
    }
    if (deviceMode == DeckLinkDeviceMode::Input) {
        const auto input = GetOrCreateInputDevice(cardID);
        return input && input->GetDisplayModeResolution(code, width, height);
    }
    return false;
}

bool DeckLinkManager::GetDisplayModeForOutput(uint64_t cardID, int width, int height, float frameRate,
                                              DeckLinkDisplayMode& out)
{
    const auto output = GetOrCreateOutputDevice(cardID);
    std::vector<DeckLinkDisplayMode> modes;
    if (!output || !GetDeviceSupportedDisplayModes(cardID, DeckLinkDeviceMode::Output, modes) || modes.empty())
        return false;
    for (const auto mode : modes) {
        int modeWidth = 0, modeHeight = 0;
        if (!GetDisplayModeResolution(cardID, DeckLinkDeviceMode::Output, mode, modeWidth, modeHeight) ||
            modeWidth != width || modeHeight != height)
            continue;
        double rate = -1;
        const auto card = output->GetDeckLinkDevice();
        if (!card || !card->GetDisplayModeFrameRate(DeckLinkDeviceMode::Output, DeckLinkUtils::GetBMDDisplayMode(mode), rate))
            rate = -1;
        if (float(rate) == frameRate) {
            out = mode;
            return true;
        }
    }
    return false;
}

void DeckLinkManager::StartMetadataNotifier(uint64_t cardID, DeckLinkDeviceMode deviceMode,
                                            const std::function<void(DeckLinkMetadata)>& callback)
{
    if (deviceMode != DeckLinkDeviceMode::Input)
        return;
    if (const auto input = GetOrCreateInputDevice(cardID))
        input->StartMetadataNotifier(callback);
}

void DeckLinkManager::StopMetadataNotifier(uint64_t cardID, DeckLinkDeviceMode deviceMode)
{
    if (deviceMode != DeckLinkDeviceMode::Input)
        return;
    if (const auto input = GetOrCreateInputDevice(cardID))
        input->StopMetadataNotifier();
}

// The two conveniences over the manager live with it.
bool DeckLinkUtils::GetInputDisplayModeFrameRate(const std::shared_ptr<DeckLinkManager>& manager, uint64_t cardID,
                                                 DeckLinkDisplayMode mode, double& rate)
{
    if (!manager)
        return false;
    const auto input = manager->GetOrCreateInputDevice(cardID);
    return input && input->GetDisplayModeFrameRate(GetBMDDisplayMode(mode), rate);
}

bool DeckLinkUtils::GetDisplayModeResolution(const std::shared_ptr<DeckLinkManager>& manager, uint64_t cardID,
                                             DeckLinkDeviceMode deviceMode, DeckLinkDisplayMode mode, int& width,
                                             int& height)
{
    return manager && manager->GetDisplayModeResolution(cardID, deviceMode, mode, width, height);
}

} // namespace Halvoren
