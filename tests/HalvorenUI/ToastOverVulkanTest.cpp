// A toast over a window that Vulkan (Mesa's lavapipe) presents to without pause, as the room's GUI
// does, on an X server without a compositor: once faded in, the pill shows its colour and its text,
// also while every frame holds the GUI thread for half a second.
#include <gtest/gtest.h>

#include <QDir>
#include <QThread>
#include <QVulkanFunctions>
#include <QVulkanInstance>
#include <QVulkanWindow>
#include <QWidget>

#include <atomic>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Controls/Toast.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"

using Halvoren::Test::WaitFor;

namespace ToastOverVulkanTest {

// Clears every frame to one colour and asks for the next at once; a slow one first holds the thread.
class ClearingRenderer : public QVulkanWindowRenderer {
public:
    ClearingRenderer(QVulkanWindow* window, int frameMs, std::atomic<int>& frames)
        : window_(window), frameMs_(frameMs), frames_(frames)
    {
    }
    void startNextFrame() override
    {
        if (frameMs_ > 0)
            QThread::msleep(frameMs_);
        QVulkanDeviceFunctions* f = window_->vulkanInstance()->deviceFunctions(window_->device());
        VkClearValue clear[3] = {};
        clear[0].color = {{0.1f, 0.3f, 0.6f, 1.0f}};
        clear[1].depthStencil = {1.0f, 0};
        clear[2].color = clear[0].color;
        VkRenderPassBeginInfo begin = {};
        begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
        begin.renderPass = window_->defaultRenderPass();
        begin.framebuffer = window_->currentFramebuffer();
        const QSize size = window_->swapChainImageSize();
        begin.renderArea.extent = {uint32_t(size.width()), uint32_t(size.height())};
        begin.clearValueCount = window_->sampleCountFlagBits() > VK_SAMPLE_COUNT_1_BIT ? 3 : 2;
        begin.pClearValues = clear;
        f->vkCmdBeginRenderPass(window_->currentCommandBuffer(), &begin, VK_SUBPASS_CONTENTS_INLINE);
        f->vkCmdEndRenderPass(window_->currentCommandBuffer());
        window_->frameReady();
        window_->requestUpdate();
        ++frames_;
    }

private:
    QVulkanWindow* window_;
    const int frameMs_;
    std::atomic<int>& frames_;
};

class ClearingWindow : public QVulkanWindow {
public:
    ClearingWindow(int frameMs, std::atomic<int>& frames) : frameMs_(frameMs), frames_(frames) {}
    QVulkanWindowRenderer* createRenderer() override { return new ClearingRenderer(this, frameMs_, frames_); }

private:
    const int frameMs_;
    std::atomic<int>& frames_;
};

bool Near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(ToastOverVulkan, OnceFadedInThePillShowsItsColourAndText)
{
    QVulkanInstance instance;
    ASSERT_TRUE(instance.create()) << "no Vulkan instance";
    HalvorenUI::Toast::timeout = std::chrono::milliseconds(60000);
    Halvoren::Test::XWindowClient x;
    x.MovePointerTo(1, 1);
    struct Case {
        const char* name;
        int frameMs;
    };
    for (const Case& c : {Case{"frames without pause", 0}, Case{"half-second frames", 500}}) {
        SCOPED_TRACE(c.name);
        std::atomic<int> frames{0};
        QWidget host;
        host.setAttribute(Qt::WA_NativeWindow);
        host.resize(640, 400);
        host.move(0, 0);
        host.show();
        ASSERT_TRUE(WaitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); }));
        // Embedded as the GUI embeds its window: a child of the host's X window, by a foreign parent.
        ClearingWindow vulkan(c.frameMs, frames);
        vulkan.setVulkanInstance(&instance);
        std::unique_ptr<QWindow> foreign(QWindow::fromWinId(host.winId()));
        vulkan.setParent(foreign.get());
        vulkan.setGeometry(0, 0, host.width(), host.height());
        vulkan.show();
        ASSERT_TRUE(WaitFor([&] { return frames > 2; }, 20000)) << "Vulkan draws";
        const QColor drawn = Halvoren::Test::ReadWindowImage(x.Root(), QRect(host.mapToGlobal(QPoint(4, 4)), QSize(1, 1)))
                                 .pixelColor(0, 0);

        HalvorenUI::showToast(&host, HalvorenUI::ToastType::error(QStringLiteral("Network connection lost")), true);
        HalvorenUI::Toast* toast = nullptr;
        for (QWidget* child : host.findChildren<QWidget*>())
            if (auto* found = dynamic_cast<HalvorenUI::Toast*>(child))
                toast = found;
        ASSERT_TRUE(toast);
        ASSERT_TRUE(WaitFor([&] { return toast->alpha() == 1.0; }, 20000)) << toast->alpha();
        // Vulkan keeps presenting below it.
        const int shown = frames;
        ASSERT_TRUE(WaitFor([&] { return frames > shown + 1; }, 20000));

        QImage pill;
        int lit = 0;
        WaitFor([&] {
            pill = Halvoren::Test::ReadWindowImage(x.Root(), QRect(toast->mapToGlobal(QPoint()), toast->size()));
            lit = 0;
            for (int px = 0; px < pill.width(); ++px)
                for (int py = 0; py < pill.height(); ++py)
                    lit += qGray(pill.pixel(px, py)) > 200;
            return !pill.isNull() && Near(pill.pixelColor(pill.width() - 30, 6), HalvorenUI::Colors::error()) && lit > 30;
        }, 5000);
        ASSERT_FALSE(pill.isNull());
        EXPECT_TRUE(Near(pill.pixelColor(pill.width() - 30, 6), HalvorenUI::Colors::error()))
            << pill.pixelColor(pill.width() - 30, 6).name().toStdString();
        EXPECT_GT(lit, 30) << "the text's light pixels";
        // Around the pill, Vulkan's picture, as before the toast.
        const QImage around = Halvoren::Test::ReadWindowImage(x.Root(), QRect(host.mapToGlobal(QPoint(4, 4)), QSize(1, 1)));
        EXPECT_EQ(around.pixelColor(0, 0).name().toStdString(), drawn.name().toStdString());
        EXPECT_GT(drawn.blue(), drawn.red() + 60) << drawn.name().toStdString() << ": the clear colour, blue";
        if (c.frameMs > 0) {
            QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
            Halvoren::Test::ReadWindowImage(x.Root(), QRect(host.mapToGlobal(QPoint()), host.size()))
                .save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/toast-over-vulkan.png"));
        }
        // Its swap chain and device go while the window and the instance are still there.
        vulkan.destroy();
        vulkan.setParent(nullptr);
        host.hide();
    }
    HalvorenUI::Toast::timeout = std::chrono::milliseconds(6000);
}

} // namespace ToastOverVulkanTest
