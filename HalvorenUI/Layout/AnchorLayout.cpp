/*
 * Places child widgets from constraints that tie an edge, a centre or a length to a constant or to
 * another view. On setGeometry a Solver made for that one pass works out the frames; it solves a
 * sibling as soon as another child refers to it and keeps the result, so a child may refer to one
 * later in the list. sizeHint and minimumSize go the other way: requiredSize derives from the
 * children how large the owner has to be. Both directions read constraints_, which addConstraint,
 * removeConstraint and takeAt change while keeping each constraint's active flag in step.
 */
#include "HalvorenUI/Layout/AnchorLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace HalvorenUI {

namespace {

// Whatever is not listed counts as vertical. solveAxis relies on this split to take up each
// constraint on one axis only.
bool horizontal(Attribute attribute)
{
    switch (attribute) {
    case Attribute::left:
    case Attribute::right:
    case Attribute::leading:
    case Attribute::trailing:
    case Attribute::width:
    case Attribute::centerX:
        return true;
    default:
        return false;
    }
}

// The four roles of an attribute on its axis.
enum class Role { minEdge, maxEdge, center, size };

// Left and leading share a role, as do right and trailing, so constraints on both compete for the
// same slot in solveAxis.
Role roleOf(Attribute attribute)
{
    switch (attribute) {
    case Attribute::left:
    case Attribute::leading:
    case Attribute::top:
        return Role::minEdge;
    case Attribute::right:
    case Attribute::trailing:
    case Attribute::bottom:
        return Role::maxEdge;
    case Attribute::centerX:
    case Attribute::centerY:
        return Role::center;
    default:
        return Role::size;
    }
}

// Leading reads as left and trailing as right, whatever the layout direction. The far edge is
// start plus length: a view at 10 that is 100 wide ends at 110.
double valueOf(const QRectF& rect, Attribute attribute)
{
    switch (attribute) {
    case Attribute::left:
    case Attribute::leading:
        return rect.left();
    case Attribute::right:
    case Attribute::trailing:
        return rect.left() + rect.width();
    case Attribute::top:
        return rect.top();
    case Attribute::bottom:
        return rect.top() + rect.height();
    case Attribute::width:
        return rect.width();
    case Attribute::height:
        return rect.height();
    case Attribute::centerX:
        return rect.left() + rect.width() / 2;
    case Attribute::centerY:
        return rect.top() + rect.height() / 2;
    case Attribute::none:
        break;
    }
    return 0;
}

// One axis of one child: start (left or top) and length.
struct Axis {
    std::optional<double> minEdge, maxEdge, center, size;
    // How many of the four are known. Two are enough to settle start and length, so solveAxis
    // takes no equality beyond that.
    int fixed() const
    {
        return int(minEdge.has_value()) + int(maxEdge.has_value()) + int(center.has_value()) + int(size.has_value());
    }
};

// Works out the frames for one layout pass and moves no widget itself. It holds the constraints by
// reference, so the layout's list must stay unchanged while it is in use.
class Solver {
public:
    Solver(QWidget* owner, const QRect& rect, const QList<QLayoutItem*>& items, const Constraints& constraints)
        : owner_(owner), rect_(rect), constraints_(constraints)
    {
        for (QLayoutItem* item : items)
            if (QWidget* widget = item->widget())
                items_[widget] = item;
    }

    QRectF solve(QWidget* child)
    {
        if (auto done = solved_.find(child); done != solved_.end())
            return done->second;
        // A child reached again while it is being solved is part of a ring of constraints, such as
        // A after B and B after A. Its present geometry stands in, which ends the recursion.
        if (visiting_.count(child))
            return child->geometry();
        visiting_.insert(child);
        QRectF result;
        const QSize hint = items_.count(child) ? items_[child]->sizeHint() : child->sizeHint();
        const auto [x, width] = solveAxis(child, true, hint.width());
        const auto [y, height] = solveAxis(child, false, hint.height());
        result = QRectF(x, y, width, height);
        visiting_.erase(child);
        // Kept for the rest of the pass, so a header that ten siblings refer to is solved once.
        solved_[child] = result;
        return result;
    }

private:
    // Where the other end of a constraint stands, in the owner's coordinates.
    QRectF frameOf(QWidget* widget)
    {
        // Constraints to the owner measure against the rectangle being laid out, not against the
        // owner's geometry, which is in its parent's coordinates.
        if (widget == owner_)
            return QRectF(rect_);
        // A sibling is solved first, because its widget may still have the geometry of the
        // previous pass.
        if (items_.count(widget))
            return solve(widget);
        // A view elsewhere in the window is taken where it stands now, by way of window
        // coordinates: at (50, 80) with the owner at (20, 30) it lies at (30, 50).
        if (widget->window() == owner_->window())
            return QRectF(QRect(widget->mapTo(owner_->window(), QPoint(0, 0)) - owner_->mapTo(owner_->window(), QPoint(0, 0)),
                                widget->size()));
        return QRectF(widget->geometry());
    }

