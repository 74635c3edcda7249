/*
 * Writes the rows of a SheetSource as .xlsx, .ods or .csv, chosen by the extension, and reports a
 * failure as a text. CSV and ODS go through a GeneratedFile that is committed at the end, whereas
 * XLSX is written to a temporary file beside the target and renamed over it. The XLSX path also
 * depends on the zipOpen defined here, which finds its file through a thread-local pointer set
 * around the closing of the workbook. Rows are asked from the source one at a time; ODS asks for
 * them twice and builds its content in memory before it opens the file.
 */
#include "table/TableWriter.h"

#include "core/ParallelInOrder.h"
#include "core/WorkPieces.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veritan {
namespace {
// The zip that libxlsxwriter is writing, see zipOpen below.
thread_local QFile* t_xlsxZip = nullptr;
} // namespace
} // namespace veritan

// libxlsxwriter packs its workbook with minizip's zipOpen, zipOpenNewFileInZip4_64,
// zipWriteInFileInZip, zipCloseFileInZip and zipClose. QuaZip carries a minizip of its own
// that exports the same names, and the process has only one of each: the calls of
// libxlsxwriter reach QuaZip's, whose zipOpen takes a QIODevice where minizip's takes a file
// name. This zipOpen, which QuaZip itself never calls, comes first and hands QuaZip's minizip
// the file that writeXlsx names instead of the name.
extern "C" zipFile zipOpen(voidpf, int append)
{
    // The pointer is set just while writeXlsx closes its workbook. At any other time the answer is
    // null, minizip's sign that an archive could not be opened. Being thread-local, the pointer
    // keeps exports on different threads apart.
    if (!veritan::t_xlsxZip)
        return nullptr;
    return zipOpen2(veritan::t_xlsxZip, append, nullptr, nullptr);
}

