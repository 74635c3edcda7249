#include "exchange/ExchangeElementReader.h"

#include "io/XmlErrorText.h"
#include "exchange/XmlExchange.h"

#include <QDir>
#include <QXmlStreamReader>

#include <utility>

namespace veritan {
namespace {

class ExchangeReader
{
public:
    ExchangeReader(const QString& path, QIODevice* device) : m_path(path), m_xml(device) {}

    // Hands each document to onDocument as soon as it is read; gives an error text naming
    // the place, or empty.
    QString read(const std::function<void(const XmlDocument&)>& onDocument)
    {
        qsizetype documents = 0;
        bool rootSeen = false;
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
            m_doc = XmlDocument();
            const QString error = readDocument(documents + 1, m_doc);
            if (!error.isEmpty())
                return error;
            if (m_xml.hasError())
                break;
            onDocument(std::as_const(m_doc));
            ++documents;
        }
        if (m_xml.hasError()) {
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return fault(rootSeen ? QStringLiteral("файл обрывается: не все элементы закрыты")
                                      : QStringLiteral("нет элемента diploms"));
            return fault(xmlErrorText(m_xml));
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

    // At the start of a field element: its text up to the end of the element. A field holds
    // text only; an element inside it is refused where it starts, whatever the depth, and the
    // reading goes token by token so that no depth of nesting costs stack.
    QString readFieldText(QString& text)
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                text += m_xml.text();
                break;
            case QXmlStreamReader::EndElement:
                return {};
            case QXmlStreamReader::StartElement:
                return fault(QStringLiteral("элемент ") + m_xml.name().toString() +
                             QStringLiteral(" внутри поля документа не допускается"));
            default:
                break; // comments and processing instructions carry no text
            }
        }
        return {}; // the reader's error, reported by the caller
    }

    // At the start of a document element: its attribute and the first child of every name.
    QString readDocument(qsizetype number, XmlDocument& doc)
    {
        doc.line = m_xml.lineNumber();
        const auto attributes = m_xml.attributes();
        if (attributes.hasAttribute(QStringLiteral("RegNum")))
            doc.texts[RegNum] = attributes.value(QStringLiteral("RegNum")).toString();
        while (m_xml.readNextStartElement()) {
            const QStringView name = m_xml.name();
            int k = 1;
            while (k < FieldCount && name != QLatin1String(ExchangeElementNames[k]))
                ++k;
            if (k < FieldCount && !doc.texts[k]) {
                QString text;
                if (const QString error = readFieldText(text); !error.isEmpty())
                    return error;
                doc.texts[k] = std::move(text);
            } else {
                m_xml.skipCurrentElement();
            }
        }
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
        return QStringLiteral("Ошибка в файле \"") + QDir::toNativeSeparators(m_path) +
               QStringLiteral("\": у документа ") + QString::number(number) +
               QStringLiteral(" (строка ") + QString::number(doc.line) + QStringLiteral(") нет ") +
               missing.join(QStringLiteral(", "));
    }

    QString m_path;
    QXmlStreamReader m_xml;
    XmlDocument m_doc;
};

} // namespace

QString readExchangeElements(const QString& path, QIODevice& device,
                             const std::function<void(const XmlDocument&)>& onDocument)
{
    return ExchangeReader(path, &device).read(onDocument);
}

} // namespace veritan
