#include "HalvorenUI/Inputs/HalvorenSlider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "HalvorenUI/Assets/Colors.h"

namespace HalvorenUI {

namespace {

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Radii larger than half a side give round ends.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.addRoundedRect(rect, r, r);
    painter.fillPath(path, color);
}

} // namespace

HalvorenSliderCell::HalvorenSliderCell() : backgroundColor(Colors::actionButton()), sliderColor(Colors::confirmActionButton())
{
}

QRectF HalvorenSliderCell::barRect(const HalvorenSlider& slider)
{
    return QRectF(4, slider.height() / 2.0 - 1, std::max(0, slider.width() - 8), 2);
}

double HalvorenSliderCell::filledLength(const HalvorenSlider& slider)
{
    const double range = double(slider.maximum()) - double(slider.minimum());
    // An empty range has no fraction to fill.
    if (range <= 0)
        return 0;
    const double fraction = (double(slider.value()) - slider.minimum()) / range;
    return std::max(0, slider.width() - 8) * fraction;
}

QRectF HalvorenSliderCell::knobRect(const HalvorenSlider& slider)
{
    const QRectF bar = barRect(slider);
    // Kept whole inside the slider at either end.
    const double x = std::clamp(bar.x() + filledLength(slider), 7.0, std::max(7.0, slider.width() - 7.0));
    return QRectF(x - 7, bar.center().y() - 7, 14, 14);
}

void HalvorenSliderCell::draw(QPainter& painter, const HalvorenSlider& slider) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect(slider);
    fillRounded(painter, bar, 2.5, backgroundColor);
    fillRounded(painter, QRectF(bar.x(), bar.y(), filledLength(slider), 2), 2.5, sliderColor);
    fillRounded(painter, knobRect(slider), 7, sliderColor);
}

HalvorenSlider::HalvorenSlider(double value, double minValue, double maxValue, std::function<void()> callback)
    : QSlider(Qt::Horizontal), actionCallback(std::move(callback)), cell_(std::make_unique<HalvorenSliderCell>())
{
    setMinimum(int(std::trunc(minValue)));
    setMaximum(int(std::trunc(maxValue)));
    setValue(int(std::trunc(value)));
    setMinimumHeight(18);
    // The value changes after the action: the callback follows the change the action made. The action
    // has already moved the position; a step that moves nothing (at an end) changes no value, and must
    // not leave its mark for the next value set from code.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { userAction_ = sliderPosition() != this->value(); });
    connect(this, &QAbstractSlider::valueChanged, this, [this](int) {
        if (!userAction_)
            return;
        userAction_ = false;
        if (actionCallback)
            actionCallback();
    });
}

void HalvorenSlider::setCell(std::unique_ptr<SliderCell> cell)
{
    cell_ = std::move(cell);
    QSlider::update();
}

void HalvorenSlider::update(const QColor& backgroundColor, const QColor& sliderColor)
{
    if (auto* own = dynamic_cast<HalvorenSliderCell*>(cell_.get())) {
        own->backgroundColor = backgroundColor;
        own->sliderColor = sliderColor;
    }
}

void HalvorenSlider::paintEvent(QPaintEvent*)
{
    if (!cell_)
        return;
    QPainter painter(this);
    cell_->draw(painter, *this);
}

} // namespace HalvorenUI
