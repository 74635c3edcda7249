// Small helpers shared by the tests: a temporary reference folder, Windows-1251 files written
// from UTF-8 text, record lines built from their fields.
#pragma once

#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

namespace veritan::test {

QString testDataPath(const QString& name);
QString sampleFilesPath();

// Writes text as Windows-1251 with CR LF line ends (lines as given, each ended by CR LF).
void writeCp1251Lines(const QString& path, const QStringList& lines);
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);

// A record line from up to 16 UTF-8 field texts.
QByteArray recordLine(const QStringList& fields);
// Field texts joined by the field separator, for files written with writeCp1251Lines.
QString joinedFields(const QStringList& fields);

// A temporary application folder with a copy of the sample "Files".
class TempApp
{
public:
    TempApp();
    QString appDir() const { return m_dir.path(); }
    QString filesDir() const;
    QString path(const QString& name) const;
    SettingsLocation location() const;
    // The sample classifiers, loaded.
    Classifiers loadClassifiers() const;

private:
    QTemporaryDir m_dir;
};

} // namespace veritan::test
