#include "io/MappedFile.h"

#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/mman.h>

namespace veritan {

MappedFile::~MappedFile()
{
    if (m_data)
        ::munmap(const_cast<char*>(m_data), size_t(m_size));
}

QString MappedFile::open(const QString& path, qint64 maxBytes)
{
    QFile file;
    if (const QString error = openRegularFile(file, path, maxBytes); !error.isEmpty())
        return error;
    const qint64 size = file.size();
    if (size <= 0)
        return {};
    // Saves never write into a register in place: they write a new file and rename it over
    // the name, so the mapped bytes stay those that were read.
    void* data = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, file.handle(), 0);
    if (data == MAP_FAILED)
        return cannotReadMessage(path, QString::fromLocal8Bit(strerror(errno)));
    // The file is read from front to back by several threads at once: read ahead generously.
    ::madvise(data, size_t(size), MADV_WILLNEED);
    m_data = static_cast<const char*>(data);
    m_size = qsizetype(size);
    return {};
}

} // namespace veritan
