#include "AppInfo.h"

#include "generated/AppVersion.h"

#include <cstddef>

#define HALVOREN_VERSION_MARKER "HALVOREN-FULL-VERSION:"

// The version the program reports: a marker, then the version, in a field of fixed size that the
// packaging may write another version into (Halvoren_Studio/packaging/stamp-version.py), so that one
// built tree makes the packages of an update. Writable, so the compiler takes no copy of its text.
extern "C" {
__attribute__((used)) char halvoren_full_version_field[96] = HALVOREN_VERSION_MARKER HALVOREN_APP_FULL_VERSION_TEXT;
}

namespace {

QStringList processArguments;

} // namespace

QString AppFullVersion()
{
    constexpr std::size_t start = sizeof(HALVOREN_VERSION_MARKER) - 1;
    // Read as the file holds it, never as the build's initial text.
    const volatile char* field = halvoren_full_version_field;
    QByteArray version;
    for (std::size_t i = start; i < sizeof(halvoren_full_version_field) && field[i] != '\0'; ++i)
        version.append(field[i]);
    return version.isEmpty() ? QStringLiteral("0.0.0") : QString::fromUtf8(version);
}

namespace CommandLine {

QString rawValue(CommandLineArgument argument)
{
    switch (argument) {
    case CommandLineArgument::testing:
        return QStringLiteral("enable-testing");
    }
    return {};
}

void setArguments(QStringList arguments)
{
    processArguments = std::move(arguments);
}

const QStringList& arguments()
{
    return processArguments;
}

bool contains(CommandLineArgument argument)
{
    return processArguments.contains(rawValue(argument), Qt::CaseSensitive);
}

bool isTesting()
{
    return contains(CommandLineArgument::testing);
}

} // namespace CommandLine
