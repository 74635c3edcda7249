/*
 * Prepares the files that tests work on and reads results back. Text passes through cp1251::encode
 * before writeBytes puts it on disk, while TempApp fills a temporary folder with the sample files
 * and derives its paths, location and classifiers from that folder. A failed write or classifier
 * load stops the whole test program through qFatal.
 */
#include "support/Fixtures.h"

#include "reference/ClassifierLoader.h"
#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace veritan::test {

QString testDataPath(const QString& name)
{
    return QDir(QStringLiteral(VERITAN_TEST_DATA)).filePath(name);
}

QString sampleFilesPath()
{
    return QStringLiteral(VERITAN_SAMPLE_FILES);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write test file");
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeCp1251Lines(const QString& path, const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += cp1251::encode(l) + "\r\n";
    writeBytes(path, out);
}

QByteArray recordLine(const QStringList& fields)
{
    RecordFields f;
    // Fields past FieldCount are dropped; positions beyond a shorter list keep their initial
    // value.
    for (int i = 0; i < FieldCount && i < fields.size(); ++i)
        f[i] = cp1251::encode(fields.at(i));
    return joinRecord(f);
}

QString joinedFields(const QStringList& fields)
{
    return fields.join(QChar(u'\x0F'));
}

TempApp::TempApp()
{
    // QFile::copy creates no folders, so the target must exist first.
    QDir().mkpath(filesDir());
    QDirIterator it(sampleFilesPath(), QDir::Files);
    while (it.hasNext()) {
        it.next();
        QFile::copy(it.filePath(), QDir(filesDir()).filePath(it.fileName()));
    }
}

QString TempApp::filesDir() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("Files"));
}

QString TempApp::path(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

SettingsLocation TempApp::location() const
{
    return SettingsLocation(appDir(), filesDir());
}

Classifiers TempApp::loadClassifiers() const
{
    // The operator has no queued answers, so a confirmation asked while loading gets false.
    Classifiers c;
    ScriptedOperator op;
    const LoadedSettings s = veritan::loadClassifiers(location(), c, op);
    if (!s.ok)
        qFatal("sample classifiers do not load");
    return c;
}

} // namespace veritan::test
