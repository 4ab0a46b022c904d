// Writes what the GUI has built so far, with fixed content, to <build>/screenshots/ for review, and
// checks the images at probe points. Runs under Xvfb with Qt Quick on Vulkan (lavapipe).
#include <QDir>
#include <algorithm>
#include <QImage>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

#include "Utils.h"
#include "support/WaitFor.h"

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

QImage Shoot(const QString& document, const QSize& size, const QString& name)
{
    QQuickView view;
    GUI::PrepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl::fromLocalFile(document));
    EXPECT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.rootObject()->setProperty("colourNames", PropertyNames(view.rootObject(), "colours", QMetaType::QColor));
    view.rootObject()->setProperty("fontNames", PropertyNames(view.rootObject(), "fonts", QMetaType::QFont));
    view.resize(size);
    view.show();
    EXPECT_TRUE(WaitFor([&] { return view.isExposed(); }));
    // Images load asynchronously; a frame after they have, the picture is complete.
    WaitFor([&] {
        const auto images = view.rootObject()->findChildren<QQuickItem*>();
        return std::all_of(images.begin(), images.end(), [](QQuickItem* item) {
            const QVariant status = item->property("status");
            return !status.isValid() || status.toInt() != 2; // Image.Loading
        });
    });
    const QImage image = view.grabWindow();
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
}
