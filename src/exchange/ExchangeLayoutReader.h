// The fast reader of an exchange file in the very layout the export writes: read straight from
// its Windows-1251 bytes, without an XML parser.
#pragma once

#include <QtGlobal>

class QIODevice;

namespace veritan {

class RecordSink;

// Whether the whole file was read into sink. False when the file strays from the export's
// layout anywhere; the caller then reads it again with the general reader. The file is read on
// every core in parts (ExchangeFilePieces); sink gets the same whatever the number of threads.
bool readExportLayout(QIODevice& file, RecordSink& sink);

} // namespace veritan
