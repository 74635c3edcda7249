// The register file ".diplom": a heading line and one record line per line, Windows-1251, CR LF.
#pragma once

#include "io/OutputMode.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace veritan {

QString registerHeading(); // "<Список выданных документов>"

class FileSnapshot;

struct ReadRegisterResult
{
    // The file's bytes; the lines refer into them and are valid only while storage is kept.
    std::shared_ptr<const FileSnapshot> storage;
    QList<QByteArray> lines;
    QString error; // empty when the file was read
};

// Every record line (RecordLines.h) is kept byte for byte. Lines end at CR LF, LF or a lone CR;
// a UTF-8 byte-order mark before the first line is not part of it. A file that holds record
// fields only in lines beginning with "<" gives an error rather than an empty register.
// The file is read into memory of its own on every worker thread and cut into its lines there.
ReadRegisterResult readRegisterFile(const QString& path);

// Writes the heading and the lines through a temporary file that replaces path only when the
// whole register is written and on the disk; a symbolic link at path is saved where it points.
// onLine(i) is called after line i. Just before the replacement, after the sync, mayReplace
// (when given) is asked; a text from it cancels the save, nothing is replaced, and the text is
// returned. mode: who may read the file (the file it replaces narrows it further). Returns an
// error text or empty.
QString writeRegisterFile(const QString& path, const QList<QByteArray>& lines,
                          const std::function<void(qsizetype)>& onLine = {},
                          const std::function<QString()>& mayReplace = {},
                          const OutputMode& mode = {});

// Keeps the file as it was before its first save: when no path + ".temp" exists yet, the
// current file is kept under that name (a hard link where the file system has them, else a
// copy; a save replaces the file by a new one, so the link keeps the old bytes). For a symbolic
// link the file it points to is kept, beside that file. An existing ".temp" is never replaced.
// Returns false when no copy was made.
bool keepTempCopy(const QString& path);

} // namespace veritan
