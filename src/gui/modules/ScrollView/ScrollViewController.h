#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The scroll offsets of a scroll view, in its content pixels, as its scroll bars write them. GUI thread.
class ScrollViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double horizontalOffset READ GetHorizontalOffset WRITE SetHorizontalOffset NOTIFY horizontalOffsetChanged)
    Q_PROPERTY(double verticalOffset READ GetVerticalOffset WRITE SetVerticalOffset NOTIFY verticalOffsetChanged)

public:
    using QQuickItem::QQuickItem;

    double GetHorizontalOffset() const { return horizontalOffset_; }
    void SetHorizontalOffset(double offset);
    double GetVerticalOffset() const { return verticalOffset_; }
    void SetVerticalOffset(double offset);

Q_SIGNALS:
    void horizontalOffsetChanged();
    void verticalOffsetChanged();

private:
    double horizontalOffset_ = 0.0;
    double verticalOffset_ = 0.0;
};
