/*
 * Works out which folders the program uses and builds the paths of the files in them. For an
 * installed program this also writes to disk: the user's folder is created and filled from the
 * samples before the location is returned.
 */
#include "reference/SettingsLocation.h"

#include "reference/SampleCopies.h"

#include <QDir>
#include <QFileInfo>

namespace veritan {

SettingsLocation::SettingsLocation(QString appDir, QString filesDir)
    : m_appDir(std::move(appDir)), m_filesDir(std::move(filesDir))
{
}

SettingsLocation SettingsLocation::besideExecutable(const QString& appDir)
{
    return SettingsLocation(appDir, QDir(appDir).filePath(QStringLiteral("Files")));
}

SettingsLocation SettingsLocation::forProgram(const QString& appDir, const QString& userDataDir)
{
    const QFileInfo beside(QDir(appDir).filePath(QStringLiteral("Files")));
    // Both conditions are needed: a "Files" folder beside an executable whose folder cannot be
    // written to is treated as an installed program.
    if (beside.isDir() && QFileInfo(appDir).isWritable())
        return besideExecutable(appDir);
    const QString filesDir = QDir(userDataDir).filePath(QStringLiteral("Files"));
    QDir().mkpath(filesDir);
    SettingsLocation location(userDataDir, filesDir);
    // Must be set before seed(), because SampleCopies takes its folders from the location when
    // constructed and copies nothing without a samples folder.
    location.m_samplesDir = installedSamplesDir(appDir);
    // A file that cannot be copied is reported when it is read.
    SampleCopies(location).seed();
    return location;
}

QString SettingsLocation::sampleManifestPath() const
{
    return QDir(m_appDir).filePath(QStringLiteral("samples.manifest"));
}

QString SettingsLocation::installedSamplesDir(const QString& appDir)
{
    // cleanPath() resolves the "..": /usr/bin gives /usr/share/veritan/Files.
    return QDir::cleanPath(QDir(appDir).filePath(QStringLiteral("../share/veritan/Files")));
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
