#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace Halvoren::Shell {

// The update feed: under its base address the current version's text
// ("/desktop-current-version.txt"), each version's release notes ("/desktop-release-notes-V.json")
// and package ("/Halvoren-V" + suffix, with a detached signature beside it, + ".sig").

// How an installed version stands against an offered one.
enum class VersionOrder { older, same, newer };

// Main parts compare run by run, digit runs as numbers (4.10.0 is newer than 4.9.2); then a release
// outranks a beta, a beta an alpha, an alpha any other suffix; two betas (or alphas) compare their
// suffixes as plain text (beta.10 below beta.2); two other suffixes are the same. An empty version
// (or a lone "-") is older than any other.
VersionOrder compareVersions(const QString& installed, const QString& offered);

// The feed's version text trimmed, when what remains is a version: digits and dots, then optionally
// "-" and letters, digits, dots or hyphens. Anything else (a path, a query, an HTML page) is refused,
// since the text goes into addresses and file names.
std::optional<QString> acceptedVersion(const QString& feedText);

// Release notes: the lines of new features and of bug fixes. A key that is missing, null or not an
// array of strings reads as no lines.
struct ReleaseNotesEntry {
    QStringList features;
    QStringList bugfixes;
    friend bool operator==(const ReleaseNotesEntry&, const ReleaseNotesEntry&) = default;
};
// Nothing when the body is not a JSON object.
std::optional<ReleaseNotesEntry> parseReleaseNotes(const QByteArray& body);

// Addresses of the feed's files for an accepted version, the version encoded as one path segment.
// The base is taken without its trailing "/".
struct UpdateFeed {
    QString base;
    QString packageSuffix = QStringLiteral(".deb");

    QUrl currentVersionUrl() const;
    QUrl releaseNotesUrl(const QString& version) const;
    QString packageFileName(const QString& version) const;
    QUrl packageUrl(const QString& version) const;
    QUrl signatureUrl(const QString& version) const;
};

// Whether the signature is the public key's SHA-256 signature of the package file (RSA or EC, a PEM
// public key). Reads the file in pieces; any failure (no file, a bad key or signature) is false, with
// the reason in error.
bool verifyPackageSignature(const QString& packagePath, const QByteArray& signature, const QByteArray& publicKeyPem,
                            QString* error);

// The version a Debian package names in its control data (dpkg-deb reads it), in the feed's form:
// the package's "~" stands for the version's "-" (4.3.0~beta.2 is 4.3.0-beta.2). Nothing when the
// file is no package or names no version, with the reason in error.
std::optional<QString> packageVersion(const QString& packagePath, QString* error);

} // namespace Halvoren::Shell
