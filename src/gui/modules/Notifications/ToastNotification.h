#pragma once

// Moved: includes of the old place still build until they follow.
#include "modules/ToastNotifications/ToastNotification.h"
