// Files the program writes whole: the register it saves, the reports and files that commands
// generate beside the register or in the current folder (Error.txt, the export, the statistics
// report, the merge report and result), the settings. The content goes to a new temporary file
// in the target's folder, which is put under the name only when complete: a crash or a failed
// write leaves the name as it was.
//
// The temporary has no name while it is written (O_TMPFILE), so that a crash leaves nothing
// behind. Complete, it gets the target's name at once where nothing stands there; otherwise a
// hidden name ".<name>.veritan-XXXXXX" for the moment of the rename over the target. Where the
// file system has no unnamed files, the temporary has that hidden name from the start. Either
// way it is locked while its writer lives, and one that a crash left behind is removed the next
// time that name is written.
//
// In a shared folder anyone may plant a link or a FIFO under a generated file's name, so such a
// file is never written through what stands under its name: a name held by anything but a
// regular file is refused.
#pragma once

#include "io/OutputMode.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

namespace veritan {

class GeneratedFile : public QFile
{
public:
    // Whether the commit waits until the content is on the disk. A file that is made again from
    // the register at any time (the export) need not: it is still renamed over its name only when
    // complete, and the system writes it out on its own.
    enum class Durability { WaitForDisk, LeftToSystem };
    // A symbolic link under the name. A file the program generates refuses it. A file the
    // operator keeps under a name of their own (the register, the settings, a report saved where
    // the operator chose) is written where the link points, and the link stays; an existing file
    // there that its owner made read-only is refused.
    enum class AtLink { Refuse, WriteWhereItPoints };

    // mode: who may read the file (see OutputMode); a file it replaces narrows it further.
    GeneratedFile(const QString& path, const OutputMode& mode,
                  Durability durability = Durability::WaitForDisk, AtLink atLink = AtLink::Refuse);
    ~GeneratedFile() override;
    GeneratedFile(const GeneratedFile&) = delete;
    GeneratedFile& operator=(const GeneratedFile&) = delete;

    // The name the file gets when committed.
    const QString& path() const { return m_path; }

    // Opens the temporary file for writing, unbuffered. Returns an error text naming the file,
    // or empty.
    QString openNew();
    // Flushes the content (to disk, unless left to the system) and renames it over the name.
    // After the flush, just before the rename, mayReplace (when given) is asked: a text from it
    // cancels the writing and is returned. Returns an error text naming the file, or empty; on
    // an error the name keeps what it held.
    QString commit(const std::function<QString()>& mayReplace = {});
    // Drops what was written; the name keeps what it held.
    void cancelWriting();

    // False makes every temporary a named one, as where the file system has no unnamed files;
    // for tests of that way.
    static void setUnnamedTemporaries(bool allowed);

private:
    QString fail(const QString& reason);
    QString openUnnamed(unsigned mode, bool& unsupported);
    QString openNamed(unsigned mode);
    // Links the unnamed temporary under name in the folder; 0, or the system's error.
    int linkUnnamed(const QByteArray& name);
    QString nameTemporary();
    // Puts the named temporary under the name in place of the file there, which goes; false
    // when that could not be done so and the rename is to do it.
    bool exchangeWithTarget();

    QString m_path;
    OutputMode m_mode;
    Durability m_durability;
    AtLink m_atLink;
    QString m_target;      // where the file goes: the path, or the file a link there points to
    int m_folder = -1;     // the target's folder while writing
    QByteArray m_name;     // the target's name in that folder
    QByteArray m_tempName; // the temporary's name there, once it has one
};

// A generated file may be written at path: nothing stands there, or a regular file does.
// Returns an error text naming what stands there, or empty.
QString generatedFileRefusal(const QString& path);

// Writes content as a generated file. Returns an error text naming the file, or empty.
QString
writeGeneratedFile(const QString& path, const QByteArray& content, const OutputMode& mode,
                   GeneratedFile::Durability durability = GeneratedFile::Durability::WaitForDisk);
// Writes the bytes of the regular file source, read piece by piece, as a generated file.
// Returns an error text naming the file that failed, or empty.
QString writeGeneratedCopy(const QString& source, const QString& path, const OutputMode& mode);

} // namespace veritan
