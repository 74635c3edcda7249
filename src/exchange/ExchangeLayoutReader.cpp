#include "exchange/ExchangeLayoutReader.h"

#include "core/Parallel.h"
#include "core/WorkPieces.h"
#include "exchange/ExchangeFileParts.h"
#include "exchange/ExchangeJoints.h"
#include "exchange/ExchangeRecordSink.h"
#include "exchange/XmlExchange.h"
#include "io/Cp1251.h"
#include "reference/Classifiers.h"

#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veritan {
namespace {

// Files in the very layout the export writes (its declaration, one element per line, CR LF)
// are read straight from their Windows-1251 bytes. Anything this reader is not sure to read
// exactly as the general reader would (other bytes or references, another layout, texts a
// record cannot carry) makes it give up, and the file is read by the general reader instead.
//
// The documents follow one another without anything between them, and a line end stands
// nowhere inside a document's texts (control characters make the reader give up), so a line
// that begins a document begins one wherever it is met. The file is cut into parts at such
// lines, the parts are read on every core, each into a sink of its own, and the sinks are joined
// in order: the same lines and warnings as one reader from start to end would give.
class LayoutChunk
{
public:
    // Bytes past the end of a part that the reader may load (and never takes as text).
    static constexpr qsizetype Slack = 64;

    explicit LayoutChunk(RecordSink& sink) : m_sink(sink) {}

    // Whether the part holds whole documents and nothing else. Slack bytes must be readable
    // behind it.
    bool read(QByteArrayView part)
    {
        const char* p = part.data();
        const char* const end = p + part.size();
        while (p != end) {
            const char* const start = p;
            if (fastRecord(p, end))
                continue;
            p = start;
            if (record(p, end) != Parse::Done)
                return false;
        }
        return true;
    }

private:
    enum class Parse { Done, Short, Bad };

    // The common document, read sixteen bytes at a time: every text of plain bytes only (see
    // ByteClasses), every tag where the export puts it, the document wholly within the part.
    // False, with nothing taken, for anything else: record() then reads it byte by byte.
    bool fastRecord(const char*& from, const char* const end)
    {
#if defined(__SSE2__)
        static const ByteClasses classes;
        if (!classes.wide)
            return false;
        const ExchangeJoints& joints = exchangeJoints();
        const char* p = from;
        char* out = m_fast.get();
        char* const outEnd = out + FastRoom - 2 * Slack;
        int ids[3] = {};
        QByteArrayView names[3];
        for (int k = 0; k < FieldCount; ++k) {
            if (!jointAt(p, joints, k))
                return false;
            p += joints.size[k];
            const qsizetype n = plainRun(p, k == RegNum);
            if (n < 0 || p + n > end || outEnd - out < n + 16)
                return false;
            if (k != RegNum)
                *out++ = FieldSeparator;
            if (isStoredAsText(k)) {
                copyRun(out, p, n);
                out += n;
            } else {
                const int which = k == Level ? 0 : k == DocType ? 1 : 2;
                names[which] = QByteArrayView(p, n);
                ids[which] = nameId(which, names[which]);
                const auto [last, ec] = std::to_chars(out, out + 12, ids[which]);
                out = last;
            }
            p += n;
        }
        if (!jointAt(p, joints, FieldCount) || p + joints.size[FieldCount] > end)
            return false;
        p += joints.size[FieldCount];
        // Unknown names are warned about only once the document has been read whole.
        if (ids[0] < 0)
            m_sink.warnings.append(Classifiers::unknownLevelMessage(cp1251::decode(names[0])));
        if (ids[1] < 0)
            m_sink.warnings.append(Classifiers::unknownDocTypeMessage(cp1251::decode(names[1])));
        m_sink.lines.append(QByteArray(m_fast.get(), out - m_fast.get()));
        from = p;
        return true;
#else
        Q_UNUSED(from);
        Q_UNUSED(end);
        return false;
#endif
    }

#if defined(__SSE2__)
    static __m128i load16(const char* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    // Whether joint k stands at p (32 bytes from p on are read).
    static bool jointAt(const char* p, const ExchangeJoints& joints, int k)
    {
        const char* joint = joints.text[k];
        const unsigned same =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(p), load16(joint)))) |
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(p + 16), load16(joint + 16)))) << 16;
        const unsigned wanted = joints.size[k] >= 32 ? ~0u : (1u << joints.size[k]) - 1;
        return (same & wanted) == wanted;
    }

    // The length of the text from p on up to the '<' of the next tag (the closing quote of the
    // RegNum attribute), when every byte before it is copied as it is; else -1.
    static qsizetype plainRun(const char* p, bool attribute)
    {
        const __m128i tab = _mm_set1_epi8('\t');
        const char end = attribute ? '"' : '<';
        for (qsizetype i = 0; i < 4096; i += 16) {
            const __m128i c = load16(p + i);
            // Control characters (the tab only in the attribute), '&', '<', '>' in element text,
            // '"' in the attribute, 0x7F and 0x98.
            __m128i stop = _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(0x1F)), c);
            if (!attribute)
                stop = _mm_andnot_si128(_mm_cmpeq_epi8(c, tab), stop);
            stop = _mm_or_si128(stop, _mm_cmpeq_epi8(c, _mm_set1_epi8('&')));
            stop = _mm_or_si128(stop, _mm_cmpeq_epi8(c, _mm_set1_epi8('<')));
            stop = _mm_or_si128(stop, _mm_cmpeq_epi8(c, _mm_set1_epi8(attribute ? '"' : '>')));
            stop = _mm_or_si128(stop, _mm_cmpeq_epi8(c, _mm_set1_epi8(0x7F)));
            stop = _mm_or_si128(stop, _mm_cmpeq_epi8(c, _mm_set1_epi8(char(0x98))));
            if (const unsigned mask = unsigned(_mm_movemask_epi8(stop))) {
                const qsizetype at = i + __builtin_ctz(mask);
                return p[at] == end ? at : -1;
            }
        }
        return -1;
    }

    // Copies n bytes sixteen at a time; both sides have room for the bytes up to the next
    // multiple of sixteen.
    static void copyRun(char* to, const char* from, qsizetype n)
    {
        for (qsizetype i = 0; i < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), load16(from + i));
    }
