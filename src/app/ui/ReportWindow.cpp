/*
 * Shows a report file in a window of its own and prints it or saves it as text or PDF. load()
 * keeps the raw bytes beside the decoded text on screen: a text copy is written from those bytes,
 * while paper and PDF share one path, print(), which lays the bytes out anew through
 * fillDocument(). Pages that are not text can follow through extraPageCount() and
 * paintExtraPage(). Given settings by rememberPlaceIn(), the window stores its position when it
 * hides or is destroyed, and restorePlace() brings it back. Failures come back as message texts,
 * empty on success, and the button handlers pass them to the operator.
 */
#include "app/ui/ReportWindow.h"

#include "app/ui/FileDialogColumns.h"
#include "app/ui/PrintTarget.h"

#include "core/Operator.h"
#include "io/Cp1251.h"
#include "io/ReadableFile.h"
#include "io/TextFile.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace veritan {
namespace {

// In points; the footer uses it too, since print() takes its font from the document.
constexpr int PrintPointSize = 9;

QString pageText(int page, int total)
{
    return QStringLiteral("Страница %1 из %2").arg(page).arg(total);
}

// Report files end their lines with CR LF; a lone CR ends a line too.
QString shownText(const QByteArray& bytes)
{
    QString text = cp1251::decode(bytes);
    // The pairs go first: with the lone CR replaced before them, "a\r\nb" would become two line
    // breaks and show an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The Qt::Window flag makes this a separate window even with a parent. The operator is kept by
// reference and must outlive it.
ReportWindow::ReportWindow(const QString& caption, bool fixedPitch, Operator& op, QWidget* parent)
    : QWidget(parent, Qt::Window), m_caption(caption), m_op(op)
{
    setObjectName(QStringLiteral("ReportWindow"));
    setWindowTitle(caption);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("ReportText"));
    m_text->setReadOnly(true);
    // Set after setReadOnly(), which picks interaction flags of its own; this keeps selecting by
    // keyboard possible.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (fixedPitch) {
        // Columns of the report line up only in a font of one width.
        m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // A wrapped line would break the columns, so long lines scroll sideways instead.
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    }

    m_content = new QSplitter(this);
    m_content->setChildrenCollapsible(false);
    m_content->addWidget(m_text);

    auto* buttons = new QHBoxLayout;
    QPushButton* print = button(QStringLiteral("Печать..."), "PrintButton", this);
    QPushButton* save = button(QStringLiteral("Сохранить как..."), "SaveAsButton", this);
    QPushButton* close = button(QStringLiteral("Закрыть"), "CloseButton", this);
    buttons->addWidget(print);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(close);
    connect(print, &QPushButton::clicked, this, &ReportWindow::printOnPrinter);
    connect(save, &QPushButton::clicked, this, &ReportWindow::chooseAndSave);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_content, 1);
    layout->addLayout(buttons);
    resize(760, 560);
}

// Done here because a hide that happens in the base destructor no longer reaches this class's
// hideEvent(). A window already hidden stored its place then.
ReportWindow::~ReportWindow()
{
    // The program ends with the window open: where it stood is kept for the next start.
    if (isVisible())
        keepPlace();
}

// The settings are shared so that they still exist when the destructor writes to them. Each window
// needs its own key, or one place overwrites the other.
void ReportWindow::rememberPlaceIn(std::shared_ptr<QSettings> places, const QString& key)
{
    m_places = std::move(places);
    m_placeKey = key;
}

bool ReportWindow::restorePlace()
{
    if (!m_places)
        return false;
    // The frame's corner and the window's size: a window manager that adds its frame after
    // the window is mapped puts a frame corner back where it was, where the saved geometry of
    // Qt would creep down by a title bar with every start.
    const QRect place = m_places->value(m_placeKey).toRect();
    // A key that was not stored reads as an empty rectangle. False tells the caller that the
    // window has not been placed.
    if (!place.isValid())
        return false;
    resize(place.size());
    move(place.topLeft());
    return true;
}

