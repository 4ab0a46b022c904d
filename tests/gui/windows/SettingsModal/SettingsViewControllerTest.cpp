// The settings window's codecs and switches against the real configuration files of the test's home,
// and the window's document showing them.
#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

#include "config/Configuration.h"
#include "windows/SettingsModal/CodecLists.h"
#include "windows/SettingsModal/SettingsModal.h"
#include "windows/SettingsModal/SettingsViewController.h"

namespace {

namespace Configuration = Halvoren::Configuration;

// Checks that codec choices and switches pass correctly between the controller, the stored
// configuration and the combo boxes. The configuration outlives a single controller, so the tests
// remove or set the keys they depend on first. Codecs are stored by number, not by list position,
// and the window test follows the translation both ways: stored number to box index on opening,
// chosen index to stored number afterwards.
constexpr const char* kKeys[] = {"UserCameraVideoCodec", "ContentStreamVideoCodec", "ContentStreamAudioCodec"};

void ForgetCodecs()
{
    for (const char* key : kKeys)
        Configuration::RemoveProperty(key);
}

// Takes over the items: it copies names and numbers into plain pairs, which compare by value, then
// deletes the items, so the caller's list must not be used afterwards.
std::vector<std::pair<QString, int>> Entries(const QList<OptionItem*>& list)
{
    std::vector<std::pair<QString, int>> entries;
    for (const OptionItem* item : list)
        entries.emplace_back(item->GetName(), item->GetValue());
    qDeleteAll(list);
    return entries;
}

TEST(CodecLists, OfferTheCoreCodecNumbers)
{
    using Entries_ = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(Entries(CreateUserCameraVideoCodecList()), (Entries_{{"VP8", 1}, {"H.264 (AVC)", 4}}));
    EXPECT_EQ(Entries(CreateContentStreamVideoCodecList()),
              (Entries_{{"VP9", 2}, {"AV1", 3}, {"H.264 (AVC)", 4}, {"H.265 (HEVC)", 5}}));
    EXPECT_EQ(Entries(CreateContentStreamAudioCodecList()), (Entries_{{"Opus", 1}, {"LPCM", 2}}));
}

// One codec setting: its key, its getter and setter, and its change signal.
struct CodecCase {
    const char* key;
    // What the getter returns when the key is absent from the configuration.
    int missingDefault;
    // Pointers to members let one test body drive each of the three settings.
    int (SettingsViewController::*get)() const;
    void (SettingsViewController::*set)(int);
    void (SettingsViewController::*changed)();
};

class CodecSetting : public testing::TestWithParam<CodecCase> {
protected:
    void SetUp() override { ForgetCodecs(); }
};

TEST_P(CodecSetting, ReadsItsDefaultKeepsUnknownValuesAndWritesOnlyChanges)
{
    const CodecCase& c = GetParam();
    {
        SettingsViewController missing;
        EXPECT_EQ((missing.*c.get)(), c.missingDefault);
    }

    // A value outside the list (a codec of a later version) is read and kept as it is.
    Configuration::SetPropertyInt(c.key, 42);
    // Built after the key is written, so that it starts from 42 rather than the default.
    SettingsViewController controller;
    EXPECT_EQ((controller.*c.get)(), 42);
    EXPECT_EQ(Configuration::GetPropertyInt(c.key, 0), 42);

    QSignalSpy spy(&controller, c.changed);
    (controller.*c.set)(4);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(Configuration::GetPropertyInt(c.key, 0), 4);

    // The same value again writes nothing: another writer's value stays.
    Configuration::SetPropertyInt(c.key, 1);
    (controller.*c.set)(4);
    // The setter compares with the controller's own value, still 4, not with the stored 1, so
    // there is neither a signal nor a write.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(Configuration::GetPropertyInt(c.key, 0), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, CodecSetting,
    testing::Values(CodecCase{"UserCameraVideoCodec", 1, &SettingsViewController::GetUserCameraVideoCodec,
                              &SettingsViewController::SetUserCameraVideoCodec,
                              &SettingsViewController::UserCameraVideoCodecChanged},
                    CodecCase{"ContentStreamVideoCodec", 2, &SettingsViewController::GetContentStreamVideoCodec,
                              &SettingsViewController::SetContentStreamVideoCodec,
                              &SettingsViewController::ContentStreamVideoCodecChanged},
                    CodecCase{"ContentStreamAudioCodec", 1, &SettingsViewController::GetContentStreamAudioCodec,
                              &SettingsViewController::SetContentStreamAudioCodec,
                              &SettingsViewController::ContentStreamAudioCodecChanged}));

TEST(SettingsSwitches, RecordingAgentTestingIsStoredAndDebugInfoStaysOff)
{
    Configuration::RemoveProperty("EnableRecordingAgentTesting");
    SettingsViewController controller;
    QSignalSpy recording(&controller, &SettingsViewController::RecordingAgentTestingStateChanged);
    EXPECT_FALSE(controller.IsRecordingAgentTestingEnabled());
    controller.SetRecordingAgentTestingEnabled(true);
    // The fallback is the opposite of the expected value, here and in the later read, so a missing
    // key cannot pass for a stored one.
    EXPECT_TRUE(Configuration::GetPropertyBool("EnableRecordingAgentTesting", false));
    controller.SetRecordingAgentTestingEnabled(true);
    controller.SetRecordingAgentTestingEnabled(false);
    EXPECT_FALSE(Configuration::GetPropertyBool("EnableRecordingAgentTesting", true));
    // Three calls but two changes: the second true repeats the first and sends no signal.
    EXPECT_EQ(recording.count(), 2);

    // This build has no debug mode: the switch is told, and reads back off.
    QSignalSpy debug(&controller, &SettingsViewController::DebugInfoStateChanged);
    controller.SetDebugInfoEnabled(true);
    EXPECT_EQ(debug.count(), 1);
    EXPECT_FALSE(controller.IsDebugInfoEnabled());
}

// Searches the whole subtree by object name and gives null when nothing matches, so callers check
// the result before use.
QQuickItem* Find(QQuickItem* root, const char* name)
{
    return root->findChild<QQuickItem*>(QLatin1String(name));
}

TEST(SettingsWindow, TheComboBoxesOpenOnTheStoredCodecsAndWriteTheChosenOne)
{
    ForgetCodecs();
    Configuration::SetPropertyInt("ContentStreamVideoCodec", 5);
    Configuration::SetPropertyInt("UserCameraVideoCodec", 2); // not offered for the camera
    // The codecs must be stored before this, as the boxes are expected to open on them.
    const auto window = SettingsModal::Create();
    EXPECT_EQ(window->size(), QSize(300, 350));
    auto* controller = qobject_cast<SettingsViewController*>(window->GetContentItem());
    ASSERT_NE(controller, nullptr);
    QQuickItem* content = Find(controller, "contentStreamVideoCodecBox");
    QQuickItem* camera = Find(controller, "userCameraVideoCodecBox");
    QQuickItem* audio = Find(controller, "contentStreamAudioCodecBox");
    ASSERT_TRUE(content && camera && audio);
    // 5 is H.265, the fourth entry offered for content, hence index 3.
    EXPECT_EQ(content->property("currentIndex").toInt(), 3);
    // 2 is not among the camera's numbers 1 and 4, so no entry is selected.
    EXPECT_EQ(camera->property("currentIndex").toInt(), -1);
    // Its key was removed, so the default 1 applies: Opus, at index 0.
    EXPECT_EQ(audio->property("currentIndex").toInt(), 0);

    // Choosing the second audio entry stores LPCM.
    QMetaObject::invokeMethod(audio, "activated", Q_ARG(int, 1));
    EXPECT_EQ(controller->GetContentStreamAudioCodec(), 2);
    EXPECT_EQ(Configuration::GetPropertyInt("ContentStreamAudioCodec", 0), 2);
    EXPECT_EQ(audio->property("currentIndex").toInt(), 1);
    // The unlisted camera value survives both the opening of the window and a change to another
    // setting.
    EXPECT_EQ(Configuration::GetPropertyInt("UserCameraVideoCodec", 0), 2);
}

} // namespace
