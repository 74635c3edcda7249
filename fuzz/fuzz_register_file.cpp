// Every line of a register file that is not empty and does not begin with "<" is a record and
// comes back byte for byte (lines end at CR LF, LF or a lone CR); the register written from them
// reads back the same.
#include "FuzzSupport.h"

#include "register/RegisterFile.h"

using namespace veritan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzz::writeInput(data, size, QStringLiteral("input.diplom"));
    const ReadRegisterResult read = readRegisterFile(path);
    // A file whose record text stands only in lines the reader skips is refused, not opened
    // empty; everything else reads.
    if (!read.error.isEmpty()) {
        bool skippedText = false;
        bool records = false;
        for (const QByteArray& line : fuzz::plainLines(bytes)) {
            skippedText = skippedText || (line.startsWith('<') && line.contains('\x0f'));
            records = records || (!line.isEmpty() && !line.startsWith('<'));
        }
        fuzz::check(skippedText && !records, "a readable register file reads", read.error);
        return 0;
    }

    QList<QByteArray> expected;
    for (const QByteArray& line : fuzz::plainLines(bytes))
        if (!line.isEmpty() && !line.startsWith('<'))
            expected.append(line);
    fuzz::check(read.lines == expected, "every record line comes back byte for byte",
                QString::number(read.lines.size()) + u'/' + QString::number(expected.size()));

    const QString copy = fuzz::scratchPath(QStringLiteral("copy.diplom"));
    const QString written = writeRegisterFile(copy, read.lines);
    fuzz::check(written.isEmpty(), "the register is written", written);
    const ReadRegisterResult again = readRegisterFile(copy);
    fuzz::check(again.error.isEmpty() && again.lines == read.lines,
                "a saved register reads back the same records", again.error);
    return 0;
}
