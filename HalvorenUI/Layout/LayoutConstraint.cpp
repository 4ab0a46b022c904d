#include "HalvorenUI/Layout/LayoutConstraint.h"

#include <QLoggingCategory>

#include "HalvorenUI/Layout/AnchorLayout.h"

namespace HalvorenUI {

namespace {

Q_LOGGING_CATEGORY(kLayout, "halvoren.ui.layout")

bool isSize(Attribute attribute)
{
    return attribute == Attribute::width || attribute == Attribute::height;
}

// The anchor layout of the view the constraint's first item sits in, made when that view has none.
AnchorLayout* layoutFor(QWidget* view)
{
    QWidget* parent = view ? view->parentWidget() : nullptr;
    if (!parent)
        return nullptr;
    auto* anchors = dynamic_cast<AnchorLayout*>(parent->layout());
    if (!anchors) {
        if (parent->layout())
            return nullptr;
        anchors = new AnchorLayout(parent);
    }
    if (anchors->indexOf(view) < 0)
        anchors->addWidget(view);
    return anchors;
}

// A required constant size: the view's minimum and/or maximum, which every layout honours.
void applyConstantSize(const LayoutConstraint& c)
{
    const int value = qRound(c.constant);
    const bool width = c.firstAttribute == Attribute::width;
    if (c.relation != Relation::lessOrEqual)
        width ? c.first->setMinimumWidth(value) : c.first->setMinimumHeight(value);
    if (c.relation != Relation::greaterOrEqual)
        width ? c.first->setMaximumWidth(value) : c.first->setMaximumHeight(value);
}

} // namespace

ConstraintRef makeConstraint(QWidget* first, Attribute firstAttribute, Relation relation, QWidget* second,
                             Attribute secondAttribute, double multiplier, double constant, float priority)
{
    auto constraint = std::make_shared<LayoutConstraint>();
    constraint->first = first;
    constraint->firstAttribute = firstAttribute;
    constraint->relation = relation;
    constraint->second = second;
    constraint->secondAttribute = secondAttribute;
    constraint->multiplier = multiplier;
    constraint->constant = constant;
    constraint->priority = priority;
    return constraint;
}

ConstraintRef makeConstraint(QWidget* first, Attribute attribute, Relation relation, double constant, float priority)
{
    return makeConstraint(first, attribute, relation, nullptr, Attribute::none, 1, constant, priority);
}

void activate(const Constraints& constraints)
{
    for (const ConstraintRef& c : constraints) {
        if (!c || !c->first)
            continue;
        const bool constantSize = isSize(c->firstAttribute) && !c->second;
        if (constantSize && c->priority >= Priority::high) {
            applyConstantSize(*c);
            c->active = true;
            continue;
        }
        AnchorLayout* layout = layoutFor(c->first);
        if (!layout) {
            qCWarning(kLayout) << "no anchor layout can place" << c->first << "(its parent has another layout)";
            Q_ASSERT_X(false, "activate", "constraint on a view whose parent is laid out otherwise");
            continue;
        }
        layout->addConstraint(c);
    }
}

void deactivate(const Constraints& constraints)
{
    for (const ConstraintRef& c : constraints) {
        if (!c || !c->first || !c->active)
            continue;
        if (auto* layout = c->first->parentWidget() ? dynamic_cast<AnchorLayout*>(c->first->parentWidget()->layout())
                                                    : nullptr)
            layout->removeConstraint(c);
        c->active = false;
    }
}

Constraints buildConstraints(std::initializer_list<ConstraintGroup> groups)
{
    Constraints all;
    for (const ConstraintGroup& group : groups)
        all.insert(all.end(), group.constraints().begin(), group.constraints().end());
    return all;
}

} // namespace HalvorenUI
