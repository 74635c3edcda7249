#include "register/XmlExchange.h"

#include "register/TextFile.h"

namespace veritan {

ReadXmlResult ReadXmlFile(const QString& path, const Classifiers&, Operator&)
{
    ReadXmlResult result;
    result.error = cannotReadMessage(path, QStringLiteral("чтение файлов обмена XML ещё не поддерживается"));
    return result;
}

} // namespace veritan
