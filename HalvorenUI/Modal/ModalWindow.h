#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "HalvorenUI/Modal/WindowHeaderView.h"
#include "base/ViewController.h"

namespace HalvorenUI {

// The blurred dark backdrop that modal panels and alerts stand on: each call makes a new view whose
// layer is the dark fill, translucent where a compositing manager runs and opaque elsewhere (window
// alpha would not reach the screen). The caller gives it a parent and owns it. The two are the same.
struct VisualEffectView {
    static QWidget* blurredView();
    static QWidget* loginBlurredView();
};

// The panel of a modal window: a dark, rounded panel with a thin diagonal gradient border, an optional
// header bar on top, and the caller's controller inside, 24 from the edges (and from the header).
// Main thread only.
class ContainerViewController : public HalvorenBase::ViewController {
public:
    struct Header {
        QString title;
        std::function<void()> onClose;
    };
    static constexpr int cornerRadius = 6;
    static constexpr int contentInset = 24;
    static constexpr int borderWidth = 4;

    ContainerViewController(HalvorenBase::ViewController* contentViewController, std::optional<Header> header,
                            QObject* parent = nullptr);
    ~ContainerViewController() override;

    WindowHeaderView* headerView() const { return headerView_; }
    HalvorenBase::ViewController* contentViewController() const { return contentViewController_; }

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    // The panel owns it once loaded (and may go first).
    QPointer<WindowHeaderView> headerView_;
    QPointer<HalvorenBase::ViewController> contentViewController_;
};

// A frameless dialog window showing a controller in the modal panel, on the main window's screen.
// Translucent around the rounded panel where a compositing manager runs; elsewhere the window is cut
// to the panel's shape. Closing hides it: the caller owns it and decides when it goes.
class ModalWindow : public QWidget {
public:
    class Style {
    public:
        static Style header(QString title, std::function<void()> onClose = {})
        {
            return Style(ContainerViewController::Header{std::move(title), std::move(onClose)});
        }
        static Style content() { return Style(std::nullopt); }
        const std::optional<ContainerViewController::Header>& headerValue() const { return header_; }

    private:
        explicit Style(std::optional<ContainerViewController::Header> header) : header_(std::move(header)) {}
        std::optional<ContainerViewController::Header> header_;
    };

    // Builds the window for the controller (its width exactly size's, its height at least size's and
    // whatever the content needs), shows and activates it. It is not positioned beyond the top left of
    // the screen's available area: centring it is the caller's choice (centerOnScreen).
    static std::unique_ptr<ModalWindow> show(HalvorenBase::ViewController* viewController, QSizeF size, Style style);
    // Shows it again after a close.
    using QWidget::show;

    // A square of half the larger side of the main window screen's available area, cut to that area.
    static QRect modalFrame();
    static QRect modalFrame(QRect visibleFrame);

    // Whether window alpha reaches the screen (a compositing manager runs).
    static bool isCompositing();

    void centerOnScreen();
    ContainerViewController* container() const { return container_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ModalWindow();
    ContainerViewController* container_ = nullptr;
    bool translucent_ = false;
};

} // namespace HalvorenUI
