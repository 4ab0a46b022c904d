#include "AppInfo.h"

#include "generated/AppVersion.h"

namespace {

QStringList processArguments;

} // namespace

QString AppFullVersion()
{
    const QString version = QString::fromUtf8(kAppFullVersion);
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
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
