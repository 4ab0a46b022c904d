// Renders an SVG into a PNG of a given size: halvoren-svg-to-png in.svg out.png WIDTHxHEIGHT
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    // Raster painting of our SVGs (paths, no text) needs no window system.
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList size = args.value(3).split(u'x');
    const int width = size.value(0).toInt();
    const int height = size.value(1).toInt();
    if (args.size() != 4 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: halvoren-svg-to-png in.svg out.png WIDTHxHEIGHT\n");
        return 2;
    }
    QSvgRenderer renderer(args[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "not a valid SVG: %s\n", qPrintable(args[1]));
        return 1;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QDir().mkpath(QFileInfo(args[2]).absolutePath());
    if (!image.save(args[2], "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
