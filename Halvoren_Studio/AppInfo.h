#pragma once

#include <QString>
#include <QStringList>

// The application's full version: the build's, or the one a package stamped into its copy of the
// program ("0.0.0" when neither names one).
QString AppFullVersion();

// Arguments the program knows on its command line, matched whole (no dashes, same case).
enum class CommandLineArgument { testing };

namespace CommandLine {
QString rawValue(CommandLineArgument argument);
// The process's arguments, as main received them (set once by main).
void setArguments(QStringList arguments);
const QStringList& arguments();
bool contains(CommandLineArgument argument);
// A test run: the main window is pinned to its screen's usable area.
bool isTesting();
} // namespace CommandLine
