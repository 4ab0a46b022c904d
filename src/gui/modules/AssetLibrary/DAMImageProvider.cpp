/*
 * Serves asset thumbnails to QML from a disk cache kept per account, and fetches what the cache
 * lacks. A request becomes a response whose constructor tries the cached file first; failing that
 * it starts the fetch, and a continuation on Qt's thread pool decodes the bytes and hands the
 * image over. The response and its continuation share a guard with a mutex, since either may end
 * first. Asking for a path also makes its folders, so neither lookup nor write needs a set-up
 * step.
 */
#include "modules/AssetLibrary/DAMImageProvider.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QStandardPaths>
#include <QFileInfo>

#include "platform/Image.h"

namespace Halvoren {

namespace {

// The execute bit is what lets the user enter a folder; without it the files inside could not be
// opened.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Encodes the UTF-8 bytes, so "a/b" becomes "YS9i" and stays one path component.
QString UrlSafe(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

// Makes the folder when missing and closes it to others, also when an earlier run left it open.
bool MakePrivateFolder(const QString& folder)
{
    return QDir().mkpath(folder) && QFile::setPermissions(folder, kOwnerOnly);
}

} // namespace

// Ends in a slash, so a file name can be appended directly.
QString GetImageProviderDir(const QString& accountId, const QString& providerId)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty() || accountId.isEmpty())
        return {};
    const QString thumbnails = cache + QStringLiteral("/thumbnails");
    const QString account = thumbnails + QLatin1Char('/') + UrlSafe(accountId);
    const QString folder = account + QLatin1Char('/') + providerId + QLatin1Char('/');
    // Outermost first: each folder is closed to others before the next is made inside it. One
    // mkpath for the whole path would leave the upper two with default permissions.
    if (!MakePrivateFolder(thumbnails) || !MakePrivateFolder(account) || !MakePrivateFolder(folder))
        return {};
    return folder;
}

QString GetCachedImagePath(const QString& accountId, const QString& providerId, const QString& imageId)
{
    const QString folder = GetImageProviderDir(accountId, providerId);
    if (folder.isEmpty())
        return {};
    return folder + UrlSafe(imageId);
}

ImageResponse::ImageResponse(const DAMImageFetch& fetch, const QString& accountId, const QString& providerId,
                             const QString& imageId)
    : guard_(std::make_shared<Guard>())
{
    guard_->response = this;
    const QString path = GetCachedImagePath(accountId, providerId, imageId);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QImageReader reader(path);
        const QImage cached = reader.read();
        // A file that cannot be decoded gives a null image, and the request goes on to the fetch
        // as if nothing were cached.
        if (!cached.isNull()) {
            image_ = cached;
            finished_ = true;
            Q_EMIT finished();
            return;
        }
    }
    if (imageId.isEmpty() || !fetch) {
        finished_ = true;
        Q_EMIT finished();
        return;
    }
    QFuture<QByteArray> bytes = fetch(imageId.toStdString());
    // A copy for the continuations: the mutex must outlive the response.
    const std::shared_ptr<Guard> guard = guard_;
    bytes
        .then(QtFuture::Launch::Async,
              [guard, accountId, providerId, imageId](QFuture<QByteArray> fetched) {
                  // The continuation takes the future, not the bytes, so it also runs after a
                  // failed fetch; result() then throws into the catch and the image stays null.
                  QImage image;
                  try {
                      const QByteArray data = fetched.result();
                      const QString cachePath = GetCachedImagePath(accountId, providerId, imageId);
                      image = cachePath.isEmpty() ? QImage::fromData(data)
                                                  : Image::CreateCachedImage(data, cachePath);
                  } catch (...) {
                      // A failed fetch shows no picture; the view needs no reason.
                  }
                  // Held through Deliver, so the destructor waits and the response cannot go
                  // halfway.
                  std::lock_guard lock(guard->mutex);
                  if (guard->response)
                      guard->response->Deliver(image);
              })
        .onCanceled([guard] {
            std::lock_guard lock(guard->mutex);
            if (guard->response)
                guard->response->Deliver({});
        });
}

ImageResponse::~ImageResponse()
{
    std::lock_guard lock(guard_->mutex);
    guard_->response = nullptr;
}

// Image first, then the flag, then the signal, so whoever hears finished finds both set. The image
// lock is released before the signal, since a slot may call GetImage at once.
void ImageResponse::Deliver(const QImage& image)
{
    {
        std::lock_guard lock(imageMutex_);
        image_ = image;
    }
    finished_ = true;
    Q_EMIT finished();
}

QImage ImageResponse::GetImage() const
{
    std::lock_guard lock(imageMutex_);
    return image_;
}

QQuickTextureFactory* ImageResponse::textureFactory() const
{
    const QImage image = GetImage();
    return image.isNull() ? nullptr : QQuickTextureFactory::textureFactoryForImage(image);
}

DAMImageProvider::DAMImageProvider(QString providerId, QString accountId, DAMImageFetch fetch)
    : fetch_(std::move(fetch)), providerId_(std::move(providerId)), accountId_(std::move(accountId))
{
}

// The requested size is ignored: the image is given at the size it was cached or fetched.
QQuickImageResponse* DAMImageProvider::requestImageResponse(const QString& id, const QSize&)
{
    return new Halvoren::ImageResponse(fetch_, accountId_, providerId_, id);
}

std::string DAMImageProvider::GetProviderId(DAMIntegrationType type)
{
    switch (type) {
    case DAMIntegrationType::Box:
        return "boxImageProvider";
    case DAMIntegrationType::FrameIO:
        return "frameIOImageProvider";
    }
    return {};
}

void DAMImageProvider::CleanCache()
{
    const QString folder = GetImageProviderDir(accountId_, providerId_);
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // With an empty provider id the path would be the whole cache location, and all of it would be
    // removed.
    if (!cache.isEmpty() && !providerId_.isEmpty())
        QDir(cache + QLatin1Char('/') + providerId_).removeRecursively();
}

} // namespace Halvoren
