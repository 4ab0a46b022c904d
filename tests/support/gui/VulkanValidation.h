#pragma once

#include <QVulkanInstance>
#include <mutex>
#include <string>
#include <vector>

namespace Halvoren::Test {

// Every warning and error of the validation layer (synchronisation checks included when
// VK_LAYER_ENABLES asks for them), kept for the test to fail on. Install on the context's instance once
// the console log level is Debug (which turns the layer on).
class VulkanValidation {
public:
    static void Install(QVulkanInstance* instance) { instance->installDebugOutputFilter(&Record); }

    static std::vector<std::string> Take()
    {
        std::lock_guard lock(Mutex());
        return std::exchange(Messages(), {});
    }

private:
    static bool Record(VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT, uint64_t, size_t, int32_t,
                       const char* layerPrefix, const char* message)
    {
        if (flags & (VK_DEBUG_REPORT_ERROR_BIT_EXT | VK_DEBUG_REPORT_WARNING_BIT_EXT)) {
            std::lock_guard lock(Mutex());
            Messages().push_back(std::string(layerPrefix) + ": " + message);
        }
        return false;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
};

} // namespace Halvoren::Test
