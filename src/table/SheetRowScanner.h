// The rows of an Office Open XML sheet read straight from their bytes, for speed: the plain
// form that spreadsheet programs write (<row r="N"> with <c r="A1" t="s" s="0"> cells holding
// <v>, <f> and <is><t> only, no namespace prefix, comment or CDATA section) is read here at a
// fraction of the cost of a general XML reader. A piece of the sheet that holds anything else
// is refused as a whole, and XlsxReader reads it with QXmlStreamReader instead, so that the
// outcome is the same either way.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace veritan {

struct ScannedCell
{
    int column = 0;      // from 0
    QByteArrayView type; // the "t" attribute, empty when none
    int style = 0;       // the "s" attribute
    QString value;       // of <v>, or the text of <is>
    bool hasValue = false;
    bool hasFormula = false;
    bool isInline = false; // the value is the text of <is>
};

// Calls onRow(number) at each row and onCell for each of its cells; onRow returning false stops
// the reading. False when the piece is not in the plain form (nothing is then to be taken from
// what was called) or the reading was stopped.
bool scanSheetRows(QByteArrayView piece, const std::function<bool(qsizetype)>& onRow,
                   const std::function<void(const ScannedCell&)>& onCell);

} // namespace veritan
