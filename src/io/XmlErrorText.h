// What went wrong in an XML file, in the application's own words: the reader's error kind in
// Russian, for messages that name the file, line and column themselves.
#pragma once

#include <QString>

class QXmlStreamReader;

namespace veritan {

// Empty when the reader has no error. A custom error keeps the text it was raised with.
QString xmlErrorText(const QXmlStreamReader& xml);

} // namespace veritan
