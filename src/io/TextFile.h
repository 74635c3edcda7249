// Line-wise reading and atomic writing of the application's text files (Windows-1251, CR LF).
#pragma once

#include "io/OutputMode.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QIODevice;

namespace veritan {

struct TextLinesResult
{
    QList<QByteArray> lines; // without line ends
    QString error;           // empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

// Splits the text of a whole file at CR LF, LF and lone CR; a UTF-8 byte-order mark before the
// first line is dropped, any other byte (NUL, a control character) stays in its line.
TextLinesResult readTextLines(const QString& path);
void splitTextLines(QByteArrayView data, const std::function<void(QByteArrayView)>& onLine);

// Writes content through a temporary file that replaces path only when complete; a symbolic
// link at path is written where it points. mode: who may read it (by default as the umask
// lets). Returns an error text naming the file, or an empty text.
QString writeFileAtomically(const QString& path, const QByteArray& content,
                            const OutputMode& mode = {});
// Writes lines, each ended by CR LF, as writeFileAtomically does, so that readTextLines gives
// them back alike: a first line that opens with the bytes of a UTF-8 byte-order mark, which the
// reader drops, gets a mark of its own before it.
QString writeTextLines(const QString& path, const QList<QByteArray>& lines);

// Writes all of data, going on after a short write: a write that stops part way (a full disk, a
// file size limit) then fails on the rest with the system's reason in out.errorString().
bool writeFully(QIODevice& out, const char* data, qint64 size);
bool writeFully(QIODevice& out, const QByteArray& data);
// Joins lines, each ended by CR LF.
QByteArray joinCrLf(const QList<QByteArray>& lines);

// Texts for failures of file operations, naming the file.
QString cannotReadMessage(const QString& path, const QString& reason);
QString cannotWriteMessage(const QString& path, const QString& reason);

} // namespace veritan
