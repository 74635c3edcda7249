/*
 * Opens a zip file and unpacks single entries of it into memory. After a successful open, read
 * looks the entry up, compares the size in its header with the caller's bound, and then takes one
 * of two ways: deflated entries go through libdeflate in one call, others are read piece by piece
 * through QuaZip. Both ways check the checksum, and on failure out is left empty. contains and
 * read move the one current entry of the shared QuaZip object although they are const, so one
 * archive must not be used from two threads at once.
 */
#include "table/ZipArchive.h"

#include "io/ReadableFile.h"
#include "table/TableData.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <libdeflate.h>

#include <memory>

namespace veritan {

// Defined here and not in the header, where QuaZip is only declared: unique_ptr needs the complete
// type to delete it.
ZipArchive::ZipArchive() = default;

ZipArchive::~ZipArchive()
{
    if (m_zip)
        m_zip->close();
}

QString ZipArchive::open(const QString& path)
{
    if (const QString error = openRegularFile(m_file, path, TableFileMaxBytes); !error.isEmpty())
        return error;
    m_zip = std::make_unique<QuaZip>(&m_file);
    // m_file belongs to this class, so QuaZip must not close it. It is also declared before m_zip
    // and therefore outlives it on destruction.
    m_zip->setAutoClose(false);
    if (!m_zip->open(QuaZip::mdUnzip)) {
        // A null m_zip is the mark of an archive that is not open; contains and read test it.
        m_zip.reset();
        return QStringLiteral("файл не является архивом zip или архив повреждён");
    }
    return {};
}

bool ZipArchive::contains(const QString& name) const
{
    return m_zip && m_zip->setCurrentFile(name);
}

QString ZipArchive::read(const QString& name, QByteArray& out, qint64 maxBytes) const
{
    out.clear();
    if (!m_zip || !m_zip->setCurrentFile(name))
        return QStringLiteral("в архиве нет части \"") + name + u'"';
    QuaZipFileInfo64 info;
    if (!m_zip->getCurrentFileInfo(&info))
        return QStringLiteral("часть \"") + name + QStringLiteral("\" архива повреждена");
    const auto tooLarge = [&]() -> QString {
        // The bound is shown in units of 2^20 bytes: 67108864 >> 20 gives 64.
        return QStringLiteral("часть \"") + name +
               QStringLiteral("\" архива распаковывается больше чем в ") +
               QString::number(maxBytes >> 20) + QStringLiteral(" МБ");
    };
    if (qint64(info.uncompressedSize) > maxBytes)
        return tooLarge();
    const auto damaged = [&](const QString& why) -> QString {
        // By the time this is called out may already have the full size and hold partly unpacked
        // bytes.
        out.clear();
        return QStringLiteral("часть \"") + name + QStringLiteral("\" архива повреждена") + why;
    };
    // A packed entry whose size is known is unpacked in one go with libdeflate, which does it
    // two to three times as fast as zlib: the sheet of a large table is most of the reading.
    if (info.method == Z_DEFLATED && info.uncompressedSize > 0) {
        int method = 0, level = 0;
        QuaZipFile raw(m_zip.get());
        // The last argument asks for the raw, still packed bytes. QuaZip then does not inflate
        // them, and the checksum is left to be compared below.
        if (!raw.open(QIODevice::ReadOnly, &method, &level, true))
            return damaged(QString());
        const QByteArray packed = raw.readAll();
        raw.close();
        out.resize(qsizetype(info.uncompressedSize));
        const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
            libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
        size_t size = 0;
        // Getting the real length through size lets a result shorter than the header says succeed,
        // and out is cut to it afterwards. A stream longer than the header says stops at the end
        // of the buffer with LIBDEFLATE_INSUFFICIENT_SPACE. If no decompressor could be allocated,
        // the entry is reported as one that cannot be unpacked.
        const libdeflate_result result =
            inflater ? libdeflate_deflate_decompress(inflater.get(), packed.constData(),
                                                     size_t(packed.size()), out.data(),
                                                     size_t(out.size()), &size)
                     : LIBDEFLATE_BAD_DATA;
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
            return damaged(QStringLiteral(": она распаковывается больше, чем указано в архиве"));
        if (result != LIBDEFLATE_SUCCESS)
            return damaged(QStringLiteral(" и не распаковывается"));
        out.resize(qsizetype(size));
        if (libdeflate_crc32(0, out.constData(), size_t(out.size())) != info.crc)
            return damaged(QStringLiteral(": контрольная сумма не совпадает"));
        return {};
    }
    // Stored entries, and those whose header gives a size of 0, come this way.
    QuaZipFile entry(m_zip.get());
    if (!entry.open(QIODevice::ReadOnly))
        return QStringLiteral("часть \"") + name + QStringLiteral("\" архива не открывается");
    // The header's size only reserves; the reading itself stops at the bound.
    out.reserve(qsizetype(info.uncompressedSize) + 1);
    constexpr qint64 Piece = 1 << 20;
    for (;;) {
        const qsizetype at = out.size();
        // Exactly maxBytes is allowed. One more byte is noticed on the next turn, so out can pass
        // the bound by at most one piece before it is dropped.
        if (at > maxBytes) {
            out.clear();
            return tooLarge();
        }
        out.resize(at + Piece);
        const qint64 n = entry.read(out.data() + at, Piece);
        if (n < 0) {
            out.clear();
            return QStringLiteral("часть \"") + name +
                   QStringLiteral("\" архива повреждена и не распаковывается");
        }
        // A read may return less than a piece; the unused tail is cut off so that the next piece
        // joins directly.
        out.resize(at + n);
        if (n == 0)
            break;
    }
    // The checksum is verified when the entry is closed, after it has been read to the end, so the
    // error can be asked for only now.
    entry.close();
    if (entry.getZipError() != UNZ_OK) {
        out.clear();
        return QStringLiteral("часть \"") + name +
               QStringLiteral("\" архива повреждена: контрольная сумма не совпадает");
    }
    return {};
}

} // namespace veritan