void ReportWindow::keepPlace()
{
    if (!m_places)
        return;
    // Written at once: a program that ends by a crash still opens the window there next time.
    m_places->setValue(m_placeKey, QRect(frameGeometry().topLeft(), size()));
    m_places->sync();
}

void ReportWindow::hideEvent(QHideEvent* event)
{
    // Closing the window hides it, so the close button and the title bar both end up here.
    keepPlace();
    QWidget::hideEvent(event);
}

// Returns an error text, or an empty string on success. The members change only after the whole
// file has been read, so a failed load leaves the earlier report on screen and ready to print.
QString ReportWindow::load(const QString& path)
{
    QFile file;
    if (const QString error = openRegularFile(file, path, MaxBytes); !error.isEmpty())
        return error;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return cannotReadMessage(path, file.errorString());
    // Made absolute, so that it still names the same file if the current directory changes later.
    m_path = QFileInfo(path).absoluteFilePath();
    m_bytes = std::move(bytes);
    m_text->setPlainText(shownText(m_bytes));
    setWindowTitle(m_caption + QStringLiteral(" — ") + QFileInfo(path).fileName());
    // Called last, when the bytes, the path, the text and the title all belong to the new report.
    reportLoaded();
    return {};
}

QString ReportWindow::text() const
{
    return m_text->toPlainText();
}

// The document's layout must already have its paint device: the width of a space is measured on
// it, and the margins below are in its units.
void ReportWindow::fillDocument(QTextDocument& document) const
{
    QFont font = m_text->font();
    font.setPointSize(PrintPointSize);
    document.setDefaultFont(font);
    QTextOption option = document.defaultTextOption();
    // A line wider than the page goes on in the next line rather than off the paper.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(shownText(m_bytes));
    // A line the page cannot hold goes on under its own text, not at the margin: the report's
    // indents show what belongs to what.
    const QFontMetricsF metrics(font, document.documentLayout()->paintDevice());
    const qreal space = metrics.horizontalAdvance(u' ');
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent) == u' ')
            ++indent;
        // Lines without an indent and lines of spaces alone need no margin.
        if (indent == 0 || indent == line.size())
            continue;
        QTextBlockFormat format = block.blockFormat();
        // With four leading spaces of width w the margin is 4w and the first line starts at -4w
        // from it, that is at 0. The line's own spaces bring its text to 4w, which is where the
        // continued lines start.
        format.setLeftMargin(indent * space);
        format.setTextIndent(-indent * space);
        QTextCursor(block).setBlockFormat(format);
    }
}

// Returns the number of pages printed: 0 if painting could not begin, and fewer than the total if
// the device refuses a new page.
int ReportWindow::print(QPagedPaintDevice& device) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    QTextDocument document;
    // Must precede fillDocument(), which measures the font on this device.
    document.documentLayout()->setPaintDevice(&device);
    fillDocument(document);
    document.setDocumentMargin(0);

    QFont footFont = document.defaultFont();
    painter.setFont(footFont);
    const QFontMetrics foot(footFont, &device);
    // Two lines are kept free: the footer stands in the lower one and the upper one separates it
    // from the text. On a page 3000 high with a line of 50, the body gets 2900 and the footer
    // starts at 2950.
    const int footHeight = 2 * foot.height();
    const QRectF page(0, 0, device.width(), device.height());
    const QSizeF body(page.width(), qMax(1.0, page.height() - footHeight));
    document.setPageSize(body);

    const int textPages = qMax(1, document.pageCount());
    // Counted before anything is drawn, because the first footer already names the total.
    const int total = textPages + extraPageCount();
    for (int p = 0; p < textPages; ++p) {
        // The painter's begin() has opened the first page, so a new one is asked for from the
        // second on.
        if (p > 0 && !device.newPage())
            return p;
        painter.save();
        // The document is one tall strip, shifted up by whole bodies: with a body of 2900, the
        // second page shows 2900 to 5800. The clip keeps neighbouring lines out of the footer, and
        // restore() lifts both before the footer is drawn in page coordinates.
        painter.translate(0, -p * body.height());
        const QRectF visible(0, p * body.height(), body.width(), body.height());
        painter.setClipRect(visible);
        document.drawContents(&painter, visible);
        painter.restore();
        painter.drawText(QRectF(0, page.height() - foot.height(), page.width(), foot.height()),
                         Qt::AlignRight | Qt::AlignVCenter, pageText(p + 1, total));
    }
    for (int p = textPages; p < total; ++p) {
        if (!device.newPage())
            return p;
        painter.save();
        // Extra pages are numbered from 0 but continue the footer's count: after 3 text pages out
        // of 5, the first has index 0 and says page 4 of 5.
        paintExtraPage(painter, QRectF(0, 0, page.width(), page.height() - footHeight),
                       p - textPages);
        painter.restore();
        painter.drawText(QRectF(0, page.height() - foot.height(), page.width(), foot.height()),
                         Qt::AlignRight | Qt::AlignVCenter, pageText(p + 1, total));
    }
    painter.end();
    return total;
}

