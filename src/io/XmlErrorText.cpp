/*
 * Maps the kind of error a stream reader holds to one Russian phrase, reading the reader's state
 * without advancing it.
 */
#include "io/XmlErrorText.h"

#include <QXmlStreamReader>

namespace veritan {

QString xmlErrorText(const QXmlStreamReader& xml)
{
    switch (xml.error()) {
    case QXmlStreamReader::NoError:
        return {};
    case QXmlStreamReader::NotWellFormedError:
        return QStringLiteral("нарушена разметка XML (неверный тег, атрибут, символ или "
                              "кодировка)");
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return QStringLiteral("файл XML обрывается: не все элементы закрыты");
    case QXmlStreamReader::UnexpectedElementError:
        return QStringLiteral("элемент XML в недопустимом месте");
    case QXmlStreamReader::CustomError:
        // Raised by the application itself, in its own words.
        return xml.errorString().isEmpty() ? QStringLiteral("недопустимое содержание файла XML")
                                           : xml.errorString();
    }
    // Reached only by a value outside the kinds above; with no default label, a compiler can warn
    // when the enumeration gains a kind not handled here.
    return QStringLiteral("ошибка чтения XML");
}

} // namespace veritan
