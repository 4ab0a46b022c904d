#pragma once

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace HalvorenUI {

// A constant dotted name for a view, for accessibility and for user-interface automation: the
// declaring module, its enclosing types and the case, joined by "."; a payload follows in parentheses
// (double quotes removed). Applied as the view's object name and accessible name (AT-SPI).
class AccessibilityIdentifier {
public:
    AccessibilityIdentifier(QString module, QStringList path, QString name,
                            std::optional<QString> payload = std::nullopt);
    const QString& identifier() const { return identifier_; }

    // Sets the element's names and, when given, its role; an absent element is left alone, an absent
    // role leaves the role set before.
    void apply(QWidget* element, std::optional<QAccessible::Role> role = std::nullopt) const;

    friend bool operator==(const AccessibilityIdentifier& a, const AccessibilityIdentifier& b)
    {
        return a.identifier_ == b.identifier_;
    }

    // The role applied to a view, if any.
    static std::optional<QAccessible::Role> roleOf(const QWidget* element);

private:
    QString identifier_;
};

// The component library's own identifiers.
namespace Identifiers {
const AccessibilityIdentifier& windowHeaderCloseButton();
const AccessibilityIdentifier& galleryWindow();
} // namespace Identifiers

} // namespace HalvorenUI
