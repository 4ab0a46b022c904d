#include "Utils.h"

#include <QQmlEngine>

namespace GUI {

void PrepareQmlEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/halvoren"));
}

} // namespace GUI
