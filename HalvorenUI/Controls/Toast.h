#pragma once

#include <QLabel>
#include <QWidget>

#include <chrono>
#include <functional>

#include "HalvorenUI/Controls/HoverButton.h"

namespace HalvorenUI {

// What a toast reports: its colour and icon, and one line of plain text.
struct ToastType {
    enum class Kind { success, error, warning };
    Kind kind;
    QString message;
    static ToastType success(QString message) { return {Kind::success, std::move(message)}; }
    static ToastType error(QString message) { return {Kind::error, std::move(message)}; }
    static ToastType warning(QString message) { return {Kind::warning, std::move(message)}; }
};

// A transient pill at the bottom centre of a host view. It is a native child window raised above its
// siblings, so that it also lies over native windows the host holds (the GUI's own window, which a
// plain child widget would be drawn beneath). It fades in, and out on remove(), over 0.25 s; then it
// leaves the host. Main thread only.
class Toast : public QWidget {
public:
    // How long showToast() keeps a toast; tests shorten it.
    static inline std::chrono::milliseconds timeout{6000};
    static constexpr int kFadeMs = 250;
    static constexpr int kHeight = 48;

    Toast(ToastType type, bool closeable);

    // Adds the toast as the host's topmost child and fades it in.
    void show(QWidget* host);
    // Fades the toast out and takes it out of the host (and deletes it).
    void remove();

    double alpha() const;
    const ToastType& type() const { return type_; }
    QLabel* messageLabel() const { return messageLabel_; }
    QLabel* messageImage() const { return messageImage_; }
    HoverButton* closeButton() const { return closeButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void fade(double to, std::function<void()> done);

    ToastType type_;
    bool closeable_;
    QLabel* messageLabel_;
    QLabel* messageImage_;
    HoverButton* closeButton_;
    bool removing_ = false;
};

// Shows a toast over the host; after Toast::timeout it is removed and onCompletion called (also when
// it was closed before). The toast is not handed back.
void showToast(QWidget* host, ToastType type, bool closable, std::function<void()> onCompletion = {});

} // namespace HalvorenUI
