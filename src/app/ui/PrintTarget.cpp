/*
 * Prepares a printer with names taken from the source file, then runs the caller's print function
 * either on that printer or on a PDF writer over a new file. offerPdfBeside sets what the dialog
 * will offer, while printAs acts on what was chosen there. On the PDF path the file is committed
 * only after pages were drawn and no file error was found.
 */
#include "app/ui/PrintTarget.h"

#include "io/GeneratedFile.h"
#include "io/OutputMode.h"
#include "io/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>

namespace veritan {

void offerPdfBeside(QPrinter& printer, const QString& sourcePath)
{
    if (sourcePath.isEmpty())
        return;
    const QFileInfo source(sourcePath);
    // Only the last suffix is replaced in the PDF name below: "a.b.diplom" gives "a.b.pdf".
    printer.setDocName(source.fileName());
    // A real printer stays the choice where there is one; with none, printing writes a PDF.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(QDir::toNativeSeparators(
            source.dir().filePath(source.completeBaseName() + QStringLiteral(".pdf"))));
}

int printAs(QPrinter& printer, const QString& sourcePath,
            const std::function<int(QPagedPaintDevice&)>& print, QString& error)
{
    error.clear();
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return print(printer);
    // Qt's own PDF output would make the file as the umask lets, and write into it in place.
    const QString path = printer.outputFileName();
    GeneratedFile file(path, OutputMode::asPrivateAs(sourcePath),
                       GeneratedFile::Durability::WaitForDisk,
                       GeneratedFile::AtLink::WriteWhereItPoints);
    if (error = file.openNew(); !error.isEmpty())
        return 0;
    // The writer's scope ends before the file is checked, so nothing it writes can follow the
    // check or the commit.
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        writer.setPageRanges(printer.pageRanges());
        pages = print(writer);
    }
    // Here error stays empty: 0 pages without an error text means nothing was printed, not that
    // writing failed.
    if (pages == 0) {
        file.cancelWriting();
        return 0;
    }
    if (file.error() != QFileDevice::NoError) {
        error = cannotWriteMessage(path, file.errorString());
        file.cancelWriting();
        return 0;
    }
    error = file.commit();
    return error.isEmpty() ? pages : 0;
}

} // namespace veritan
