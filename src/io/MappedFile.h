// The bytes of a file mapped read-only into memory: nothing is copied, and pages are read from
// the system's cache only when touched. The mapping holds the file's data even after another
// file has been renamed over its name (a save does just that), as the system keeps a replaced
// file alive while it is mapped. It is never written through.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace veritan {

class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps path, a regular file of at most maxBytes (an empty file maps to no bytes). Returns
    // an error text naming the file, or empty.
    QString open(const QString& path, qint64 maxBytes);

    QByteArrayView bytes() const { return {m_data, m_size}; }

private:
    const char* m_data = nullptr;
    qsizetype m_size = 0;
};

} // namespace veritan
