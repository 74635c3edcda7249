// Where the reference and settings files live: the folder "Files" beside the executable of a
// portable copy, or "Files" in the user's data folder of an installed program; each file is
// stored with the prefix "VUZ" in front of its name.
#pragma once

#include <QString>
#include <QStringList>

namespace veritan {

inline constexpr char16_t SettingsPrefix[] = u"VUZ";

class SettingsLocation
{
public:
    SettingsLocation() = default;
    // appDir: the application folder; filesDir: the reference folder (normally appDir/Files).
    SettingsLocation(QString appDir, QString filesDir);
    static SettingsLocation besideExecutable(const QString& appDir);
    // The folders of the program in appDir. A writable appDir holding "Files" is a portable
    // copy (the build tree is one) and keeps everything beside the executable. Otherwise the
    // program is installed: its files are userDataDir/Files, and userDataDir takes the new
    // registers; files the installed samples have and userDataDir/Files lacks are copied there.
    static SettingsLocation forProgram(const QString& appDir, const QString& userDataDir);
    // The sample reference files an installed program ships: appDir/../share/veritan/Files.
    static QString installedSamplesDir(const QString& appDir);
    // Copies every file of from that to lacks; nothing already in to is replaced. Returns the
    // names of the files that could not be copied.
    static QStringList copyMissingFiles(const QString& from, const QString& to);

    const QString& appDir() const { return m_appDir; }
    const QString& filesDir() const { return m_filesDir; }

    // Full path of a reference file by its name without the prefix, e.g. "levels.xml".
    QString path(const QString& name) const;
    // The user manual, which carries no prefix.
    QString manualPath() const;

    static QString missingFileMessage(const QString& name);

private:
    QString m_appDir;
    QString m_filesDir;
};

} // namespace veritan
