#pragma once

#include <memory>
#include <string>

namespace Halvoren {

// The one folder under which configuration files, logs and saved settings live: "~/.halvoren", or
// the XDG data folder's "Halvoren" when sandboxed. Fixed for the life of the process by the first
// Get(), during start-up on the main thread or by the first logged line on its thread, whichever comes
// first, and handed to the logger.
class DataLocation {
public:
    static DataLocation& Get();

    DataLocation();
    std::string GetPath() const;

private:
    void PrepareDataLocation();

    std::string path_;
    static inline std::unique_ptr<DataLocation> instance;
};

std::string GetAppDataPath();

} // namespace Halvoren
