// Line-wise reading and atomic writing of the application's text files (Windows-1251, CR LF).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace veritan {

struct TextLinesResult
{
    QList<QByteArray> lines; // without line ends
    QString error;           // empty when the file was read
    bool ok() const { return error.isEmpty(); }
};

// Splits at LF; a CR before the LF is dropped, any other byte (a lone CR, NUL) stays in the line.
TextLinesResult readTextLines(const QString& path);
void splitTextLines(QByteArrayView data, const std::function<void(QByteArrayView)>& onLine);

// Writes content through a temporary file that replaces path only when complete. Returns an
// error text naming the file, or an empty text.
QString writeFileAtomically(const QString& path, const QByteArray& content);

// Joins lines, each ended by CR LF.
QByteArray joinCrLf(const QList<QByteArray>& lines);

// Texts for failures of file operations, naming the file.
QString cannotReadMessage(const QString& path, const QString& reason);
QString cannotWriteMessage(const QString& path, const QString& reason);

} // namespace veritan
