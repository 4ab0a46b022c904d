#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

namespace HalvorenUI {

// What the segmented control needs of a segment view: its selected flag, written by the control, and the
// handler it calls when the user picks it.
class SegmentedViewProtocol {
public:
    virtual ~SegmentedViewProtocol() = default;
    virtual bool isSelected() const = 0;
    virtual void setSelected(bool selected) = 0;
    virtual const std::function<void()>& onAction() const = 0;
    virtual void setOnAction(std::function<void()> action) = 0;
};

// A bordered box with a centred title that toggles between its selected and unselected look on every
// click, then calls onAction. Made stand-alone it shows the look of its constructor's flag at once.
// Main thread only.
class SegmentItemView : public QWidget, public SegmentedViewProtocol {
public:
    SegmentItemView(const QString& title, bool isSelected, std::function<void()> action = {});

    bool isSelected() const override { return isSelected_; }
    // Applies the matching look, also when the flag does not change; never calls onAction.
    void setSelected(bool selected) override;
    const std::function<void()>& onAction() const override { return onAction_; }
    void setOnAction(std::function<void()> action) override { onAction_ = std::move(action); }
    QLabel* titleLabel() const { return titleLabel_; }
    // Assistive tools read the identifier the owner gave the view.
    QString accessibilityLabel() const { return objectName(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void tap();

    QLabel* titleLabel_;
    std::function<void()> onAction_;
    bool isSelected_ = false;
    bool pressed_ = false;
};

} // namespace HalvorenUI
