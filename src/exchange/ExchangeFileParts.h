// The exchange file read in parts on several threads: its bytes read where they lie, the
// buffers of the parts kept for the next ones, and the cut into parts at document lines.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QFileDevice>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace veritan::exchangeparts {

// The bytes of the file, read where they lie: with pread from the file where the system allows,
// so that parts are read on several threads at once and the whole file is never resident, else
// from a copy of the whole device read at the start.
class FileBytes
{
public:
    explicit FileBytes(QIODevice& file)
    {
#if defined(Q_OS_UNIX)
        if (auto* device = qobject_cast<QFileDevice*>(&file); device && device->handle() >= 0) {
            m_handle = device->handle();
            m_size = device->size();
            return;
        }
#endif
        m_whole = file.readAll();
        m_size = m_whole.size();
    }

    qint64 size() const
    {
        return m_size;
    }

    // Bytes [offset, offset + n) into buffer; false when they cannot all be read, as when the
    // file was cut short meanwhile. slack zero bytes follow them in the buffer, beyond its size.
    bool read(qint64 offset, qsizetype n, QByteArray& buffer, qsizetype slack = 0) const
    {
        if (offset < 0 || n < 0 || offset + n > m_size)
            return false;
        buffer.resize(n + slack);
        std::memset(buffer.data() + n, 0, size_t(slack));
        buffer.truncate(n);
        if (m_handle < 0) {
            std::memcpy(buffer.data(), m_whole.constData() + offset, size_t(n));
            return true;
        }
#if defined(Q_OS_UNIX)
        for (qsizetype got = 0; got < n;) {
            const ssize_t r =
                ::pread(m_handle, buffer.data() + got, size_t(n - got), off_t(offset + got));
            if (r <= 0)
                return false;
            got += r;
        }
#endif
        return true;
    }

private:
    int m_handle = -1;
    qint64 m_size = 0;
    QByteArray m_whole;
};

// Buffers of the parts being read, each kept for the next part once its part is read.
class BufferPool
{
public:
    std::unique_ptr<QByteArray> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return std::make_unique<QByteArray>();
        std::unique_ptr<QByteArray> buffer = std::move(m_free.back());
        m_free.pop_back();
        return buffer;
    }

    void give(std::unique_ptr<QByteArray> buffer)
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(buffer));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<QByteArray>> m_free;
};

struct Part
{
    qint64 offset = 0;
    qsizetype size = 0;
};

// The parts of the documents in [begin, end) of the file, each beginning at a document's line
// and about partBytes long; empty when the file cannot be read.
std::optional<QList<Part>> cutAtDocuments(const FileBytes& bytes, qint64 begin, qint64 end,
                                          qsizetype partBytes);

} // namespace veritan::exchangeparts
