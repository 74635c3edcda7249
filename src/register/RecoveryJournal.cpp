#include "register/RecoveryJournal.h"

#include "io/Cp1251.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"
#include "register/RealFilePath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The journal is a text file of lines ended by CR LF: a heading, then one entry per change.
// The heading is "<Журнал несохраненных изменений 2>", TAB, the fingerprint of the lines the
// changes apply to ("RECORDS BYTES HASH"), TAB, the name of the file they were read from.
// An entry is "K INDEX CHECK\tLINE": K is A (record added), E (record INDEX changed), D (record
// INDEX removed), I (LINE put back as record INDEX, the later ones moving down: a removal taken
// back) or N (the register replaced by the INDEX records of the A entries that follow); CHECK
// is a 64-bit hash of the entry without it, in 16 hexadecimal digits, so that an entry cut
// short or garbled is recognised. Record lines hold no line feed, so every entry is one line. A
// journal of the earlier kind, whose heading lacks the " 2" and the fingerprint, is not replayed:
// nothing says which lines its record numbers refer to.

namespace veritan {
namespace {

QByteArray heading()
{
    return cp1251::encode(QStringLiteral("<Журнал несохраненных изменений 2>"));
}

QByteArray earlierHeading()
{
    return cp1251::encode(QStringLiteral("<Журнал несохраненных изменений>"));
}

QByteArray checkOf(QByteArrayView body)
{
    return QByteArray::number(hash64(body), 16).rightJustified(16, '0');
}

QByteArray entry(char kind, qsizetype index, QByteArrayView line)
{
    const QByteArray head = QByteArray(1, kind) + ' ' + QByteArray::number(index);
    QByteArray body;
    body.reserve(head.size() + line.size() + 1);
    body.append(head).append('\t').append(line);
    QByteArray out;
    out.reserve(body.size() + 20);
    out.append(head).append(' ').append(checkOf(body)).append(body.mid(head.size())).append("\r\n");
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
    if (space <= 2 || head.size() - space - 1 != 16)
        return false;
    bool indexOk = false;
    out.kind = head.at(0);
    out.index = head.sliced(2, space - 2).toLongLong(&indexOk);
    out.line = text.sliced(tab + 1);
    if (!indexOk || out.index < 0)
        return false;
    QByteArray body = head.first(space).toByteArray();
    body.append(text.sliced(tab));
    return checkOf(body) == head.sliced(space + 1);
}

QString shown(const QString& path)
{
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

QString journalFault(const QString& path, const QString& what)
{
    return QStringLiteral("Журнал восстановления ") + shown(path) +
           QStringLiteral(" не применен: ") + what;
}

QString damagedLine(qsizetype line)
{
    return QStringLiteral("повреждена строка ") + QString::number(line);
}

struct Heading
{
    QString error; // the journal cannot be replayed: why
    RecordsFingerprint base;
    QString source;    // the file the lines were read from
    qsizetype end = 0; // where the first entry begins
};

// The heading at the start of data, which holds at least the heading's line when there is one.
Heading readHeading(QByteArrayView data, const QString& path)
{
    Heading out;
    const qsizetype lineEnd = data.indexOf("\r\n");
    const QByteArrayView first = lineEnd < 0 ? data : data.first(lineEnd);
    if (!first.startsWith(QByteArray(heading() + '\t'))) {
        out.error = journalFault(
            path, first.startsWith(QByteArray(earlierHeading() + '\t'))
                      ? QStringLiteral("он записан прежней версией программы и не указывает, к "
                                       "какому содержимому файла относятся изменения")
                      : QStringLiteral("это не журнал изменений реестра"));
        return out;
    }
    const QByteArrayView rest = first.sliced(heading().size() + 1);
    const qsizetype tab = rest.indexOf('\t');
    const auto base = RecordsFingerprint::fromText(tab < 0 ? rest : rest.first(tab));
    if (lineEnd < 0 || tab < 0 || !base) {
        out.error = journalFault(path, damagedLine(1));
        return out;
    }
    out.base = *base;
    out.source = QFile::decodeName(rest.sliced(tab + 1).toByteArray());
    out.end = lineEnd + 2;
    return out;
}

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// Opens the journal at path for reading. A journal is only ever written by the user whose
// register it is, readable by that user alone: one that another user owns was put there by
// someone else, and its changes are not that user's to restore (nor is it to be written on).
QString openJournal(QFile& file, const QString& path)
{
    if (QString error = openRegularFile(file, path, RegisterFileMaxBytes); !error.isEmpty())
        return journalFault(path, error);
    struct stat st = {};
    if (::fstat(file.handle(), &st) != 0)
        return journalFault(path, systemError());
    if (st.st_uid != ::geteuid()) {
        const passwd* pw = ::getpwuid(st.st_uid);
        const QString owner = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
        return journalFault(path,
                            QStringLiteral("он принадлежит другому пользователю (") + owner + u')');
    }
    return {};
}

QString otherLines(const QString& path, const QString& source)
{
    return journalFault(path, QStringLiteral("он записан для другого содержимого файла (") +
                                  QStringLiteral("изменения внесены в записи, прочитанные из ") +
                                  shown(source) +
                                  QStringLiteral(", а файл с тех пор изменен или заменен)"));
}

// A name beside path that nothing holds yet.
QString asideName(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = path + u'.' + stamp;
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
        kept = path + u'.' + stamp + u'-' + QString::number(n);
    return kept;
}

} // namespace

RecoveryJournal::RecoveryJournal(const QString& target, const QString& source,
                                 const RecordsFingerprint& base)
    : m_path(pathFor(target)), m_source(QFile::encodeName(QFileInfo(source).absoluteFilePath())),
      m_base(base),
      m_writer([](int fd, const char* data, size_t size) { return ::write(fd, data, size); })
{
}

RecoveryJournal::~RecoveryJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString RecoveryJournal::pathFor(const QString& target)
{
    return realFilePath(target) + QStringLiteral(".journal");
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

QString RecoveryJournal::recordInserted(qsizetype index, QByteArrayView line)
{
    return write(entry('I', index, line));
}

QString RecoveryJournal::registerReplaced(const QList<QByteArray>& lines)
{
    qsizetype size = 32;
    for (const QByteArray& l : lines)
        size += l.size() + 24;
    QByteArray out;
    out.reserve(size);
    out += entry('N', lines.size(), {});
    for (const QByteArray& l : lines)
        out += entry('A', 0, l);
    return write(out);
}

QString RecoveryJournal::failed(const QString& reason)
{
    // Cut back to the whole entries before this one; should even that fail, it is tried again
    // before the next entry is written.
    if (m_length == 0) {
        // Nothing of worth in it: the journal goes, and the next change starts it anew.
        ::close(m_fd);
        m_fd = -1;
        ::unlink(QFile::encodeName(m_path).constData());
        m_continues = false;
        m_cutBack = false;
    } else {
        m_cutBack = ::ftruncate(m_fd, m_length) != 0;
    }
    return cannotWriteMessage(m_path, reason);
}

QString RecoveryJournal::write(const QByteArray& entries)
{
    const QByteArray native = QFile::encodeName(m_path);
    if (m_fd < 0) {
        // A journal left by an earlier run is never appended to unless it was replayed: it is
        // put aside first.
        if (!m_continues && (QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink()))
            keepAside(m_path);
        const int flags =
            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (m_continues ? 0 : O_EXCL);
        m_fd = ::open(native.constData(), flags, 0600);
        if (m_fd < 0)
            return cannotWriteMessage(m_path, systemError());
        if (!m_continues) {
            m_length = 0;
            m_cutBack = false;
        }
        m_continues = true;
    }
    if (m_cutBack) {
        if (::ftruncate(m_fd, m_length) != 0)
            return cannotWriteMessage(m_path, systemError());
        m_cutBack = false;
    }
    QByteArray out;
    if (m_length == 0)
        out = heading() + '\t' + m_base.text() + '\t' + m_source + "\r\n";
    out += entries;
    const char* p = out.constData();
    qsizetype left = out.size();
    while (left > 0) {
        const ssize_t n = m_writer(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(systemError());
        if (n == 0)
            return failed(QStringLiteral("запись прервана"));
        p += n;
        left -= n;
    }
    if (::fdatasync(m_fd) != 0)
        return failed(systemError());
    m_length += out.size();
    return {};
}

QString RecoveryJournal::continueExisting(qint64 appliedBytes)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_continues = true;
    m_length = appliedBytes;
    m_cutBack = true;
    m_fd =
        ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0)
        return cannotWriteMessage(m_path, systemError());
    if (::ftruncate(m_fd, m_length) != 0 || ::fdatasync(m_fd) != 0)
        return cannotWriteMessage(m_path, systemError());
    m_cutBack = false;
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
    m_length = 0;
    m_cutBack = false;
}

void RecoveryJournal::rebase(const QString& source, const RecordsFingerprint& base)
{
    m_source = QFile::encodeName(QFileInfo(source).absoluteFilePath());
    m_base = base;
}

QString RecoveryJournal::refusal(const QString& path, const RecordsFingerprint& base)
{
    QFile file;
    if (QString error = openJournal(file, path); !error.isEmpty())
        return error;
    // The heading, and the beginning of the first entry: far less than this.
    const QByteArray start = file.read(64 << 10);
    const Heading head = readHeading(start, path);
    if (!head.error.isEmpty())
        return head.error;
    // A journal that begins by replacing the whole register applies to any lines.
    if (head.base == base || QByteArrayView(start).sliced(head.end).startsWith("N "))
        return {};
    return otherLines(path, head.source);
}

RecoveryJournal::Replay RecoveryJournal::replay(const QString& path, const RecordsFingerprint& base,
                                                QList<QByteArray>& lines)
{
    Replay result;
    QFile file;
    if (QString error = openJournal(file, path); !error.isEmpty()) {
        result.error = error;
        return result;
    }
    const QByteArray data = file.readAll();
    const Heading head = readHeading(data, path);
    if (!head.error.isEmpty()) {
        result.error = head.error;
        return result;
    }
    const bool sameLines = head.base == base;
    qsizetype pos = head.end;
    result.appliedBytes = pos;
    QList<QByteArray> out = lines;
    qsizetype lineNumber = 1;
    QList<Entry> replaced; // the A entries of an N entry still being read
    qsizetype replacedCount = -1;
    // The entry of line lineNumber, ending at end, cannot be applied: nor can anything from
    // the change it belongs to on, which begins at from. The entries from there are counted,
    // unless this one is torn (its check fails) and the last: garbled by a crash while being
    // written, it is the change that was being confirmed.
    const auto stop = [&](qsizetype end, qsizetype from, bool torn) {
        if (torn && end + 2 >= data.size())
            return;
        result.damagedLine = lineNumber;
        for (qsizetype p = from; p < data.size(); ++result.notApplied) {
            const qsizetype next = data.indexOf("\r\n", p);
            p = next < 0 ? data.size() : next + 2;
        }
    };
    while (pos < data.size()) {
        const qsizetype end = data.indexOf("\r\n", pos);
        if (end < 0)
            break; // the last entry, cut short by a crash: left out
        ++lineNumber;
        Entry e;
        const qsizetype at = pos;
        const bool ok = parseEntry(QByteArrayView(data).sliced(pos, end - pos), e);
        pos = end + 2;
        const bool inGroup = replacedCount >= 0;
        if (!ok || (inGroup && e.kind != 'A')) {
            stop(end, inGroup ? result.appliedBytes : at, !ok);
            break;
        }
        if (result.changes == 0 && !inGroup && !sameLines && e.kind != 'N') {
            result.error = otherLines(path, head.source);
            return result;
        }
        if (inGroup) {
            replaced.append(e);
            if (replaced.size() == replacedCount) {
                out.clear();
                for (const Entry& r : std::as_const(replaced))
                    out.append(r.line.toByteArray());
                replaced.clear();
                replacedCount = -1;
                ++result.changes;
                result.appliedBytes = pos;
            }
            continue;
        }
        bool applied = true;
        switch (e.kind) {
        case 'A':
            out.append(e.line.toByteArray());
            break;
        case 'E':
        case 'D':
            // A record number past the end is no change the register went through.
            applied = e.index < out.size();
            if (applied && e.kind == 'E')
                out[e.index] = e.line.toByteArray();
            else if (applied)
                out.removeAt(e.index);
            break;
        case 'I':
            // A record number past the end is no change the register went through.
            applied = e.index <= out.size();
            if (applied)
                out.insert(e.index, e.line.toByteArray());
            break;
        case 'N':
            if (e.index > 0) {
                replacedCount = e.index;
                continue; // counted once its records are read
            }
            out.clear();
            break;
        default:
            applied = false;
        }
        if (!applied) {
            stop(end, at, false);
            break;
        }
        ++result.changes;
        result.appliedBytes = pos;
    }
    // An import cut short while being written is left out whole.
    lines = std::move(out);
    return result;
}

QString RecoveryJournal::keepAside(const QString& path)
{
    const QString kept = asideName(path);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()) != 0)
        return {};
    return kept;
}

QString RecoveryJournal::keepCopy(const QString& path)
{
    const QString kept = asideName(path);
    return QFile::copy(path, kept) ? kept : QString();
}

} // namespace veritan
