#pragma once

#include <memory>
#include <string>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MainWindowServices;

// The reminder over the main window of which key unmutes the microphone, with its "Do not show again".
// Shown only where the user's configuration holds false for the opt-out (nothing writes false, so by
// default it never shows). GUI thread only.
class PushToTalkWarningController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pushToTalkKey READ GetPushToTalkKey WRITE SetPushToTalkKey NOTIFY PushToTalkKeyChanged)
public:
    // key: the stored push-to-talk key, a decimal Qt key code. Null when the reminder is off, there is no
    // window or scene, the document cannot be made, or the key is not a number (logged).
    static PushToTalkWarningController* Create(const std::shared_ptr<MainWindowServices>& window, const std::string& key);

    QString GetPushToTalkKey() const { return pushToTalkKey; }
    void SetPushToTalkKey(const QString& key);
    Q_INVOKABLE void disableWarning();

Q_SIGNALS:
    void PushToTalkKeyChanged();

private:
    QString pushToTalkKey;
};
