#include "modules/AssetLibrary/DAMImageProvider.h"

#include <QDir>
#include <QImageReader>
#include <QStandardPaths>
#include <QFileInfo>

#include "platform/Image.h"

namespace Halvoren {

QString GetImageProviderDir(const QString& providerId)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {};
    const QString folder = cache + QLatin1Char('/') + providerId + QLatin1Char('/');
    if (!QDir().mkpath(folder))
        return {};
    return folder;
}

QString GetCachedImagePath(const QString& providerId, const QString& imageId)
{
    const QString folder = GetImageProviderDir(providerId);
    if (folder.isEmpty())
        return {};
    return folder + QString::fromLatin1(imageId.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

ImageResponse::ImageResponse(const DAMImageFetch& fetch, const QString& providerId, const QString& imageId)
    : guard_(std::make_shared<Guard>())
{
    guard_->response = this;
    const QString path = GetCachedImagePath(providerId, imageId);
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QImageReader reader(path);
        const QImage cached = reader.read();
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
    const std::shared_ptr<Guard> guard = guard_;
    bytes
        .then(QtFuture::Launch::Async,
              [guard, providerId, imageId](QFuture<QByteArray> fetched) {
                  QImage image;
                  try {
                      const QByteArray data = fetched.result();
                      image = Image::CreateCachedImage(data, GetCachedImagePath(providerId, imageId));
                  } catch (...) {
                      // A failed fetch shows no picture; the view needs no reason.
                  }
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

DAMImageProvider::DAMImageProvider(QString providerId, DAMImageFetch fetch)
    : fetch_(std::move(fetch)), providerId_(std::move(providerId))
{
}

QQuickImageResponse* DAMImageProvider::requestImageResponse(const QString& id, const QSize&)
{
    return new Halvoren::ImageResponse(fetch_, providerId_, id);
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
    const QString folder = GetImageProviderDir(providerId_);
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace Halvoren
