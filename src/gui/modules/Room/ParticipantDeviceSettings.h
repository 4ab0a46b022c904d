#pragma once

#include "capture/StreamSettings.h"

// The camera and microphone the user joins a room with, from the saved device settings: the saved
// camera only when one was chosen and left on (a camera is never turned on without the user's
// choice), the saved microphone or else the default one, unless it was switched off or set to none.
// A saved device that is not present gives none.
Halvoren::DeviceStreamSettings LoadParticipantStreamSettings();
