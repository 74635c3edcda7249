// The document list written out as a table: the visible columns in their order on screen with
// their captions, the rows in the list's order, names instead of the codes of level, type and
// institution, the date of issue as a date, every other cell as its text.
#pragma once

#include "io/GeneratedFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <span>
#include <vector>

namespace veritan {

class RecordCells;

// columns: fields of the list in the order they are shown; order: record indices in the list's
// order. Empty when written; otherwise an error text naming the file.
QString
exportListTable(const QString& path, const QList<QByteArray>& records,
                std::span<const quint32> order, const RecordCells& cells,
                const std::vector<int>& columns, const OutputMode& mode,
                GeneratedFile::Durability durability = GeneratedFile::Durability::LeftToSystem);

QString exportTableDoneMessage(const QString& path, qsizetype rows);

} // namespace veritan
