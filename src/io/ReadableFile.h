// Opening a file for reading so that reading cannot hang or grow without bound: only a regular
// file is opened (a FIFO, a device or a folder is refused at once, without blocking on it), and
// only up to a size far above any real file of its kind.
#pragma once

#include <QString>
#include <QtGlobal>

class QFile;

namespace veritan {

// Registers, older files and exchange files: 10^7 records come to about 1 GiB as a register
// and 5 GiB as an exchange file.
inline constexpr qint64 RegisterFileMaxBytes = qint64(16) << 30;
// Reference and settings files (classifiers, institutions, catalogue, column and institution
// attributes, the workbook): the largest real ones are a few megabytes.
inline constexpr qint64 ReferenceFileMaxBytes = qint64(256) << 20;

// Opens path into file (read-only) when it is a regular file of at most maxBytes, following a
// symbolic link to its target. Returns an error text naming the file, or empty when open.
QString openRegularFile(QFile& file, const QString& path, qint64 maxBytes);

} // namespace veritan
