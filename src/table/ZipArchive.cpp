#include "table/ZipArchive.h"

#include "io/ReadableFile.h"
#include "table/TableData.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

namespace veritan {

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
    m_zip->setAutoClose(false);
    if (!m_zip->open(QuaZip::mdUnzip)) {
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
        return QStringLiteral("часть \"") + name +
               QStringLiteral("\" архива распаковывается больше чем в ") +
               QString::number(maxBytes >> 20) + QStringLiteral(" МБ");
    };
    if (qint64(info.uncompressedSize) > maxBytes)
        return tooLarge();
    QuaZipFile entry(m_zip.get());
    if (!entry.open(QIODevice::ReadOnly))
        return QStringLiteral("часть \"") + name + QStringLiteral("\" архива не открывается");
    // The header's size only reserves; the reading itself stops at the bound.
    out.reserve(qsizetype(info.uncompressedSize) + 1);
    constexpr qint64 Piece = 1 << 20;
    for (;;) {
        const qsizetype at = out.size();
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
        out.resize(at + n);
        if (n == 0)
            break;
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK) {
        out.clear();
        return QStringLiteral("часть \"") + name +
               QStringLiteral("\" архива повреждена: контрольная сумма не совпадает");
    }
    return {};
}

} // namespace veritan
