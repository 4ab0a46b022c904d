#include "modules/Room/LiveSession.h"
