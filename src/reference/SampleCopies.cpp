/*
 * Decides with checksums whether a user's copy of a sample may be replaced, comparing the
 * installed sample, the copy on disk and the manifest entry. Seeding creates the entries; listing
 * newer samples only reads them; taking or declining stores the answer as changed entries, so that
 * the same sample is not offered twice. The manifest is not kept in memory between calls: an
 * operation that needs it reads it from disk, and one that changed it writes it back whole after
 * its loop.
 */
#include "reference/SampleCopies.h"

#include "core/Operator.h"
#include "io/GeneratedFile.h"
#include "io/ReadableFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace veritan {
namespace {

// The leading # makes SampleManifest::read() skip this line, and the closing line feed keeps it
// apart from the first entry.
constexpr char ManifestHeading[] =
    "# Veritan: sample reference files copied into Files. SHA-256 of the copy, SHA-256 of a "
    "newer sample declined (or -), name.\n";

bool isChecksum(const QByteArray& text)
{
    if (text.size() != 64)
        return false;
    // Only lower-case digits pass: toHex() writes them so, and checksums are compared byte by
    // byte, so an entry in capitals could never match a file.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// Names relative to the samples folder, in a stable order.
QStringList sampleNames(const QString& samplesDir)
{
    QStringList names;
    // QDir takes an empty path for the current directory, so a location without samples has to
    // stop here.
    if (samplesDir.isEmpty())
        return names;
    const QDir root(samplesDir);
    QDirIterator it(samplesDir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(root.relativeFilePath(it.next()));
    // The iterator promises no order; sorting gives the user's question and the copying the same
    // order on each run.
    names.sort();
    return names;
}

// A name the manifest can hold on one line of its own.
bool recordable(const QString& name)
{
    // Tab separates the fields and a line feed the entries: "a\tb" as a name would give its line
    // four fields, and read() would drop it.
    return !name.contains(u'\n') && !name.contains(u'\r') && !name.contains(u'\t');
}

// The user's copy may be compared and replaced: a regular file, not a link to something else.
bool isPlainFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile() looks through a link to the file behind it, so links have to be excluded
    // separately.
    return info.isFile() && !info.isSymLink();
}

} // namespace

SampleManifest SampleManifest::read(const QString& path)
{
    SampleManifest manifest;
    QFile file;
    if (!openRegularFile(file, path, ReferenceFileMaxBytes).isEmpty())
        return manifest;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // text() ends each entry with a line feed, so split() leaves an empty last piece even in a
        // well-formed manifest.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3 || !isChecksum(fields.at(0)))
            continue;
        // "-" exists only on disk; in memory an empty array means that nothing was declined.
        const QByteArray declined = fields.at(1) == "-" ? QByteArray() : fields.at(1);
        if (!declined.isEmpty() && !isChecksum(declined))
            continue;
        const QString name = QString::fromUtf8(fields.at(2));
        // When a name comes twice, the later line replaces the earlier one.
        if (!name.isEmpty())
            manifest.entries.insert(name, Entry{fields.at(0), declined});
    }
    return manifest;
}

QByteArray SampleManifest::text() const
{
    QByteArray text(ManifestHeading);
    // QMap iterates in key order, so the same entries give the same bytes. The "-" for an empty
    // refusal holds the place of the middle field, which read() needs to count three.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        text += it->copied + '\t' + (it->declined.isEmpty() ? QByteArray("-") : it->declined) +
                '\t' + it.key().toUtf8() + '\n';
    }
    return text;
}

QByteArray fileChecksum(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path, ReferenceFileMaxBytes).isEmpty())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A read that fails halfway would otherwise yield the checksum of a part of the file, so the
    // file's error state is checked as well.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    return hash.result().toHex();
}

SampleCopies::SampleCopies(QString samplesDir, QString filesDir, QString manifestPath)
    : m_samplesDir(std::move(samplesDir)), m_filesDir(std::move(filesDir)),
      m_manifestPath(std::move(manifestPath))
{
}

SampleCopies::SampleCopies(const SettingsLocation& location)
    : SampleCopies(location.samplesDir(), location.filesDir(), location.sampleManifestPath())
{
}

QString SampleCopies::samplePath(const QString& name) const
{
    return QDir(m_samplesDir).filePath(name);
}

QString SampleCopies::copyPath(const QString& name) const
{
    return QDir(m_filesDir).filePath(name);
}

QString SampleCopies::saveManifest(const SampleManifest& manifest) const
{
    return writeGeneratedFile(m_manifestPath, manifest.text(), OutputMode());
}

QStringList SampleCopies::seed()
{
    QStringList failed;
    const QStringList names = sampleNames(m_samplesDir);
    if (names.isEmpty())
        return failed;
    SampleManifest manifest = SampleManifest::read(m_manifestPath);
    bool changed = false;
    for (const QString& name : names) {
        // exists() follows a link and is false when its target is gone; the separate link test
        // below catches such a dangling link.
        const QString target = copyPath(name);
        // A link or a folder of that name counts as present: nothing is put in its place.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            // An existing entry stays as it is even if the file now differs: refreshing it would
            // make the user's edits look like an unchanged copy.
            if (manifest.entries.contains(name) || !recordable(name) || !isPlainFile(target))
                continue;
            // A copy from before the manifest: known unchanged only when it equals its sample.
            const QByteArray copy = fileChecksum(target);
            // The empty test matters: two unreadable files both give an empty checksum and would
            // compare as equal.
            if (!copy.isEmpty() && copy == fileChecksum(samplePath(name))) {
                manifest.entries.insert(name, {copy, {}});
                changed = true;
            }
            continue;
        }
        // Sample names may contain folders, and QFile::copy() does not create them.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(samplePath(name), target)) {
            failed.append(name);
            continue;
        }
        // The installed samples are read-only; the copy is the user's to change.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        // The checksum is read back from the copy itself. If that fails, the copy stays without an
        // entry, and a later seed() records it if it then equals its sample.
        const QByteArray copy = fileChecksum(target);
        if (!copy.isEmpty() && recordable(name)) {
            manifest.entries.insert(name, {copy, {}});
            changed = true;
        }
    }
    // Without a manifest nothing is offered later, which never replaces anything.
    if (changed)
        saveManifest(manifest);
    return failed;
}

