// Writes what the GUI has built so far, with fixed content, to <build>/screenshots/ for review, and
// checks the images at probe points. Runs under Xvfb: video windows on lavapipe, read back from the X server.
#include <QDir>
#include <algorithm>
#include <QImage>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVulkanFunctions>
#include <gtest/gtest.h>

#include "render/Device.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"
#include "windows/VulkanWindow/VulkanWindow.h"

using Halvoren::Test::WaitFor;

namespace {

// The names of a singleton's properties of one type, in declaration order.
QStringList PropertyNames(QObject* root, const char* singleton, QMetaType::Type type)
{
    QStringList names;
    auto* object = root->property(singleton).value<QObject*>();
    if (!object)
        return names;
    const QMetaObject* meta = object->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        if (meta->property(i).metaType().id() == type)
            names << QString::fromUtf8(meta->property(i).name());
    }
    return names;
}

// The test video layer: 75 % colour bars, drawn in the window's pass beneath the QML, as video is.
class ColourBars : public QObject {
public:
    explicit ColourBars(VulkanWindow& window) : window_(window)
    {
        connect(window.GetRenderHooks(), &RenderHooks::OnRenderPassRecording, this, &ColourBars::Record,
                Qt::DirectConnection);
        connect(window.GetRenderHooks(), &RenderHooks::WillRender, this, [this] { ++frames; }, Qt::DirectConnection);
    }
    int frames = 0;

private:
    void Record(uint32_t, VkCommandBuffer* commands, int z)
    {
        static constexpr QRgb kBars[] = {0xbfbfbf, 0xbfbf00, 0x00bfbf, 0x00bf00, 0xbf00bf, 0xbf0000, 0x0000bf, 0x131313};
        if (z != 0)
            return;
        const VkExtent2D extent = window_.GetSwapChainExtent();
        for (uint32_t i = 0; i < 8; ++i) {
            VkClearAttachment clear{VK_IMAGE_ASPECT_COLOR_BIT, 0, {}};
            clear.clearValue.color = {{qRed(kBars[i]) / 255.0f, qGreen(kBars[i]) / 255.0f, qBlue(kBars[i]) / 255.0f, 1.0f}};
            const uint32_t left = extent.width * i / 8, right = extent.width * (i + 1) / 8;
            VkClearRect rect{{{int32_t(left), 0}, {right - left, extent.height}}, 0, 1};
            window_.GetDevice()->deviceFunctions->vkCmdClearAttachments(*commands, 1, &clear, 1, &rect);
        }
    }
    VulkanWindow& window_;
};

// The document in a video window over the colour bars, as the X server shows it.
QImage Shoot(const QString& document, const QSize& size, const QString& name)
{
    VulkanWindow window(QUrl::fromLocalFile(document));
    ColourBars bars(window);
    window.resize(size);
    window.show();
    EXPECT_TRUE(WaitFor([&] { return window.IsQmlReady() && bars.frames > 0; }));
    const auto root = window.GetRootItem().lock();
    if (!root)
        return {};
    root->setProperty("colourNames", PropertyNames(root.get(), "colours", QMetaType::QColor));
    root->setProperty("fontNames", PropertyNames(root.get(), "fonts", QMetaType::QFont));
    // Images load asynchronously; a few frames after they have, the picture is complete.
    WaitFor([&] {
        const auto images = root->findChildren<QQuickItem*>();
        return std::all_of(images.begin(), images.end(), [](QQuickItem* item) {
            const QVariant status = item->property("status");
            return !status.isValid() || status.toInt() != 2; // Image.Loading
        });
    });
    const int settled = bars.frames + 5;
    EXPECT_TRUE(WaitFor([&] {
        window.RequestFrame();
        return bars.frames >= settled;
    }));
    const QImage image = Halvoren::Test::ReadWindowImage(window.winId(), QRect(QPoint(0, 0), size));
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
    return image;
}

} // namespace

TEST(GuiScreenshots, TokenSheetOverAVideoLayer)
{
    const QImage image = Shoot(QStringLiteral(HALVOREN_SCREENSHOT_SOURCE "/TokenSheet.qml"), {1280, 900}, u"token-sheet"_qs);
    ASSERT_FALSE(image.isNull());
    // The bars show beside the sheet: left edge grey, right edge near black.
    const QColor left = image.pixelColor(4, 450);
    EXPECT_NEAR(left.red(), 0xbf, 2);
    EXPECT_NEAR(left.blue(), 0xbf, 2);
    const QColor right = image.pixelColor(image.width() - 4, 450);
    EXPECT_LE(right.red(), 0x20);
    // Over the bars the sheet is the 80 % dark background: the first bar shows through at 20 %.
    const QColor sheet = image.pixelColor(24, image.height() - 24);
    EXPECT_NEAR(sheet.red(), qRound(0x0f * 0.8 + 0xbf * 0.2), 3);
    // The first colour swatch is background_dark_100, opaque #0F0F0F, inside its stroke.
    const QColor swatch = image.pixelColor(28 + 14, 53 + 14);
    EXPECT_NEAR(swatch.red(), 0x0f, 2);
    Halvoren::Render::VulkanContext::DestroyAllContexts();
}

// Every design-system component in its states, popups open, over the video layer.
TEST(GuiScreenshots, DesignSystemGallery)
{
    const QImage image = Shoot(QStringLiteral(HALVOREN_SCREENSHOT_SOURCE "/DesignSystemGallery.qml"), {1280, 900},
        u"design-system-gallery"_qs);
    ASSERT_FALSE(image.isNull());
    // The sheet is the 80 % dark background over the first bar.
    EXPECT_NEAR(image.pixelColor(4, 890).red(), qRound(0x0f * 0.8 + 0xbf * 0.2), 3);
    Halvoren::Render::VulkanContext::DestroyAllContexts();
}

// The modal window frame with and without its title bar and borders.
TEST(GuiScreenshots, ModalWindowFrames)
{
    const QImage image = Shoot(QStringLiteral(HALVOREN_SCREENSHOT_SOURCE "/ModalFrameGallery.qml"), {1280, 900},
        u"modal-window-frames"_qs);
    ASSERT_FALSE(image.isNull());
    // The bare frame's content starts at its corner; with borders 9 further in, with a title 36 down.
    const QColor green(0x90, 0xee, 0x90);
    const auto near = [&](QPoint point) {
        const QColor c = image.pixelColor(point);
        return std::abs(c.red() - green.red()) <= 3 && std::abs(c.green() - green.green()) <= 3 && std::abs(c.blue() - green.blue()) <= 3;
    };
    EXPECT_TRUE(near({40 + 20, 40 + 2}));
    EXPECT_FALSE(near({660 + 4, 40 + 4}));
    EXPECT_TRUE(near({660 + 12, 40 + 12}));
    EXPECT_FALSE(near({40 + 20, 470 + 30}));
    EXPECT_TRUE(near({40 + 20, 470 + 40}));
    EXPECT_TRUE(near({660 + 12, 470 + 48}));
    Halvoren::Render::VulkanContext::DestroyAllContexts();
}
