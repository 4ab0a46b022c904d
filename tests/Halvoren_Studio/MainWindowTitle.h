#pragma once

#include <QString>

#include "generated/AppVersion.h"

namespace Halvoren::Test {

// The program's main window: "Halvoren Studio" and the version the build names.
inline QString MainWindowTitle()
{
    return QStringLiteral("Halvoren Studio ") + QString::fromLatin1(kAppFullVersion);
}

} // namespace Halvoren::Test
