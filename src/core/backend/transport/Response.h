#pragma once

#include <map>
#include <string>

#include <QByteArray>
#include <QNetworkReply>

namespace Halvoren::HTTP {

using StringMap = std::map<std::string, std::string>;

// One finished reply. A non-2xx status or a network error is data here, never a failure: whether a
// reply counts as success is decided by whoever reads it.
struct Response {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    StringMap headers;
    QByteArray body;
};

// The status classes callers test.
enum HttpStatusCode : int {
    Unknown = 0,
    OK = 200,
    BadRequest = 400,
    Unauthorized = 401,
    Forbidden = 403,
    NotFound = 404,
    RequestTimeout = 408,
    InternalServerError = 500,
};

enum class Operation : int {
    Head = 1,
    Get = 2,
    Put = 3,
    Post = 4,
    Delete = 5,
    Patch = 6,
};

struct RawHeader {
    QByteArray name;
    QByteArray value;
};

} // namespace Halvoren::HTTP
