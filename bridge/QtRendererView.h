#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include "HVQtBridge.h"

// The native view the GUI's main window lives in: a widget with a native window of its own, whose id is
// the parent handle the GUI is presented into (on Wayland, where native child widgets are never shown,
// the top-level window's id, the GUI's window then kept over this view's rectangle). Once the GUI has
// handed its window back, that window is kept at this view's bounds on every resize and repainted when
// this view is shown again.
class QtRendererView : public QWidget, public HVRendererViewContainerProtocol, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit QtRendererView(QWidget* parent = nullptr);
    // Hands the GUI's window back to the screen's root, hidden: the X server would otherwise destroy it
    // with this view's window, behind its toolkit's back.
    ~QtRendererView() override;

    bool isQtEnabled() const override { return true; }
    const void* parentHandle() override;
    quintptr nativeContentView() const override { return contentView; }
    void updateContentViewWithHandle(const void* handle) override;

    // Whether the GUI's window is a child of the top-level window rather than of this view's own (Wayland):
    // the GUI is then presented only once this view is inside its top-level window.
    bool hostsContentInTopLevelWindow() const { return !testAttribute(Qt::WA_NativeWindow); }
    // Gives the keyboard to the GUI's window, when there is one and it is inside a shown window.
    void focusContentView();
    // Hands the GUI's window back to the screen's root, hidden, so that it outlives this view.
    void detachContentView();
    // Hidden or shown, the GUI's whole picture is asked for again, so that nothing stale is shown
    // when it comes back.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The GUI's window when it is a Qt window of this process, else null.
    QWindow* contentWindow() const;
    void layoutContentView();
    void releaseContentSurface();
    void redisplayContentView();
    // The keyboard handed to our own window (by the window manager's "take focus", or by our toolkit once
    // it is active) goes on to the GUI's window; whoever came last would otherwise keep it.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    quintptr contentView = 0;
    mutable QPointer<QWindow> contentWindow_;
};
