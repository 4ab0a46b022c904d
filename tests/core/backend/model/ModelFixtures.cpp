/*
 * Reads the JSON fixture files for the model tests and converts the expected times. Parsed files
 * are kept for the whole run, and problems are reported as failures of the running test while the
 * caller gets an empty object back.
 */
#include "ModelFixtures.h"

#include <map>
#include <string>

#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace Halvoren::Fixtures {

QJsonObject Load(const char* file, const char* name)
{
    // Only files that parsed are stored, so a broken file is tried again, and reported again, on
    // each call.
    static std::map<std::string, QJsonObject> loaded;
    auto it = loaded.find(file);
    if (it == loaded.end()) {
        QFile fixture(QStringLiteral(HALVOREN_MODEL_FIXTURES "/") + QLatin1String(file));
        if (!fixture.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no fixture file " << file;
            return {};
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(fixture.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            ADD_FAILURE() << "fixture file " << file << " is no JSON object: " << error.errorString().toStdString();
            return {};
        }
        it = loaded.emplace(file, document.object()).first;
    }
    const QJsonValue value = it->second.value(QLatin1String(name));
    if (!value.isObject()) {
        // Without this, a misspelt case name would pass unnoticed in tests that expect an empty
        // object to be rejected.
        ADD_FAILURE() << "no case " << name << " in " << file;
    }
    return value.toObject();
}

QDateTime LocalTime(const char* isoText)
{
    return QDateTime::fromString(QLatin1String(isoText), Qt::ISODateWithMs).toLocalTime();
}

} // namespace Halvoren::Fixtures
