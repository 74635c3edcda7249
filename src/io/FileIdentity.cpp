/*
 * One stat call fills the identity; when it fails for whatever reason, exists stays false and the
 * numbers zero, so two failed lookups compare equal.
 */
#include "io/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace veritan {

FileIdentity FileIdentity::of(const QString& path)
{
    FileIdentity id;
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

} // namespace veritan
