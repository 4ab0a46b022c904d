#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QFuture>
#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QString>

#include "backend/DAMIntegrationType.h"

namespace Halvoren {

// The thumbnail cache of one provider for one account of the service:
// "<cache location>/thumbnails/<account>/<provider id>/", the account's ID in URL-safe Base64. The
// folders are the user's alone (0700), made when missing; empty without an account, or when the
// folder can neither be found nor made.
QString GetImageProviderDir(const QString& accountId, const QString& providerId);
// The folder and the id in URL-safe Base64 (ids may hold anything; the standard alphabet's "/" would
// name a sub-folder that is never there); empty without a folder.
QString GetCachedImagePath(const QString& accountId, const QString& providerId, const QString& imageId);

// Gives the encoded bytes of a file's thumbnail.
using DAMImageFetch = std::function<QFuture<QByteArray>(std::string)>;

// One thumbnail request: from the disk cache at once, else fetched, decoded, cached as PNG and
// delivered. Every response says finished exactly once; a failed fetch or undecodable bytes give no
// image and no error text. Made on the engine's image-loading thread; the decoding and the write run
// on Qt's global pool. guard_ (shared with the pending continuation) lets a response the engine has
// already deleted drop its late result.
class ImageResponse : public QQuickImageResponse {
    Q_OBJECT
public:
    ImageResponse(const DAMImageFetch& fetch, const QString& accountId, const QString& providerId, const QString& imageId);
    ~ImageResponse() override;

    QQuickTextureFactory* textureFactory() const override;
    QImage GetImage() const;
    // Set as finished is said.
    bool IsFinished() const { return finished_.load(); }

private:
    struct Guard {
        std::mutex mutex;
        ImageResponse* response = nullptr;
    };
    void Deliver(const QImage& image);

    std::shared_ptr<Guard> guard_;
    std::atomic<bool> finished_{false};
    mutable std::mutex imageMutex_;
    QImage image_;
};

// The QML image provider of one integration's thumbnails ("image://<provider id>/<file id>"), cached
// for the account that was signed in when it was made. Owned by the engine it is registered with;
// the fetch function reaches its service only while that lives.
class DAMImageProvider : public QQuickAsyncImageProvider {
    Q_OBJECT
public:
    DAMImageProvider(QString providerId, QString accountId, DAMImageFetch fetch);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // "boxImageProvider", "frameIOImageProvider", empty for any other value.
    static std::string GetProviderId(DAMIntegrationType type);
    QString GetProviderId() const { return providerId_; }
    // Empties the provider's cache folder, and the one earlier versions shared between accounts.
    void CleanCache();

private:
    DAMImageFetch fetch_;
    QString providerId_;
    QString accountId_;
};

} // namespace Halvoren
