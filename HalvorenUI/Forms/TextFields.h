#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

#include "HalvorenUI/Controls/HoverButton.h"

namespace HalvorenUI {

// A read-only text whose ranges may carry a link target. Over a link the pointer is a pointing hand;
// a click on a link character hands its URL to onHandleURL or, without one, opens it in the desktop's
// browser when it is an http or https address (any other scheme is logged and ignored: a text that
// others wrote must not start programs). A click elsewhere, or on a target that is no URL, is
// ignored as on a plain label. The text is plain: markup in it shows as written. Main thread only.
class LinkTextField : public QWidget {
public:
    struct Link {
        int start = 0;
        int length = 0;
        QVariant target; // a QUrl to follow; anything else is shown as a link but not followed
    };

    explicit LinkTextField(QWidget* parent = nullptr);

    std::function<void(const QUrl&)> onHandleURL;
    // The whole text underlined while the pointer is over the field (otherwise underlines are cleared).
    bool showUnderlineOnHover = false;

    void setText(const QString& text, std::vector<Link> links = {});
    QString text() const { return document_.toPlainText(); }
    // The character under a point of the field, or -1 outside the text.
    int indexOfCharacter(QPointF point) const;
    // The link target at a character, if a link covers it.
    QVariant linkAt(int index) const;
    bool isUnderlined() const;
    const QTextDocument& document() const { return document_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPointF offset() const;
    void setUnderline(bool underline);

    QTextDocument document_;
    std::vector<Link> links_;
};

// A static text that acts as a link: a pointing hand over all of it, and a press runs the action
// (without one the press is swallowed). Main thread only.
class TappableTextField : public QLabel {
public:
    explicit TappableTextField(const QString& text, std::function<void()> action = {}, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClickAction_;
};

// Chains a form's fields: Tab from each to the next and from the last to nowhere (the focus stays),
// Return in the last runs the done action (a loss of focus does not). It lives as a child of the form,
// so the form's owner need not keep it.
class NextResponderBehavior : public QObject {
public:
    NextResponderBehavior(std::vector<QLineEdit*> responders, std::function<void()> doneAction, QObject* form);

    // Sets the chain (again) and, when asked, puts the focus in the first field.
    void apply(bool focusFirst);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void done();
    std::vector<QPointer<QLineEdit>> responders_;
    std::function<void()> doneAction_;
    QMetaObject::Connection doneConnection_;
};

// A title over a bordered box holding a one-line value and a round copy button. The button copies the
// value to the clipboard as plain text, tells onCopied and shows "Copied" under itself for 2 seconds
// (the owner may replace that action). The tooltip lies outside this view's bounds, so it is a child
// of the top-level window. Main thread only.
class CopyableView : public QWidget {
public:
    CopyableView(const QString& title, const QString& value, QWidget* parent = nullptr);
    ~CopyableView() override;

    std::function<void()> onAccesoryAction;
    std::function<void(const QString&)> onCopied;

    QString title() const { return titleLabel_->text(); }
    void setTitle(const QString& title) { titleLabel_->setText(title); }
    QString link() const { return link_; }
    void setLink(const QString& link);

    void showTooltip(const QString& text);
    void copyToClipboard();

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* linkLabel() const { return linkLabel_; }
    QLabel* toolTipLabel() const { return toolTipLabel_; }
    QWidget* toolTipView() const { return toolTipView_; }
    HoverButton* accessoryButton() const { return accessoryButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTooltip();
    void elideLink();

    QString link_;
    QLabel* titleLabel_;
    QLabel* linkLabel_;
    QLabel* toolTipLabel_;
    QPointer<QWidget> toolTipView_;
    HoverButton* accessoryButton_;
    QWidget* holder_;
};

} // namespace HalvorenUI
