// The general reader of an exchange file: any well-formed XML of the exchange layout, read with
// QXmlStreamReader. Each document is handed on as soon as it is read.
#pragma once

#include "exchange/ExchangeRecordSink.h"

#include <QString>

#include <functional>

class QIODevice;

namespace veritan {

// Gives an error text naming the file, line and column, or empty when the whole file was read.
QString readExchangeElements(const QString& path, QIODevice& device,
                             const std::function<void(const XmlDocument&)>& onDocument);

} // namespace veritan
