/*
 * Hands every engine that Qt Quick Test creates to the GUI's own preparation.
 */
#include "support/QuickTestMain.h"

#include <QQmlEngine>

#include "Utils.h"

void HalvorenQuickTestSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    GUI::PrepareQmlEngine(*engine);
}