#endif

    // The classifier position or id of a level, type or institution name. The names a part
    // has met are kept with their answers, each in a place picked by its length and first and
    // last bytes (a classifier has few names), and compared whole there.
    int nameId(int which, QByteArrayView name)
    {
        const qsizetype n = name.size();
        quint64 first = 0, last = 0;
        if (n >= 8) {
            std::memcpy(&first, name.data(), 8);
            std::memcpy(&last, name.data() + n - 8, 8);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                first |= quint64(uchar(name[i])) << (8 * i);
        }
        const quint64 h = (first * 0x9E3779B97F4A7C15ULL) ^ (last * 0xC2B2AE3D27D4EB4FULL) ^
                          quint64(n) ^ quint64(which) << 56;
        KnownName& known = m_knownNames[size_t(h >> 58)];
        if (known.valid && known.kind == which && qsizetype(known.name.size()) == n &&
            std::memcmp(known.name.data(), name.data(), size_t(n)) == 0)
            return known.id;
        known.id = which == 0   ? m_sink.levelIndex(name)
                   : which == 1 ? m_sink.docTypeIndex(name)
                                : m_sink.schoolId(name);
        known.name.assign(name.data(), size_t(n));
        known.kind = which;
        known.valid = true;
        return known.id;
    }

    static Parse take(const char*& p, const char* end, QByteArrayView literal)
    {
        if (end - p < literal.size())
            return Parse::Short;
        if (std::memcmp(p, literal.data(), size_t(literal.size())) != 0)
            return Parse::Bad;
        p += literal.size();
        return Parse::Done;
    }

    // One document from p on; p is left after it.
    Parse record(const char*& p, const char* const end)
    {
        static const Layout layout;
        m_line.clear();
        Parse step;
        if ((step = take(p, end, "  <diplom RegNum=\"")) != Parse::Done)
            return step;
        if ((step = text(p, end, true, m_line)) != Parse::Done)
            return step;
        if ((step = take(p, end, "\">\r\n")) != Parse::Done)
            return step;
        for (int k = Level; k < FieldCount; ++k) {
            if ((step = take(p, end, layout.open[k])) != Parse::Done)
                return step;
            m_line.push_back(FieldSeparator);
            if (isStoredAsText(k)) {
                if ((step = text(p, end, false, m_line)) != Parse::Done)
                    return step;
            } else {
                std::string& name = m_names[k == Level ? 0 : k == DocType ? 1 : 2];
                name.clear();
                if ((step = text(p, end, false, name)) != Parse::Done)
                    return step;
                const QByteArrayView bytes(name.data(), qsizetype(name.size()));
                const int id = k == Level     ? m_sink.levelIndex(bytes)
                               : k == DocType ? m_sink.docTypeIndex(bytes)
                                              : m_sink.schoolId(bytes);
                m_ids[k == Level ? 0 : k == DocType ? 1 : 2] = id;
                appendNumber(id);
            }
            if ((step = take(p, end, layout.close[k])) != Parse::Done)
                return step;
        }
        if ((step = take(p, end, "  </diplom>\r\n")) != Parse::Done)
            return step;
        // Unknown names are warned about only once the document has been read whole.
        if (m_ids[0] < 0)
            m_sink.warnings.append(Classifiers::unknownLevelMessage(decoded(m_names[0])));
        if (m_ids[1] < 0)
            m_sink.warnings.append(Classifiers::unknownDocTypeMessage(decoded(m_names[1])));
        m_sink.lines.append(QByteArray(m_line.data(), qsizetype(m_line.size())));
        return Parse::Done;
    }

    static QString decoded(const std::string& bytes)
    {
        return cp1251::decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    }

    void appendNumber(int n)
    {
        char digits[12];
        const auto [last, ec] = std::to_chars(digits, digits + sizeof digits, n);
        m_line.append(digits, last - digits);
    }

    // Character data up to the next tag, or the RegNum attribute value up to its quote, into
    // out; p is left at the '<' or the quote. Bad for anything the general reader might read
    // otherwise or refuse, and for texts a record line cannot carry.
    static Parse text(const char*& p, const char* end, bool attribute, std::string& out)
    {
        static const ByteClasses classes;
        const bool* plain = attribute ? classes.attribute : classes.text;
        const char* const start = p;
        for (;;) {
            const char* run = p;
            p = skipPlain(p, end, classes);
            while (p != end && plain[uchar(*p)])
                ++p;
            out.append(run, size_t(p - run));
            if (p == end)
                return Parse::Short;
            const char c = *p;
            if (c == (attribute ? '"' : '<'))
                return Parse::Done;
            if (c == '>' && !attribute) {
                // "]]>" may not stand in character data.
                if (p - start >= 2 && p[-1] == ']' && p[-2] == ']')
                    return Parse::Bad;
                out.push_back('>');
                ++p;
                continue;
            }
            if (c != '&')
                return Parse::Bad;
            constexpr qsizetype RefMax = 12;
            const char* semicolon = static_cast<const char*>(
                std::memchr(p, ';', size_t(std::min<qsizetype>(end - p, RefMax))));
            if (!semicolon)
                return end - p < RefMax ? Parse::Short : Parse::Bad;
            const QByteArrayView ref(p + 1, semicolon - p - 1);
            p = semicolon + 1;
            if (ref == "amp")
                out.push_back('&');
            else if (ref == "lt")
                out.push_back('<');
            else if (ref == "gt")
                out.push_back('>');
            else if (ref == "quot")
                out.push_back('"');
            else if (ref == "apos")
                out.push_back('\'');
            else if (const int b = characterReference(ref); b >= 0)
                out.push_back(char(b));
            else
                return Parse::Bad;
        }
    }

    // The byte of a character reference ("#65", "#x41") whose character a record can carry
    // as it is, or -1.
    static int characterReference(QByteArrayView ref)
    {
        if (ref.size() < 2 || ref[0] != '#')
            return -1;
        const bool hex = ref[1] == 'x';
        const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > 6)
            return -1;
        unsigned code = 0;
        for (const char ch : digits) {
            unsigned d;
            if (ch >= '0' && ch <= '9')
                d = unsigned(ch - '0');
            else if (hex && ch >= 'a' && ch <= 'f')
                d = unsigned(ch - 'a' + 10);
            else if (hex && ch >= 'A' && ch <= 'F')
                d = unsigned(ch - 'A' + 10);
            else
                return -1;
            code = code * (hex ? 16 : 10) + d;
        }
        if (code != '\t' && (code < 0x20 || (code >= 0x7F && code < 0xA0) || code > 0xFFFD))
            return -1;
        const QChar ch{char16_t(code)};
        if (ch.isSurrogate() || !cp1251::canEncode(ch))
            return -1;
        return uchar(cp1251::encode(QStringView(&ch, 1)).at(0));
    }

    // Bytes copied as they are: those that stand for one character the general reader reads
    // and the code page gives back as the same byte.
    struct ByteClasses
    {
        bool text[256] = {};
        bool attribute[256] = {};
        // Whether every byte but the control characters, & < > " and 0x7F and 0x98 is copied as
        // it is, so that runs of them can be passed over sixteen at a time.
        bool wide = true;
        ByteClasses()
        {
            for (int b = 0x20; b < 0x100; ++b) {
                const char byte = char(b);
                const QString decoded = cp1251::decode(QByteArrayView(&byte, 1));
                const char16_t u = decoded.at(0).unicode();
                if ((u < 0x7F || u >= 0xA0) && cp1251::canEncode(decoded.at(0)) &&
                    uchar(cp1251::encode(decoded).at(0)) == b)
                    text[b] = attribute[b] = true;
            }
            for (const uchar c : {uchar('&'), uchar('<'), uchar('>')})
                text[c] = attribute[c] = false;
            attribute[uchar('>')] = true;
            attribute[uchar('"')] = false;
            text[uchar('\t')] = true; // kept in element text; attribute values make it a blank
            for (int b = 0x20; b < 0x100; ++b)
                if (!isWideStop(uchar(b)) && !(text[b] && attribute[b]))
                    wide = false;
        }
        static bool isWideStop(uchar c)
        {
            return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == 0x7F ||
                   c == 0x98;
        }
    };

    // Passes over whole blocks of sixteen bytes that are all copied as they are.
    static const char* skipPlain(const char* p, const char* end, const ByteClasses& classes)
    {
#if defined(__SSE2__)
        if (!classes.wide)
            return p;
        const __m128i control = _mm_set1_epi8(0x1F);
        const __m128i stops[] = {_mm_set1_epi8('&'),  _mm_set1_epi8('<'),
                                 _mm_set1_epi8('>'),  _mm_set1_epi8('"'),
                                 _mm_set1_epi8(0x7F), _mm_set1_epi8(char(0x98))};
        for (; end - p >= 16; p += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i hit = _mm_cmpeq_epi8(_mm_min_epu8(c, control), c);
            for (const __m128i& stop : stops)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(c, stop));
            if (_mm_movemask_epi8(hit))
                break;
        }
