#include "room/VideoRoomDelegate.h"
