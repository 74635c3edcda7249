// The key under which the merge looks for documents that occur more than once. Its parts are
// kept apart by the field separator, which no field can hold, so type 1 with series "2А" never
// meets type 12 with series "А". A register record's key carries its institution; a record of
// an older file has none yet, and the two kinds never meet.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace veritan {

class MergeKey
{
public:
    static QByteArray ofRegisterRecord(int typeIndex, QByteArrayView ser, QByteArrayView num,
                                       QByteArrayView school);
    static QByteArray ofLegacyRecord(int typeIndex, QByteArrayView ser, QByteArrayView num);
    // The same keys written into out (emptied first), which keeps its buffer from key to key.
    static void writeRegisterRecord(QByteArray& out, int typeIndex, QByteArrayView ser,
                                    QByteArrayView num, QByteArrayView school);
    static void writeLegacyRecord(QByteArray& out, int typeIndex, QByteArrayView ser,
                                  QByteArrayView num);

    // Type index, series and number of a key: the parts a duplicate entry of the report is
    // matched on, whatever the institution.
    static QByteArray documentPart(QByteArrayView key);
    // The key as one text, type index + series + "~" + number (+ "~" + institution), as the
    // report orders its entries.
    static QByteArray displayText(QByteArrayView key);
};

} // namespace veritan
