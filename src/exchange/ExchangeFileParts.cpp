/*
 * Cuts a byte range by jumping partBytes ahead and searching on from there for the next document
 * line, so a part overshoots partBytes rather than splitting a document.
 */
#include "exchange/ExchangeFileParts.h"

namespace veritan::exchangeparts {

std::optional<QList<Part>> cutAtDocuments(const FileBytes& bytes, qint64 begin, qint64 end,
                                          qsizetype partBytes)
{
    static constexpr QByteArrayView documentLine = "\r\n  <diplom RegNum=\"";
    constexpr qsizetype Window = qsizetype(64) << 10;
    QList<Part> parts;
    QByteArray window;
    while (end - begin > partBytes) {
        // The next document line from begin + partBytes on, looked for a window at a time.
        qint64 at = begin + partBytes;
        qint64 cut = -1;
        while (cut < 0 && end - at >= documentLine.size()) {
            const qsizetype n = qsizetype(qMin<qint64>(Window, end - at));
            if (!bytes.read(at, n, window))
                return std::nullopt;
            // A cut falls after the CR LF, which stays with the previous document. Windows overlap
            // by 19 bytes, one less than the 20 sought, so a line split between two is still
            // found.
            if (const qsizetype hit = QByteArrayView(window).indexOf(documentLine); hit >= 0)
                cut = at + hit + 2;
            else
                at += n - documentLine.size() + 1;
        }
        // No further document line: the rest becomes one part, whatever its size.
        if (cut < 0)
            break;
        parts.append({begin, qsizetype(cut - begin)});
        begin = cut;
    }
    parts.append({begin, qsizetype(end - begin)});
    return parts;
}

} // namespace veritan::exchangeparts
