/*
 * Turns what the update feed delivers into checked values: version texts are filtered and ranked,
 * release notes decoded, addresses built, and a package file tested for its signature and its own
 * version. Nothing here keeps changing state between calls; failure is an empty optional or false,
 * and the two package checks also fill in a reason. UpdaterModel joins the steps, passing version
 * text through acceptedVersion before it builds package addresses, and checking the signature
 * before the package's version is read.
 */
#include "Update/UpdateFeed.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace Halvoren::Shell {

namespace {

// At most two pieces, split at the first "-", empty pieces dropped.
QStringList pieces(const QString& version)
{
    // The tail keeps later dashes: "4.3.0-beta-2" gives "4.3.0" and "beta-2". With a leading dash
    // the empty first piece is dropped and the suffix moves up, so "-beta" counts as a main part
    // without a suffix.
    const qsizetype dash = version.indexOf(QLatin1Char('-'));
    QStringList result = dash < 0 ? QStringList{version} : QStringList{version.left(dash), version.mid(dash + 1)};
    result.removeAll(QString());
    return result;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Digit runs by numeric value (leading zeros ignored, any length), everything else by character.
int compareNumeric(const QString& a, const QString& b)
{
    // Digit runs are never converted to integers, so a long one cannot overflow. For 4.10.0
    // against 4.9.2 the leading "4." matches, then "10" has more digits than "9" and decides the
    // result.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            QStringView runA = QStringView(a).mid(i, endA - i), runB = QStringView(b).mid(j, endB - j);
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            // With leading zeros gone, the longer run is the larger number; only runs of equal
            // length can be ordered as text.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB))
                return sign(order);
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one text is used up here, and the one with characters left is newer: "4.3" is older
    // than "4.3.0".
    return sign(int(a.size() - i) - int(b.size() - j));
}

// Listed from lowest to highest rank: compareVersions compares the enumerators with <, so
// reordering them changes which version wins.
enum class Kind { other, alpha, beta, release };

Kind kindOf(const QStringList& parts)
{
    if (parts.size() < 2)
        return Kind::release;
    if (parts[1].startsWith(QLatin1String("beta")))
        return Kind::beta;
    if (parts[1].startsWith(QLatin1String("alpha")))
        return Kind::alpha;
    return Kind::other;
}

VersionOrder order(int comparison)
{
    return comparison < 0 ? VersionOrder::older : comparison > 0 ? VersionOrder::newer : VersionOrder::same;
}

QStringList stringLines(const QJsonValue& value)
{
    if (!value.isArray())
        return {};
    QStringList lines;
    for (const QJsonValue& line : value.toArray()) {
        // One entry that is not a string discards the whole list: ["a", 1] gives no lines, not "a"
        // alone.
        if (!line.isString())
            return {};
        lines.push_back(line.toString());
    }
    return lines;
}

QString segment(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

VersionOrder compareVersions(const QString& installed, const QString& offered)
{
    const QStringList a = pieces(installed), r = pieces(offered);
    if (a.isEmpty())
        return r.isEmpty() ? VersionOrder::same : VersionOrder::older;
    if (r.isEmpty())
        return VersionOrder::newer;
    if (const int main = compareNumeric(a[0], r[0]))
        return order(main);
    const Kind kindA = kindOf(a), kindR = kindOf(r);
    // Reached only with equal main parts: 4.3.0 is newer than 4.3.0-beta.2 here, while 4.4.0-alpha
    // against 4.3.0 was already decided by the main part.
    if (kindA != kindR)
        return kindA < kindR ? VersionOrder::older : VersionOrder::newer;
    if (kindA == Kind::beta || kindA == Kind::alpha)
        return order(sign(a[1].compare(r[1])));
    return VersionOrder::same;
}

std::optional<QString> acceptedVersion(const QString& feedText)
{
    static const QRegularExpression kVersion(QStringLiteral("^[0-9]+(\\.[0-9]+)*(-[A-Za-z0-9][A-Za-z0-9.-]*)?$"));
    // Trimming first lets the feed's text end in a newline. The pattern must match the whole
    // remainder and has no slash, percent sign or space, so "4.3.0/x" gives nothing.
    const QString version = feedText.trimmed();
    if (version.size() > 64 || !kVersion.match(version).hasMatch())
        return std::nullopt;
    return version;
}

std::optional<ReleaseNotesEntry> parseReleaseNotes(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    return ReleaseNotesEntry{stringLines(object.value(QLatin1String("features"))),
                             stringLines(object.value(QLatin1String("bugfixes")))};
}

QUrl UpdateFeed::currentVersionUrl() const
{
    return QUrl(base + QStringLiteral("/desktop-current-version.txt"));
}

QUrl UpdateFeed::releaseNotesUrl(const QString& version) const
{
    return QUrl(base + QStringLiteral("/desktop-release-notes-") + segment(version) + QStringLiteral(".json"),
                QUrl::StrictMode);
}

QString UpdateFeed::packageFileName(const QString& version) const
{
    // Left unencoded because UpdaterModel also uses it as the local file's name; the address
    // methods encode it themselves. Version 4.3.0 with the default suffix gives
    // "Halvoren-4.3.0.deb".
    return QStringLiteral("Halvoren-") + version + packageSuffix;
}

QUrl UpdateFeed::packageUrl(const QString& version) const
{
    return QUrl(base + QStringLiteral("/") + segment(packageFileName(version)), QUrl::StrictMode);
}

QUrl UpdateFeed::signatureUrl(const QString& version) const
{
    return QUrl(base + QStringLiteral("/") + segment(packageFileName(version) + QStringLiteral(".sig")), QUrl::StrictMode);
}

bool verifyPackageSignature(const QString& packagePath, const QByteArray& signature, const QByteArray& publicKeyPem,
                            QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    std::unique_ptr<BIO, decltype(&BIO_free)> keyText(BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())),
                                                      &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        keyText ? PEM_read_bio_PUBKEY(keyText.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key)
        return fail(QStringLiteral("the public key could not be read"));
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the package could not be read: ") + package.errorString());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return fail(QStringLiteral("the signature check could not start"));
    // Feeding the digest in pieces keeps memory use independent of the package's size. A file of
    // 150000 bytes can arrive as 65536, 65536 and 18928 bytes; the next read returns 0 and ends
    // the loop.
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = package.read(chunk.data(), chunk.size());
        if (got < 0)
            return fail(QStringLiteral("the package could not be read: ") + package.errorString());
        if (got == 0)
            break;
        if (EVP_DigestVerifyUpdate(context.get(), chunk.constData(), std::size_t(got)) != 1)
            return fail(QStringLiteral("the signature check failed"));
    }
    // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors. A plain truth test would take the negative value for a match.
    if (EVP_DigestVerifyFinal(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                              std::size_t(signature.size())) != 1)
        return fail(QStringLiteral("the package's signature does not match"));
    return true;
}

std::optional<QString> packageVersion(const QString& packagePath, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QProcess dpkg;
    // No shell is involved, so a path with spaces stays one argument. The wait below blocks the
    // calling thread, and it also returns false when the tool could not be started.
    dpkg.start(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), packagePath, QStringLiteral("Version")});
    // It reads the package's small control member only.
    if (!dpkg.waitForFinished(30000)) {
        dpkg.kill();
        dpkg.waitForFinished();
        return fail(QStringLiteral("the package's version could not be read: ") + dpkg.errorString());
    }
    if (dpkg.exitStatus() != QProcess::NormalExit || dpkg.exitCode() != 0)
        return fail(QStringLiteral("the package's version could not be read: ") +
                    QString::fromUtf8(dpkg.readAllStandardError()).trimmed());
    QString version = QString::fromUtf8(dpkg.readAllStandardOutput()).trimmed();
    if (version.isEmpty())
        return fail(QStringLiteral("the package names no version"));
    // UpdaterModel tests this text for equality with the offered version, so the form matters. A
    // Debian revision is kept: 4.3.0-1 stays as it is and does not equal 4.3.0.
    version.replace(QLatin1Char('~'), QLatin1Char('-'));
    return version;
}

} // namespace Halvoren::Shell
