/*
 * Raises clicked() through the meta-object, checking first because invokeMethod warns about
 * unknown methods.
 */
#include "modules/DesignSystem/ButtonSignals.h"

#include <QMetaObject>

void ButtonSignals::click(QObject* button) const
{
    if (button && button->metaObject()->indexOfSignal("clicked()") >= 0)
        QMetaObject::invokeMethod(button, "clicked");
}
