/*
 * Checks how an NDI driver is loaded from a path, how discovery publishes source lists to
 * listeners, and how the shared NDIInstance starts and ends the driver. The discovery test scripts
 * the sources through NDITestDriverControl, while a RecordingListener stores each list handed to
 * it, so the test can wait for one and look into it. The driver path is shared static state: each
 * test sets the path it needs, directly or through the control, before it asks for a driver or a
 * manager.
 */
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "NDITestDriverControl.h"
#include "capture/ndi/NDISourceManager.h"
#include "log/Logger.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;

namespace {

// The mutex lets the test poll Count and Last while discovery may be delivering a list from
// another thread.
class RecordingListener : public NDISourceListenerInterface {
public:
    void OnSourcesUpdated(const std::vector<NDISource>& sources) override
    {
        std::lock_guard lock(mutex);
        lists.push_back(sources);
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return lists.size();
    }
    std::vector<NDISource> Last()
    {
        std::lock_guard lock(mutex);
        // Empty both before the first list and after an empty one; only Count tells the two apart.
        return lists.empty() ? std::vector<NDISource>{} : lists.back();
    }

    std::mutex mutex;
    std::vector<std::vector<NDISource>> lists;
};

} // namespace

TEST(NDIRuntime, LoadsOnlyACompleteDriverByPath)
{
    struct Case {
        const char* path;
        bool loaded;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"", false, nullptr},
        {"/nonexistent/driver.so", false, "Cannot load the NDI driver /nonexistent/driver.so"},
        {HALVOREN_NOT_A_DRIVER, false, "offers no usable table of calls"},
        {HALVOREN_NDI_TEST_DRIVER, true, "loaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Created before the path is set, so the check below sees what this case logs.
        Halvoren::Test::LogTail log;
        NDIRuntime::SetDriverPath(c.path);
        EXPECT_EQ(NDIRuntime::Driver() != nullptr, c.loaded);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

TEST(NDIDiscovery, ListenersHearChangesOfTheSourceList)
{
    Halvoren::Test::NDITestDriverControl control;
    ASSERT_TRUE(control.driver);
    control.Sources({});
    NDISourceManager manager(control.driver);
    EXPECT_FALSE(manager.GetSourceWithName("Camera 1")) << "no finder before discovery";

    auto first = std::make_shared<RecordingListener>();
    const auto firstId = manager.AddSourcesListener(first);
    // Waits on the count because an empty Last would pass even before a list came.
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return first->Count() >= 1; }));
    EXPECT_TRUE(first->Last().empty());

    Logger::SetFileLogLevel(Logger::Debug);
    control.Sources({{"Camera 1", "10.0.0.5:5961"}, {"Studio (Main)", "10.0.0.6:5962"}});
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return first->Last().size() == 2; }));
    EXPECT_EQ(first->Last()[1].name, "Studio (Main)");
    EXPECT_EQ(first->Last()[1].url, "10.0.0.6:5962");
    // The ipAddress field carries the port too, just as the url does.
    EXPECT_EQ(first->Last()[1].ipAddress, "10.0.0.6:5962");
    EXPECT_TRUE(Halvoren::Test::WaitForLogLines("Available sources: Camera 1 (10.0.0.5:5961); Studio (Main) (10.0.0.6:5962);", 1));

    struct Lookup {
        const char* name;
        bool found;
    };
    // Lookup wants the whole name in the same case: neither "camera 1" nor the beginning "Camera"
    // finds "Camera 1".
    for (const auto& l : std::vector<Lookup>{{"Camera 1", true}, {"camera 1", false}, {"Camera", false}, {"", false}})
        EXPECT_EQ(manager.GetSourceWithName(l.name).has_value(), l.found) << l.name;

    // A second listener: every listener hears the current list at once.
    auto second = std::make_shared<RecordingListener>();
    const size_t before = first->Count();
    manager.AddSourcesListener(second);
    // No wait here: both deliveries must be done when AddSourcesListener returns.
    EXPECT_EQ(second->Count(), 1u);
    EXPECT_EQ(first->Count(), before + 1);

    // Unchanged lists are not published again; a source that goes is.
    control.Sources({{"Camera 1", "10.0.0.5:5961"}});
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return second->Last().size() == 1; }));

    manager.RemoveSourcesListener(firstId);
    // The id given for the second listener was not kept; this relies on an id being the listener's
    // address.
    manager.RemoveSourcesListener(reinterpret_cast<uint64_t>(second.get()));
    const size_t stopped = second->Count();
    control.Sources({});
    manager.AddSourcesListener(second);
    // Both parts are needed: the count shows that a list came after the restart, its emptiness
    // that it reflects the change made while nobody listened.
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return second->Count() > stopped && second->Last().empty(); }))
        << "a new listener restarts discovery with the same finder";
}

TEST(NDIInstance, InitialisesTheDriverOnceAndEndsIt)
{
    Halvoren::Test::NDITestDriverControl control;
    ASSERT_TRUE(control.driver);
    NDIInstance::Destroy(); // without Create: nothing
    // Other tests may have initialised the same loaded driver already, so the checks count from
    // this value.
    const auto before = control.Count().initialisations;
    NDIInstance::Create();
    NDIInstance::Create();
    const auto manager = NDIInstance::GetSourceManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager, NDIInstance::GetSourceManager());
    EXPECT_EQ(control.Count().initialisations, before + 1);
    // Creates are not counted in pairs: one Destroy ends what two Creates began, so the next
    // Create initialises again.
    NDIInstance::Destroy();
    NDIInstance::Create();
    EXPECT_EQ(control.Count().initialisations, before + 2) << "created again after Destroy";
    NDIInstance::Destroy();
}

TEST(NDIInstance, WithoutADriverDiscoveryFindsNothing)
{
    NDIRuntime::SetDriverPath("/nonexistent/driver.so");
    Halvoren::Test::LogTail log;
    // There was no Create: asking for the manager starts the instance. Its failure is logged, yet
    // a manager comes back that takes listeners and finds nothing.
    const auto manager = NDIInstance::GetSourceManager();
    EXPECT_TRUE(log.Contains("Error initializing NDI SDK"));
    auto listener = std::make_shared<RecordingListener>();
    const auto id = manager->AddSourcesListener(listener);
    EXPECT_FALSE(manager->GetSourceWithName("Camera 1"));
    manager->RemoveSourcesListener(id);
    NDIInstance::Destroy();
}
