#include "io/FileWriteback.h"

#include <QFileDevice>

#if defined(Q_OS_LINUX)
#include <fcntl.h>
#endif

namespace veritan {
namespace {

constexpr qint64 Batch = qint64(8) << 20;

} // namespace

FileWriteback::FileWriteback(QIODevice& out)
{
#if defined(Q_OS_LINUX)
    if (auto* file = qobject_cast<QFileDevice*>(&out)) {
        m_handle = file->handle();
        m_offset = file->pos();
    }
#else
    Q_UNUSED(out);
#endif
}

void FileWriteback::written(qint64 bytes)
{
#if defined(Q_OS_LINUX)
    if (m_handle < 0)
        return;
    m_pending += bytes;
    if (m_pending < Batch)
        return;
    // Only starts the write of these pages; it does not wait for them.
    ::sync_file_range(m_handle, m_offset, m_pending, SYNC_FILE_RANGE_WRITE);
    m_offset += m_pending;
    m_pending = 0;
#else
    Q_UNUSED(bytes);
#endif
}

} // namespace veritan
