/*
 * Turns the fields of a stored record line into the texts the list shows, with names in place of
 * codes. The constructor encodes the classifier names once, so cell can return a view of the line
 * or of a stored name without decoding. Such a view holds only while the line and this object
 * live; text and bytes return data of their own.
 */
#include "app/RecordCells.h"

#include "register/Cp1251.h"
#include "register/DocumentRecord.h"

namespace veritan {

RecordCells::RecordCells(const Classifiers& classifiers)
    : m_classifiers(classifiers), m_paspNotGiven(cp1251::encode(paspNotGivenText()))
{
    for (const auto& l : classifiers.LevelClassifier)
        m_levelNames.append(cp1251::encode(l.Name));
    for (const auto& t : classifiers.DocTypeClassifier)
        m_typeNames.append(cp1251::encode(t.Name));
    // Of several schools with one Id the first is kept; insert alone would leave the last.
    for (const auto& s : classifiers.SchoolClassifier)
        if (!m_schoolNames.contains(s.Id))
            m_schoolNames.insert(s.Id, cp1251::encode(s.Name));
    m_notInClassifier = cp1251::encode(Classifiers::notInClassifierText());
}

QByteArrayView RecordCells::cell(const RecordFieldViews& f, int column) const
{
    switch (column) {
    case Level:
    case DocType: {
        // A position that is no valid index shows the stored text.
        const auto& names = column == Level ? m_levelNames : m_typeNames;
        const auto index = parseInt(f[column]);
        if (index && *index >= 0 && *index < names.size())
            return names.at(*index);
        return f[column];
    }
    case Pasp:
        return isPaspNotGiven(f[Pasp]) ? QByteArrayView(m_paspNotGiven) : f[Pasp];
    case School: {
        // Text that is no number is looked up as -1, so it normally ends as the not-in-classifier
        // text.
        const auto it = m_schoolNames.constFind(parseInt(f[School]).value_or(-1));
        return it == m_schoolNames.cend() ? QByteArrayView(m_notInClassifier) : QByteArrayView(*it);
    }
    default:
        return f[column];
    }
}

QString RecordCells::text(QByteArrayView line, int column) const
{
    return cp1251::decode(cell(splitRecordViews(line), column));
}

QByteArray RecordCells::bytes(QByteArrayView line, int column) const
{
    return cell(splitRecordViews(line), column).toByteArray();
}

bool RecordCells::contains(QByteArrayView line, int column, QByteArrayView lowerNeedle) const
{
    return cp1251::containsFolded(cell(splitRecordViews(line), column), lowerNeedle);
}

QStringList RecordCells::texts(QByteArrayView line) const
{
    QStringList out;
    out.reserve(FieldCount);
    // text splits the line anew for every column; loops over many rows do better to split once and
    // call cell.
    for (int c = 0; c < FieldCount; ++c)
        out.append(text(line, c));
    return out;
}

} // namespace veritan
