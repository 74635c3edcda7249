// What a print dialog offers: the document printed is named after the file it comes from, and
// a printout to a PDF file is offered as that file's name with ".pdf", in its folder, rather
// than "print.pdf" in the home folder.
#pragma once

class QPrinter;
class QString;

namespace veritan {

void offerPdfBeside(QPrinter& printer, const QString& sourcePath);

} // namespace veritan
