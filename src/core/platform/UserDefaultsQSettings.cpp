// User defaults on QSettings in its native Linux form: one INI file per suite under the user's
// configuration folder.
#include "platform/UserDefaults.h"

#include <memory>

#include <QSettings>

namespace Halvoren {
namespace {

std::unique_ptr<QSettings> OpenSuite(const std::string& suite)
{
    // A suite name is a single file name; anything that could leave the folder is refused.
    if (suite.empty() || suite.find('/') != std::string::npos || suite == "." || suite == "..")
        return nullptr;
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QString::fromStdString(suite));
    if (settings->status() != QSettings::NoError)
        return nullptr;
    return settings;
}

} // namespace

std::string UserDefaults::GetValue(const std::string& key, const std::string& suite)
{
    const auto settings = OpenSuite(suite);
    if (!settings)
        return {};
    const QVariant value = settings->value(QString::fromStdString(key));
    if (value.typeId() != QMetaType::QString)
        return {};
    return value.toString().toStdString();
}

bool UserDefaults::SetValue(const std::string& value, const std::string& key, const std::string& suite)
{
    const auto settings = OpenSuite(suite);
    if (!settings)
        return false;
    settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool UserDefaults::RemoveValue(const std::string& key, const std::string& suite)
{
    const auto settings = OpenSuite(suite);
    if (!settings)
        return false;
    settings->remove(QString::fromStdString(key));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

} // namespace Halvoren
