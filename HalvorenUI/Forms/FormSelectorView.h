#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "HalvorenUI/Hover/Trackable.h"
#include "HalvorenUI/Style/ViewStyle.h"

namespace HalvorenUI {

// A clickable form field: its title on the main line until a value is chosen, then the value there and
// the title on a small line above; a drop-down mark at the right end. It holds no choices: a press on
// an enabled field calls onFormSelect and the owner sets descriptionValue. Disabled or invalid fields
// dim the main line. Main thread only.
class FormSelectorView : public QWidget, public Trackable {
public:
    static constexpr int preferredHeight = 60;

    explicit FormSelectorView(const QString& title, std::optional<QString> description = std::nullopt,
                              QWidget* parent = nullptr);

    std::function<void()> onFormSelect;

    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    const std::optional<QString>& descriptionValue() const { return descriptionValue_; }
    void setDescriptionValue(std::optional<QString> value);
    bool isFieldEnabled() const { return enabled_; }
    void setFieldEnabled(bool enabled);
    bool isValid() const { return valid_; }
    void setValid(bool valid);

    QLabel* valueLabel() const { return valueLabel_; }
    QLabel* descriptionLabel() const { return descriptionLabel_; }
    QLabel* accessoryView() const { return accessoryView_; }

    QSize sizeHint() const override;
    QWidget* trackedView() override { return this; }

    // Clear, a one-point "childSectionBackground" border rounded by 4, lit "textStatus" to
    // "textStatusHover" by its hover state.
    static ViewStyle<FormSelectorView> defaultStyle();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void elide();

    QString title_;
    std::optional<QString> descriptionValue_;
    bool enabled_ = true;
    bool valid_ = true;
    QString shownValue_;
    QLabel* valueLabel_;
    QLabel* descriptionLabel_;
    QLabel* accessoryView_;
};

// The selector's border under the pointer: animated to the hover colour on an enabled field, held at
// the normal colour on a disabled one.
class FormSelectorViewTrackingViewState : public TrackableViewStateProtocol {
public:
    FormSelectorViewTrackingViewState(FormSelectorView* view, TrackableColorState color);
    static std::unique_ptr<FormSelectorViewTrackingViewState> defaultFor(FormSelectorView* view);
    void onMouseEntered() override { animate(false); }
    void onMouseExited() override { animate(true); }
    const TrackableColorState color;

private:
    void animate(bool isReverse);
    QPointer<FormSelectorView> view_;
};

} // namespace HalvorenUI
