// The main window's filter bar above the list: a text in one column or in all visible ones, the
// year of issue, document type, level and institution, and the records with findings only. The
// list, its search, the printout and the status bar show what the filter keeps.
#include "app/ui/MainWindow.h"

#include "app/ui/FindingsPanel.h"
#include "app/ui/RegisterCopy.h"
#include "app/ui/RegisterModel.h"
#include "core/BackgroundJob.h"
#include "list/ListColumns.h"
#include "list/RecordCells.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace veritan {
namespace {

// A choice list that takes its items anew from the register just before it opens, so that
// values added since the last redraw are there to choose.
class ChoiceBox final : public QComboBox
{
public:
    ChoiceBox(const char* name, std::function<void()> beforePopup, QWidget* parent)
        : QComboBox(parent), m_beforePopup(std::move(beforePopup))
    {
        setObjectName(QString::fromLatin1(name));
        // The box keeps the width of eleven characters whatever it holds; a long institution name
        // would otherwise widen the whole bar.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(11);
    }
    void showPopup() override
    {
        // Has to come before the base call, which opens the list on the items as they stand at
        // that moment.
        m_beforePopup();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};

// Puts items after the first ("all") one; the chosen value stays chosen, even when the register
// holds it no more.
void fill(QComboBox* box, const QList<std::pair<QVariant, QString>>& items)
{
    // Value and text are read before any item goes, because removing the current item moves the
    // box to another one.
    const QVariant chosen = box->currentData();
    const QString chosenText = box->currentText();
    // Lasts until the function returns. Each removal and the final selection may change the
    // current index, and without this each change would run applyFilter() although the choice
    // stays the same.
    const QSignalBlocker quiet(box);
    while (box->count() > 1)
        box->removeItem(1);
    for (const auto& [value, shown] : items)
        box->addItem(shown, value);
    // The first item carries no data, so an invalid value means that nothing is chosen; the box
    // already stands on that item, the only one left by the loop above.
    if (!chosen.isValid())
        return;
    int at = box->findData(chosen);
    // With 2009 chosen and only 2010 and 2011 left in the register, findData() gives -1, 2009 is
    // put back as item 3 and selected. Falling back to the first item would show all years while
    // the filter in force still asks for 2009.
    if (at < 0) {
        box->addItem(chosenText, chosen);
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
}

// Gives no value for the first item, which leaves that condition of the filter unset.
std::optional<FilterChoice> chosen(const QComboBox* box)
{
    const QVariant value = box->currentData();
    if (!value.isValid())
        return std::nullopt;
    return FilterChoice{value.toByteArray(), box->currentText()};
}

} // namespace

// Runs after buildList() and buildFindingsPanel(): it takes the list out of the central place and
// connects to m_model and m_findings, which must exist by then.
void MainWindow::buildFilterBar()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(central);
    bar->setObjectName(QStringLiteral("FilterBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("Отбор:"), bar));

    m_filterText = new QLineEdit(bar);
    m_filterText->setObjectName(QStringLiteral("FilterText"));
    m_filterText->setPlaceholderText(QStringLiteral("текст"));
    m_filterText->setClearButtonEnabled(true);
    m_filterText->setMinimumWidth(80);
    row->addWidget(m_filterText, 2);

    // One job serves all choice lists, so that refreshFilterChoices() can stop a run that
    // refreshFilterChoicesInBackground() began.
    m_choicesJob = new BackgroundJob(this);
    // Opening one of the four boxes renews the items of all four, its own included.
    const auto refresh = [this] { refreshFilterChoices(); };
    m_filterColumn = new QComboBox(bar);
    m_filterColumn->setObjectName(QStringLiteral("FilterColumn"));
    // The value -1 stands for all visible columns; the other items carry their column number, from
    // 0 up. filterOfBar() passes either on as it is.
    m_filterColumn->addItem(QStringLiteral("во всех столбцах"), -1);
    for (int c = 0; c < ListColumnCount; ++c)
        m_filterColumn->addItem(QStringLiteral("в столбце «") + columnCaption(c) + u'»', c);
    m_filterColumn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Wide enough for its first choice, "во всех столбцах", whole.
    m_filterColumn->setMinimumContentsLength(16);
    row->addWidget(m_filterColumn, 1);
    m_filterYear = new ChoiceBox("FilterYear", refresh, bar);
    // Added without data, as the first items of the next three boxes are: fill() and filterOfBar()
    // know "all" by the missing value, not by its text.
    m_filterYear->addItem(QStringLiteral("Год: все"));
    m_filterType = new ChoiceBox("FilterType", refresh, bar);
    m_filterType->addItem(QStringLiteral("Документ: все"));
    m_filterLevel = new ChoiceBox("FilterLevel", refresh, bar);
    m_filterLevel->addItem(QStringLiteral("Уровень: все"));
    m_filterSchool = new ChoiceBox("FilterSchool", refresh, bar);
    m_filterSchool->addItem(QStringLiteral("Заведение: все"));
    for (QComboBox* box : {m_filterYear, m_filterType, m_filterLevel, m_filterSchool})
        row->addWidget(box, 1);

    m_filterFindings = new QCheckBox(QStringLiteral("Только записи с замечаниями"), bar);
    m_filterFindings->setObjectName(QStringLiteral("FilterFindings"));
    row->addWidget(m_filterFindings);
    auto* clear = new QToolButton(bar);
    clear->setObjectName(QStringLiteral("FilterClear"));
    clear->setText(QStringLiteral("Сбросить"));
    clear->setToolTip(QStringLiteral("Показать все записи"));
    row->addWidget(clear);

    layout->addWidget(bar);
    // setCentralWidget() deletes the widget it replaces, so the list is taken out first and given
    // to the layout, where it gets the height the bar leaves.
    layout->addWidget(takeCentralWidget(), 1);
    setCentralWidget(central);

    m_statusPanels[2] = new QLabel(statusBar());
    m_statusPanels[2]->setObjectName(QStringLiteral("StatusPanel2"));
    m_statusPanels[2]->hide();
    // Place 1 puts it between the count and the focused row, which buildStatusBar() adds.
    statusBar()->insertWidget(1, m_statusPanels[2]);

    // Each keystroke and choice shows its rows at once.
    connect(m_filterText, &QLineEdit::textChanged, this, &MainWindow::applyFilter);
    for (QComboBox* box :
         {m_filterColumn, m_filterYear, m_filterType, m_filterLevel, m_filterSchool})
        connect(box, &QComboBox::currentIndexChanged, this, &MainWindow::applyFilter);
    connect(m_filterFindings, &QCheckBox::toggled, this, [this](bool on) {
        // The panel learns first whether the filter depends on its findings; applyFilter() then
        // asks it for them.
        m_findings->setNeeded(on);
        applyFilter();
    });
    connect(clear, &QToolButton::clicked, this, [this] {
        {
            // Seven controls are set back as one step. Unblocked, each change would filter the
            // list by a bar that is only half cleared; the blockers end with this block, and a
            // single applyFilter() follows.
            const QSignalBlocker a(m_filterText), b(m_filterColumn), c(m_filterYear),
                d(m_filterType), e(m_filterLevel), f(m_filterSchool), g(m_filterFindings);
            m_filterText->clear();
            for (QComboBox* box :
                 {m_filterColumn, m_filterYear, m_filterType, m_filterLevel, m_filterSchool})
                box->setCurrentIndex(0);
            m_filterFindings->setChecked(false);
        }
        // The blocked checkbox did not send toggled, so the panel is told here what that handler
        // would have told it.
        m_findings->setNeeded(false);
        applyFilter();
    });
    // The records with findings are known anew after every check.
    connect(m_findings, &FindingsPanel::checked, this, [this] {
        // Asks the filter in force in the model: without the findings condition a new check
        // changes nothing in the list.
        if (m_model->filter().onlyWithFindings)
            applyFilter();
    });
    // Only changes that alter the number of rows or records matter here; sorting leaves "N из M"
    // as it was.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_model, signal, this, &MainWindow::updateFilterStatus);
    connect(m_model, &QAbstractItemModel::modelReset, this, &MainWindow::updateFilterStatus);
}

ListFilter MainWindow::filterOfBar() const
{
    ListFilter filter;
    filter.text = m_filterText->text();
    filter.column = m_filterColumn->currentData().toInt();
    // The test comes before the conversion because toInt() makes 0 of a missing value, and the
    // filter would then ask for the year 0.
    if (const QVariant year = m_filterYear->currentData(); year.isValid())
        filter.year = year.toInt();
    filter.docType = chosen(m_filterType);
    filter.level = chosen(m_filterLevel);
    filter.school = chosen(m_filterSchool);
    filter.onlyWithFindings = m_filterFindings->isChecked();
    return filter;
}

// Column numbers in ascending order, not in the order on screen: they tell the filter where to
// look, so the order of display does not matter.
std::vector<int> MainWindow::visibleColumns() const
{
    std::vector<int> columns;
    for (int c = 0; c < ListColumnCount; ++c)
        if (!m_list->isColumnHidden(c))
            columns.push_back(c);
    return columns;
}

void MainWindow::applyFilter()
{
    const ListFilter filter = filterOfBar();
    // The records with findings must be known before the rows that show them.
    if (filter.onlyWithFindings) {
        // checkNow() can send checked, whose handler calls applyFilter() when the filter in force
        // already asks for findings; blocking it keeps this function from entering itself.
        const QSignalBlocker noSecondFilter(m_findings);
        m_findings->checkNow();
    }
    // Kept as a record index, not a row, since the new filter may put the record on another row or
    // hide it.
    const std::optional<qsizetype> focused = focusedRecord();
    // The notice speaks of a record hidden under the previous filter and would be out of date
    // under this one.
    m_filterNotice.clear();
    m_model->setFilter(filter, visibleColumns(), &m_findings->check().marks());
    if (focused)
        focusRecord(*focused);
    updateFilterStatus();
}

void MainWindow::refreshFilterChoices()
{
    // A run begun earlier works on an older copy of the register; left alone, it could put its
    // choices over the newer ones set here.
    m_choicesJob->stop();
    showFilterChoices(filterChoices(m_state.records, m_model->cells()));
}

void MainWindow::refreshFilterChoicesInBackground()
{
    // Its copies go with the job's thread, which may free the last copy of the lines; only
    // the choices come back.
    struct Input : RegisterCopy
    {
        using RegisterCopy::RegisterCopy;
        // The base is constructed before this member, so the cells are built on the copied
        // classifiers and not on those of the window.
        RecordCells cells{classifiers};
    };
    // Copied here, before the job starts, so that the worker reads only its own input while the
    // window goes on changing m_state. The shared pointer keeps the copy alive as long as the
    // job's function holds it.
    auto input = std::make_shared<Input>(m_state, m_classifiers);
    m_choicesJob->start([this, input](const std::atomic<bool>& stopped) -> BackgroundJob::Outcome {
        auto choices =
            std::make_shared<FilterChoices>(filterChoices(input->lines, input->cells, &stopped));
        // Widgets may be touched only in the GUI thread, so the worker returns the call as its
        // outcome instead of making it. The outcome holds the choices but not the input.
        return [this, choices] { showFilterChoices(*choices); };
    });
}

void MainWindow::showFilterChoices(const FilterChoices& choices)
{
    QList<std::pair<QVariant, QString>> years;
    // Stored as a number, which filterOfBar() reads back with toInt(); the other three boxes store
    // the bytes of the value.
    for (const int y : choices.years)
        years.append({y, QString::number(y)});
    fill(m_filterYear, years);
    const auto items = [](const QList<FilterChoice>& list) {
        QList<std::pair<QVariant, QString>> out;
        for (const FilterChoice& c : list)
            out.append({c.value, c.shown});
        return out;
    };
    fill(m_filterType, items(choices.docTypes));
    fill(m_filterLevel, items(choices.levels));
    fill(m_filterSchool, items(choices.schools));
}

// Records are told counting from 1: index 11 gives "Запись № 12", then the words in what, then
// that the filter hides it. The notice stays in the status bar until the next applyFilter().
void MainWindow::hiddenByFilter(qsizetype recordIndex, const QString& what)
{
    if (!m_model->isFiltered())
        return;
    // Changed, but not shown: the operator is told where it went.
    m_filterNotice = QStringLiteral("Запись № ") + QString::number(recordIndex + 1) + u' ' + what +
                     QStringLiteral(", но скрыта отбором");
    updateFilterStatus();
}

void MainWindow::updateFilterStatus()
{
    QLabel* panel = m_statusPanels[2];
    // The panel is null until buildFilterBar() has made it; a call before that has nothing to
    // show.
    if (!panel)
        return;
    if (!m_model->isFiltered()) {
        panel->clear();
        panel->hide();
        return;
    }
    // With 35 of 1200 records kept this reads "Показано 35 из 1200", and a notice follows after a
    // full stop.
    QString text = QStringLiteral("Показано ") + QString::number(m_model->rowCount()) +
                   QStringLiteral(" из ") + QString::number(m_model->recordCount());
    if (!m_filterNotice.isEmpty())
        text += QStringLiteral(". ") + m_filterNotice;
    panel->setText(text);
    panel->show();
}

} // namespace veritan
