/*
 * Steers the NDI test driver and reads its counters through functions looked up by name in the
 * loaded library. Construction first makes NDIRuntime load the driver, then opens the same library
 * again, so that the controls act on the very copy the runtime calls. If the library is not found,
 * the function pointers stay null and must not be called.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "capture/ndi/NDIRuntime.h"

namespace Halvoren::Test {

// The test driver's controls, found in the library the runtime loaded from its build path.
class NDITestDriverControl {
public:
    NDITestDriverControl()
    {
        NDIRuntime::SetDriverPath(HALVOREN_NDI_TEST_DRIVER);
        driver = NDIRuntime::Driver();
        // RTLD_NOLOAD gives a handle only if the library is already loaded, so Driver() has to run
        // first. The handle counts as a reference of its own, which the destructor gives back.
        library = dlopen(HALVOREN_NDI_TEST_DRIVER, RTLD_NOW | RTLD_NOLOAD);
        if (library) {
            setSources = reinterpret_cast<decltype(setSources)>(dlsym(library, "HalvorenNDITestSetSources"));
            setVideo = reinterpret_cast<decltype(setVideo)>(dlsym(library, "HalvorenNDITestSetVideo"));
            setColour = reinterpret_cast<decltype(setColour)>(dlsym(library, "HalvorenNDITestSetColour"));
            failReceivers = reinterpret_cast<decltype(failReceivers)>(dlsym(library, "HalvorenNDITestFailReceivers"));
            counts = reinterpret_cast<decltype(counts)>(dlsym(library, "HalvorenNDITestCounts"));
        }
    }
    ~NDITestDriverControl()
    {
        if (library)
            dlclose(library);
    }

    void Sources(const std::vector<std::pair<std::string, std::string>>& list)
    {
        // These pointers borrow from the caller's strings and are good only until setSources
        // returns.
        std::vector<const char*> names, urls;
        for (const auto& [name, url] : list)
            names.push_back(name.c_str()), urls.push_back(url.c_str());
        setSources(names.data(), urls.data(), int(list.size()));
    }

    struct Counts {
        int64_t lentVideo, returnedVideo, lentAudio, returnedAudio, badReturns, initialisations, outstanding,
            lastAudioSamples;
    };
    Counts Count()
    {
        // Filled by position, in the order of the fields of Counts; a new counter must be added to
        // the array, the struct and the return alike.
        int64_t values[8] = {};
        counts(values);
        return {values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7]};
    }

    const HalvorenNDIDriverTable* driver = nullptr;
    void* library = nullptr;
    void (*setSources)(const char* const*, const char* const*, int) = nullptr;
    void (*setVideo)(const char*, uint32_t, int, int, int, int, int, bool) = nullptr;
    void (*setColour)(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) = nullptr;
    void (*failReceivers)(bool) = nullptr;
    void (*counts)(int64_t*) = nullptr;
};

} // namespace Halvoren::Test