    std::pair<double, double> solveAxis(QWidget* child, bool isHorizontal, int hint)
    {
        std::vector<const LayoutConstraint*> equalities, inequalities;
        for (const ConstraintRef& constraint : constraints_) {
            // Only the first view of a constraint is moved by it: tying A's left edge to B's right
            // places A and leaves B alone.
            if (constraint->first != child || horizontal(constraint->firstAttribute) != isHorizontal)
                continue;
            (constraint->relation == Relation::equal ? equalities : inequalities).push_back(constraint.get());
        }
        // Higher priorities claim their slots first. The sort is stable, so among equal priorities
        // the one added earlier wins.
        std::stable_sort(equalities.begin(), equalities.end(),
                         [](auto* a, auto* b) { return a->priority > b->priority; });
        Axis axis;
        for (const LayoutConstraint* constraint : equalities) {
            const double value = target(*constraint);
            std::optional<double>* slot = nullptr;
            switch (roleOf(constraint->firstAttribute)) {
            case Role::minEdge:
                slot = &axis.minEdge;
                break;
            case Role::maxEdge:
                slot = &axis.maxEdge;
                break;
            case Role::center:
                slot = &axis.center;
                break;
            case Role::size:
                slot = &axis.size;
                break;
            }
            if (slot->has_value() || axis.fixed() >= 2) {
                // Two determinations fix an axis; a further required one must agree with them.
                Q_ASSERT_X(constraint->priority < Priority::high || !slot->has_value() || qFuzzyCompare(1 + **slot, 1 + value),
                           "AnchorLayout", "contradicting required constraints");
                continue;
            }
            *slot = value;
        }
        // Length: given, or between two of the edges and centre, or the child's own size.
        double size = hint < 0 ? 0 : hint;
        // Examples: edges at 10 and 110 give 100; a left edge at 10 and a centre at 60 give 2 ×
        // (60 − 10) = 100; so do a right edge at 110 and that centre.
        if (axis.size)
            size = *axis.size;
        else if (axis.minEdge && axis.maxEdge)
            size = *axis.maxEdge - *axis.minEdge;
        else if (axis.minEdge && axis.center)
            size = 2 * (*axis.center - *axis.minEdge);
        else if (axis.maxEdge && axis.center)
            size = 2 * (*axis.maxEdge - *axis.center);
        double start = 0;
        // The near edge decides if known. Otherwise the start is counted back from the far edge or
        // the centre, which is why the length has to be settled before. With no position at all
        // the child stays at 0.
        if (axis.minEdge)
            start = *axis.minEdge;
        else if (axis.maxEdge)
            start = *axis.maxEdge - size;
        else if (axis.center)
            start = *axis.center - size / 2;

        // Inequalities correct the result of the equalities and do nothing where it already
        // satisfies them. They apply in the order they were added, each one seeing the start and
        // length left by those before.
        for (const LayoutConstraint* constraint : inequalities) {
            const double value = target(*constraint);
            const bool atLeast = constraint->relation == Relation::greaterOrEqual;
            switch (roleOf(constraint->firstAttribute)) {
            case Role::size:
                size = atLeast ? std::max(size, value) : std::min(size, value);
                break;
            case Role::minEdge:
                // With edges pinned at 10 and 100, a left edge of at least 30 moves the start to
                // 30 and cuts the length from 90 to 70. Without a pinned far edge the child shifts
                // whole.
                if (atLeast ? start < value : start > value) {
                    // A pinned far edge keeps its place: the length gives way.
                    if (axis.maxEdge)
                        size -= value - start;
                    start = value;
                }
                break;
            case Role::maxEdge:
                // For a start of 10 and a length of 120, a right edge of at most 100 cuts the
                // length to 90 if the left edge is pinned; otherwise the start moves to −20 and
                // the length stays.
                if (atLeast ? start + size < value : start + size > value) {
                    if (axis.minEdge)
                        size = value - start;
                    else
                        start = value - size;
                }
                break;
            case Role::center:
                // A centre bound shifts the child and leaves its length as it is.
                if (atLeast ? start + size / 2 < value : start + size / 2 > value)
                    start = value - size / 2;
                break;
            }
        }
        // The widget's own limits come last and so win over the constraints. They change the
        // length only; the start stays where it is.
        const QSize minimum = child->minimumSize(), maximum = child->maximumSize();
        size = std::clamp(size, double(isHorizontal ? minimum.width() : minimum.height()),
                          double(isHorizontal ? maximum.width() : maximum.height()));
        return {start, std::max(0.0, size)};
    }

