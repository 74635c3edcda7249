#include "reference/SettingsLocation.h"

#include <QDir>

namespace veritan {

SettingsLocation::SettingsLocation(QString appDir, QString filesDir)
    : m_appDir(std::move(appDir)), m_filesDir(std::move(filesDir))
{
}

SettingsLocation SettingsLocation::besideExecutable(const QString& appDir)
{
    return SettingsLocation(appDir, QDir(appDir).filePath(QStringLiteral("Files")));
}

QString SettingsLocation::path(const QString& name) const
{
    return QDir(m_filesDir).filePath(QString::fromUtf16(SettingsPrefix) + name);
}

QString SettingsLocation::manualPath() const
{
    return QDir(m_filesDir).filePath(QStringLiteral("Инструкция.doc"));
}

QString SettingsLocation::missingFileMessage(const QString& name)
{
    return QStringLiteral("Файл настроек \"") + name +
           QStringLiteral("\" не найден в каталоге \"Files\"\n\rЗагрузить файл можно с сайта "
                          "Сантор");
}

} // namespace veritan
