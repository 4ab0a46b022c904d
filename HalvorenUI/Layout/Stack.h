#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <optional>
#include <vector>

#include "HalvorenUI/Layout/ViewHelpers.h"

namespace HalvorenUI {

// One statement of a stack's view block: a view, a list of views, or nothing (a false condition).
class StackedViews {
public:
    StackedViews(QWidget* view) { if (view) views_.push_back(view); }
    StackedViews(std::vector<QWidget*> views) : views_(std::move(views)) {}
    StackedViews(std::nullopt_t) {}
    const std::vector<QWidget*>& views() const { return views_; }

private:
    std::vector<QWidget*> views_;
};

std::vector<QWidget*> buildViews(std::initializer_list<StackedViews> block);

enum class Distribution { fill, fillEqually, fillProportionally, equalSpacing, equalCentering, gravityAreas };

// A box of arranged views in one orientation, with fluent setters that return the stack.
// Main thread only.
class StackView : public QWidget {
public:
    explicit StackView(Qt::Orientation orientation, QWidget* parent = nullptr);

    StackView* addArrangedSubviews(std::initializer_list<StackedViews> block);
    void addArrangedSubviews(const std::vector<QWidget*>& views);
    void addArrangedSubview(QWidget* view);
    std::vector<QWidget*> arrangedSubviews() const;
    // Takes every arranged view out of the stack and out of its parent.
    void removeArrangedSubviews();

    StackView* setDistribution(Distribution distribution);
    // The cross-axis placement: leading, trailing or centre of the orientation's other axis (none: fill).
    StackView* setAlignment(std::optional<Attribute> alignment);
    StackView* setSpacing(double spacing);
    StackView* setEdgeInsets(EdgeInsets insets);
    // The arranged views stretch across the stack (inside the left and right, or top and bottom insets).
    StackView* fillWidth();
    StackView* fillHeight();
    // The arranged views as wide (high) as the stack, plus the constant.
    StackView* fillWidth(double constant);
    StackView* fillHeight(double constant);

    Qt::Orientation orientation() const { return orientation_; }
    EdgeInsets edgeInsets() const { return insets_; }
    double spacing() const;

private:
    void applyCrossAlignment();
    QBoxLayout* box_;
    Qt::Orientation orientation_;
    EdgeInsets insets_;
    Distribution distribution_ = Distribution::fill;
    std::optional<Attribute> alignment_ = Attribute::centerX;
    bool fillAcross_ = false;
    double fillConstant_ = 0;
    QObject* crossSizer_ = nullptr;
};

class VStack : public StackView {
public:
    explicit VStack(std::initializer_list<StackedViews> block = {}, QWidget* parent = nullptr);
};

class HStack : public StackView {
public:
    explicit HStack(std::initializer_list<StackedViews> block = {}, QWidget* parent = nullptr);
};

// A stack that asks for a height of 60 and no particular width, whatever it holds.
class IntrinsicContentStackView : public StackView {
public:
    explicit IntrinsicContentStackView(Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize overriddenIntrinsicContentSize = QSize(-1, 60);
};

} // namespace HalvorenUI
