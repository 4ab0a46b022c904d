#pragma once

#include <QStringList>

#include "HalvorenUI/Style/AccessibilityIdentifier.h"

// Names of the room entry screen's and the live room's controls for user-interface automation.
namespace HalvorenCoreWrapper::Accessibility {

enum class PreLiveRoom { joinButton };
enum class LiveRoom {
    actionsPanel,
    exitButton,
    cameraButton,
    microphoneButton,
    speakersButton,
    audioMixerButton,
    showChatsButton,
    showDrawToolButton,
    fullscreenButton,
    streamButton,
    helpButton,
    recordButton,
    moreButton,
};
enum class LiveRoomDrawTool { closeButton };
enum class LiveRoomChats { closeButton };
enum class LiveRoomExitModal { confirm, cancel };

HalvorenUI::AccessibilityIdentifier identifier(PreLiveRoom item);
HalvorenUI::AccessibilityIdentifier identifier(LiveRoom item);
HalvorenUI::AccessibilityIdentifier identifier(LiveRoomDrawTool item);
HalvorenUI::AccessibilityIdentifier identifier(LiveRoomChats item);
HalvorenUI::AccessibilityIdentifier identifier(LiveRoomExitModal item);

// Every identifier, in declaration order.
QStringList allIdentifiers();

} // namespace HalvorenCoreWrapper::Accessibility
