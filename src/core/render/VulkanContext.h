#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QVulkanInstance>

namespace Halvoren::Render {

class Device;

// The process-wide Vulkan instance and logical device on which every window draws. Contexts live
// in a table by identifier (everybody uses 0). GUI thread only: the table, the lazy set-up and
// the device are not locked.
class VulkanContext : public QObject {
    Q_OBJECT

public:
    static std::shared_ptr<VulkanContext> GetContext(int id);
    static void DestroyContext(int id);
    static void DestroyAllContexts();

    ~VulkanContext() override;

    QVulkanInstance* GetInstance();
    // Null when no usable GPU or device exists; callers then draw nothing.
    std::shared_ptr<Device> GetDevice();
    void ResetDevice();
    void SetUpInstance();

    // The instance extensions and layer the context asked for (for logs and tests).
    const QByteArrayList& GetRequestedInstanceExtensions() const { return requestedInstanceExtensions_; }
    const QByteArrayList& GetRequestedLayers() const { return requestedLayers_; }
    const std::vector<const char*>& GetDeviceExtensions() const { return deviceExtensions_; }

    PFN_vkGetPhysicalDeviceSurfaceCapabilitiesKHR vkGetPhysicalDeviceSurfaceCapabilitiesKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceFormatsKHR vkGetPhysicalDeviceSurfaceFormatsKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfaceSupportKHR vkGetPhysicalDeviceSurfaceSupportKHR = nullptr;
    PFN_vkGetPhysicalDeviceSurfacePresentModesKHR vkGetPhysicalDeviceSurfacePresentModesKHR = nullptr;

Q_SIGNALS:
    void DeviceReset();

private:
    VulkanContext() = default;

    QVulkanInstance instance_;
    std::shared_ptr<Device> device_;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    std::vector<const char*> deviceExtensions_;
    VkPhysicalDeviceFeatures enabledFeatures_{};
    void* deviceCreatepNextChain_ = nullptr;
    // A failed set-up is reported once and not retried on every frame.
    bool setUpFailed_ = false;
    QByteArrayList requestedInstanceExtensions_;
    QByteArrayList requestedLayers_;

    static std::map<int, std::shared_ptr<VulkanContext>> handlers;
};

} // namespace Halvoren::Render
