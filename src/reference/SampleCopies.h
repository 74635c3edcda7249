// The user's copies of the sample reference files an installed program ships. Samples the
// user's folder lacks are copied into it, and each copy is recorded in a manifest with the
// SHA-256 of what was copied. A later package may bring newer samples: a copy whose checksum
// still matches the manifest was never changed by its user, so it may be replaced by the newer
// sample once the user agrees; a copy the user changed is never replaced.
#pragma once

#include "reference/SettingsLocation.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace veritan {

class Operator;

// The manifest: one line per copied sample, "<sha256 of the copy>\t<sha256 of a newer sample
// the user declined, or ->\t<name in Files>", after a comment line. UTF-8 with LF line ends: it
// is the program's own record and never leaves the user's data folder.
struct SampleManifest
{
    struct Entry
    {
        QByteArray copied;   // hex SHA-256 of the sample when it was copied
        QByteArray declined; // hex SHA-256 of the newer sample the user said no to, or empty
    };
    QMap<QString, Entry> entries; // by name relative to Files, with "/" between folders

    // A missing or unreadable manifest, and lines that cannot be read, count as no entries.
    static SampleManifest read(const QString& path);
    QByteArray text() const;
};

// Hex SHA-256 of a regular file's content; empty when it cannot be read.
QByteArray fileChecksum(const QString& path);

class SampleCopies
{
public:
    SampleCopies(QString samplesDir, QString filesDir, QString manifestPath);
    // The samples and user's folder of an installed program's location; a location without
    // installed samples has nothing to copy or offer.
    explicit SampleCopies(const SettingsLocation& location);

    // Copies every sample the user's folder lacks (a link or a folder of that name counts as
    // present) and records it. A copy that has no entry yet but is the same as its sample (left
    // by a program that kept no manifest) is recorded too. Returns the names that could not be
    // copied.
    QStringList seed();
    // The samples that differ from the user's unchanged copies and were not declined before,
    // by name.
    QStringList newerSamples() const;
    // Replaces the user's copies of names by the installed samples, each only while its copy is
    // still unchanged, and records them. Returns an error text naming the files, or empty.
    QString take(const QStringList& names);
    // Records that the user does not want the present samples of names: they are not offered
    // again until a different sample is installed. Returns an error text, or empty.
    QString decline(const QStringList& names);

private:
    QString samplePath(const QString& name) const;
    QString copyPath(const QString& name) const;
    QString saveManifest(const SampleManifest& manifest) const;

    QString m_samplesDir;
    QString m_filesDir;
    QString m_manifestPath;
};

// At the start of the window application: when newer samples are installed for copies the
// user never changed, asks once whether to take them, and takes or declines them.
void offerNewerSamples(const SettingsLocation& location, Operator& op);
// The one line veritan-cli prints while newer samples wait for an answer in the window; empty
// when none do.
QString newerSamplesNote(const SettingsLocation& location);

} // namespace veritan
