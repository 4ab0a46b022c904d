#include "modules/Room/RoomAccess.h"
