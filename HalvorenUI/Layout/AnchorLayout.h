#pragma once

#include <QLayout>
#include <QList>

#include "HalvorenUI/Layout/LayoutConstraint.h"

namespace HalvorenUI {

// Places its parent's children by the constraints activated on them: each child's two axes are solved
// on their own, from equalities in priority order (two of leading, trailing, centre and size fix an
// axis; a missing size is the child's size hint), then inequalities clamp the result. No general
// solver: a child whose equalities contradict each other at required priority asserts in debug builds.
// Main thread only.
class AnchorLayout : public QLayout {
public:
    explicit AnchorLayout(QWidget* parent);
    ~AnchorLayout() override;

    void addConstraint(const ConstraintRef& constraint);
    void removeConstraint(const ConstraintRef& constraint);
    const Constraints& constraints() const { return constraints_; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QSize requiredSize(bool minimum) const;
    QList<QLayoutItem*> items_;
    Constraints constraints_;
};

} // namespace HalvorenUI
