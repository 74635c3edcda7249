// The main window's document list, its status bar, the search and the printout of the list.
#include "app/ui/MainWindow.h"

#include "app/ui/ListPrinter.h"
#include "app/ui/PrintTarget.h"
#include "app/ui/NoFocusDelegate.h"
#include "app/ui/RegisterModel.h"
#include "app/ui/ToolbarIcons.h"
#include "core/Operator.h"
#include "list/BackgroundSearch.h"
#include "list/ListColumns.h"

#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>

namespace veritan {

// Needs the actions and m_edit1 to exist: the popup menu shows the VisibleColumns action, and
// typing in m_edit1 is connected to the search below. It leaves the list as the central widget,
// from where buildFilterBar() moves it.
void MainWindow::buildList()
{
    m_model = new RegisterModel(m_state, m_classifiers, this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("TreeList1"));
    m_list->setModel(m_model);
    // A view does not own its delegate, so the list is given as its parent to have it deleted
    // along.
    m_list->setItemDelegate(new NoFocusDelegate(m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->setTabKeyNavigation(false);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = m_list->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has the same height, one line of text and 6 pixels: a font 16 pixels high gives
    // rows of 22. Word wrap is off above, so no cell needs more.
    rows->setDefaultSectionSize(m_list->fontMetrics().height() + 6);

    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16);
    // The given widths, widened where the window's font would cut a caption.
    const int captionMargin =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
        header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 4;
    // The larger of the two widths wins. A given width of 60 with a caption of 70 and a margin of
    // 20 becomes 90, while a given 120 stays 120.
    for (int c = 0; c < ListColumnCount; ++c)
        header->resizeSection(
            c, qMax(ListColumns[c].width,
                    header->fontMetrics().horizontalAdvance(columnCaption(c)) + captionMargin));
    // Set before sorting is switched on, because setSortingEnabled(true) sorts at once by the
    // column and direction the indicator shows.
    header->setSortIndicator(InitialSortColumn, Qt::AscendingOrder);
    m_list->setSortingEnabled(true);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* columns = action(Command::VisibleColumns);
    columns->setIcon(columnsIcon());
    m_popup->addAction(columns);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position comes in the coordinates of its viewport, not of the list
    // with its header, so the viewport has to map it.
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popup->popup(m_list->viewport()->mapToGlobal(pos)); });

    // setModel() gives the view a new selection model, so this connection must come after it and
    // would be lost if another model were set later.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::updateFocusedRecordStatus);
    // A reset clears the current row without sending currentRowChanged, so the panel would go on
    // naming a row that is gone.
    connect(m_model, &QAbstractItemModel::modelReset, this, &MainWindow::updateFocusedRecordStatus);
    // A row added, removed or moved above the focused one changes its position without a
    // change of focus; when the focused row itself goes, the focus moves before the rows shift.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            &MainWindow::updateFocusedRecordStatus);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            &MainWindow::updateFocusedRecordStatus);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &MainWindow::updateFocusedRecordStatus);
    connect(m_model, &QAbstractItemModel::layoutChanged, this,
            &MainWindow::updateFocusedRecordStatus);
    setCentralWidget(m_list);

    // The search looks through the rows on a thread of its own; typing, or anything that moves
    // the rows, drops a search still running.
    m_backgroundSearch = new BackgroundSearch(this);
    connect(m_backgroundSearch, &BackgroundSearch::finished, this, &MainWindow::showSearchHit);
    // A hit for the old text would otherwise move the focus while the operator is typing a new
    // one.
    connect(m_edit1, &QLineEdit::textChanged, m_backgroundSearch, &BackgroundSearch::stop);
    connect(m_model, &QAbstractItemModel::modelReset, m_backgroundSearch, &BackgroundSearch::stop);
    connect(m_model, &QAbstractItemModel::layoutChanged, m_backgroundSearch,
            &BackgroundSearch::stop);
    connect(m_model, &QAbstractItemModel::rowsInserted, m_backgroundSearch,
            &BackgroundSearch::stop);
    connect(m_model, &QAbstractItemModel::rowsRemoved, m_backgroundSearch, &BackgroundSearch::stop);
}

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Only the first two panels are made here; the third stays null until buildFilterBar() makes
    // it.
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(bar);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    m_statusPanels[0]->setFixedWidth(150);
    // The last panel takes the rest of the bar, so that its text is never cut at 50 pixels.
    m_statusPanels[1]->setMinimumWidth(50);
    bar->addWidget(m_statusPanels[0]);
    bar->addWidget(m_statusPanels[1], 1);
}

void MainWindow::applyColumnVisibility(const ColumnVisibility& visibility)
{
    for (int c = 0; c < ListColumnCount; ++c)
        m_list->setColumnHidden(c, !visibility[size_t(c)]);
    // A text looked for in every visible column is looked for in these now.
    if (m_model->isFiltered())
        applyFilter();
}

