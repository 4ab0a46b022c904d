#include "platform/Image.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace Halvoren {

void Image::StoreImageData(const QByteArray& data, const QString& filePath)
{
    constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(filePath);
    // The mode applies to a file made here; one left by an earlier version is closed as well.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly) && file.setPermissions(kOwnerOnly))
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
