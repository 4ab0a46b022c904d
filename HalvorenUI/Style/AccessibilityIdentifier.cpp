/*
 * Joins identifier parts into one string and stamps it on widgets, with an optional accessibility
 * role. The role travels as a dynamic property on the widget: apply writes it, roleOf reads it
 * back, and roleFactory turns it into an interface when Qt asks for one. The factory is installed
 * only when a role is first applied.
 */
#include "HalvorenUI/Style/AccessibilityIdentifier.h"

#include <QAccessibleWidget>

namespace HalvorenUI {

namespace {

constexpr const char* kRoleProperty = "halvoren.accessibleRole";

// Gives views with an applied role that role on the accessibility bus.
class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
};

// Null leaves the object to Qt's other factories, so a widget without an applied role keeps its
// usual interface.
QAccessibleInterface* roleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new RoleAccessible(widget, QAccessible::Role(role.toInt()));
}

} // namespace

AccessibilityIdentifier::AccessibilityIdentifier(QString module, QStringList path, QString name,
                                                 std::optional<QString> payload)
{
    // With path Identifiers, WindowHeader and name closeButton, module HalvorenUI gives
    // "HalvorenUI.Identifiers.WindowHeader.closeButton"; a payload 3 would append "(3)".
    QStringList parts{std::move(module)};
    parts << path << name;
    identifier_ = parts.join('.');
    if (payload)
        identifier_ += '(' + *payload + ')';
    identifier_.remove('"');
}

void AccessibilityIdentifier::apply(QWidget* element, std::optional<QAccessible::Role> role) const
{
    if (!element)
        return;
    if (role) {
        // A function-local static is initialised once, so repeated calls do not install the
        // factory again.
        static const bool installed = (QAccessible::installFactory(roleFactory), true);
        Q_UNUSED(installed);
        // Set before the query below, which may create the interface through roleFactory, and that
        // reads this property.
        element->setProperty(kRoleProperty, int(*role));
        // An interface made before has the old role: the next query makes a new one.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(element); made && made->role() != *role)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    element->setObjectName(identifier_);
    element->setAccessibleName(identifier_);
}

std::optional<QAccessible::Role> AccessibilityIdentifier::roleOf(const QWidget* element)
{
    // A null element takes the same path as a view with no role.
    const QVariant role = element ? element->property(kRoleProperty) : QVariant();
    if (!role.isValid())
        return std::nullopt;
    return QAccessible::Role(role.toInt());
}

namespace Identifiers {

const AccessibilityIdentifier& windowHeaderCloseButton()
{
    static const AccessibilityIdentifier id("HalvorenUI", {"Identifiers", "WindowHeader"}, "closeButton");
    return id;
}

const AccessibilityIdentifier& galleryWindow()
{
    static const AccessibilityIdentifier id("HalvorenUI", {"Identifiers", "Gallery"}, "window");
    return id;
}

} // namespace Identifiers

} // namespace HalvorenUI
