/*
 * Turns the stored fields of a record line into the bytes the list displays, and tests those bytes
 * for a search needle. The constructor encodes the classifier names once, so later lookups can
 * hand out views instead of building strings. The choice between a name and the stored text is
 * made in cellOfField, which serves both split and unsplit lines. namesContaining and
 * fieldContains repeat that choice with precomputed answers, so a change to one must be made in
 * the other.
 */
#include "list/RecordCells.h"

#include "io/Cp1251.h"
#include "register/DocumentRecord.h"

namespace veritan {

// Keeps a reference to classifiers, which must outlive this object, while the encoded names are a
// snapshot taken here.
RecordCells::RecordCells(const Classifiers& classifiers)
    : m_classifiers(classifiers), m_paspNotGiven(cp1251::encode(personalNumberNotGivenText()))
{
    // Appended in classifier order, because a stored level is used as an index into this list.
    for (const auto& l : classifiers.levels)
        m_levelNames.append(cp1251::encode(l.name));
    for (const auto& t : classifiers.docTypes)
        m_typeNames.append(cp1251::encode(t.name));
    for (const auto& s : classifiers.schools)
        if (!m_schoolNames.contains(s.id))
            m_schoolNames.insert(s.id, cp1251::encode(s.name));
    m_notInClassifier = cp1251::encode(Classifiers::notInClassifierText());
}

QByteArrayView RecordCells::cell(const RecordFieldViews& f, int column) const
{
    return cellOfField(f[column], column);
}

QByteArrayView RecordCells::cellOfLine(QByteArrayView line, int column) const
{
    // Each cell is made from its own field alone.
    qsizetype begin = 0;
    for (int k = 0; k < column; ++k) {
        const qsizetype sep = line.indexOf(FieldSeparator, begin);
        // A line with too few fields gives an empty field, which still goes through the column's
        // rules.
        if (sep < 0)
            return cellOfField(QByteArrayView(), column);
        begin = sep + 1;
    }
    // The last field takes the whole rest of the line, even if that holds further separators.
    if (column == FieldCount - 1)
        return cellOfField(line.sliced(begin), column);
    const qsizetype end = line.indexOf(FieldSeparator, begin);
    return cellOfField(line.sliced(begin, (end < 0 ? line.size() : end) - begin), column);
}

bool RecordCells::anyNameContains(int column, QByteArrayView lowerNeedle) const
{
    // Iterating a QHash yields its values, so the same lambda serves the school names and the
    // lists.
    auto anyOf = [&](const auto& names) {
        for (const QByteArray& name : names)
            if (cp1251::containsFolded(name, lowerNeedle))
                return true;
        return false;
    };
    switch (column) {
    case Level:
        return anyOf(m_levelNames);
    case DocType:
        return anyOf(m_typeNames);
    case PersonalNumber:
        return cp1251::containsFolded(m_paspNotGiven, lowerNeedle);
    case School:
        return anyOf(m_schoolNames) || cp1251::containsFolded(m_notInClassifier, lowerNeedle);
    default:
        return false;
    }
}

QByteArrayView RecordCells::cellOfField(QByteArrayView field, int column) const
{
    switch (column) {
    case Level:
    case DocType: {
        // A position that is no valid index shows the stored text.
        const auto& names = column == Level ? m_levelNames : m_typeNames;
        const auto index = parseInt(field);
        // With three names, 0 to 2 select a name, while 3 or -1 falls through to the stored text.
        if (index && *index >= 0 && *index < names.size())
            return names.at(*index);
        return field;
    }
    case PersonalNumber:
        return isPersonalNumberNotGiven(field) ? QByteArrayView(m_paspNotGiven) : field;
    case School: {
        // A field that does not parse is looked up as id -1, and fieldContains must use the same
        // fallback.
        const auto it = m_schoolNames.constFind(parseInt(field).value_or(-1));
        return it == m_schoolNames.cend() ? QByteArrayView(m_notInClassifier) : QByteArrayView(*it);
    }
    default:
        return field;
    }
}

RecordCells::NamesContaining RecordCells::namesContaining(QByteArrayView lowerNeedle) const
{
    NamesContaining out;
    for (const QByteArray& name : m_levelNames)
        out.levels.push_back(cp1251::containsFolded(name, lowerNeedle));
    for (const QByteArray& name : m_typeNames)
        out.docTypes.push_back(cp1251::containsFolded(name, lowerNeedle));
    // Holds the same ids as m_schoolNames, so a failed lookup in fieldContains means the
    // not-in-classifier text is shown.
    for (auto it = m_schoolNames.cbegin(); it != m_schoolNames.cend(); ++it)
        out.schools.insert(it.key(), cp1251::containsFolded(*it, lowerNeedle));
    out.notGiven = cp1251::containsFolded(m_paspNotGiven, lowerNeedle);
    out.notInClassifier = cp1251::containsFolded(m_notInClassifier, lowerNeedle);
    return out;
}

// names must come from the same lowerNeedle, otherwise name cells and stored cells answer for
// different needles.
bool RecordCells::fieldContains(QByteArrayView field, int column, QByteArrayView lowerNeedle,
                                const NamesContaining& names) const
{
    // The rules of cellOfField, with the names' answers looked up.
    switch (column) {
    case Level:
    case DocType: {
        const auto& found = column == Level ? names.levels : names.docTypes;
        const auto index = parseInt(field);
        if (index && *index >= 0 && size_t(*index) < found.size())
            return found[size_t(*index)];
        return cp1251::containsFolded(field, lowerNeedle);
    }
    case PersonalNumber:
        return isPersonalNumberNotGiven(field) ? names.notGiven
                                               : cp1251::containsFolded(field, lowerNeedle);
    case School: {
        const auto it = names.schools.constFind(parseInt(field).value_or(-1));
        return it == names.schools.cend() ? names.notInClassifier : *it;
    }
    default:
        return cp1251::containsFolded(field, lowerNeedle);
    }
}

QString RecordCells::text(QByteArrayView line, int column) const
{
    return cp1251::decode(cell(splitRecordViews(line), column));
}

QByteArray RecordCells::bytes(QByteArrayView line, int column) const
{
    // The copy stays valid after the line and this object are gone.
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
    // Each call splits the line anew, so this suits single records rather than loops over many.
    for (int c = 0; c < FieldCount; ++c)
        out.append(text(line, c));
    return out;
}

} // namespace veritan
