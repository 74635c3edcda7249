// Early write-back of a large file being written: the disk starts on what is written while the
// program goes on, so that the sync before the file replaces its target has little left to do.
#pragma once

#include <QtGlobal>

class QIODevice;

namespace veritan {

class FileWriteback
{
public:
    // For out's file from its current position on; does nothing where out is no file or the
    // system cannot start a write-back early.
    explicit FileWriteback(QIODevice& out);

    // Tells that bytes more were written; now and then a write-back of them is started. Errors
    // are left to the sync of the commit, which waits for the write.
    void written(qint64 bytes);

private:
    int m_handle = -1;
    qint64 m_offset = 0;
    qint64 m_pending = 0;
};

} // namespace veritan
