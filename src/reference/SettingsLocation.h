// Where the reference and settings files live: the folder "Files" beside the executable, each
// file stored with the prefix "VUZ" in front of its name.
#pragma once

#include <QString>

namespace veritan {

inline constexpr char16_t SettingsPrefix[] = u"VUZ";

class SettingsLocation
{
public:
    SettingsLocation() = default;
    // appDir: the application folder; filesDir: the reference folder (normally appDir/Files).
    SettingsLocation(QString appDir, QString filesDir);
    static SettingsLocation besideExecutable(const QString& appDir);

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
