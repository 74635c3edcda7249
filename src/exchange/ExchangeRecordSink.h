// The record lines that the readers of an exchange file make from its documents, with the
// warnings and faults to be told once the whole file has proved readable. Both readers, the
// general XML reader and the one for the export's own layout, hand their documents here.
#pragma once

#include "register/DocumentRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace veritan {

class Classifiers;

// Fields stored as read; Level, DocType and School are looked up by name instead.
inline bool isStoredAsText(int k)
{
    return k != Level && k != DocType && k != School;
}

// One document of the general reader: the text of each field, where the file had one.
struct XmlDocument
{
    qint64 line = 0;
    std::array<std::optional<QString>, FieldCount> texts;
};

// A text that a record line can carry: every character in the code page, no field separator
// and no line break.
std::optional<QByteArray> storableText(const QString& text);

// The message that a file is not opened, listing the documents whose texts cannot be stored.
QString unstorableMessage(const QString& path, const QStringList& documents);

class RecordSink
{
public:
    explicit RecordSink(const Classifiers& c) : m_classifiers(c) {}
    const Classifiers& classifiers() const { return m_classifiers; }

    QList<QByteArray> lines;
    QStringList warnings;
    QStringList unstorable;

    // A document of the general reader.
    void add(const XmlDocument& doc);

    // A name as Windows-1251 bytes; -1 when the classifier lacks it.
    int levelIndex(QByteArrayView name);
    int docTypeIndex(QByteArrayView name);
    int schoolId(QByteArrayView name);

private:
    using Lookup = int (Classifiers::*)(const QString&) const;

    // Names repeat from document to document: each is looked up in the classifier once.
    struct NameCache
    {
        QString last;
        int lastIndex = 0;
        bool hasLast = false;
        QHash<QString, int> known;
    };
    int lookup(NameCache& cache, const QString& name, Lookup byName);
    int lookup(QHash<QByteArray, int>& cache, QByteArrayView name, Lookup byName);

    const Classifiers& m_classifiers;
    qsizetype m_documents = 0;
    NameCache m_levels, m_types, m_schools;
    QHash<QByteArray, int> m_levelBytes, m_typeBytes, m_schoolBytes;
};

} // namespace veritan
