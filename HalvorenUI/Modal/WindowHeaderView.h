#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

#include "HalvorenUI/Controls/HoverButton.h"

namespace HalvorenUI {

// The title bar of the library's frameless modal windows: a title on the left, a close button on the
// right (shown only while there is a close handler), a hairline along the bottom. A press anywhere on
// the bar drags its window. The bar sets no height of its own; hosts give it Layout::height.
// Main thread only.
class WindowHeaderView : public QWidget {
public:
    struct Layout {
        static constexpr int height = 64;
        static constexpr int inset = 24;
        static constexpr int separatorHeight = 1;
        struct CloseButton {
            static constexpr QSize size{44, 44};
            static constexpr QSize imageSize{12, 12};
            static constexpr int radius = 22;
        };
    };

    explicit WindowHeaderView(const QString& title, std::function<void()> onClose = {}, QWidget* parent = nullptr);

    const std::function<void()>& onClose() const { return onClose_; }
    // Shows the close button exactly when there is a handler.
    void setOnClose(std::function<void()> onClose);

    QLabel* titleLabel() const { return titleLabel_; }
    HoverButton* closeButton() const { return closeButton_; }
    QWidget* headerSeparatorView() const { return headerSeparatorView_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClose_;
    QLabel* titleLabel_;
    HoverButton* closeButton_;
    QWidget* headerSeparatorView_;
};

} // namespace HalvorenUI
