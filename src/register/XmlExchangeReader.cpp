// Reading an exchange file back into record lines. The whole file is checked before anything
// is handed to the register, so a faulty file opens nothing.
#include "register/XmlExchange.h"

#include "app/Operator.h"
#include "reference/Classifiers.h"
#include "register/Cp1251.h"
#include "register/DocumentRecord.h"
#include "register/TextFile.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <optional>

namespace veritan {
namespace {

// Fields stored as read; Level, DocType and School are looked up by name instead.
bool isStoredAsText(int k)
{
    // These three end up in the record as numbers, so their texts never go through storableText
    // and a character outside the code page in one of them does not refuse the file.
    return k != Level && k != DocType && k != School;
}

// Documents listed at most in a message about texts that cannot be stored.
constexpr int ListedDocumentsMax = 20;

// One document between parsing and conversion. After a read without error every entry of texts is
// set, possibly to an empty string, and ReadXmlFile dereferences them on that ground.
struct XmlDocument
{
    qint64 line = 0;
    std::array<std::optional<QString>, FieldCount> texts;
};

// A single forward pass over the device: read() takes the first start element as the root, and
// every later one it meets opens a document, since readDocument consumes everything down to the
// matching end tag.
class ExchangeReader
{
public:
    // The device is not owned; it must be open already and outlive the reader.
    ExchangeReader(const QString& path, QIODevice* device) : m_path(path), m_xml(device) {}

    // Fills documents; gives an error text naming the place, or empty.
    QString read(QList<XmlDocument>& documents)
    {
        bool rootSeen = false;
        // atEnd() also turns true after a parse error, so the cause is sorted out only after the
        // loop.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD) {
                // Entity declarations are never expanded: the file is refused before its content.
                return fault(QStringLiteral(
                    "объявление типа документа (DOCTYPE) в файле обмена не допускается"));
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (!rootSeen) {
                rootSeen = true;
                if (m_xml.name() != u"diploms")
                    return fault(
                        QStringLiteral("корневой элемент должен называться diploms, а не ") +
                        m_xml.name().toString());
                continue;
            }
            XmlDocument doc;
            const QString error = readDocument(documents.size() + 1, doc);
            if (!error.isEmpty())
                return error;
            // readDocument returns an empty text on malformed XML too, so this check keeps a
            // half-filled document out of the list and leaves the message to the code below.
            if (m_xml.hasError())
                break;
            documents.append(std::move(doc));
        }
        if (m_xml.hasError()) {
            // An input with no elements and one cut off midway give the same parser error;
            // rootSeen tells them apart.
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return fault(rootSeen ? QStringLiteral("файл обрывается: не все элементы закрыты")
                                      : QStringLiteral("нет элемента diploms"));
            return fault(QStringLiteral("нарушена структура XML (") + m_xml.errorString() + u')');
        }
        if (!rootSeen)
            return fault(QStringLiteral("нет элемента diploms"));
        return {};
    }

private:
    QString fault(const QString& what) const
    {
        return QStringLiteral("Ошибка в файле \"") + QDir::toNativeSeparators(m_path) +
               QStringLiteral("\", строка ") + QString::number(m_xml.lineNumber()) +
               QStringLiteral(", столбец ") + QString::number(m_xml.columnNumber()) +
               QStringLiteral(": ") + what;
    }

