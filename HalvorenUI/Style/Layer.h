#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <map>

namespace HalvorenUI {

// The painted backing of a view: background, border, corner radius, opacity and shadow, drawn beneath
// the view's own content, and the animations running on it by key (a new one under a key replaces the
// old). A view is layer-backed once Layer::of() made its layer; the layer lives as the view's child.
// Main thread only.
class Layer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
public:
    // The view's layer, made (and the view made layer-backed) on first call.
    static Layer* of(QWidget* view);
    // The view's layer if it has one.
    static Layer* existing(const QWidget* view);

    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);
    QColor borderColor() const { return border_; }
    void setBorderColor(const QColor& color);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    // A drop shadow beneath the view (a radius of 0 removes it).
    void setShadow(const QColor& color, double radius, QPointF offset = {});
    QColor shadowColor() const { return shadowColor_; }
    double shadowRadius() const { return shadowRadius_; }

    // Runs the animation under the key, replacing (and stopping) the one there before.
    void addAnimation(const QString& key, QVariantAnimation* animation);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    QVariantAnimation* animation(const QString& key) const;

    QWidget* view() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit Layer(QWidget* view);
    void paint(QWidget* view);
    void updateEffect();

    QColor background_ = Qt::transparent;
    QColor border_ = Qt::transparent;
    double borderWidth_ = 0;
    double cornerRadius_ = 0;
    double opacity_ = 1;
    QColor shadowColor_;
    double shadowRadius_ = 0;
    QPointF shadowOffset_;
    std::map<QString, QPointer<QVariantAnimation>> animations_;
};

} // namespace HalvorenUI
