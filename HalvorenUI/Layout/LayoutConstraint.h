#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace HalvorenUI {

enum class Attribute { left, right, top, bottom, leading, trailing, width, height, centerX, centerY, none };
enum class Relation { equal, greaterOrEqual, lessOrEqual };

// Constraint priorities: low (1) gives way to everything, high (1000) is required.
namespace Priority {
constexpr float low = 1;
constexpr float defaultLow = 250;
constexpr float defaultHigh = 750;
constexpr float high = 1000;
} // namespace Priority

// One relation between an attribute of a view and an attribute of its parent or a sibling (or a
// constant): first.attribute <relation> multiplier × second.attribute + constant.
// Main thread only, as the views.
struct LayoutConstraint {
    QPointer<QWidget> first;
    Attribute firstAttribute = Attribute::none;
    Relation relation = Relation::equal;
    QPointer<QWidget> second;
    Attribute secondAttribute = Attribute::none;
    double multiplier = 1;
    double constant = 0;
    float priority = Priority::high;
    bool active = false;
};

using ConstraintRef = std::shared_ptr<LayoutConstraint>;
using Constraints = std::vector<ConstraintRef>;

ConstraintRef makeConstraint(QWidget* first, Attribute firstAttribute, Relation relation, QWidget* second,
                             Attribute secondAttribute, double multiplier = 1, double constant = 0,
                             float priority = Priority::high);
// A size (or position) fixed to a constant.
ConstraintRef makeConstraint(QWidget* first, Attribute attribute, Relation relation, double constant,
                             float priority = Priority::high);

// Places each constraint in the layout that solves it (its view's parent's anchor layout, made when
// the parent has no layout yet); a required constant size also becomes the view's minimum and/or
// maximum size, so box layouts honour it. A constraint no anchor layout can take asserts in debug
// builds and stays inactive.
void activate(const Constraints& constraints);
void deactivate(const Constraints& constraints);

// Groups of constraints written one after another, flattened in order (a block of the builder).
class ConstraintGroup {
public:
    ConstraintGroup(ConstraintRef constraint) { if (constraint) items_.push_back(std::move(constraint)); }
    ConstraintGroup(Constraints constraints) : items_(std::move(constraints)) {}
    // A false condition: contributes nothing.
    ConstraintGroup(std::nullopt_t) {}
    const Constraints& constraints() const { return items_; }

private:
    Constraints items_;
};

Constraints buildConstraints(std::initializer_list<ConstraintGroup> groups);

} // namespace HalvorenUI