namespace veritan {
namespace {

// Characters of a UTF-8 text, for the widths of the columns.
qsizetype charCount(QByteArrayView utf8)
{
    // Counts the bytes that do not continue a character, those not of the form 10xxxxxx: "Имя" has
    // six bytes, three of them continuing, and gives 3. A combining mark counts as a character of
    // its own.
    qsizetype n = 0;
    for (const char c : utf8)
        n += (uchar(c) & 0xC0) != 0x80;
    return n;
}

// In characters, the unit in which XLSX takes column widths; writeOds converts them to
// centimetres.
constexpr double MinWidth = 6, MaxWidth = 60;

// Adds two characters of margin and then applies the bounds: 10 gives 12, 2 gives 6 instead of 4,
// and 80 gives 60.
double widthFor(qsizetype chars)
{
    return std::clamp(double(chars) + 2, MinWidth, MaxWidth);
}

QString dateText(QDate date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// CSV -----------------------------------------------------------------------------------------

void appendCsvField(QByteArray& out, QByteArrayView text)
{
    // Quotes are put around a field that holds the separator, a quote or a line break, and quotes
    // inside it are doubled: 5"x becomes "5""x". Testing single bytes is enough, as no byte of a
    // multi-byte UTF-8 character equals an ASCII one.
    bool quote = false;
    for (const char c : text)
        if (c == ';' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(text);
        return;
    }
    out.append('"');
    for (const char c : text) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

void appendCsvRow(QByteArray& out, const std::vector<OutCell>& cells)
{
    for (size_t c = 0; c < cells.size(); ++c) {
        if (c)
            out.append(';');
        // A valid date takes precedence over the cell's text. It consists of digits and dots, so
        // it needs neither quoting nor more than Latin-1. An empty cell adds nothing between its
        // separators, which keeps the later columns in place.
        if (cells[c].date.isValid())
            out.append(dateText(cells[c].date).toLatin1());
        else
            appendCsvField(out, cells[c].utf8);
    }
    out.append("\r\n");
}

QString writeCsv(const QString& path, SheetSource& source, const OutputMode& mode,
                 GeneratedFile::Durability durability)
{
    GeneratedFile file(path, mode, durability);
    if (QString error = file.openNew(); !error.isEmpty())
        return error;
    // The UTF-8 byte-order mark tells Excel the encoding; without it Excel would read Cyrillic in
    // the system's code page.
    QByteArray out("\xEF\xBB\xBF");
    const QStringList headings = source.headings();
    for (qsizetype c = 0; c < headings.size(); ++c) {
        if (c)
            out.append(';');
        appendCsvField(out, headings.at(c).toUtf8());
    }
    out.append("\r\n");
    const auto write = [&](const QByteArray& bytes) {
        if (writeFully(file, bytes))
            return true;
        // The reason is fetched before the writing is cancelled, so that cancelling cannot replace
        // it. From here on out carries the error message, which the code below returns when write
        // gives false. In the first call bytes refers to out itself, so out may be overwritten
        // only after the write is over.
        const QString reason = file.errorString();
        file.cancelWriting();
        out = cannotWriteMessage(path, reason).toUtf8();
        return false;
    };
    if (!write(out))
        return QString::fromUtf8(out);
    // Blocks of rows are made into text on all cores when the source allows (each thread reads
    // its own copy of the source), and written in their order.
    const Pieces blocks(source.rowCount(), TableTextPieces);
    // The source is a parameter because the parallel path passes a copy and the plain path the
    // source itself. The text is cleared first, since the plain path uses one buffer for all
    // blocks.
    const auto makeBlock = [&](QByteArray& text, qsizetype b, SheetSource& from) {
        text.clear();
        std::vector<OutCell> cells;
        for (qsizetype r = blocks.begin(b); r < blocks.end(b); ++r) {
            from.cells(r, cells);
            appendCsvRow(text, cells);
        }
    };
    // A single block, or a source that gives no copy, takes the plain path. The copy made in this
    // condition merely answers whether copying is possible and is dropped at once; each block then
    // makes its own.
    if (blocks.count() > 1 && source.copy() != nullptr) {
        // Carries the outcome of the writing step out of the lambda. After a failed write the file
        // is already cancelled and the message is in out, so commit must not be reached.
        bool written = true;
        writeChunksInOrder<QByteArray>(
            blocks.count(),
            [&](QByteArray& text, qsizetype b) {
                const std::unique_ptr<SheetSource> own = source.copy();
                makeBlock(text, b, *own);
            },
            [&](const QByteArray& text, qsizetype) { return written = write(text); });
        if (!written)
            return QString::fromUtf8(out);
    } else {
        QByteArray text;
        for (qsizetype b = 0; b < blocks.count(); ++b) {
            makeBlock(text, b, source);
            if (!write(text))
                return QString::fromUtf8(out);
        }
    }
    return file.commit();
}

// A file that a library writes by its name: a new temporary name beside the target, renamed
// over the target once the library is done.
class TemporaryTarget
{
public:
    TemporaryTarget(const QString& path, const OutputMode& mode) : m_path(path), m_mode(mode)
    {
        const QFileInfo info(path);
        // The temporary file lies in the target's own directory because a rename cannot cross file
        // systems. For a.xlsx the name is .a.xlsx. followed by six characters that QTemporaryFile
        // puts in place of the X's.
        m_file.setFileTemplate(
            QDir(info.absolutePath())
                .filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
    }
    // Has to run before nativeName and commit, as the file gets its name on opening. The target is
    // checked here, before the long work of writing, and again in commit, since it may have
    // changed meanwhile.
    QString create()
    {
        if (QString refusal = generatedFileRefusal(m_path); !refusal.isEmpty())
            return refusal;
        if (!m_file.open())
            return cannotWriteMessage(m_path, m_file.errorString());
        // Closing a QTemporaryFile does not delete it, so the name stays taken until the library
        // writes to it.
        m_file.close();
        return {};
    }
    QByteArray nativeName() const { return QFile::encodeName(m_file.fileName()); }
    // The rename comes last: a failure in an earlier step leaves the target as it was, and whoever
    // opens the target finds either the old file or the complete new one.
    QString commit(GeneratedFile::Durability durability)
    {
        const QByteArray temp = nativeName();
        // The contents must be on the disk before the rename, or a power cut could leave the
        // target's name on an incomplete file. The library has closed its own handle by now, but
        // fdatasync flushes the file's data whichever descriptor wrote them. O_NOFOLLOW makes the
        // opening fail if the name is a symbolic link.
        if (durability == GeneratedFile::Durability::WaitForDisk) {
            const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
            // Kept at once, because close may overwrite errno.
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            if (!synced)
                return cannotWriteMessage(m_path, QString::fromLocal8Bit(strerror(error)));
        }
        if (QString refusal = generatedFileRefusal(m_path); !refusal.isEmpty())
            return refusal;
        // As private as what the table is made from, and no wider than a file it replaces.
        struct stat old = {};
        const QByteArray native = QFile::encodeName(m_path);
        // Where no old file can be examined, stat fails and the given mode is used as it is. The
        // mode is applied before the rename, while the file still has its temporary name.
        const OutputMode mode = ::stat(native.constData(), &old) == 0
                                    ? m_mode.narrowedTo(unsigned(old.st_mode))
                                    : m_mode;
        ::chmod(temp.constData(), mode_t(mode.bits()));
        if (::rename(temp.constData(), native.constData()) != 0)
            return cannotWriteMessage(m_path, QString::fromLocal8Bit(strerror(errno)));
        // The file now goes by the target's name, so there is nothing left under the temporary one
        // for the destructor to remove.
        m_file.setAutoRemove(false);
        return {};
    }

private:
    QString m_path;
    OutputMode m_mode;
    // Removes its file when destroyed, so a return from writeXlsx on an error leaves no temporary
    // file behind.
    QTemporaryFile m_file;
};

// XLSX ----------------------------------------------------------------------------------------

QString writeXlsx(const QString& path, const QString& sheetName, SheetSource& source,
                  const OutputMode& mode, GeneratedFile::Durability durability)
{
    TemporaryTarget target(path, mode);
    if (QString error = target.create(); !error.isEmpty())
        return error;
    // Rows go to the file as they are written, so that a million records need no more memory
    // than one row; texts are then kept in the cells themselves.
    lxw_workbook_options options = {};
    // In this mode libxlsxwriter lets go of a row once a later one is begun, so rows must be
    // written from top to bottom, as the loop below does.
    options.constant_memory = LXW_TRUE;
    // Plain zip headers cannot express sizes of 4 GB and more; the zip64 form can.
    options.use_zip64 = LXW_TRUE;
    const QByteArray temp = target.nativeName();
    lxw_workbook* book = workbook_new_opt(temp.constData(), &options);
    if (!book)
        return cannotWriteMessage(path, QStringLiteral("книга не создаётся"));
    // Excel allows 31 characters in a sheet name. The cut is made before the encoding because the
    // limit counts characters and not UTF-8 bytes.
    const QByteArray name = sheetName.left(31).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* text = workbook_add_format(book);
    // "@" is the text format: a number such as 0012345 keeps its leading zeros even after the cell
    // is edited in Excel.
    format_set_num_format(text, "@");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    QString failure;
    // Keeps the first error and ignores later ones; the loop over the rows ends as soon as there
    // is one. Rows are counted from 0 here and from 1 in the message, as Excel shows them.
    auto check = [&](lxw_error e, qsizetype row) {
        if (e != LXW_NO_ERROR && failure.isEmpty())
            failure = QStringLiteral("строка ") + QString::number(row + 1) +
                      QStringLiteral(" не записана: ") + QString::fromUtf8(lxw_strerror(e));
    };
    const QStringList headings = source.headings();
    std::vector<qsizetype> widths(size_t(headings.size()), 0);
    for (qsizetype c = 0; c < headings.size(); ++c) {
        const QByteArray h = headings.at(c).toUtf8();
        widths[size_t(c)] = charCount(h);
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), h.constData(), bold), 0);
    }
    // Freezes one row and no column, so that the headings stay in view while the sheet is
    // scrolled.
    worksheet_freeze_panes(sheet, 1, 0);
    std::vector<OutCell> cells;
    std::string buffer;
    const qsizetype rows = source.rowCount();
    for (qsizetype r = 0; r < rows && failure.isEmpty(); ++r) {
        source.cells(r, cells);
        // Row 0 holds the headings, so the first record goes to row 1, which a message calls row
        // 2.
        const lxw_row_t row = lxw_row_t(r + 1);
        for (size_t c = 0; c < cells.size(); ++c) {
            const OutCell& cell = cells[c];
            if (cell.date.isValid()) {
                lxw_datetime when = {cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
                check(worksheet_write_datetime(sheet, row, lxw_col_t(c), &when, date), r + 1);
                // A date is shown as dd.mm.yyyy, ten characters.
                widths[c] = std::max<qsizetype>(widths[c], 10);
                continue;
            }
            // An empty cell is not written at all and does not count for the column's width.
            if (cell.utf8.isEmpty())
                continue;
            buffer.assign(cell.utf8.data(), size_t(cell.utf8.size())); // ended by a zero
            check(worksheet_write_string(sheet, row, lxw_col_t(c), buffer.c_str(), text), r + 1);
            widths[c] = std::max(widths[c], charCount(cell.utf8));
        }
    }
    // The widths are known after the last row and can still be set now, as libxlsxwriter writes
    // the column settings when the workbook is closed.
    for (size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widthFor(widths[c]), nullptr);
    QFile zipTarget(QFile::decodeName(temp));
    // The library packs its zip inside workbook_close, which is when zipOpen is called. The
    // pointer must be set for that call and cleared before zipTarget goes out of scope.
    t_xlsxZip = &zipTarget;
    // Also frees the workbook with its sheet and formats, so it has to run even when a row has
    // failed; book must not be used afterwards.
    const lxw_error closed = workbook_close(book);
    t_xlsxZip = nullptr;
    // A failed row is reported ahead of an error from closing, as it came first and names the
    // place.
    if (!failure.isEmpty())
        return cannotWriteMessage(path, failure);
    if (closed != LXW_NO_ERROR)
        return cannotWriteMessage(path, QString::fromUtf8(lxw_strerror(closed)));
    return target.commit(durability);
}

// ODS -----------------------------------------------------------------------------------------

void appendXmlText(QByteArray& out, QByteArrayView text)
{
    // Looks at single bytes: those of multi-byte UTF-8 characters are 0x80 or above and pass
    // unchanged. The double quote is escaped too, because sheet names are put into attribute
    // values through this function.
    for (const char c : text) {
        switch (c) {
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '&':
            out.append("&amp;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            // XML cannot hold the control characters; they show as a replacement sign.
            if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                out.append("\xEF\xBF\xBD");
            else
                out.append(c);
        }
    }
}

// The paragraphs of an OpenDocument cell: a line break starts a new <text:p>, a tab and every
// blank after the first of a run are elements of their own, as the format collapses blanks.
void appendOdsParagraphs(QByteArray& out, QByteArrayView text)
{
    out.append("<text:p>");
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // A carriage return followed by a line feed is one break. Counted as two, it would put
            // an empty paragraph between the lines.
            i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            out.append("</text:p><text:p>");
            continue;
        }
        if (c == '\t') {
            out.append("<text:tab/>");
            ++i;
            continue;
        }
        if (c == ' ') {
            qsizetype run = 0;
            while (i + run < text.size() && text[i + run] == ' ')
                ++run;
            // A blank at the start of a paragraph would be dropped on reading, so there the whole
            // run goes into the element. Three blanks between words become one plain blank and a
            // text:s with count 2; three at the start of a line become a text:s with count 3.
            const bool first = i == 0 || text[i - 1] == '\n' || text[i - 1] == '\r';
            qsizetype kept = first ? 0 : 1;
            if (kept)
                out.append(' ');
            if (run > kept)
                out.append("<text:s text:c=\"" + QByteArray::number(run - kept) + "\"/>");
            i += run;
            continue;
        }
        // Takes the ordinary characters up to the next blank, tab or break in one go. The
        // character at i is none of these, so j ends at least one further and the outer loop moves
        // on.
        qsizetype j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n' && text[j] != '\t' &&
               text[j] != ' ')
            ++j;
        appendXmlText(out, text.sliced(i, j - i));
        i = j;
    }
    out.append("</text:p>");
}

// Leaves office:document-content and office:automatic-styles open: writeOds adds the column
// styles, closes the styles and later the document. The date style N1 shows the same form as
// dateText, so a cell looks alike before and after a program formats it anew.
const char OdsHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
    "office:version=\"1.2\"><office:automatic-styles>"
    "<number:date-style style:name=\"N1\"><number:day number:style=\"long\"/>"
    "<number:text>.</number:text><number:month number:style=\"long\"/>"
    "<number:text>.</number:text><number:year number:style=\"long\"/></number:date-style>"
    "<style:style style:name=\"ceDate\" style:family=\"table-cell\" "
    "style:data-style-name=\"N1\"/>"
    "<style:style style:name=\"ceHead\" style:family=\"table-cell\">"
    "<style:text-properties fo:font-weight=\"bold\"/></style:style>";

// Names the parts that writeOds packs beside the mimetype and this manifest itself; a further part
// needs an entry here too.
const char OdsManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"settings.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>";

// The heading row stays in view: the window is split below it.
QByteArray odsSettings(const QByteArray& sheetName)
{
    // The settings find their sheet by its name, so this must match table:name in content.xml.
    // writeOds passes the same bytes to both places, and both are escaped by appendXmlText.
    QByteArray escaped;
    appendXmlText(escaped, sheetName);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-settings "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" "
           "office:version=\"1.2\"><office:settings>"
           "<config:config-item-set config:name=\"ooo:view-settings\">"
           "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
           "<config:config-item config:name=\"ViewId\" "
           "config:type=\"string\">view1</config:config-item>"
           "<config:config-item-map-named config:name=\"Tables\">"
           "<config:config-item-map-entry config:name=\"" +
           escaped +
           "\">"
           "<config:config-item config:name=\"VerticalSplitMode\" "
           "config:type=\"short\">2</config:config-item>"
           "<config:config-item config:name=\"VerticalSplitPosition\" "
           "config:type=\"int\">1</config:config-item>"
           "<config:config-item config:name=\"ActiveSplitRange\" "
           "config:type=\"short\">2</config:config-item>"
           "<config:config-item config:name=\"PositionBottom\" "
           "config:type=\"int\">1</config:config-item>"
           "</config:config-item-map-entry></config:config-item-map-named>"
           "</config:config-item-map-entry></config:config-item-map-indexed>"
           "</config:config-item-set></office:settings></office:document-settings>";
}

// Writes one complete entry. A zip takes one open entry at a time, so each has to be closed before
// the next call; stored selects method 0, which leaves the data unpacked.
bool writeEntry(QuaZip& zip, const QString& name, const QByteArray& data, bool stored)
{
    QuaZipFile entry(&zip);
    QuaZipNewInfo info(name);
    info.dateTime = QDateTime::currentDateTime();
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, stored ? 0 : Z_DEFLATED,
                    stored ? 0 : Z_DEFAULT_COMPRESSION))
        return false;
    const bool written = entry.write(data) == data.size();
    // Packed data may be written out as late as on closing, so the zip's error is asked after it
    // and counts like a short write.
    entry.close();
    return written && entry.getZipError() == ZIP_OK;
}

