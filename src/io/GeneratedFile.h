// Files that commands generate beside the register or in the current folder (Error.txt, the
// export, the statistics report, the merge report and result). In a shared folder anyone may
// plant a link or a FIFO under such a name, so a generated file is never written through what
// stands under its name: the content goes to a new temporary file in the same folder, which is
// renamed over the name only when complete; a name held by anything but a regular file is
// refused.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace veritan {

class GeneratedFile : public QFile
{
public:
    // Whether the commit waits until the content is on the disk. A file that is made again from
    // the register at any time (the export) need not: it is still renamed over its name only when
    // complete, and the system writes it out on its own.
    enum class Durability { WaitForDisk, LeftToSystem };

    explicit GeneratedFile(const QString& path, Durability durability = Durability::WaitForDisk);
    ~GeneratedFile() override;
    GeneratedFile(const GeneratedFile&) = delete;
    GeneratedFile& operator=(const GeneratedFile&) = delete;

    // The name the file gets when committed.
    const QString& path() const { return m_path; }

    // Opens the temporary file for writing, unbuffered. Returns an error text naming the file,
    // or empty.
    QString openNew();
    // Flushes the content (to disk, unless left to the system) and renames it over the name.
    // Returns an error text naming the file, or empty; on an error the name keeps what it held.
    QString commit();
    // Drops what was written; the name keeps what it held.
    void cancelWriting();

private:
    QString m_path;
    Durability m_durability;
    QByteArray m_temp; // native name of the temporary file while it exists
};

// A generated file may be written at path: nothing stands there, or a regular file does.
// Returns an error text naming what stands there, or empty.
QString generatedFileRefusal(const QString& path);

// Writes content as a generated file. Returns an error text naming the file, or empty.
QString writeGeneratedFile(const QString& path, const QByteArray& content);

} // namespace veritan
