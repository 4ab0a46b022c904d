/*
 * Draws part of an account ID's SHA-256 as a 128 x 32 picture, so one account keeps the same cells
 * and name while the expiry moves with each call.
 */
#include "Watermark.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>

namespace Halvoren::DevService {

Test::ServiceJson::Watermark MakeWatermark(const std::string& accountId)
{
    // 16 x 4 cells of 8 pixels: the first 64 bits of the ID's digest, set cells faintly white.
    constexpr int kCell = 8;
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(accountId), QCryptographicHash::Sha256);
    QImage image(16 * kCell, 4 * kCell, QImage::Format_ARGB32);
    // A new QImage's pixels are uninitialised, and the loop skips clear bits.
    image.fill(Qt::transparent);
    for (int bit = 0; bit < 64; ++bit) {
        // Lowest bit first: bit 21 is bit 5 of byte 2 and fills column 5, row 1, pixels x 40-47, y
        // 8-15.
        if (!(digest[bit / 8] & (1 << (bit % 8))))
            continue;
        const int column = bit % 16;
        const int row = bit / 16;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
                image.setPixelColor(column * kCell + x, row * kCell + y, QColor(255, 255, 255, 40));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {"watermark-" + digest.left(8).toHex().toStdString(), png.toBase64().toStdString(), "image/png",
            QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs).toStdString()};
}

} // namespace Halvoren::DevService