// Goes through the source twice, to measure and to write, so both passes must give the same rows.
// The whole of content.xml is held in memory, which grows with the table, unlike in writeXlsx.
QString writeOds(const QString& path, const QString& sheetName, SheetSource& source,
                 const OutputMode& mode, GeneratedFile::Durability durability)
{
    const QStringList headings = source.headings();
    std::vector<OutCell> cells;
    // The widths come first in the file: one pass to measure them.
    std::vector<qsizetype> widths(size_t(headings.size()), 0);
    for (qsizetype c = 0; c < headings.size(); ++c)
        widths[size_t(c)] = headings.at(c).size();
    for (qsizetype r = 0; r < source.rowCount(); ++r) {
        source.cells(r, cells);
        // Cells beyond the last heading have no column style to widen, so they are not measured.
        for (size_t c = 0; c < cells.size() && c < widths.size(); ++c)
            widths[c] =
                std::max(widths[c], cells[c].date.isValid() ? 10 : charCount(cells[c].utf8));
    }
    QByteArray content(OdsHead);
    // One style for each column, co0, co1 and so on, used below in the same order. A column whose
    // longest text has 10 characters gets the width 12, and 12 times 0.19 makes 2.28 cm.
    for (size_t c = 0; c < widths.size(); ++c)
        content += "<style:style style:name=\"co" + QByteArray::number(qulonglong(c)) +
                   "\" style:family=\"table-column\"><style:table-column-properties "
                   "style:column-width=\"" +
                   QByteArray::number(widthFor(widths[c]) * 0.19, 'f', 2) + "cm\"/></style:style>";
    const QByteArray name = sheetName.toUtf8();
    content += "</office:automatic-styles><office:body><office:spreadsheet><table:table "
               "table:name=\"";
    appendXmlText(content, name);
    content += "\">";
    for (size_t c = 0; c < widths.size(); ++c)
        content += "<table:table-column table:style-name=\"co" + QByteArray::number(qulonglong(c)) +
                   "\"/>";
    // Marks the heading as a row to be repeated at the top of printed pages.
    content += "<table:table-header-rows><table:table-row>";
    for (const QString& h : headings) {
        content += "<table:table-cell table:style-name=\"ceHead\" office:value-type=\"string\">";
        appendOdsParagraphs(content, h.toUtf8());
        content += "</table:table-cell>";
    }
    content += "</table:table-row></table:table-header-rows>";
    for (qsizetype r = 0; r < source.rowCount(); ++r) {
        source.cells(r, cells);
        content += "<table:table-row>";
        for (const OutCell& cell : cells) {
            // The attribute holds the value in ISO form, with which programs calculate and sort;
            // the paragraph holds the text as shown.
            if (cell.date.isValid()) {
                content += "<table:table-cell table:style-name=\"ceDate\" "
                           "office:value-type=\"date\" office:date-value=\"" +
                           cell.date.toString(Qt::ISODate).toLatin1() + "\"><text:p>" +
                           dateText(cell.date).toLatin1() + "</text:p></table:table-cell>";
            } else if (cell.utf8.isEmpty()) {
                // Cells have no address in this format but count from the left, so an empty one
                // must be written too, or the cells after it would move one column over.
                content += "<table:table-cell/>";
            } else {
                content += "<table:table-cell office:value-type=\"string\">";
                appendOdsParagraphs(content, cell.utf8);
                content += "</table:table-cell>";
            }
        }
        content += "</table:table-row>";
    }
    content += "</table:table></office:spreadsheet></office:body></office:document-content>";

    GeneratedFile file(path, mode, durability);
    if (QString error = file.openNew(); !error.isEmpty())
        return error;
    bool written = false;
    {
        // Lives in a scope of its own, so that QuaZip is done with the file before it is committed
        // or cancelled.
        QuaZip zip(&file);
        zip.setAutoClose(false); // the generated file is committed, not closed
        if (zip.open(QuaZip::mdCreate)) {
            // The kind of the file comes first and unpacked, so that it can be told at a glance.
            written =
                writeEntry(zip, QStringLiteral("mimetype"),
                           "application/vnd.oasis.opendocument.spreadsheet", true) &&
                writeEntry(zip, QStringLiteral("META-INF/manifest.xml"), OdsManifest, false) &&
                writeEntry(zip, QStringLiteral("content.xml"), content, false) &&
                writeEntry(zip, QStringLiteral("settings.xml"), odsSettings(name), false);
            // Closing writes the zip's central directory, without which the archive cannot be
            // read, so an error here fails the table as well.
            zip.close();
            written = written && zip.getZipError() == ZIP_OK;
        }
    }
    if (!written) {
        // Fetched before the writing is cancelled. The zip may fail without an error on the file
        // itself, and then the general wording below is used.
        const QString reason = file.errorString();
        file.cancelWriting();
        return cannotWriteMessage(path,
                                  reason.isEmpty() ? QStringLiteral("архив не записан") : reason);
    }
    return file.commit();
}

} // namespace

QString tableSaveFilter()
{
    return QStringLiteral("Книга Excel|*.xlsx|Таблица OpenDocument|*.ods|Текст CSV|*.csv");
}

// Has to agree with the branches of writeTable. Unlike in the reader, .xls is not among them.
bool isWritableTableName(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == u"xlsx" || ext == u"ods" || ext == u"csv";
}

// The extension alone picks the format, and an unknown one is refused before any file is touched.
// The sheet name is not passed on for CSV, which has no place for it.
QString writeTable(const QString& path, const QString& sheetName, SheetSource& source,
                   const OutputMode& mode, GeneratedFile::Durability durability)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"xlsx")
        return writeXlsx(path, sheetName, source, mode, durability);
    if (ext == u"ods")
        return writeOds(path, sheetName, source, mode, durability);
    if (ext == u"csv")
        return writeCsv(path, source, mode, durability);
    return cannotWriteMessage(path, QStringLiteral("таблица пишется в файл .xlsx, .ods или .csv"));
}

} // namespace veritan
