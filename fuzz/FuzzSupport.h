// Shared pieces of the fuzz targets: the input written to a scratch file (the readers take a
// path), the sample classifiers, an operator that answers nothing, and a check that stops the
// run with a message when a property of a reader does not hold.
#pragma once

#include "core/SilentOperator.h"
#include "reference/Classifiers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace veritan::fuzz {

// Writes the input to a scratch file named fileName (one folder per process, in /dev/shm when
// it can be used) and gives its path. The file is overwritten by the next input.
QString writeInput(const uint8_t* data, size_t size, const QString& fileName);

// A scratch path beside the input, for files a target writes itself.
QString scratchPath(const QString& fileName);

// The classifiers of the sample Files, loaded once.
const Classifiers& sampleClassifiers();

// Stops the run (abort, so that libFuzzer keeps the input) when condition is false.
void check(bool condition, const char* what, const QString& detail = {});

// The lines of a text file, cut the plain way: a line ends at CR LF, LF or a lone CR, and a
// leading UTF-8 byte-order mark is no part of the first line. The readers must agree with it.
QList<QByteArray> plainLines(const QByteArray& bytes);

// Whether an error text of a reader is a message for the operator: Russian, and naming the
// place (the text holds where, e.g. the file label or the path).
bool isOperatorMessage(const QString& error, const QString& where);

} // namespace veritan::fuzz
