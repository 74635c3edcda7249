/*
 * Lets the operator match table columns to record fields and see the outcome before anything is
 * added. The controls are the only store of the mapping: showMapping writes them, mapping() reads
 * them back, and a change in them runs replan. That builds m_plan anew and refreshes from it the
 * summary, both lists and the buttons. The saving and confirming methods use the same m_plan and
 * controls, so what they write is what is on the screen. The dialog itself adds no records; after
 * acceptance its caller takes the plan.
 */
#include "table/ui/TableImportDialog.h"

#include "core/Operator.h"
#include "io/Cp1251.h"
#include "io/TextFile.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"
#include "table/RejectedRowsTable.h"
#include "table/TableWriter.h"
#include "table/ui/TextTableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace veritan {
namespace {

// The preview shows the first rows; the rejected list shows every row.
constexpr int PreviewRows = 200;

// The titles follow the field numbers, so field f stands in preview column f + 1, after the row
// number.
QStringList fieldTitles()
{
    QStringList titles;
    for (int f = 0; f < FieldCount; ++f)
        titles.append(fieldTitle(f));
    return titles;
}

} // namespace

TableImportDialog::TableImportDialog(const Table& table, RegisterState& state,
                                     const Classifiers& classifiers,
                                     const SettingsLocation& location, Operator& op,
                                     QWidget* parent)
    : QDialog(parent), m_table(table), m_state(state), m_classifiers(classifiers),
      m_location(location), m_op(op), m_heading(findHeading(table))
{
    setObjectName(QStringLiteral("TableImportDialog"));
    setWindowTitle(QStringLiteral("Импорт из таблицы"));
    resize(1100, 720);
    // The controls must exist before showMapping and replan, which use them through the member
    // pointers.
    buildControls();

    ColumnMapping mapping = guessMapping(m_heading);
    QString note;
    const QString kept = m_location.path(keptMappingName());
    // A kept mapping is tried only when a heading row was found, because it is matched to the
    // columns by that heading.
    if (m_heading.rowIndex >= 0 && QFileInfo::exists(kept)) {
        const MappingFile file = readMappingFile(kept);
        QString error;
        const ColumnMapping fromFile =
            file.ok() ? applyMappingFile(file, m_heading, &error) : ColumnMapping();
        // The kept mapping replaces the guess only as a whole. If the file cannot be read or does
        // not fit this heading, the guess stays and the note tells why.
        if (file.ok() && error.isEmpty())
            mapping = fromFile;
        else
            note = QStringLiteral("\nСохранённое соответствие столбцов не подходит к этой "
                                  "таблице (") +
                   (file.ok() ? error : file.error) +
                   QStringLiteral("); столбцы подобраны по заголовкам.");
    }
    m_source->setText(tableFault(table.path, table.sheet, table.format) + note);
    showMapping(mapping);
    // showMapping keeps the controls' signals from planning, so the first plan has to be made
    // explicitly, once for all fields.
    replan();
}

TableImportDialog::~TableImportDialog() = default;

