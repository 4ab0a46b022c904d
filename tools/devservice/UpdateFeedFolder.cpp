/*
 * Turns a GET under /desktop/ into the bytes of one file, looked up and read from disk on each
 * request.
 */
#include "UpdateFeedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Halvoren::DevService {

std::optional<Test::FakeResponse> UpdateFeedFolder::Answer(const Test::ReceivedRequest& request) const
{
    const QString prefix = QStringLiteral("/desktop/");
    // Decoding comes before the name check, so a%2Fb is tested as a/b and gets 404.
    const QString path = request.url.path(QUrl::FullyDecoded);
    if (folder.isEmpty() || request.method != "GET" || !path.startsWith(prefix))
        return std::nullopt;
    // One segment of plain characters: no folder of the machine is reachable through the name.
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._~-]*$"));
    const QString name = path.mid(prefix.size());
    const QFileInfo file(QDir(folder).filePath(name));
    // isFile() follows links, so a link to a file elsewhere passes it and needs the separate
    // isSymLink() test.
    if (!kName.match(name).hasMatch() || !file.isFile() || file.isSymLink())
        return Test::FakeResponse{404, {}, {}};
    QFile content(file.filePath());
    if (!content.open(QIODevice::ReadOnly))
        return Test::FakeResponse{404, {}, {}};
    return Test::FakeResponse{200, content.readAll(), {{"Content-Type", "application/octet-stream"}}};
}

} // namespace Halvoren::DevService
