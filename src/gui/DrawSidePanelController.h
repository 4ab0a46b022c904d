#pragma once

// The QML type registration includes each element's header by its bare name from the library's root.
#include "modules/DrawSidePanel/DrawSidePanelController.h"
