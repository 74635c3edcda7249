// A record line splits into sixteen fields and joins back to the same bytes; the views and the
// copies agree, and both cut where a plain scan for the separator cuts.
#include "FuzzSupport.h"

#include "register/DocumentRecord.h"

using namespace veritan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView line(reinterpret_cast<const char*>(data), qsizetype(size));
    const RecordFields fields = splitRecord(line);
    const RecordFieldViews views = splitRecordViews(line);

    // The fields a byte-by-byte scan finds: fifteen cuts at most, the rest in the last field.
    RecordFields expected;
    int field = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == FieldSeparator && field < FieldCount - 1)
            ++field;
        else
            expected[field].append(line[i]);
    }
    for (int k = 0; k < FieldCount; ++k) {
        fuzz::check(fields[k] == expected[k], "splitRecord cuts where the separators are",
                    QString::number(k));
        fuzz::check(views[k] == expected[k], "splitRecordViews agrees with splitRecord",
                    QString::number(k));
        if (!views[k].isEmpty())
            fuzz::check(views[k].data() >= line.data() &&
                            views[k].data() + views[k].size() <= line.data() + line.size(),
                        "a field view lies within the line");
    }
    // A line of sixteen fields (or more, the rest kept in the last) joins back to itself; a
    // shorter one comes back with the separators of its missing fields added at the end.
    if (!line.contains('\n')) {
        const qsizetype missing = qMax<qsizetype>(0, FieldCount - 1 - line.count(FieldSeparator));
        fuzz::check(joinRecord(fields) == line.toByteArray() + QByteArray(missing, FieldSeparator),
                    "joinRecord(splitRecord(line)) == line");
    }

    // The stored numbers read the same from bytes and from text.
    for (int k : {Level, DocType, School}) {
        const auto fromBytes = parseInt(views[k]);
        const auto fromText = parseInt(QStringView(QString::fromLatin1(views[k])));
        fuzz::check(fromBytes == fromText, "parseInt of bytes and of text agree");
    }
    return 0;
}
