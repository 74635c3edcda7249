#include "app/ui/PrintTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace veritan {

void offerPdfBeside(QPrinter& printer, const QString& sourcePath)
{
    if (sourcePath.isEmpty())
        return;
    const QFileInfo source(sourcePath);
    printer.setDocName(source.fileName());
    // A real printer stays the choice where there is one; with none, printing writes a PDF.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(
            QDir::toNativeSeparators(source.dir().filePath(source.completeBaseName() + QStringLiteral(".pdf"))));
}

} // namespace veritan
