// The XML exchange file: either record lines or a message naming the file, and a register read
// from it exports and reads back to the same lines.
#include "FuzzSupport.h"

#include "io/Cp1251.h"
#include "register/DocumentRecord.h"
#include "exchange/XmlExchange.h"

#include <QBuffer>
#include <QFile>

using namespace veritan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Classifiers& classifiers = fuzz::sampleClassifiers();
    SilentOperator op;
    const QString path = fuzz::writeInput(data, size, QStringLiteral("input.xml"));
    const ReadXmlResult read = readExchangeFile(path, classifiers, op);
    if (!read.error.isEmpty()) {
        fuzz::check(read.lines.isEmpty(), "a faulty exchange file opens nothing");
        fuzz::check(fuzz::isOperatorMessage(read.error, path),
                    "a faulty exchange file is named in a Russian message", read.error);
        return 0;
    }
    for (const QByteArray& line : read.lines) {
        fuzz::check(!line.contains('\n') && !line.contains('\r'), "a record line is one line");
        fuzz::check(line.count(FieldSeparator) == FieldCount - 1,
                    "a record line has sixteen fields");
        const RecordFields f = splitRecord(line);
        for (int k : {Level, DocType, School})
            fuzz::check(parseInt(f[k]).has_value(), "positions and ids are numbers");
    }

    // Export, then read the export: the same lines, except that a personal number not given
    // comes back as the text that stands for it.
    const QString exported = fuzz::scratchPath(QStringLiteral("export.xml"));
    {
        QFile out(exported);
        fuzz::check(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "export file opens");
        const QString fault = writeExchangeFile(out, read.lines, classifiers);
        fuzz::check(fault.isEmpty(), "a register read from XML exports", fault);
    }
    const ReadXmlResult again = readExchangeFile(exported, classifiers, op);
    fuzz::check(again.error.isEmpty(), "an export reads back", again.error);
    fuzz::check(again.lines.size() == read.lines.size(), "an export keeps every document");
    const QByteArray notGiven = cp1251::encode(personalNumberNotGivenText());
    for (qsizetype i = 0; i < read.lines.size(); ++i) {
        RecordFields expected = splitRecord(read.lines[i]);
        if (isPersonalNumberNotGiven(expected[PersonalNumber]))
            expected[PersonalNumber] = notGiven;
        fuzz::check(again.lines[i] == joinRecord(expected),
                    "an export reads back to the same record", cp1251::decode(again.lines[i]));
    }
    return 0;
}
