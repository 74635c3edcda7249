#include "register/RecoveryJournal.h"

#include "io/Cp1251.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// The journal is a text file of lines ended by CR LF: a heading naming the file the records were
// read from, then one entry per change, "K INDEX CRC\tLINE": K is A (record added), E (record
// INDEX changed), D (record INDEX removed) or N (the register replaced by the INDEX records of
// the A entries that follow); CRC is a checksum of the entry before it, so that an entry cut
// short or garbled by a crash is recognised. Record lines hold no line feed, so every entry is
// one line.

namespace veritan {
namespace {

QByteArray heading()
{
    return cp1251::encode(QStringLiteral("<Журнал несохраненных изменений>"));
}

QByteArray entry(char kind, qsizetype index, QByteArrayView line)
{
    QByteArray body;
    body.reserve(line.size() + 32);
    body.append(kind).append(' ').append(QByteArray::number(index)).append('\t').append(line);
    const QByteArray crc = QByteArray::number(qChecksum(body), 16);
    QByteArray out;
    out.reserve(body.size() + 10);
    out.append(body.left(body.indexOf('\t')))
        .append(' ')
        .append(crc)
        .append(body.mid(body.indexOf('\t')))
        .append("\r\n");
    return out;
}

struct Entry
{
    char kind = 0;
    qsizetype index = 0;
    QByteArrayView line;
};

// One entry line without its line end; false when it is garbled.
bool parseEntry(QByteArrayView text, Entry& out)
{
    const qsizetype tab = text.indexOf('\t');
    if (tab < 5 || text.at(1) != ' ')
        return false;
    const QByteArrayView head = text.first(tab);
    const qsizetype space = head.lastIndexOf(' ');
    if (space <= 2)
        return false;
    bool indexOk = false, crcOk = false;
    out.kind = head.at(0);
    out.index = head.sliced(2, space - 2).toLongLong(&indexOk);
    const uint crc = head.sliced(space + 1).toUInt(&crcOk, 16);
    out.line = text.sliced(tab + 1);
    if (!indexOk || !crcOk || out.index < 0)
        return false;
    QByteArray body = head.first(space).toByteArray();
    body.append(text.sliced(tab));
    return qChecksum(body) == crc;
}

QString journalFault(const QString& path, const QString& what)
{
    return QStringLiteral("Журнал восстановления \"") + QDir::toNativeSeparators(path) +
           QStringLiteral("\" не применен: ") + what;
}

} // namespace

RecoveryJournal::RecoveryJournal(const QString& target, const QString& source)
    : m_path(pathFor(target)), m_source(QFile::encodeName(QFileInfo(source).absoluteFilePath()))
{
}

RecoveryJournal::~RecoveryJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RecoveryJournal::pathFor(const QString& target)
{
    return target + QStringLiteral(".journal");
}

QString RecoveryJournal::recordAdded(QByteArrayView line)
{
    return write(entry('A', 0, line));
}

QString RecoveryJournal::recordChanged(qsizetype index, QByteArrayView line)
{
    return write(entry('E', index, line));
}

QString RecoveryJournal::recordRemoved(qsizetype index)
{
    return write(entry('D', index, {}));
}

QString RecoveryJournal::registerReplaced(const QList<QByteArray>& lines)
{
    qsizetype size = 32;
    for (const QByteArray& l : lines)
        size += l.size() + 16;
    QByteArray out;
    out.reserve(size);
    out += entry('N', lines.size(), {});
    for (const QByteArray& l : lines)
        out += entry('A', 0, l);
    return write(out);
}

QString RecoveryJournal::write(const QByteArray& entries)
{
    const QByteArray native = QFile::encodeName(m_path);
    QByteArray out;
    if (m_fd < 0) {
        // A journal left by an earlier run is never appended to unless it was replayed: it is
        // put aside first.
        if (!m_continues && QFileInfo(m_path).isFile())
            keepAside(m_path);
        const int flags =
            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (m_continues ? 0 : O_EXCL);
        m_fd = ::open(native.constData(), flags, 0600);
        if (m_fd < 0)
            return cannotWriteMessage(m_path, QString::fromLocal8Bit(strerror(errno)));
        if (!m_continues)
            out = QByteArray(heading() + '\t' + m_source + "\r\n");
        m_continues = true;
    }
    out += entries;
    const char* p = out.constData();
    qsizetype left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return cannotWriteMessage(m_path, QString::fromLocal8Bit(strerror(errno)));
        p += n;
        left -= n;
    }
    if (::fdatasync(m_fd) != 0)
        return cannotWriteMessage(m_path, QString::fromLocal8Bit(strerror(errno)));
    return {};
}

