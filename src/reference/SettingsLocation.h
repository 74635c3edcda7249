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
    // registers; files the installed samples have and userDataDir/Files lacks are copied there,
    // and each copy is recorded in the samples manifest (see SampleCopies).
    static SettingsLocation forProgram(const QString& appDir, const QString& userDataDir);
    // The sample reference files an installed program ships: appDir/../share/veritan/Files.
    static QString installedSamplesDir(const QString& appDir);

    const QString& appDir() const { return m_appDir; }
    const QString& filesDir() const { return m_filesDir; }
    // The installed samples the user's folder was filled from; empty for a portable copy and
    // for a folder named by the user.
    const QString& samplesDir() const { return m_samplesDir; }
    // The record of the samples copied into filesDir(), beside it in the user's data folder.
    QString sampleManifestPath() const;

    // Full path of a reference file by its name without the prefix, e.g. "levels.xml".
    QString path(const QString& name) const;
    // The user manual, which carries no prefix.
    QString manualPath() const;

    static QString missingFileMessage(const QString& name);

private:
    QString m_appDir;
    QString m_filesDir;
    QString m_samplesDir;
};

} // namespace veritan
