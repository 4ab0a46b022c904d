#include "modules/StreamModals/RoomModalHost.h"
