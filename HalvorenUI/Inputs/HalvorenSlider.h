#pragma once

#include <QColor>
#include <QRectF>
#include <QSlider>

#include <functional>
#include <memory>

class QPainter;

namespace HalvorenUI {

class HalvorenSlider;

// Draws a slider: a subclass decides how its track and knob look.
class SliderCell {
public:
    virtual ~SliderCell() = default;
    virtual void draw(QPainter& painter, const HalvorenSlider& slider) const = 0;
};

// The library's flat look: a 2-high track, filled in sliderColor up to the value and backgroundColor
// beyond, and a 14-wide round knob in sliderColor.
class HalvorenSliderCell : public SliderCell {
public:
    QColor backgroundColor;
    QColor sliderColor;
    HalvorenSliderCell();

    // The track runs 4 in from either end, centred in height.
    static QRectF barRect(const HalvorenSlider& slider);
    // The filled length: (width − 8) × the value's fraction of the range; nothing when the range is
    // empty (minimum equal to maximum).
    static double filledLength(const HalvorenSlider& slider);
    static QRectF knobRect(const HalvorenSlider& slider);
    void draw(QPainter& painter, const HalvorenSlider& slider) const override;
};

// A horizontal slider with a callback in place of a signal, painted by its cell. Its value is whole:
// a starting value is cut towards zero (2.9 → 2). Main thread only.
class HalvorenSlider : public QSlider {
public:
    HalvorenSlider(double value, double minValue, double maxValue, std::function<void()> actionCallback);

    // Called for every move the user makes (not for values set from code).
    std::function<void()> actionCallback;

    SliderCell* cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<SliderCell> cell);
    // New colours for a HalvorenSliderCell (another cell keeps its own), shown at the next paint.
    void update(const QColor& backgroundColor, const QColor& sliderColor);
    using QSlider::update;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<SliderCell> cell_;
    bool userAction_ = false;
};

} // namespace HalvorenUI
