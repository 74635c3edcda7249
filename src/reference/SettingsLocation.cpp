#include "reference/SettingsLocation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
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
    if (beside.isDir() && QFileInfo(appDir).isWritable())
        return besideExecutable(appDir);
    const QString filesDir = QDir(userDataDir).filePath(QStringLiteral("Files"));
    QDir().mkpath(filesDir);
    copyMissingFiles(installedSamplesDir(appDir), filesDir);
    return SettingsLocation(userDataDir, filesDir);
}

QString SettingsLocation::installedSamplesDir(const QString& appDir)
{
    return QDir::cleanPath(QDir(appDir).filePath(QStringLiteral("../share/veritan/Files")));
}

QStringList SettingsLocation::copyMissingFiles(const QString& from, const QString& to)
{
    QStringList failed;
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = source.relativeFilePath(file);
        const QString target = QDir(to).filePath(relative);
        // A link or a folder of that name counts as present: nothing is put in its place.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            failed.append(relative);
        else
            // The installed samples are read-only; the copy is the user's to change.
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
    return failed;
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