int ReportWindow::extraPageCount() const
{
    // A count above zero makes print() call paintExtraPage() once for each, in order.
    return 0;
}

void ReportWindow::paintExtraPage(QPainter&, const QRectF&, int) const {}

QStringList ReportWindow::saveFilters() const
{
    // The first entry is the dialog's initial type. Each entry has to end in a single pattern and
    // a bracket, because chooseAndSave() cuts the suffix out of it.
    return {QStringLiteral("Текстовый файл (*.txt)"), QStringLiteral("Документ PDF (*.pdf)")};
}

// The suffix alone decides the format, in either letter case; whatever is not PDF gets the
// report's bytes unchanged, in their own encoding.
QString ReportWindow::saveTo(const QString& path) const
{
    if (QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
        return writeFileAtomically(path, m_bytes, OutputMode::asPrivateAs(m_path));
    // The PDF is made in memory and written like every other file: whole or not at all.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before the buffer is read, so the PDF is complete
        // by then.
        QPdfWriter writer(&buffer);
        writer.setTitle(windowTitle());
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        if (print(writer) == 0)
            return cannotWriteMessage(path, QStringLiteral("не удалось составить PDF"));
    }
    return writeFileAtomically(path, buffer.data(), OutputMode::asPrivateAs(m_path));
}

void ReportWindow::printOnPrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    offerPdfBeside(printer, m_path);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    // Zero pages means failure: the reason given in error is shown if there is one, otherwise the
    // printer is named as unavailable.
    if (printAs(printer, m_path, [this](QPagedPaintDevice& device) { return print(device); },
                error) == 0)
        m_op.message(!error.isEmpty() ? error
                                      : QStringLiteral("Отчет не напечатан: принтер \"") +
                                            printer.printerName() +
                                            QStringLiteral("\" недоступен"));
}

void ReportWindow::chooseAndSave()
{
    const QStringList filters = saveFilters();
    QString filter = filters.first();
    // Offers the report's own file name in the current directory, not in the folder the report was
    // read from.
    const QString suggested = QDir::current().filePath(QFileInfo(m_path).fileName());
    QFileDialog dialog(this, QStringLiteral("Сохранить отчет как"), suggested,
                       filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggested);
    widenFileDialogColumns(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    filter = dialog.selectedNameFilter();
    // A name typed without a suffix takes the one of the chosen type.
    if (QFileInfo(path).suffix().isEmpty()) {
        // From a type ending in "(*.pdf)" the text after the star is ".pdf)", and dropping the
        // bracket leaves ".pdf". This also settles the format, as saveTo() goes by the suffix.
        const qsizetype star = filter.indexOf(QStringLiteral("*."));
        if (star >= 0)
            path += filter.mid(star + 1).chopped(1);
    }
    if (const QString error = saveTo(path); !error.isEmpty())
        m_op.message(error);
}

} // namespace veritan
