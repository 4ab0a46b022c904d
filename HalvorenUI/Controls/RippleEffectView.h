#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QPointF>
#include <QWidget>

#include <functional>

namespace HalvorenUI {

class Layer;

// The press surface laid over a button: a press flashes the whole view and grows a ripple from the
// point pressed; release, or the pointer leaving, returns both to rest; a release inside reports a
// click through onAction. The flash and the ripple follow the host's rounded corners.
// Main thread only.
class RippleEffectView : public QWidget {
public:
    static inline const QString kBackgroundKey = QStringLiteral("background.ripple.effect");
    static inline const QString kRippleKey = QStringLiteral("ripple.effect");

    RippleEffectView();

    std::function<void()> onAction;
    // Clicks are taken only while enabled; the widget's own enabled flag stays untouched, so that a
    // held ripple still returns to rest when the pointer leaves.
    bool isActionEnabled() const { return enabled_; }
    void setActionEnabled(bool enabled) { enabled_ = enabled; }
    float ripplePercent() const { return ripplePercent_; }
    void setRipplePercent(float percent);
    QColor rippleColor() const { return rippleColor_; }
    void setRippleColor(const QColor& color);
    QColor rippleBackgroundColor() const { return rippleBackgroundColor_; }
    void setRippleBackgroundColor(const QColor& color);

    // What is on screen: the flash's opacity, the ripple's scale and centre, whether it shows.
    double backgroundOpacity() const { return backgroundOpacity_; }
    double rippleScale() const { return rippleScale_; }
    QPointF ripplePosition() const { return ripplePosition_; }
    bool isRippleVisible() const { return rippleVisible_; }
    // The ripple's diameter at scale 1.
    double rippleDiameter() const;
    bool isMouseEntered() const { return mouseEntered_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startRipple(QPointF point);
    void returnToRest();
    void mouseExited();
    double cornerRadius() const;
    Layer* layer();

    bool enabled_ = true;
    float ripplePercent_ = 0.5f;
    QColor rippleColor_ = QColor::fromRgbF(0.9f, 0.9f, 0.9f, 0.5f);
    QColor rippleBackgroundColor_ = QColor::fromRgbF(0.15f, 0.15f, 0.15f, 0.5f);
    QEasingCurve timingFunction_{QEasingCurve::InOutQuad};
    double backgroundOpacity_ = 0;
    double rippleScale_ = 1;
    QPointF ripplePosition_;
    bool rippleVisible_ = false;
    bool mouseEntered_ = false;
    bool pressed_ = false;
};

} // namespace HalvorenUI
