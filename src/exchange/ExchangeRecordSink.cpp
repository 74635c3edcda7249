/*
 * Turns the documents of an exchange file into record lines, gathering warnings and unstorable
 * documents beside them. For a document with decoded texts, add checks and encodes the text
 * fields, replaces the level, type and institution names by numbers and joins the fields into one
 * line. For names still in file bytes, the index methods give the same numbers through separate
 * caches keyed by bytes, and add no warnings themselves. Once a document proves unstorable, add
 * makes no more lines but goes on gathering faults and warnings.
 */
#include "exchange/ExchangeRecordSink.h"

#include "reference/Classifiers.h"
#include "io/Cp1251.h"
#include "exchange/XmlExchange.h"

#include <QDir>

namespace veritan {
namespace {

// Documents listed at most in a message about texts that cannot be stored.
constexpr int ListedDocumentsMax = 20;

} // namespace

std::optional<QByteArray> storableText(const QString& text)
{
    if (cp1251::firstUnencodable(text) >= 0)
        return std::nullopt;
    // These characters can be encoded, but inside a field they would be taken for the end of a
    // field or of the record.
    for (const QChar c : text)
        if (c.unicode() == char16_t(FieldSeparator) || c == u'\n' || c == u'\r')
            return std::nullopt;
    return cp1251::encode(text);
}

QString unstorableMessage(const QString& path, const QStringList& documents)
{
    QString text = QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) +
                   QStringLiteral("\" не открыт: тексты документов содержат символы, которые "
                                  "нельзя сохранить в кодировке Windows-1251, символ с кодом 15 "
                                  "или перевод строки:");
    for (qsizetype i = 0; i < documents.size() && i < ListedDocumentsMax; ++i)
        text += QStringLiteral("\n\r") + documents.at(i);
    // With 25 documents, 20 are listed and this line counts the other 5.
    if (documents.size() > ListedDocumentsMax)
        text += QStringLiteral("\n\rи ещё документов: ") +
                QString::number(documents.size() - ListedDocumentsMax);
    return text;
}

void RecordSink::add(const XmlDocument& doc)
{
    const qsizetype n = ++m_documents;
    RecordFields fields;
    QStringList badFields;
    for (int k = 0; k < FieldCount; ++k) {
        if (!isStoredAsText(k))
            continue;
        // The optional is dereferenced unchecked, so the caller must have filled every field,
        // including the three looked up by name below.
        if (const auto bytes = storableText(*doc.texts[k]))
            fields[k] = *bytes;
        else
            badFields.append(QLatin1String(ExchangeElementNames[k]));
    }
    if (!badFields.isEmpty()) {
        unstorable.append(QStringLiteral("документ ") + QString::number(n) +
                          QStringLiteral(" (строка ") + QString::number(doc.line) +
                          QStringLiteral("): ") + badFields.join(QStringLiteral(", ")));
        lines.clear(); // nothing is opened; only the list of faults still grows
    }
    const QString& levelName = *doc.texts[Level];
    // Done for unstorable documents too. The cache spares only the lookup: a name missing from the
    // classifier warns again for each document that has it.
    const int level = lookup(m_levels, levelName, &Classifiers::LevelIndexByName);
    if (level < 0)
        warnings.append(Classifiers::unknownLevelMessage(levelName));
    const QString& typeName = *doc.texts[DocType];
    const int type = lookup(m_types, typeName, &Classifiers::DocTypeIndexByName);
    if (type < 0)
        warnings.append(Classifiers::unknownDocTypeMessage(typeName));
    if (!unstorable.isEmpty())
        return;
    fields[Level] = QByteArray::number(level);
    fields[DocType] = QByteArray::number(type);
    // An institution the classifier lacks is stored as -1 and, unlike a level or type, adds no
    // warning.
    fields[School] =
        QByteArray::number(lookup(m_schools, *doc.texts[School], &Classifiers::SchoolIdByName));
    lines.append(joinRecord(fields));
}

int RecordSink::levelIndex(QByteArrayView name)
{
    return lookup(m_levelBytes, name, &Classifiers::LevelIndexByName);
}

int RecordSink::docTypeIndex(QByteArrayView name)
{
    return lookup(m_typeBytes, name, &Classifiers::DocTypeIndexByName);
}

int RecordSink::schoolId(QByteArrayView name)
{
    return lookup(m_schoolBytes, name, &Classifiers::SchoolIdByName);
}

int RecordSink::lookup(NameCache& cache, const QString& name, Lookup byName)
{
    if (cache.hasLast && cache.last == name)
        return cache.lastIndex;
    // A result of -1 is kept as well, so unknown names are not searched for again either.
    const auto it = cache.known.constFind(name);
    const int index = it != cache.known.cend() ? *it : (m_classifiers.*byName)(name);
    if (it == cache.known.cend())
        cache.known.insert(name, index);
    cache.last = name;
    cache.lastIndex = index;
    cache.hasLast = true;
    return index;
}

int RecordSink::lookup(QHash<QByteArray, int>& cache, QByteArrayView name, Lookup byName)
{
    // The key wraps the bytes without copying them, which is enough to search; the key inserted
    // below is a copy of its own, because the cache outlives the caller's view.
    const auto it = cache.constFind(QByteArray::fromRawData(name.data(), name.size()));
    if (it != cache.cend())
        return *it;
    const int index = (m_classifiers.*byName)(cp1251::decode(name));
    cache.insert(name.toByteArray(), index);
    return index;
}

} // namespace veritan