#else
        Q_UNUSED(classes);
        Q_UNUSED(end);
#endif
        return p;
    }

    // The tags of the record fields as the export writes them.
    struct Layout
    {
        QByteArray open[FieldCount];
        QByteArray close[FieldCount];
        Layout()
        {
            for (int k = Level; k < FieldCount; ++k) {
                const QByteArray name(ExchangeElementNames[k]);
                open[k] = (k == Surname ? "   <" : "    <") + name + ">";
                close[k] = "</" + name + ">\r\n";
            }
        }
    };

    struct KnownName
    {
        std::string name;
        int kind = 0; // level, type, institution
        int id = 0;
        bool valid = false;
    };
    // The fast reading's line, with room for the copies sixteen bytes at a time; a longer
    // document is read byte by byte.
    static constexpr qsizetype FastRoom = qsizetype(64) << 10;

    RecordSink& m_sink;
    std::string m_line;
    std::string m_names[3]; // level, type, institution
    int m_ids[3] = {};
    KnownName m_knownNames[64];
    std::unique_ptr<char[]> m_fast{new char[size_t(FastRoom)]};
};

} // namespace

bool readExportLayout(QIODevice& file, RecordSink& sink)
{
    using namespace exchangeparts;
    static constexpr QByteArrayView prolog =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n";
    static constexpr QByteArrayView rootEnd = "</diploms>\r\n";
    const FileBytes bytes(file);
    const qint64 size = bytes.size();
    QByteArray edge;
    if (size < prolog.size() + rootEnd.size() || !bytes.read(0, prolog.size(), edge) ||
        edge != prolog || !bytes.read(size - rootEnd.size(), rootEnd.size(), edge) ||
        edge != rootEnd)
        return false;
    const qint64 begin = prolog.size(), end = size - rootEnd.size();
    const qsizetype partBytes = Pieces(qsizetype(end - begin), ExchangeFilePieces).largest();
    const std::optional<QList<Part>> parts =
        cutAtDocuments(bytes, begin, end, qMax<qsizetype>(1, partBytes));
    if (!parts)
        return false;

    std::vector<std::unique_ptr<RecordSink>> sinks(static_cast<size_t>(parts->size()));
    std::atomic<bool> failed{false};
    BufferPool buffers;
    runParallel(parts->size(), [&](qsizetype i) {
        if (failed.load(std::memory_order_relaxed))
            return;
        const Part& part = parts->at(i);
        auto partSink = std::make_unique<RecordSink>(sink.classifiers());
        std::unique_ptr<QByteArray> buffer = buffers.take();
        if (!bytes.read(part.offset, part.size, *buffer, LayoutChunk::Slack) ||
            !LayoutChunk(*partSink).read(*buffer))
            failed.store(true);
        buffers.give(std::move(buffer));
        sinks[size_t(i)] = std::move(partSink);
    });
    if (failed.load())
        return false;
    qsizetype lines = 0;
    for (const auto& part : sinks)
        lines += part->lines.size();
    sink.lines.reserve(sink.lines.size() + lines);
    for (const auto& part : sinks) {
        sink.lines.append(std::move(part->lines));
        sink.warnings.append(std::move(part->warnings));
    }
    return true;
}

} // namespace veritan
