// The texts of a record as the document list shows them: classifier positions and ids turned
// into names, an unset personal number shown as "Не установлен".
#pragma once

#include "reference/Classifiers.h"
#include "register/DocumentRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace veritan {

class RecordCells
{
public:
    explicit RecordCells(const Classifiers& classifiers);

    QString text(QByteArrayView line, int column) const;
    // The Windows-1251 bytes of a cell (names from the classifiers encoded once).
    QByteArray bytes(QByteArrayView line, int column) const;
    // Whether the cell contains lowerNeedle, compared in lower case.
    bool contains(QByteArrayView line, int column, QByteArrayView lowerNeedle) const;
    // The bytes of a cell of an already split line, without copying: a view into the line or
    // into the names held here, valid as long as both live. Loops over many rows split once.
    QByteArrayView cell(const RecordFieldViews& fields, int column) const;
    // The same for one cell of a line, finding only the field the cell is made from.
    QByteArrayView cellOfLine(QByteArrayView line, int column) const;
    // Whether a name the column may show instead of the stored text (a classifier name, "Не
    // установлен", "Нет в классификаторе.") contains lowerNeedle. When none does, a cell of
    // the column can contain the needle only where the stored line does.
    bool anyNameContains(int column, QByteArrayView lowerNeedle) const;
    QStringList texts(QByteArrayView line) const;

    // Which names the columns that show names may show contain a needle, looked at once for
    // the cells of many records.
    struct NamesContaining
    {
        std::vector<quint8> levels, docTypes; // by position
        QHash<int, bool> schools;             // by every id the classifier has
        bool notGiven = false;                // "Не установлен"
        bool notInClassifier = false;         // "Нет в классификаторе."
    };
    NamesContaining namesContaining(QByteArrayView lowerNeedle) const;
    // Whether the cell of field, stored in column, contains lowerNeedle, as cell(...) would
    // tell, with the names looked at by namesContaining(lowerNeedle).
    bool fieldContains(QByteArrayView field, int column, QByteArrayView lowerNeedle,
                       const NamesContaining& names) const;

    const Classifiers& classifiers() const { return m_classifiers; }

private:
    QByteArrayView cellOfField(QByteArrayView field, int column) const;

    const Classifiers& m_classifiers;
    QList<QByteArray> m_levelNames;
    QList<QByteArray> m_typeNames;
    QByteArray m_paspNotGiven;
    QHash<int, QByteArray> m_schoolNames; // first record of each id
    QByteArray m_notInClassifier;
};

} // namespace veritan
