#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Assets/Fonts.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Layout/Stack.h"
#include "HalvorenUI/Segments/SegmentItemView.h"
#include "HalvorenUI/Style/Layer.h"

namespace HalvorenUI {

// A single choice among items of type T (equality comparable), after an optional title: one segment view
// V (a QWidget with SegmentedViewProtocol) an item, made by the converter. Every write of items or of
// the selection rebuilds the row; a pick selects its item, rebuilds the row, then calls onSelection.
// Writes from code never call it. Main thread only.
template <typename T, typename V> class SegmentedControlView : public QWidget {
public:
    using Converter = std::function<V*(const T&)>;

    SegmentedControlView(std::optional<QString> title, Converter converter, std::function<void(const T&)> onSelection = {})
        : onSelection(std::move(onSelection)), titleLabel_(label(title.value_or(QString()))),
          checkboxStackView_(new HStack), converter_(std::move(converter))
    {
        setTextColor(titleLabel_, Colors::titleText());
        titleLabel_->setFont(Fonts::titleFont());
        titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        checkboxStackView_->setDistribution(Distribution::fill)->setAlignment(std::nullopt)->setSpacing(12);
        Layer::of(this);
        auto* stack = new HStack({titleLabel_, checkboxStackView_});
        stack->setAlignment(Attribute::centerY)->setDistribution(Distribution::fill)->setSpacing(12);
        add<QWidget, QWidget>(this, stack, [](QWidget* parent, QWidget* row) { return edgesEqualTo(row, parent); });
        // After the stack has shown its views.
        titleLabel_->setHidden(!title);
    }

    std::function<void(const T&)> onSelection;

    const std::optional<T>& selectedItem() const { return selectedItem_; }
    void setSelectedItem(std::optional<T> item)
    {
        selectedItem_ = std::move(item);
        update();
    }
    const std::vector<T>& items() const { return items_; }
    void setItems(std::vector<T> items)
    {
        items_ = std::move(items);
        update();
    }
    QLabel* titleLabel() const { return titleLabel_; }
    StackView* checkboxStackView() const { return checkboxStackView_; }
    // The segment views in order.
    std::vector<V*> itemViews() const
    {
        std::vector<V*> views;
        for (QWidget* view : checkboxStackView_->arrangedSubviews())
            views.push_back(static_cast<V*>(view));
        return views;
    }

private:
    void update()
    {
        // A segment is rebuilt inside its own click: the old views go once that has returned.
        const std::vector<QWidget*> old = checkboxStackView_->arrangedSubviews();
        checkboxStackView_->removeArrangedSubviews();
        for (QWidget* view : old)
            view->deleteLater();
        QPointer<QWidget> self(this);
        for (const T& item : items_) {
            V* view = converter_(item);
            view->setSelected(selectedItem_ && *selectedItem_ == item);
            view->setOnAction([self, item] {
                auto* control = static_cast<SegmentedControlView*>(self.data());
                if (!control)
                    return;
                control->setSelectedItem(item);
                if (control->onSelection)
                    control->onSelection(item);
            });
            checkboxStackView_->addArrangedSubview(view);
        }
    }

    std::optional<T> selectedItem_;
    std::vector<T> items_;
    QLabel* titleLabel_;
    StackView* checkboxStackView_;
    const Converter converter_;
};

} // namespace HalvorenUI
