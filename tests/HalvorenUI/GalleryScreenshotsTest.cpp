// Writes the component gallery's scenes to <build>/screenshots/ for review, and checks them at probe
// points: the palette's colours, and a button lit while the pointer is over it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QWidget>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Gallery/Gallery.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace GalleryScreenshotsTest {

// Allows 2 steps per channel, so 200 matches 202 but not 203. Alpha is left out of the comparison.
bool Close(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// Builds a scene, shows it at its own size and returns once it is active and has had its settling
// time. The caller owns the view, and dropping the pointer closes it.
std::unique_ptr<QWidget> Show(const GalleryScene& scene)
{
    std::unique_ptr<QWidget> view(scene.build());
    view->setWindowTitle(scene.name);
    view->move(0, 0);
    view->resize(scene.size);
    view->show();
    view->activateWindow();
    // An expectation, because gtest's ASSERT macros cannot be used in a function that returns a
    // value; the view is returned even if the wait fails.
    EXPECT_TRUE(WaitFor([&] { return view->isActiveWindow(); }));
    QApplication::processEvents();
    if (scene.settleMs > 0)
        WaitFor([] { return false; }, scene.settleMs);
    return view;
}

// Returns the very image it wrote, so the probes judge the same pixels as the saved picture.
QImage Save(QWidget& view, const QString& name)
{
    const QImage image = view.grab().toImage();
    QDir folder(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    // Creates the folder itself along with missing parents, and succeeds if it already exists;
    // image.save() would not create it.
    folder.mkpath(QStringLiteral("."));
    EXPECT_TRUE(image.save(folder.filePath(QStringLiteral("halvoren-ui-%1.png").arg(name))));
    return image;
}

TEST(GalleryScreenshotsTest, EveryScene)
{
    for (const GalleryScene& scene : galleryScenes()) {
        auto view = Show(scene);
        const QImage image = Save(*view, scene.name);
        // A grab is in device pixels: a 400 by 300 scene at a ratio of 2 gives 800 by 600.
        EXPECT_EQ(image.size(), scene.size * view->devicePixelRatio()) << qPrintable(scene.name);
        // The scenes' background, away from any content.
        const QColor corner = image.pixelColor(2, 2);
        EXPECT_TRUE(Close(corner, Colors::mainBackgound()) || Close(corner, Colors::sectionBackground()))
            << qPrintable(scene.name) << " " << qPrintable(corner.name());
    }
}

TEST(GalleryScreenshotsTest, AButtonIsLitWhileThePointerIsOverIt)
{
    auto view = Show(galleryScenes().front());
    auto* join = view->findChild<QWidget*>(QStringLiteral("joinButton"));
    ASSERT_NE(join, nullptr);
    // A point of the button clear of its title.
    const QPoint probe = join->mapTo(view.get(), QPoint(6, join->height() / 2));
    EXPECT_TRUE(Close(Save(*view, "components").pixelColor(probe), Colors::confirmActionButton()));

    Halvoren::Test::XWindowClient x;
    const QPoint inside = join->mapToGlobal(join->rect().center());
    // Moves the server's pointer instead of calling the hover handlers, so the whole path from
    // pointer to colour is exercised.
    x.MovePointerTo(inside.x(), inside.y());
    QColor lit;
    // The 0.25-second animation ends on the hover colour.
    EXPECT_TRUE(WaitFor([&] {
        // Grabbed afresh on each poll, and kept outside the lambda so that a failure can print the
        // last colour seen.
        lit = view->grab().toImage().pixelColor(probe);
        return Close(lit, Colors::confirmActionButtonHover());
    })) << qPrintable(lit.name());
    Save(*view, "components-hover");
    const QPoint outside = view->mapToGlobal(QPoint(4, 4));
    x.MovePointerTo(outside.x(), outside.y());
    EXPECT_TRUE(WaitFor([&] { return Close(view->grab().toImage().pixelColor(probe), Colors::confirmActionButton()); }));
}

} // namespace GalleryScreenshotsTest
