#pragma once

#include <QByteArray>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>

// What the endpoint families of BackendAPIService share: the launch mode of their reply steps and
// the form of their JSON bodies.
namespace Halvoren::Backend::Endpoints {

// Reply steps run on the thread that completes the response, before any continuation a caller
// attaches, and without a context object that could drop them.
constexpr auto kSync = QtFuture::Launch::Sync;

// A request body: compact UTF-8 JSON, keys in ascending order (QJsonObject's own).
inline QByteArray Body(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A POST without payload sends zero bytes.
inline QByteArray NoBody()
{
    return {};
}

} // namespace Halvoren::Backend::Endpoints
