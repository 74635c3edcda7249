// The zip container of ".xlsx" and ".ods" tables, read through QuaZip: the file is opened only
// when it is a regular file of a sane size, and no entry is unpacked beyond a bound, whatever
// its header claims, so a damaged or hostile archive cannot fill the memory.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class QuaZip;

namespace veritan {

class ZipArchive
{
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Empty when open; otherwise why not, in words for a message that names the file.
    QString open(const QString& path);
    bool contains(const QString& name) const;
    // The unpacked bytes of the entry name. Empty when read; otherwise why not.
    QString read(const QString& name, QByteArray& out, qint64 maxBytes) const;

private:
    QFile m_file;
    std::unique_ptr<QuaZip> m_zip;
};

} // namespace veritan
