#pragma once

#include <QLabel>
#include <QWidget>

namespace HalvorenUI {

// A small floating label: a rounded, shadowed grey box 8 inside the view, one centred line of text.
// The owner sets its title, places and shows it; it has no timing or pointer tracking of its own.
// Main thread only.
class TooltipView : public QWidget {
public:
    static constexpr int inset = 8;

    explicit TooltipView(QWidget* parent = nullptr);

    // The label's text: it stores nothing of its own.
    QString title() const { return titleLabel_->text(); }
    void setTitle(const QString& title) { titleLabel_->setText(title); }

    QLabel* titleLabel() const { return titleLabel_; }
    QWidget* contentView() const { return contentView_; }

private:
    QWidget* contentView_;
    QLabel* titleLabel_;
};

} // namespace HalvorenUI