    // At the start of a document element: its attribute and the first child of every name.
    QString readDocument(qsizetype number, XmlDocument& doc)
    {
        // Taken before the children are read, because the reader's position moves on with them.
        doc.line = m_xml.lineNumber();
        const auto attributes = m_xml.attributes();
        if (attributes.hasAttribute(QStringLiteral("RegNum")))
            doc.texts[RegNum] = attributes.value(QStringLiteral("RegNum")).toString();
        // Stops at the document's own end tag or on a parse error.
        while (m_xml.readNextStartElement()) {
            const QStringView name = m_xml.name();
            // The search starts at 1, so no child element can fill field 0. Without a match k ends
            // at FieldCount, which marks an unknown element.
            int k = 1;
            while (k < FieldCount && name != QLatin1String(ExchangeElementNames[k]))
                ++k;
            // The first element of a name wins; repeated and unknown ones are skipped with all
            // they contain. Either branch must consume the child's end tag, or the loop would take
            // that tag for the end of the document. Markup nested in a field adds its text instead
            // of raising an error.
            if (k < FieldCount && !doc.texts[k])
                doc.texts[k] = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                m_xml.skipCurrentElement();
        }
        // Checked before the missing fields, which after a break in the XML would be reported in
        // place of the real cause.
        if (m_xml.hasError())
            return {};
        QStringList missing;
        for (int k = 0; k < FieldCount; ++k)
            if (!doc.texts[k])
                missing.append(k == RegNum ? QStringLiteral("атрибута RegNum")
                                           : QStringLiteral("элемента ") +
                                                 QLatin1String(ExchangeElementNames[k]));
        if (missing.isEmpty())
            return {};
        // Built without fault(), whose position would by now be the end of the document rather
        // than its start.
        return QStringLiteral("Ошибка в файле \"") + QDir::toNativeSeparators(m_path) +
               QStringLiteral("\": у документа ") + QString::number(number) +
               QStringLiteral(" (строка ") + QString::number(doc.line) + QStringLiteral(") нет ") +
               missing.join(QStringLiteral(", "));
    }

    QString m_path;
    QXmlStreamReader m_xml;
};

// A text that a record line can carry: every character in the code page, no field separator
// and no line break.
std::optional<QByteArray> storableText(const QString& text)
{
    if (cp1251::firstUnencodable(text) >= 0)
        return std::nullopt;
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
    // With 23 documents, 20 are listed and this line gives the remaining 3.
    if (documents.size() > ListedDocumentsMax)
        text += QStringLiteral("\n\rи ещё документов: ") +
                QString::number(documents.size() - ListedDocumentsMax);
    return text;
}

} // namespace

ReadXmlResult ReadXmlFile(const QString& path, const Classifiers& classifiers, Operator& op)
{
    ReadXmlResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = cannotReadMessage(path, file.errorString());
        return result;
    }
    QList<XmlDocument> documents;
    // Parsing ends before any conversion starts, so a structural error in the last document still
    // yields no lines and no warnings.
    result.error = ExchangeReader(path, &file).read(documents);
    if (!result.error.isEmpty())
        return result;

    QStringList warnings;
    QStringList unstorable;
    QList<QByteArray> lines;
    lines.reserve(documents.size());
    // The loop goes on past a document that cannot be stored, so that one message can name them
    // all.
    for (qsizetype n = 0; n < documents.size(); ++n) {
        const XmlDocument& doc = documents.at(n);
        RecordFields fields;
        QStringList badFields;
        for (int k = 0; k < FieldCount; ++k) {
            if (!isStoredAsText(k))
                continue;
            if (const auto bytes = storableText(*doc.texts[k]))
                fields[k] = *bytes;
            else
                badFields.append(QLatin1String(ExchangeElementNames[k]));
        }
        if (!badFields.isEmpty())
            unstorable.append(QStringLiteral("документ ") + QString::number(n + 1) +
                              QStringLiteral(" (строка ") + QString::number(doc.line) +
                              QStringLiteral("): ") + badFields.join(QStringLiteral(", ")));

        const QString& levelName = *doc.texts[Level];
        const int level = classifiers.LevelIndexByName(levelName);
        // An unknown name does not refuse the file: the negative index is stored in the record and
        // the operator is warned.
        if (level < 0)
            warnings.append(Classifiers::unknownLevelMessage(levelName));
        const QString& typeName = *doc.texts[DocType];
        const int type = classifiers.DocTypeIndexByName(typeName);
        if (type < 0)
            warnings.append(Classifiers::unknownDocTypeMessage(typeName));
        fields[Level] = QByteArray::number(level);
        fields[DocType] = QByteArray::number(type);
        // Unlike the level and the type, an institution's name is looked up without adding a
        // warning here.
        fields[School] = QByteArray::number(classifiers.SchoolIdByName(*doc.texts[School]));
        lines.append(JoinRecord(fields));
    }
    // Lines were also joined for the refused documents, with their bad fields left unset;
    // returning here discards the whole list.
    if (!unstorable.isEmpty()) {
        result.error = unstorableMessage(path, unstorable);
        return result;
    }
    // Shown only once the file is accepted. An unknown name is reported once for each document
    // that uses it.
    for (const QString& w : warnings)
        op.message(w);
    result.lines = std::move(lines);
    return result;
}

} // namespace veritan
