#pragma once

class QByteArray;
class QImage;
class QString;

namespace Halvoren {

// The GUI's image cache: downloaded images are kept as PNG files, readable by the user alone (0600).
// Any thread.
class Image {
public:
    // Writes the bytes as they are; a file that cannot be opened is skipped.
    static void StoreImageData(const QByteArray& data, const QString& filePath);
    // Decodes the bytes, stores them as PNG at the path and returns the image; a null image (and
    // no file) when the bytes are no image.
    static QImage CreateCachedImage(const QByteArray& imageData, const QString& filePath);
};

} // namespace Halvoren
