/*
 * Owns the Vulkan instance and the logical device and creates both on first use. GetContext finds
 * or makes a table entry; the first GetInstance or GetDevice on it runs SetUpInstance, which picks
 * the physical device, and GetDevice then builds the logical device from that stored choice. After
 * a failed set-up setUpFailed_ stops further attempts and GetDevice gives null. Tear-down goes the
 * other way round, device before instance.
 */
#include "render/VulkanContext.h"

#include <optional>
#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QVersionNumber>
#include <QVulkanFunctions>

#include "diagnostics/Report.h"
#include "log/Logger.h"
#include "render/Device.h"
#include "render/VulkanTools.h"

namespace Halvoren::Render {

std::map<int, std::shared_ptr<VulkanContext>> VulkanContext::handlers;

namespace {

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";
// Queue types of the one device: graphics, compute and transfer.
constexpr uint32_t kRequestedQueueTypes = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT;

// Optional instance extensions: drivers without them still draw, in sRGB only.
constexpr const char* kOptionalInstanceExtensions[] = {"VK_EXT_swapchain_colorspace"};

// deviceExtensions_ ends up holding these very pointers, which works because string literals live
// as long as the program. A GPU without an entry marked true is ruled out; a missing entry marked
// false is just logged.
const std::vector<VulkanTools::RequestedExtension>& RequestedDeviceExtensions()
{
    static const std::vector<VulkanTools::RequestedExtension> extensions = {
        {"VK_KHR_maintenance2", true},
        {"VK_EXT_hdr_metadata", false},
        {"VK_KHR_swapchain_mutable_format", true},
        {"VK_KHR_image_format_list", true},
    };
    return extensions;
}

// The diagnostics' GPU line names the device this context draws with.
std::optional<std::string> SharedContextGPUName()
{
    // No value means there is no GUI application, an empty string that there is one but no device.
    // The call below is not passive: it creates context 0 and its device if they do not exist yet.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const std::shared_ptr<Device> device = VulkanContext::GetContext(0)->GetDevice();
    return device ? std::string(device->properties.deviceName) : std::string();
}

// Runs during static initialisation, where the comma expression turns the registration into an
// initialiser.
[[maybe_unused]] const bool namesTheDiagnosticsGPU =
    (Diagnostics::Report::SetGPUNameSource(SharedContextGPUName), true);

} // namespace

std::shared_ptr<VulkanContext> VulkanContext::GetContext(int id)
{
    auto it = handlers.find(id);
    if (it != handlers.end())
        return it->second;
    // The instance must go before the application object it was made with, also when the
    // application forgets to destroy the contexts itself.
    static bool cleanupRegistered = false;
    // Without an application object the flag stays false, and the next call that makes a context
    // tries again.
    if (!cleanupRegistered && QCoreApplication::instance()) {
        qAddPostRoutine(&VulkanContext::DestroyAllContexts);
        cleanupRegistered = true;
    }
    // The constructor is private, so std::make_shared could not reach it. No instance exists yet
    // at this point; that waits for GetInstance or GetDevice.
    std::shared_ptr<VulkanContext> context(new VulkanContext());
    handlers.emplace(id, context);
    return context;
}

// Drops the table's reference. The context lives on while others hold it, and the next GetContext
// with this id makes a new one.
void VulkanContext::DestroyContext(int id)
{
    handlers.erase(id);
}

void VulkanContext::DestroyAllContexts()
{
    // Move the table out first: a context's destructor must not run while the map is being changed.
    std::map<int, std::shared_ptr<VulkanContext>> contexts = std::move(handlers);
    // A moved-from map has unspecified contents, so it is emptied explicitly. The contexts die
    // when the local map goes out of scope, after the table is consistent again.
    handlers.clear();
}

VulkanContext::~VulkanContext()
{
    // Vulkan requires a logical device to be destroyed before its instance. This releases the
    // context's own reference; a Texture holds another, so textures have to go first.
    device_.reset();
    instance_.destroy();
}

// The pointer is never null, even after a failed set-up, so callers test isValid() on it.
QVulkanInstance* VulkanContext::GetInstance()
{
    if (!instance_.isValid() && !setUpFailed_)
        SetUpInstance();
    return &instance_;
}

std::shared_ptr<Device> VulkanContext::GetDevice()
{
    if (!instance_.isValid() && !setUpFailed_)
        SetUpInstance();
    // setUpFailed_ covers the set-up, not this step: while device_ is empty, a later call tries to
    // create it again.
    if (!device_ && instance_.isValid() && physicalDevice_ != VK_NULL_HANDLE) {
        try {
            auto created = std::make_shared<Device>(&instance_, physicalDevice_, enabledFeatures_, deviceExtensions_,
                                                    deviceCreatepNextChain_, true, kRequestedQueueTypes);
            if (created->IsValid())
                device_ = std::move(created);
            else
                LOG(Logger::Error, "Render", "Failed to create the Vulkan device on %s",
                    created->properties.deviceName);
        } catch (const std::exception& error) {
            LOG(Logger::Error, "Render", "Failed to create the Vulkan device: %s", error.what());
        }
    }
    return device_;
}

// The idle wait lets pending GPU work finish before the device is released. The signal is sent
// even when no new device could be made, so receivers must cope with null from GetDevice. A
// completed SetUpInstance is not repeated, so the physical device stays the same.
void VulkanContext::ResetDevice()
{
    if (device_) {
        if (device_->deviceFunctions)
            device_->deviceFunctions->vkDeviceWaitIdle(device_->logicalDevice);
        device_.reset();
    }
    GetDevice();
    Q_EMIT DeviceReset();
}

void VulkanContext::SetUpInstance()
{
    // Qt makes the instance through the window-system platform, which only a GUI application has.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        LOG(Logger::Error, "Render", "No Vulkan instance without a GUI application");
        setUpFailed_ = true;
        return;
    }
    // Debug logging to the console also switches on the debug report extension and, where
    // installed, the validation layer.
    const bool debug = Logger::WillLogToConsole(Logger::Debug);

