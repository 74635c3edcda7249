// What a print dialog offers: the document printed is named after the file it comes from, and
// a printout to a PDF file is offered as that file's name with ".pdf", in its folder, rather
// than "print.pdf" in the home folder. A printout to a file is written as every file made from
// a register is: whole or not at all, and no more readable than the file it comes from.
#pragma once

#include <functional>

class QPagedPaintDevice;
class QPrinter;
class QString;

namespace veritan {

void offerPdfBeside(QPrinter& printer, const QString& sourcePath);

// Prints with print on printer as chosen in its dialog. A printout to a PDF file is made on a
// PDF writer of the printer's page layout and resolution, into a new file as private as
// sourcePath that replaces the chosen one when complete. Returns the pages printed, 0 when
// nothing was; error gets the text of a file that could not be written.
int printAs(QPrinter& printer, const QString& sourcePath,
            const std::function<int(QPagedPaintDevice&)>& print, QString& error);

} // namespace veritan