    double target(const LayoutConstraint& constraint)
    {
        // Without a second view the constant is the whole value and the multiplier plays no part.
        if (!constraint.second || constraint.secondAttribute == Attribute::none)
            return constraint.constant;
        // Half of a 200 wide view plus 10 gives 110. The second attribute may lie on the other
        // axis, so a width can follow another view's height.
        return constraint.multiplier * valueOf(frameOf(constraint.second), constraint.secondAttribute)
               + constraint.constant;
    }

    QWidget* owner_;
    QRect rect_;
    const Constraints& constraints_;
    std::map<QWidget*, QLayoutItem*> items_;
    std::map<QWidget*, QRectF> solved_;
    std::set<QWidget*> visiting_;
};

} // namespace

AnchorLayout::AnchorLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from imposing its minimum or maximum size on the parent widget.
    setSizeConstraint(QLayout::SetNoConstraint);
}

AnchorLayout::~AnchorLayout()
{
    // Constraints are shared with their holders and may outlive the layout, so each is marked
    // inactive. The items belong to the layout and are deleted here; the widgets they wrap are
    // not.
    for (const ConstraintRef& constraint : constraints_)
        constraint->active = false;
    qDeleteAll(items_);
}

void AnchorLayout::addConstraint(const ConstraintRef& constraint)
{
    // The same constraint added twice is held once; sameness is that of the object, not of its
    // contents.
    if (std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end())
        constraints_.push_back(constraint);
    constraint->active = true;
    invalidate();
}

void AnchorLayout::removeConstraint(const ConstraintRef& constraint)
{
    // Removing a constraint that is not in the list erases nothing, but still marks it inactive.
    constraints_.erase(std::remove(constraints_.begin(), constraints_.end(), constraint), constraints_.end());
    constraint->active = false;
    invalidate();
}

void AnchorLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* AnchorLayout::itemAt(int index) const
{
    // value gives null for an index out of range, which is how Qt's layout code finds the end of
    // the items.
    return items_.value(index);
}

QLayoutItem* AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    // The item passes to the caller, who has to delete it.
    QLayoutItem* item = items_.takeAt(index);
    if (QWidget* widget = item->widget()) {
        // A view that leaves takes its constraints with it.
        constraints_.erase(std::remove_if(constraints_.begin(), constraints_.end(),
                                          [widget](const ConstraintRef& c) {
                                              // Constraints that merely refer to the widget go as
                                              // well; they would otherwise leave the Solver with a
                                              // pointer to a view that may be deleted.
                                              const bool gone = c->first == widget || c->second == widget;
                                              if (gone)
                                                  c->active = false;
                                              return gone;
                                          }),
                           constraints_.end());
    }
    return item;
}

int AnchorLayout::count() const
{
    return int(items_.size());
}