    // On Linux Qt adds the window-system surface extensions itself; the macOS surface and the
    // portability extensions are not asked for.
    requestedInstanceExtensions_ = {"VK_KHR_surface", "VK_KHR_get_physical_device_properties2",
                                   "VK_EXT_swapchain_colorspace"};
    if (debug)
        requestedInstanceExtensions_.append("VK_EXT_debug_report");
    requestedLayers_.clear();
    if (debug && instance_.supportedLayers().contains(kValidationLayer))
        requestedLayers_.append(kValidationLayer);

    static bool missingReported = false;
    if (!missingReported) {
        missingReported = true;
        for (const char* name : kOptionalInstanceExtensions) {
            if (!instance_.supportedExtensions().contains(name))
                LOG(Logger::Info, "Render", "Optional Vulkan instance extension not available: %s", name);
        }
    }

    // These settings take effect in create(), so they must come before it. Qt ignores requested
    // extensions that are not supported, so the optional one can be asked for without a test.
    instance_.setApiVersion(QVersionNumber(1, 2, 0));
    instance_.setExtensions(requestedInstanceExtensions_);
    instance_.setLayers(requestedLayers_);
    if (!instance_.create()) {
        VulkanTools::LogVkResult(instance_.errorCode(), "src/core/render/VulkanContext.cpp", __LINE__,
                                 "SetUpInstance");
        setUpFailed_ = true;
        return;
    }

    // With every feature off, no GPU is ruled out for lacking one.
    enabledFeatures_ = VkPhysicalDeviceFeatures{};
    try {
        const VulkanTools::SuitablePhysicalDevice chosen =
            VulkanTools::GetBestSuitableDevice(&instance_, RequestedDeviceExtensions(), enabledFeatures_);
        physicalDevice_ = chosen.physicalDevice;
        deviceExtensions_ = chosen.supportedExtensions;
    } catch (const std::exception& error) {
        LOG(Logger::Error, "Render", "%s", error.what());
        setUpFailed_ = true;
        return;
    }
    // The comparison below is between addresses, not characters. It works because
    // CheckExtensionSupport copies the pointers out of this same static list.
    for (const VulkanTools::RequestedExtension& extension : RequestedDeviceExtensions()) {
        bool enabled = false;
        for (const char* name : deviceExtensions_)
            enabled = enabled || name == extension.name;
        if (!extension.required && !enabled)
            LOG(Logger::Info, "Render", "Optional Vulkan device extension not available: %s", extension.name);
    }

    // These functions belong to an extension and are not part of QVulkanFunctions, hence the
    // lookup by name. The first pointer stands for all four when deciding whether to look them up.
    if (!vkGetPhysicalDeviceSurfaceCapabilitiesKHR) {
        vkGetPhysicalDeviceSurfaceCapabilitiesKHR = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR>(
            instance_.getInstanceProcAddr("vkGetPhysicalDeviceSurfaceCapabilitiesKHR"));
        vkGetPhysicalDeviceSurfaceFormatsKHR = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceFormatsKHR>(
            instance_.getInstanceProcAddr("vkGetPhysicalDeviceSurfaceFormatsKHR"));
        vkGetPhysicalDeviceSurfaceSupportKHR = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfaceSupportKHR>(
            instance_.getInstanceProcAddr("vkGetPhysicalDeviceSurfaceSupportKHR"));
        vkGetPhysicalDeviceSurfacePresentModesKHR = reinterpret_cast<PFN_vkGetPhysicalDeviceSurfacePresentModesKHR>(
            instance_.getInstanceProcAddr("vkGetPhysicalDeviceSurfacePresentModesKHR"));
        if (!vkGetPhysicalDeviceSurfaceCapabilitiesKHR || !vkGetPhysicalDeviceSurfaceFormatsKHR ||
            !vkGetPhysicalDeviceSurfaceSupportKHR)
            LOG(Logger::Warning, "Render", "vkGetDeviceProcAddr functions not available");
    }
}

} // namespace Halvoren::Render
