/*
 * Forwards log lines held in Qt strings to the core's logger, one method for each level.
 */
#include "HVLogger.h"

#include "log/Logger.h"

namespace {

void Write(Halvoren::Logger::Level level, const QString& message, const QString& category)
{
    // As an argument to a fixed format the text isn't parsed; used as the format itself, "50%s"
    // would read a missing argument.
    LOG(level, category.toStdString(), "%s", message.toUtf8().constData());
}

} // namespace

void HVLogger::error(const QString& message, const QString& category)
{
    Write(Halvoren::Logger::Error, message, category);
}

void HVLogger::warning(const QString& message, const QString& category)
{
    Write(Halvoren::Logger::Warning, message, category);
}

void HVLogger::info(const QString& message, const QString& category)
{
    Write(Halvoren::Logger::Info, message, category);
}

void HVLogger::debug(const QString& message, const QString& category)
{
    Write(Halvoren::Logger::Debug, message, category);
}
