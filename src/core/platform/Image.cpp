#include "platform/Image.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace Halvoren {

void Image::StoreImageData(const QByteArray& data, const QString& filePath)
{
    QFile file(filePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

QImage Image::CreateCachedImage(const QByteArray& imageData, const QString& filePath)
{
    QBuffer source;
    source.setData(imageData);
    QImageReader reader(&source);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return {};

    QByteArray png;
    QBuffer target(&png);
    target.open(QIODevice::WriteOnly);
    if (!decoded.save(&target, "PNG"))
        return {};
    StoreImageData(png, filePath);
    return QImage::fromData(png, "PNG");
}

} // namespace Halvoren