void RecoveryJournal::remove()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_continues)
        QFile::remove(m_path);
    m_continues = false;
}

RecoveryJournal::Replay RecoveryJournal::replay(const QString& path, const QString& source,
                                                QList<QByteArray>& lines)
{
    Replay result;
    QFile file;
    if (QString error = openRegularFile(file, path, RegisterFileMaxBytes); !error.isEmpty()) {
        result.error = journalFault(path, error);
        return result;
    }
    const QByteArray data = file.readAll();
    qsizetype pos = data.indexOf("\r\n");
    const QByteArrayView first = pos < 0 ? QByteArrayView() : QByteArrayView(data).first(pos);
    if (!first.startsWith(QByteArray(heading() + '\t'))) {
        result.error = journalFault(path, QStringLiteral("это не журнал изменений реестра"));
        return result;
    }
    const bool sameSource = first.sliced(heading().size() + 1) ==
                            QFile::encodeName(QFileInfo(source).absoluteFilePath());
    pos += 2;
    QList<QByteArray> out = lines;
    qsizetype lineNumber = 1;
    QList<Entry> replaced; // the A entries of an N entry still being read
    qsizetype replacedCount = -1;
    while (pos < data.size()) {
        const qsizetype end = data.indexOf("\r\n", pos);
        if (end < 0)
            break; // the last entry, cut short by a crash: left out
        ++lineNumber;
        Entry e;
        const bool ok = parseEntry(QByteArrayView(data).sliced(pos, end - pos), e);
        pos = end + 2;
        if (!ok) {
            if (pos >= data.size())
                break; // garbled while being written
            result.error = journalFault(path, QStringLiteral("повреждена строка ") +
                                                  QString::number(lineNumber));
            return result;
        }
        if (result.changes == 0 && !sameSource && e.kind != 'N') {
            result.error =
                journalFault(path, QStringLiteral("он записан для другого файла: ") +
                                       QDir::toNativeSeparators(QFile::decodeName(
                                           first.sliced(heading().size() + 1).toByteArray())));
            return result;
        }
        if (replacedCount >= 0) {
            if (e.kind != 'A') {
                result.error = journalFault(path, QStringLiteral("повреждена строка ") +
                                                      QString::number(lineNumber));
                return result;
            }
            replaced.append(e);
            if (replaced.size() == replacedCount) {
                out.clear();
                for (const Entry& r : std::as_const(replaced))
                    out.append(r.line.toByteArray());
                replaced.clear();
                replacedCount = -1;
                ++result.changes;
            }
            continue;
        }
        switch (e.kind) {
        case 'A':
            out.append(e.line.toByteArray());
            break;
        case 'E':
        case 'D':
            if (e.index >= out.size()) {
                result.error =
                    journalFault(path, QStringLiteral("в строке ") + QString::number(lineNumber) +
                                           QStringLiteral(" нет записи с номером ") +
                                           QString::number(e.index + 1));
                return result;
            }
            if (e.kind == 'E')
                out[e.index] = e.line.toByteArray();
            else
                out.removeAt(e.index);
            break;
        case 'N':
            replacedCount = e.index;
            if (replacedCount == 0) {
                out.clear();
                replacedCount = -1;
            } else {
                continue; // counted once its records are read
            }
            break;
        default:
            result.error = journalFault(path, QStringLiteral("повреждена строка ") +
                                                  QString::number(lineNumber));
            return result;
        }
        ++result.changes;
    }
    // An import cut short while being written is left out whole.
    lines = std::move(out);
    return result;
}

QString RecoveryJournal::keepAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = path + u'.' + stamp;
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = path + u'.' + stamp + u'-' + QString::number(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0)
        return {};
    return kept;
}

} // namespace veritan