// The distance from the owner's leading (top) edge to the child's, where the child's leading edge is
// tied to the owner's or, through a chain of siblings, to a sibling's trailing (bottom) edge.
static std::optional<double> offsetBefore(QWidget* owner, const QList<QLayoutItem*>& items, const Constraints& constraints,
                                          QWidget* child, bool isHorizontal, bool minimum, int depth = 0)
{
    // A chain without repeats cannot be longer than the number of items, so a deeper call means
    // the siblings refer to each other in a ring, and the search gives up.
    if (depth > items.size())
        return std::nullopt;
    for (const ConstraintRef& c : constraints) {
        if (c->first != child || c->relation != Relation::equal || c->multiplier != 1
            || horizontal(c->firstAttribute) != isHorizontal || roleOf(c->firstAttribute) != Role::minEdge || !c->second)
            continue;
        if (c->second == owner && c->secondAttribute == c->firstAttribute)
            return c->constant;
        if (c->second == owner || horizontal(c->secondAttribute) != isHorizontal || roleOf(c->secondAttribute) != Role::maxEdge)
            continue;
        for (QLayoutItem* item : items) {
            // A hidden sibling takes no room, so no chain runs through it; the search goes on with
            // the child's other constraints.
            if (item->widget() != c->second || c->second->isHidden())
                continue;
            if (const auto before = offsetBefore(owner, items, constraints, c->second, isHorizontal, minimum, depth + 1)) {
                const QSize size = minimum ? item->minimumSize() : item->sizeHint();
                // For a header inset by 8 and 40 high, with the content 12 below it, the content
                // begins at 8 + 40 + 12 = 60.
                return *before + (isHorizontal ? size.width() : size.height()) + c->constant;
            }
        }
    }
    return std::nullopt;
}

QSize AnchorLayout::requiredSize(bool minimum) const
{
    // What the children pinned to this view's edges need: their own size plus the insets (a leading
    // inset may run through siblings, as content below a header).
    QWidget* owner = parentWidget();
    int width = 0, height = 0;
    for (QLayoutItem* item : items_) {
        QWidget* child = item->widget();
        if (!child || child->isHidden())
            continue;
        const QSize own = minimum ? item->minimumSize() : item->sizeHint();
        for (bool isHorizontal : {true, false}) {
            double before = 0, after = 0;
            bool pinned = false;
            if (const auto chained = offsetBefore(owner, items_, constraints_, child, isHorizontal, minimum))
                before = *chained, pinned = true;
            for (const ConstraintRef& c : constraints_) {
                // A far edge held by lessOrEqual counts like an equal one, since its inset has to
                // stay free as well. Only plain ties between the same attribute of child and owner
                // are read as insets.
                if (c->first != child || c->second != owner || c->relation == Relation::greaterOrEqual
                    || horizontal(c->firstAttribute) != isHorizontal || c->multiplier != 1
                    || c->firstAttribute != c->secondAttribute)
                    continue;
                const Role role = roleOf(c->firstAttribute);
                // A far edge inset by 16 has a constant of −16, hence the change of sign. A centre
                // shifted by 10 needs that much on both sides: a child 100 wide needs 120, or it
                // would stick out on the side it is shifted to.
                if (role == Role::minEdge)
                    before = c->constant, pinned = true;
                else if (role == Role::maxEdge)
                    after = -c->constant, pinned = true;
                else if (role == Role::center)
                    before = after = std::abs(c->constant), pinned = true;
            }
            // A child with no tie to the owner on this axis asks for no room there.
            if (!pinned)
                continue;
            // Fractions round up so that the child is not cut short. The owner needs the largest
            // of these sums, not their total, because children may overlap and chains already
            // include their siblings.
            const int need = int(std::ceil(before + after + (isHorizontal ? own.width() : own.height())));
            (isHorizontal ? width : height) = std::max(isHorizontal ? width : height, need);
        }
    }
    return {width, height};
}

QSize AnchorLayout::sizeHint() const
{
    return requiredSize(false);
}

QSize AnchorLayout::minimumSize() const
{
    return requiredSize(true);
}

void AnchorLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    QWidget* owner = parentWidget();
    if (!owner)
        return;
    // The rectangle is in the owner's coordinates, the same ones that its children's geometry
    // uses.
    Solver solver(owner, QRect(QPoint(0, 0), rect.size()).translated(rect.topLeft()), items_, constraints_);
    for (QLayoutItem* item : items_) {
        QWidget* child = item->widget();
        if (!child)
            continue;
        // Hidden children are placed too, and visible siblings tied to them still find a frame to
        // measure from.
        const QRectF frame = solver.solve(child);
        // Rounding to whole pixels happens only here; the Solver goes on with the exact frame, so
        // rounding errors do not add up along a chain of siblings.
        child->setGeometry(frame.toRect());
    }
}

} // namespace HalvorenUI
