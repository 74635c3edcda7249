/*
 * Reads a run of sheet rows from raw bytes in one forward pass, with no element tree and no
 * namespaces. scanSheetRows drives a Scanner, whose take methods each consume one piece of syntax
 * at the cursor, and reports rows and cells through the callbacks as it meets them. Anything
 * unexpected returns false at once, up through every level, and no attempt is made to recover.
 * Since callbacks may already have run by then, the caller must be able to discard what they
 * gathered.
 */
#include "table/SheetRowScanner.h"

#include "table/TableData.h"

#include <QStringDecoder>

namespace veritan {
namespace {

// A cursor over bytes it does not own; the data must stay alive while the scanner, or a view taken
// from it, is in use.
class Scanner
{
public:
    explicit Scanner(QByteArrayView data) : m_p(data.data()), m_end(data.data() + data.size()) {}

    bool atEnd() const { return m_p >= m_end; }
    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // Takes "<name" followed by a blank, ">" or "/".
    bool takeOpen(QByteArrayView name)
    {
        // The byte after the name is tested too, so that "c" does not match "<cols>", and is left
        // for takeAttributes to read. On a mismatch the cursor stays put, which lets the caller
        // try one name after another.
        const qsizetype n = name.size();
        if (m_end - m_p < n + 2 || m_p[0] != '<' || QByteArrayView(m_p + 1, n) != name)
            return false;
        const char after = m_p[n + 1];
        if (after != ' ' && after != '>' && after != '/' && after != '\t' && after != '\n' &&
            after != '\r')
            return false;
        m_p += n + 1;
        return true;
    }
    bool takeClose(QByteArrayView name)
    {
        const qsizetype n = name.size();
        if (m_end - m_p < n + 3 || m_p[0] != '<' || m_p[1] != '/' ||
            QByteArrayView(m_p + 2, n) != name)
            return false;
        m_p += n + 2;
        skipBlanks();
        if (m_p >= m_end || *m_p != '>')
            return false;
        ++m_p;
        return true;
    }
    // The attributes up to the end of the start tag; false on anything unexpected. selfClosed
    // tells "/>".
    template <typename OnAttribute> bool takeAttributes(bool& selfClosed, OnAttribute on)
    {
        for (;;) {
            skipBlanks();
            if (m_p >= m_end)
                return false;
            if (*m_p == '>') {
                ++m_p;
                selfClosed = false;
                return true;
            }
            if (*m_p == '/') {
                if (m_p + 1 >= m_end || m_p[1] != '>')
                    return false;
                m_p += 2;
                selfClosed = true;
                return true;
            }
            const char* name = m_p;
            while (m_p < m_end && *m_p != '=' && *m_p != ' ' && *m_p != '>' && *m_p != '/')
                ++m_p;
            const QByteArrayView attr(name, m_p - name);
            skipBlanks();
            if (m_p >= m_end || *m_p != '=')
                return false;
            ++m_p;
            skipBlanks();
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return false;
            const char quote = *m_p++;
            const char* value = m_p;
            while (m_p < m_end && *m_p != quote) {
                if (*m_p == '<' || *m_p == '&')
                    return false; // left to the general reader
                ++m_p;
            }
            if (m_p >= m_end)
                return false;
            // The value is passed on undecoded, as a view into the piece. That is enough because a
            // value with a reference in it was refused above.
            on(attr, QByteArrayView(value, m_p - value));
            ++m_p;
        }
    }
    // The text up to the next "<", decoded; false when it holds a reference the plain form
    // lacks or bytes that are no UTF-8.
    bool takeText(QString& out)
    {
        // The first pass finds where the text ends and what it holds. Text without references or
        // carriage returns is converted straight from the piece; only the rest is rebuilt byte by
        // byte. Stopping at "<" also means that a comment or CDATA section ends the text, and the
        // end tag the caller then expects is not found.
        const char* begin = m_p;
        bool ascii = true, references = false;
        while (m_p < m_end && *m_p != '<') {
            const uchar c = uchar(*m_p);
            if (c >= 0x80)
                ascii = false;
            else if (c == '&' || c == '\r')
                references = true;
            else if (c < 0x20 && c != '\t' && c != '\n')
                return false; // no character XML allows
            ++m_p;
        }
        const QByteArrayView raw(begin, m_p - begin);
        if (!references) {
            if (ascii) {
                // For pure ASCII, Latin-1 and UTF-8 give the same text, and Latin-1 needs no
                // validation.
                out = QString::fromLatin1(raw);
                return true;
            }
            // A U+FEFF at the text's start is a character of it, as XML reads it.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            out = decoder.decode(raw);
            return !decoder.hasError();
        }
        QByteArray bytes;
        bytes.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '\r') {
                // Line ends are read as line feeds, as XML reads them.
                bytes.append('\n');
                // "\r\n" becomes one line feed, and so does a lone "\r". A carriage return written
                // as "&#13;" is kept, as it is decoded further down.
                if (i + 1 < raw.size() && raw[i + 1] == '\n')
                    ++i;
                continue;
            }
            if (c != '&') {
                bytes.append(c);
                continue;
            }
            const qsizetype semi = raw.indexOf(';', i);
            if (semi < 0)
                return false;
            const QByteArrayView entity = raw.sliced(i + 1, semi - i - 1);
            if (entity == "lt")
                bytes.append('<');
            else if (entity == "gt")
                bytes.append('>');
            else if (entity == "amp")
                bytes.append('&');
            else if (entity == "quot")
                bytes.append('"');
            else if (entity == "apos")
                bytes.append('\'');
            else if (entity.startsWith('#')) {
                bool ok = false;
                // For "&#x41;" the entity is "#x41", and "41" read in base 16 gives "A"; "&#65;"
                // gives the same in base 10.
                const uint code = entity.startsWith("#x")
                                      ? entity.sliced(2).toByteArray().toUInt(&ok, 16)
                                      : entity.sliced(1).toByteArray().toUInt(&ok, 10);
                // Refuses numbers that XML allows no character for: zero, most control codes,
                // surrogates, and those past the end of Unicode.
                if (!ok || code == 0 || code > 0x10FFFF ||
                    (code < 0x20 && code != 9 && code != 10 && code != 13) ||
                    (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
                    return false;
                const char32_t ch = char32_t(code);
                bytes.append(QString::fromUcs4(&ch, 1).toUtf8());
            } else {
                return false;
            }
            // Goes on after the semicolon, so a decoded "&amp;" is not read again: "&amp;lt;"
            // gives "&lt;" and not "<".
            i = semi;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        out = decoder.decode(bytes);
        return !decoder.hasError();
    }
    // Skips "<?...?>"-free content of an element whose start tag was taken, up to its end tag.
    bool skipTo(QByteArrayView closeName)
    {
        QString ignored;
        for (;;) {
            // The text is thrown away but still checked, so a formula with a bad reference refuses
            // the piece.
            if (!takeText(ignored))
                return false;
            if (takeClose(closeName))
                return true;
            return false; // an element inside: left to the general reader
        }
    }

private:
    // The next byte to read. It never passes m_end, and each look ahead is checked against m_end
    // first.
    const char* m_p;
    const char* m_end;
};

// A number of decimal digits only, or -1. Nine digits at most keep the result within int, so no
// overflow test is needed in the loop.
int parseCount(QByteArrayView text)
{
    int n = 0;
    if (text.isEmpty() || text.size() > 9)
        return -1;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A cell's column from its reference "BC12": the letters, checked to be followed by digits.
int referenceColumn(QByteArrayView ref)
{
    // Letters are digits in base 26 that run from 1 to 26: "BC12" gives 2 * 26 + 3 = 55, returned
    // as 54, since columns count from 0. Small letters, a missing row number and a column past the
    // limit give -1.
    int column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) {
        column = column * 26 + (ref[i] - 'A' + 1);
        if (column > TableMaxColumns)
            return -1;
    }
    if (i == 0 || i == ref.size())
        return -1;
    for (qsizetype j = i; j < ref.size(); ++j)
        if (ref[j] < '0' || ref[j] > '9')
            return -1;
    return column - 1;
}

} // namespace

bool scanSheetRows(QByteArrayView piece, const std::function<bool(qsizetype)>& onRow,
                   const std::function<void(const ScannedCell&)>& onCell)
{
    Scanner s(piece);
    qsizetype lastRow = 0;
    for (;;) {
        s.skipBlanks();
        if (s.atEnd())
            return true;
        if (!s.takeOpen("row"))
            return false;
        // Stays -1 when the row has no number, which the order test below then refuses.
        int number = -1;
        bool closed = false;
        // Attributes not named here, such as a row's height, are passed over.
        if (!s.takeAttributes(closed, [&](QByteArrayView name, QByteArrayView value) {
                if (name == "r")
                    number = parseCount(value);
            }))
            return false;
        // lastRow starts at 0, so this also refuses row 0 and a repeated number.
        if (number <= lastRow || number > 1048576)
            return false; // no number, or out of order: the general reader says so
        lastRow = number;
        if (!onRow(number))
            return false;
        if (closed)
            continue;
        // One before the first column, so that a first cell without a reference falls in column 0.
        int column = -1;
        for (;;) {
            s.skipBlanks();
            // A piece that is cut off inside a row ends up here with neither an end tag nor a cell
            // to take, and is refused; only the end between rows counts as success.
            if (s.takeClose("row"))
                break;
            if (!s.takeOpen("c"))
                return false;
            ScannedCell cell;
            QByteArrayView ref;
            bool cellClosed = false;
            if (!s.takeAttributes(cellClosed, [&](QByteArrayView name, QByteArrayView value) {
                    if (name == "r")
                        ref = value;
                    else if (name == "t")
                        cell.type = value;
                    else if (name == "s")
                        cell.style = parseCount(value);
                }))
                return false;
            // A cell without a reference follows the one before it. After A1 and a bare cell,
            // column is 1; "D1" then moves it to 3, and a "C1" after that is refused.
            cell.column = ref.isEmpty() ? column + 1 : referenceColumn(ref);
            // The -1 of a bad reference is never above column, so this test catches it as well. A
            // style that is no number is also -1.
            if (cell.column <= column || cell.style < 0)
                return false;
            column = cell.column;
            if (!cellClosed) {
                for (;;) {
                    s.skipBlanks();
                    if (s.takeClose("c"))
                        break;
                    bool childClosed = false;
                    const auto none = [](QByteArrayView, QByteArrayView) {};
                    if (s.takeOpen("v")) {
                        if (!s.takeAttributes(childClosed, none))
                            return false;
                        // Set for "<v/>" too: the cell then has a value, which is the empty text.
                        cell.hasValue = true;
                        if (!childClosed && (!s.takeText(cell.value) || !s.takeClose("v")))
                            return false;
                    } else if (s.takeOpen("f")) {
                        if (!s.takeAttributes(childClosed, none))
                            return false;
                        cell.hasFormula = true;
                        if (!childClosed && !s.skipTo("f"))
                            return false;
                    } else if (s.takeOpen("is")) {
                        if (!s.takeAttributes(childClosed, none))
                            return false;
                        cell.hasValue = cell.isInline = true;
                        if (childClosed)
                            continue;
                        // Exactly one <t> is taken here. Text made of formatted runs begins with
                        // another element and refuses the piece.
                        s.skipBlanks();
                        if (!s.takeOpen("t") || !s.takeAttributes(childClosed, none))
                            return false;
                        if (!childClosed && (!s.takeText(cell.value) || !s.takeClose("t")))
                            return false;
                        s.skipBlanks();
                        if (!s.takeClose("is"))
                            return false;
                    } else {
                        return false;
                    }
                }
            }
            // Called once the cell's end tag is read, so its fields are complete. Cells without
            // content are reported as well, with their style. The type is a view into the piece,
            // so a callback that keeps it must copy it or keep the piece alive.
            onCell(cell);
        }
    }
}

} // namespace veritan
