/*
 * Builds names for the controls of the room entry screen and the live room from a type word and a
 * control word, both under one module. Each overload picks the two words and Make joins them;
 * allIdentifiers goes through the same overloads, so its strings match what they return.
 */
#include "Accessibility.h"

namespace HalvorenCoreWrapper::Accessibility {

namespace {

const QString kModule = QStringLiteral("HalvorenCoreWrapper");

HalvorenUI::AccessibilityIdentifier Make(const char* type, const char* name)
{
    return HalvorenUI::AccessibilityIdentifier(kModule, {QStringLiteral("Accessibility"), QString::fromLatin1(type)},
                                               QString::fromLatin1(name));
}

// Indexed by the LiveRoom enumerator's number, so the order must follow the enum exactly:
// microphoneButton is 3 and reads the fourth name. A new enumerator needs its name at the same
// position.
constexpr const char* kLiveRoomNames[] = {
    "actionsPanel", "exitButton",   "cameraButton",       "microphoneButton", "speakersButton",
    "audioMixerButton", "showChatsButton", "showDrawToolButton", "fullscreenButton", "streamButton",
    "helpButton",   "recordButton", "moreButton",
};

} // namespace

HalvorenUI::AccessibilityIdentifier identifier(PreLiveRoom)
{
    return Make("PreLiveRoom", "joinButton");
}

HalvorenUI::AccessibilityIdentifier identifier(LiveRoom item)
{
    return Make("LiveRoom", kLiveRoomNames[static_cast<int>(item)]);
}

HalvorenUI::AccessibilityIdentifier identifier(LiveRoomDrawTool)
{
    return Make("LiveRoomDrawTool", "closeButton");
}

HalvorenUI::AccessibilityIdentifier identifier(LiveRoomChats)
{
    return Make("LiveRoomChats", "closeButton");
}

HalvorenUI::AccessibilityIdentifier identifier(LiveRoomExitModal item)
{
    return Make("LiveRoomExitModal", item == LiveRoomExitModal::confirm ? "confirm" : "cancel");
}

QStringList allIdentifiers()
{
    QStringList all{identifier(PreLiveRoom::joinButton).identifier()};
    // Relies on moreButton staying the last enumerator; one added after it would be left out.
    for (int i = 0; i <= static_cast<int>(LiveRoom::moreButton); ++i)
        all << identifier(static_cast<LiveRoom>(i)).identifier();
    all << identifier(LiveRoomDrawTool::closeButton).identifier() << identifier(LiveRoomChats::closeButton).identifier()
        << identifier(LiveRoomExitModal::confirm).identifier() << identifier(LiveRoomExitModal::cancel).identifier();
    return all;
}

} // namespace HalvorenCoreWrapper::Accessibility