ColumnVisibility MainWindow::columnVisibility() const
{
    // Read from the list itself, which holds the only record of what is hidden, so it is true
    // after each applyColumnVisibility().
    ColumnVisibility visibility{};
    for (int c = 0; c < ListColumnCount; ++c)
        visibility[size_t(c)] = !m_list->isColumnHidden(c);
    return visibility;
}

QString MainWindow::statusText(int panel) const
{
    // A number outside 0 to 2, or a panel not built yet, gives an empty text.
    return panel >= 0 && panel < 3 && m_statusPanels[panel] ? m_statusPanels[panel]->text()
                                                            : QString();
}

// Only starts the search and returns; the outcome arrives later in showSearchHit() through the
// finished signal.
void MainWindow::searchList()
{
    std::vector<int> columns;
    for (int c = 0; c < ListColumnCount; ++c)
        if (!m_list->isColumnHidden(c))
            columns.push_back(c);
    // Comes before the needle is looked at, so that an empty search text, too, ends a search still
    // running.
    m_backgroundSearch->stop();
    const std::optional<QByteArray> needle = searchNeedle(m_edit1->text());
    if (!needle) {
        // Recorded in the same way as a search that found nothing; the list keeps its focus.
        m_search.take(std::nullopt);
        return;
    }
    // Starts from the position m_search keeps from the last outcome. The rows are searched in
    // display order, so sorting and filter decide which hit comes next, and the row of a hit is a
    // row of the list.
    m_backgroundSearch->start(*needle, m_search.position(), m_state.records, m_state.fileBytes,
                              m_model->cells(), m_model->displayOrder(), columns);
}

bool MainWindow::isSearching() const
{
    return m_backgroundSearch->isRunning();
}

void MainWindow::showSearchHit(const std::optional<SearchHit>& hit)
{
    // Taken also when nothing was found, before the return below, so that m_search knows how each
    // finished search ended.
    m_search.take(hit);
    if (!hit)
        return;
    // The operator's current column is kept while it is visible, and only the row changes: from
    // column 2 a hit in column 5 still leads to column 2. The column of the hit is used when there
    // is no current cell or its column is hidden.
    const QModelIndex current = m_list->currentIndex();
    const int column = current.isValid() && !m_list->isColumnHidden(current.column())
                           ? current.column()
                           : hit->column;
    // The row can be used as it came because buildList() has a running search stopped when rows
    // are inserted, removed, sorted or reset.
    const QModelIndex found = m_model->index(int(hit->row), column);
    m_list->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_list->scrollTo(found);
    // Takes the keyboard from the search field, so that the arrow keys go on from the found row.
    m_list->setFocus();
}

void MainWindow::updateFocusedRecordStatus()
{
    // The number the messages about the focused record name it by, too.
    const auto number = focusedRowNumber();
    m_statusPanels[1]->setText(number ? QStringLiteral("Выбрана запись ") + QString::number(*number)
                                      : QString());
}

ListPrinter MainWindow::listPrinter() const
{
    // A filtered list prints only its rows, and says so.
    QString name = QDir::toNativeSeparators(m_state.fileName);
    if (m_model->isFiltered())
        name += QStringLiteral(" (отбор: ") + m_model->filter().description() + u')';
    // Made anew for each use, so that the printout has the filter, file name and header of that
    // moment.
    return ListPrinter(*m_model, *m_list->horizontalHeader(), name);
}

int MainWindow::printList(QPagedPaintDevice& device) const
{
    return listPrinter().print(device);
}

void MainWindow::showPrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens: the preview starts with the orientation that suits the list,
    // and the operator can still change it there.
    printer.setPageOrientation(listPrinter().preferredOrientation(printer));
    offerPdfBeside(printer, m_state.fileName);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        // The preview draws its pages as pictures; its print button draws them on the printer
        // itself, and a printout to a file is then as private as the register.
        const QPaintEngine* engine = target->paintEngine();
        if (engine && engine->type() == QPaintEngine::Picture) {
            printList(*target);
            return;
        }
        QString error;
        // Zero pages are told only together with an error text. Without one nothing is said here,
        // whereas printOnPrinter() then names the printer as unavailable.
        if (printAs(*target, m_state.fileName,
                    [this](QPagedPaintDevice& device) { return printList(device); }, error) == 0 &&
            !error.isEmpty())
            m_op->message(error);
    });
    // Blocks until the preview is closed, which keeps the printer and the dialog on the stack
    // alive for each paintRequested.
    preview.exec();
}

void MainWindow::printOnPrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(listPrinter().preferredOrientation(printer));
    offerPdfBeside(printer, m_state.fileName);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    // The dialog opens with the whole list chosen.
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    // Zero pages mean that nothing was printed. The reason is the error text if there is one,
    // otherwise the message names the chosen printer.
    if (printAs(printer, m_state.fileName,
                [this](QPagedPaintDevice& device) { return printList(device); }, error) == 0)
        m_op->message(!error.isEmpty() ? error
                                       : QStringLiteral("Список не напечатан: принтер \"") +
                                             printer.printerName() +
                                             QStringLiteral("\" недоступен"));
}

} // namespace veritan