// With copied = A and a copy that still hashes to A, an installed sample B is offered. Once B is
// declined it is passed over, until a sample C is installed. If the user edits the copy so that it
// hashes to D, nothing is offered for it.
QStringList SampleCopies::newerSamples() const
{
    QStringList newer;
    const QStringList names = sampleNames(m_samplesDir);
    if (names.isEmpty())
        return newer;
    const SampleManifest manifest = SampleManifest::read(m_manifestPath);
    for (const QString& name : names) {
        const auto entry = manifest.entries.constFind(name);
        if (entry == manifest.entries.cend() || !isPlainFile(copyPath(name)))
            continue;
        const QByteArray sample = fileChecksum(samplePath(name));
        // An empty checksum means an unreadable sample. It needs its own test, because it would
        // differ from both recorded values once a sample has been declined.
        if (sample.isEmpty() || sample == entry->copied || sample == entry->declined)
            continue;
        // The user's copy is hashed last, so a start without new samples reads the samples alone.
        if (fileChecksum(copyPath(name)) == entry->copied)
            newer.append(name);
    }
    return newer;
}

QString SampleCopies::take(const QStringList& names)
{
    SampleManifest manifest = SampleManifest::read(m_manifestPath);
    QStringList errors;
    bool changed = false;
    for (const QString& name : names) {
        // The iterator points into the manifest, so assigning through it further down changes the
        // entry that is saved.
        const auto entry = manifest.entries.find(name);
        const QString target = copyPath(name);
        // Checked again just before the write: the user may have edited it since the question.
        if (entry == manifest.entries.end() || !isPlainFile(target) ||
            fileChecksum(target) != entry->copied)
            continue;
        QFile sample;
        QString error = openRegularFile(sample, samplePath(name), ReferenceFileMaxBytes);
        QByteArray content;
        if (error.isEmpty()) {
            // readAll() returns what it got before a failure; without the error check a truncated
            // sample could replace a whole copy.
            content = sample.readAll();
            if (sample.error() != QFileDevice::NoError)
                error = sample.errorString();
        }
        if (error.isEmpty())
            error = writeGeneratedFile(target, content, OutputMode()); // reference files: the umask alone
        // A failure leaves this entry unchanged and does not stop the remaining names.
        if (!error.isEmpty()) {
            errors.append(error);
            continue;
        }
        // The entry set next is computed from the same bytes that were written, not from a second
        // read of the sample, which may have changed meanwhile. Its empty second field clears an
        // earlier refusal.
        QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
        *entry = {QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex(), {}};
        changed = true;
    }
    // One save covers the files that were replaced, even when others failed; its own error joins
    // theirs.
    if (changed)
        if (const QString error = saveManifest(manifest); !error.isEmpty())
            errors.append(error);
    if (errors.isEmpty())
        return {};
    return QStringLiteral("Не удалось заменить образцы справочных файлов:\n\r") +
           errors.join(QStringLiteral("\n\r"));
}

QString SampleCopies::decline(const QStringList& names)
{
    SampleManifest manifest = SampleManifest::read(m_manifestPath);
    bool changed = false;
    for (const QString& name : names) {
        const auto entry = manifest.entries.find(name);
        const QByteArray sample = fileChecksum(samplePath(name));
        // An unreadable sample is skipped, since storing its empty checksum would mean "nothing
        // declined" and erase an earlier refusal.
        if (entry == manifest.entries.end() || sample.isEmpty())
            continue;
        // Only the refusal changes. The copied checksum stays, so the copy still counts as
        // unchanged when a different sample arrives.
        entry->declined = sample;
        changed = true;
    }
    return changed ? saveManifest(manifest) : QString();
}

void offerNewerSamples(const SettingsLocation& location, Operator& op)
{
    SampleCopies copies(location);
    const QStringList newer = copies.newerSamples();
    if (newer.isEmpty())
        return;
    const QString question =
        QStringLiteral("Установлены новые образцы справочных файлов. Эти файлы в папке \"") +
        QDir::toNativeSeparators(location.filesDir()) + QStringLiteral("\" вы не изменяли:\n\r") +
        newer.join(QStringLiteral("\n\r")) +
        QStringLiteral("\n\rЗаменить их новыми образцами? Измененные вами файлы не заменяются.");
    // The list shown in the question is the one passed on. A negative answer is stored as well, so
    // these samples raise no question at the next start.
    if (op.confirm(question)) {
        if (const QString error = copies.take(newer); !error.isEmpty())
            op.message(error);
    } else if (const QString error = copies.decline(newer); !error.isEmpty()) {
        op.message(error);
    }
}

QString newerSamplesNote(const SettingsLocation& location)
{
    // Only looks: no answer is recorded here, so the note comes back until the samples are taken
    // or declined.
    const QStringList newer = SampleCopies(location).newerSamples();
    if (newer.isEmpty())
        return {};
    return QStringLiteral("Установлены новые образцы справочных файлов (") +
           newer.join(QStringLiteral(", ")) +
           QStringLiteral("): заменить ими ваши неизмененные копии предложит окно программы");
}

} // namespace veritan
