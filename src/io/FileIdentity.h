// What a file on disk was at one moment: which file (device and inode) and what it held (size
// and modification time). A save compares it with the file it is about to replace, so that a
// register changed or replaced by another program since it was read is not silently overwritten.
#pragma once

#include <QString>
#include <QtGlobal>

namespace veritan {

struct FileIdentity
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    // The file at path now, following a symbolic link to its target.
    static FileIdentity of(const QString& path);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

} // namespace veritan