void TableImportDialog::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("TableSourceLabel"));
    m_source->setWordWrap(true);
    layout->addWidget(m_source);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);

    auto* fields = new QGroupBox(QStringLiteral("Поля записи"), splitter);
    auto* grid = new QGridLayout(fields);
    grid->addWidget(new QLabel(QStringLiteral("Поле"), fields), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Столбец таблицы"), fields), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("или значение для всех строк"), fields), 0, 2);
    // The first item stands for no column, so item i means column i - 1. showMapping and mapping()
    // rely on this shift.
    QStringList columns{QStringLiteral("(нет)")};
    // The heading can have more texts than the table counts columns, or fewer. The larger number
    // is used so that none is lost from the choice, and a column with no heading text is listed by
    // its letter alone.
    const int columnCount = std::max<int>(m_table.columnCount(), int(m_heading.texts.size()));
    for (int c = 0; c < columnCount; ++c) {
        const QString heading = c < m_heading.texts.size() ? m_heading.texts.at(c) : QString();
        columns.append(heading.isEmpty() ? columnLetter(c)
                                         : columnLetter(c) + QStringLiteral(": ") + heading);
    }
    for (int f = 0; f < FieldCount; ++f) {
        grid->addWidget(new QLabel(fieldTitle(f), fields), f + 1, 0);
        auto* column = new QComboBox(fields);
        column->setObjectName(QStringLiteral("Column%1").arg(f));
        column->addItems(columns);
        grid->addWidget(column, f + 1, 1);
        auto* constant = new QComboBox(fields);
        constant->setObjectName(QStringLiteral("Value%1").arg(f));
        // The operator may type a value that is not in the list; NoInsert keeps Enter from adding
        // it there.
        constant->setEditable(true);
        constant->setInsertPolicy(QComboBox::NoInsert);
        // The empty first choice means no constant, and it is what a field starts with.
        QStringList choices{QString()};
        if (f == Level)
            for (const ClassifierEntry& e : m_classifiers.levels)
                choices.append(e.name);
        if (f == DocType)
            for (const ClassifierEntry& e : m_classifiers.docTypes)
                choices.append(e.name);
        if (f == School)
            for (const SchoolNameEntry& e : m_classifiers.schools)
                if (!choices.contains(e.name))
                    choices.append(e.name);
        constant->addItems(choices);
        constant->setMinimumWidth(160);
        grid->addWidget(constant, f + 1, 2);
        // The field number is the index in both arrays, which is how the other methods find the
        // pair of controls for a field.
        m_columns[size_t(f)] = column;
        m_constants[size_t(f)] = constant;
        // Connected only after the items are filled in. Adding the first item changes the current
        // index, and a replan at that point would meet controls of later fields and a summary
        // label that do not exist yet.
        connect(column, &QComboBox::currentIndexChanged, this, [this, f](int index) {
            // A column takes precedence over a constant. The typed text stays in the disabled box
            // and counts again once the column is set back to none.
            m_constants[size_t(f)]->setEnabled(index == 0);
            replan();
        });
        connect(constant, &QComboBox::currentTextChanged, this, [this] { replan(); });
    }
    grid->setRowStretch(FieldCount + 1, 1);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_summary = new QLabel(right);
    m_summary->setObjectName(QStringLiteral("TableSummaryLabel"));
    m_summary->setWordWrap(true);
    rightLayout->addWidget(m_summary);
    rightLayout->addWidget(new QLabel(QStringLiteral("Строки, как они будут сохранены:"), right));
    m_preview = new QTableView(right);
    m_preview->setObjectName(QStringLiteral("TablePreview"));
    // The view is the model's parent and deletes it; setModel alone would not take ownership.
    m_previewModel = new TextTableModel(m_preview);
    m_preview->setModel(m_previewModel);
    rightLayout->addWidget(m_preview, 3);
    rightLayout->addWidget(new QLabel(QStringLiteral("Отклонённые строки:"), right));
    m_rejected = new QTableView(right);
    m_rejected->setObjectName(QStringLiteral("TableRejected"));
    m_rejectedModel = new TextTableModel(m_rejected);
    m_rejected->setModel(m_rejectedModel);
    m_rejected->horizontalHeader()->setStretchLastSection(true);
    rightLayout->addWidget(m_rejected, 2);
    for (QTableView* view : {m_preview, m_rejected}) {
        view->verticalHeader()->hide(); // the first column names the row of the table
        view->setWordWrap(false);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({480, 620});

    auto* bottom = new QHBoxLayout;
    m_keep = new QCheckBox(QStringLiteral("Запомнить соответствие для следующих таблиц"), this);
    m_keep->setObjectName(QStringLiteral("KeepMappingBox"));
    m_keep->setChecked(true);
    bottom->addWidget(m_keep);
    auto* saveMapping = new QPushButton(QStringLiteral("Сохранить соответствие..."), this);
    saveMapping->setObjectName(QStringLiteral("SaveMappingButton"));
    bottom->addWidget(saveMapping);
    m_saveRejected = new QPushButton(QStringLiteral("Сохранить отклонённые..."), this);
    m_saveRejected->setObjectName(QStringLiteral("SaveRejectedButton"));
    bottom->addWidget(m_saveRejected);
    bottom->addStretch(1);
    m_add = new QPushButton(QStringLiteral("Добавить"), this);
    m_add->setObjectName(QStringLiteral("AddRowsButton"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    bottom->addWidget(m_add);
    bottom->addWidget(cancel);
    // In a dialog push buttons are auto-default, so Enter pressed while typing a constant could
    // click one of them. With this off, Enter neither saves a file nor adds rows.
    for (QPushButton* b : {saveMapping, m_saveRejected, m_add, cancel})
        b->setAutoDefault(false);
    layout->addLayout(bottom);
    connect(saveMapping, &QPushButton::clicked, this, &TableImportDialog::saveMappingAs);
    connect(m_saveRejected, &QPushButton::clicked, this, &TableImportDialog::saveRejected);
    // Goes through confirm and not straight to accept, so that the plan is checked and the mapping
    // kept first.
    connect(m_add, &QPushButton::clicked, this, &TableImportDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TableImportDialog::showMapping(const ColumnMapping& mapping)
{
    // Setting the boxes emits their change signals. Without this flag replan would run for
    // half-set mappings, several times over.
    m_showing = true;
    for (int f = 0; f < FieldCount; ++f) {
        const FieldSource& source = mapping.fields[size_t(f)];
        // Column -1, no column, selects item 0; column 2 selects item 3.
        m_columns[size_t(f)]->setCurrentIndex(source.column + 1);
        m_constants[size_t(f)]->setEditText(source.constant);
        // Set here as well as in the signal handler, because a box whose index does not change
        // sends no signal.
        m_constants[size_t(f)]->setEnabled(source.column < 0);
    }
    m_showing = false;
}

// The reverse of showMapping: item 0 becomes column -1 and item 3 column 2. The constant is taken
// only when no column is chosen, and spaces around it are dropped, so a blank one counts as empty.
ColumnMapping TableImportDialog::mapping() const
{
    ColumnMapping mapping;
    for (int f = 0; f < FieldCount; ++f) {
        mapping.fields[size_t(f)].column = m_columns[size_t(f)]->currentIndex() - 1;
        if (mapping.fields[size_t(f)].column < 0)
            mapping.fields[size_t(f)].constant = m_constants[size_t(f)]->currentText().trimmed();
    }
    return mapping;
}

// Makes a field of a finished record line readable for the preview: codes become names from the
// classifiers, and other fields are decoded from Windows-1251. A level or document type code that
// the classifiers do not know is shown as it stands in the line, so the operator still sees what
// would be stored.
QString TableImportDialog::storedText(const QByteArray& line, int field) const
{
    const RecordFieldViews v = splitRecordViews(line);
    switch (field) {
    case Level:
        return m_classifiers.levelName(intOrZero(v[Level])).value_or(cp1251::decode(v[Level]));
    case DocType:
        return m_classifiers.docTypeName(intOrZero(v[DocType]))
            .value_or(cp1251::decode(v[DocType]));
    case PersonalNumber:
        return isPersonalNumberNotGiven(v[PersonalNumber]) ? personalNumberNotGivenText()
                                                           : cp1251::decode(v[PersonalNumber]);
    case School:
        return m_classifiers.SchoolNameById(intOrZero(v[School]));
    default:
        return cp1251::decode(v[field]);
    }
}

// Plans the whole table anew from the current controls. It runs on each change of a column and of
// the text of a constant, so its cost is felt while typing.
void TableImportDialog::replan()
{
    if (m_showing)
        return;
    // The cell functions given to both models below index m_plan by row. It may therefore be
    // replaced only together with both resets, or an old row count would be used with a new,
    // perhaps shorter, list.
    m_plan = planTableImport(m_table, m_heading, mapping(), m_state, m_classifiers);
    const TableImportPlan& plan = m_plan;
    if (!plan.ok()) {
        m_summary->setText(plan.error);
    } else {
        m_summary->setText(
            QStringLiteral("Будет добавлено записей: ") + QString::number(plan.accepted.size()) +
            QStringLiteral("; отклонено строк: ") + QString::number(plan.rejected.size()));
    }
    // Limits the preview only: with 1000 accepted rows 200 are shown, with 50 all of them, while
    // the summary and the button count the full plan.
    const int shown = int(std::min<qsizetype>(plan.accepted.size(), PreviewRows));
    QStringList previewHeadings{QStringLiteral("Строка")};
    previewHeadings += fieldTitles();
    m_previewModel->reset(previewHeadings, shown, [this](int row, int column) {
        const ImportedRow& r = m_plan.accepted.at(row);
        // rowIndex is a position in m_table.rows; the operator is shown the number that the row
        // itself carries.
        if (column == 0)
            return QString::number(m_table.rows.at(r.rowIndex).number);
        return storedText(r.line, column - 1);
    });
    m_rejectedModel->reset(
        {QStringLiteral("Строка"), QStringLiteral("Столбец"), QStringLiteral("Причина")},
        int(plan.rejected.size()), [this](int row, int column) {
            const RejectedRow& r = m_plan.rejected.at(row);
            switch (column) {
            case 0:
                return QString::number(m_table.rows.at(r.rowIndex).number);
            case 1: {
                // A negative column means that the reason is not tied to one column, and the cell
                // stays blank.
                if (r.column < 0)
                    return QString();
                // The column may lie beyond the heading texts; it is then named by its letter
                // alone, as in the column boxes.
                const QString h =
                    r.column < m_heading.texts.size() ? m_heading.texts.at(r.column) : QString();
                return h.isEmpty() ? columnLetter(r.column)
                                   : columnLetter(r.column) + QStringLiteral(": ") + h;
            }
            default:
                return r.reason;
            }
        });
    m_preview->resizeColumnsToContents();
    // Only the first two columns are fitted; the reason is the last column and stretches over the
    // remaining width.
    m_rejected->resizeColumnToContents(0);
    m_rejected->resizeColumnToContents(1);
    // The same condition guards confirm, so an enabled button means there is something to add.
    m_add->setEnabled(plan.ok() && !plan.accepted.isEmpty());
    m_add->setText(plan.ok() && !plan.accepted.isEmpty()
                       ? QStringLiteral("Добавить %1").arg(plan.accepted.size())
                       : QStringLiteral("Добавить"));
    m_saveRejected->setEnabled(!plan.rejected.isEmpty());
}

void TableImportDialog::saveMappingAs()
{
    // An empty path means that the operator cancelled. This and saveRejected leave the dialog open
    // whatever the outcome, so a failed save can be repeated.
    const QString path = m_op.saveFile(QStringLiteral("Соответствие столбцов|*.txt"),
                                       QStringLiteral("соответствие.txt"));
    if (path.isEmpty())
        return;
    if (const QString error = writeFileAtomically(path, mappingFileContent(mapping(), m_heading));
        !error.isEmpty())
        m_op.message(error);
}

void TableImportDialog::saveRejected()
{
    const QString path =
        m_op.saveFile(tableSaveFilter(), QFileInfo(m_table.path).completeBaseName() +
                                             QStringLiteral(" - отклонённые.xlsx"));
    if (path.isEmpty())
        return;
    if (const QString error = writeRejectedRows(path, m_table, m_heading, m_plan.rejected);
        !error.isEmpty())
        m_op.message(error);
}

void TableImportDialog::confirm()
{
    if (!m_plan.ok() || m_plan.accepted.isEmpty())
        return;
    if (m_keep->isChecked()) {
        // The kept mapping is replaced only here, so cancelling leaves the earlier one for the
        // next table. A failure to write it is reported but does not hold up the import.
        const QString error = writeFileAtomically(m_location.path(keptMappingName()),
                                                  mappingFileContent(mapping(), m_heading));
        if (!error.isEmpty())
            m_op.message(QStringLiteral("Соответствие столбцов не сохранено. ") + error);
    }
    // Makes exec() in importTableFile return Accepted. The plan is not made again, so the rows
    // added are the ones last planned and counted on the button.
    accept();
}

} // namespace veritan
