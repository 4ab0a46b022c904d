#pragma once

#include <functional>
#include <memory>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MainWindowServices;

// A stream-source or recording modal whose own screen comes later, in its least form: a dialog that
// names what was asked for and closes on OK through the closing operation its opener gives it, so
// that the opener's bookkeeping holds. GUI thread only.
class LeastSourceModal : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sourceName READ GetSourceName CONSTANT)
public:
    // Shown at once over parent (the window's root without one); null without the window's scene.
    static LeastSourceModal* Create(const std::weak_ptr<MainWindowServices>& window, QQuickItem* parent, const QString& sourceName,
                                    std::function<void()> close);

    QString GetSourceName() const { return sourceName_; }
    // The modal's own close: the opener's closing operation.
    Q_INVOKABLE void closeModal();

private:
    QString sourceName_;
    std::function<void()> close_;
};
