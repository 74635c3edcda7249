/*
 * Edits the list of specialities in a dialog and writes it to spec.xml. Opening it fills the model
 * from spec.xml and m_sheet from spec.xls. Choosing in the upper box inserts an entry, choosing in
 * the lower one rewrites the current entry, and the cells can also be edited in place. The lower
 * box follows the list: focusRow makes an entry current, and currentEntryChanged refills the box
 * from that entry's code. Edits stay in the model until storeCatalog checks, cleans and writes
 * them; cancel leaves the file as it was.
 */
#include "reference/ui/SpecialityCatalogDialog.h"
#include "core/ui/ScreenFit.h"

#include "core/Operator.h"
#include "io/CleanField.h"
#include "reference/SpecialityChoice.h"
#include "reference/ui/SpecCatalogModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace veritan {

namespace {

const QString ChoosePrompt = QStringLiteral("Выбор...");
// Stands for an empty cell. Since it is not itself an empty text, storeCatalog takes it as a given
// qualification.
const QString NoneText = QStringLiteral("-");

QString orNone(const QString& text)
{
    return text.isEmpty() ? NoneText : text;
}

// A classifier cell may hold its text on several lines (a line break, a tab); the catalogue
// keeps an entry a line, so each run of such characters is taken as one blank.
QString oneLine(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A two-character line break gives one blank: "A\r\nB" becomes "A B". A tab after a blank
        // adds nothing, but a blank after a tab is kept, so "A\t B" comes out with two.
        if (c.unicode() >= 0x20)
            out.append(c);
        else if (!out.endsWith(u' '))
            out.append(u' ');
    }
    return out;
}

// The box is editable so that it can show a prompt that is none of its items; NoInsert keeps text
// typed there from becoming an item.
QComboBox* choiceBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    return box;
}

} // namespace

// op is kept as a reference and must outlive the dialog. The catalogue is loaded before the
// signals are connected, so filling the list and the boxes here runs none of the slots.
SpecialityCatalogDialog::SpecialityCatalogDialog(SettingsLocation location, Operator& op,
                                                 std::function<void()> onStored, QWidget* parent)
    : QDialog(parent), m_location(std::move(location)), m_op(op), m_onStored(std::move(onStored))
{
    setObjectName(QStringLiteral("SpecialityCatalogDialog"));
    setWindowTitle(QStringLiteral("SpecOptionsForm"));
    resize(785, 464);
    fitOnScreen(*this, parent);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    top->setFixedHeight(89);
    auto* specialityLabel = new QLabel(QStringLiteral("Специальность"), top);
    specialityLabel->setObjectName(QStringLiteral("Label1"));
    m_specialities = choiceBox(top, "ComboBox1");
    auto* specializationLabel = new QLabel(QStringLiteral("Специализация"), top);
    specializationLabel->setObjectName(QStringLiteral("Label2"));
    m_specializations = choiceBox(top, "ComboBox2");
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(8, 4, 8, 4);
    topLayout->setSpacing(2);
    topLayout->addWidget(specialityLabel);
    topLayout->addWidget(m_specialities);
    topLayout->addWidget(specializationLabel);
    topLayout->addWidget(m_specializations);

    m_model = new SpecCatalogModel(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("dxTreeList1"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // This only draws the arrow. Sorting is not switched on in the view, so the rows stand in the
    // model's order.
    m_list->header()->setSortIndicator(SpecCatalogModel::SpecialityColumn, Qt::DescendingOrder);
    m_list->header()->setSortIndicatorShown(true);
    m_list->setColumnWidth(SpecCatalogModel::CodeColumn, 110);
    m_list->setColumnWidth(SpecCatalogModel::SpecialityColumn, 250);
    m_list->setColumnWidth(SpecCatalogModel::SpecializationColumn, 200);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    bottom->setFixedHeight(41);
    auto* add = new QPushButton(QStringLiteral("Добавить специальность"), bottom);
    add->setObjectName(QStringLiteral("SpeedButton1"));
    add->setFlat(true);
    auto* remove = new QPushButton(QStringLiteral("Удалить специальность"), bottom);
    remove->setObjectName(QStringLiteral("SpeedButton2"));
    remove->setFlat(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), bottom);
    cancel->setObjectName(QStringLiteral("Button3"));
    auto* ok = new QPushButton(QStringLiteral("ОК"), bottom);
    ok->setObjectName(QStringLiteral("Button2"));
    // In a QDialog an auto-default button is pressed by Enter; without this, Enter in a box's edit
    // line could set off one of these buttons.
    for (QPushButton* b : {add, remove, cancel, ok})
        b->setAutoDefault(false);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(8, 4, 8, 4);
    bottomLayout->addWidget(add);
    bottomLayout->addWidget(remove);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(cancel);
    bottomLayout->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_list, 1);
    layout->addWidget(bottom);

    loadCatalog();

    // activated also comes when the item already current is picked again, which
    // currentIndexChanged would not report.
    connect(m_specialities, &QComboBox::activated, this,
            &SpecialityCatalogDialog::specialityChosen);
    connect(m_specializations, &QComboBox::activated, this,
            &SpecialityCatalogDialog::specialisationChosen);
    // setModel gives the view a new selection model, so this connection has to be made after it.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SpecialityCatalogDialog::currentEntryChanged);
    connect(add, &QPushButton::clicked, this, &SpecialityCatalogDialog::addSpeciality);
    connect(remove, &QPushButton::clicked, this, &SpecialityCatalogDialog::removeSpeciality);
    connect(ok, &QPushButton::clicked, this, &SpecialityCatalogDialog::storeCatalog);
    connect(cancel, &QPushButton::clicked, this, &SpecialityCatalogDialog::cancel);
}

SpecialityCatalogDialog::~SpecialityCatalogDialog() = default;

// Replaces the whole list. After a read error the message is shown and whatever entries the read
// gave are still taken. Empty fields become "-" on the way in, so an entry stored without a
// qualification does not hold up the next OK.
void SpecialityCatalogDialog::loadCatalogue()
{
    const SpecCatalogRead read = readSpecCatalog(m_location.path(QStringLiteral("spec.xml")));
    if (!read.ok())
        m_op.message(read.error);
    QList<SpecCatalogEntry> rows = read.entries;
    for (SpecCatalogEntry& e : rows)
        e = SpecCatalogEntry{orNone(e.code), orNone(e.speciality), orNone(e.specialization),
                             orNone(e.qualification)};
    m_model->setEntries(std::move(rows));
}

// Runs loadCatalogue and then reads the classifier as well, whose rows fill the upper box.
void SpecialityCatalogDialog::loadCatalog()
{
    loadCatalogue();
    // A missing or broken classifier still leaves the catalogue to be edited by hand.
    const SpecWorkbook book =
        readSpecWorkbook(m_location.path(QStringLiteral("spec.xls")), QStringLiteral("spec.xls"));
    if (!book.ok())
        m_op.message(book.error);
    m_sheet = book.rows;
    // Names and qualifications are later copied from here into catalogue entries, so they are
    // brought to one line once, before anything uses them.
    for (SpecSheetRow& row : m_sheet) {
        row.name = oneLine(row.name);
        row.qualification = oneLine(row.qualification);
    }
    m_specialities->clear();
    m_specialities->addItems(specialityItems(m_sheet));
    // Has to follow addItems: filling an empty box makes its first item current and would put that
    // item's text over the prompt.
    m_specialities->setEditText(ChoosePrompt);
}

int SpecialityCatalogDialog::focusedRow() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void SpecialityCatalogDialog::focusRow(int row)
{
    const QModelIndex index = m_model->index(row, SpecCatalogModel::CodeColumn);
    // Setting the index that is already current sends no signal, so the lower box is refilled by a
    // direct call.
    if (m_list->currentIndex() == index)
        currentEntryChanged();
    else
        m_list->setCurrentIndex(index);
    m_list->setFocus();
}

// Turns the chosen item back into its code, builds an entry from the classifier row with that code
// and makes the inserted entry current, which fills the lower box.
void SpecialityCatalogDialog::specialityChosen(int index)
{
    m_specializations->clear();
    const QString code = codeOfItem(m_specialities->itemText(index));
    SpecCatalogEntry entry;
    // The loop runs to the end, so of several rows with one code the last gives the name and the
    // qualification.
    for (const SpecSheetRow& row : m_sheet)
        if (row.code == code)
            entry = SpecCatalogEntry{row.code, row.name, QString(), row.qualification};
    // "-" is set at once where there is nothing to choose; otherwise the field stays empty until
    // specialisationChosen fills it.
    if (specializationItems(m_sheet, entry.code).isEmpty())
        entry.specialization = NoneText;
    focusRow(m_model->insertEntry(entry));
}

void SpecialityCatalogDialog::currentEntryChanged()
{
    m_specializations->clear();
    const int row = focusedRow();
    if (row < 0)
        return;
    // Looked up by the entry's present code, which specialisationChosen replaces with the code of
    // the specialization.
    const QStringList items = specializationItems(m_sheet, m_model->entry(row).code);
    if (items.isEmpty()) {
        m_specializations->addItem(NoneText);
        m_specializations->setCurrentIndex(0);
    } else {
        m_specializations->addItems(items);
        m_specializations->setEditText(ChoosePrompt);
    }
}

// Gives the current entry the code and name of the chosen specialization and keeps its speciality.
// Qualifications are gathered, not replaced: an entry with "A" and a classifier row with "B" give
// "A; B".
void SpecialityCatalogDialog::specialisationChosen(int index)
{
    const QString item = m_specializations->itemText(index);
    const int row = focusedRow();
    // "-" is a real item of the box when there are no specializations, so it can be picked and
    // must change nothing.
    if (item == NoneText || item == ChoosePrompt || row < 0)
        return;
    const QString code = codeOfItem(item);
    SpecCatalogEntry entry = m_model->entry(row);
    for (const SpecSheetRow& sheetRow : m_sheet) {
        if (sheetRow.code != code)
            continue;
        entry.code = sheetRow.code;
        entry.specialization = sheetRow.name;
        // Compared with the whole text only, so a qualification may come twice.
        if (!sheetRow.qualification.isEmpty() && sheetRow.qualification != entry.qualification)
            entry.qualification =
                entry.qualification.isEmpty()
                    ? sheetRow.qualification
                    : entry.qualification + QStringLiteral("; ") + sheetRow.qualification;
    }
    m_model->replaceEntry(row, entry);
    m_list->setFocus();
}

void SpecialityCatalogDialog::addSpeciality()
{
    // The input box gives its pre-filled text when it is cancelled, so a cancel adds a row of
    // that name; only an empty answer adds nothing.
    const QString prefilled = QStringLiteral("Новая специальность");
    // value_or has already put the pre-filled text in place of a missing answer, so name holds a
    // value and may be dereferenced below.
    const std::optional<QString> name =
        m_op.input(QStringLiteral("Добавить..."), QStringLiteral("Укажите название специальности"),
                   prefilled)
            .value_or(prefilled);
    // Blanks are trimmed for this test only; the name goes into the entry as it was typed.
    if (name->trimmed().isEmpty())
        return;
    m_specializations->clear();
    const SpecCatalogEntry entry{nextHandMadeCode(m_model->entries()), *name, NoneText, NoneText};
    focusRow(m_model->insertEntry(entry));
}

void SpecialityCatalogDialog::removeSpeciality()
{
    const int row = focusedRow();
    if (row < 0)
        return;
    m_model->removeEntry(row);
    // With no current row left, the box must not go on offering the specializations of the removed
    // entry.
    if (focusedRow() < 0)
        m_specializations->clear();
}

// Checks, cleans and writes the list, then reports and closes. The first failure shows its message
// and returns, so the dialog stays open with the entries as they were. A blank qualification in
// any row is reported before a fault in another field.
void SpecialityCatalogDialog::storeCatalog()
{
    for (const SpecCatalogEntry& e : m_model->entries()) {
        if (e.qualification.trimmed().isEmpty()) {
            m_op.message(QStringLiteral(
                "\"Квалификация\" должна быть указана для всего списка специальностей!!"));
            return;
        }
    }
    // A field the file cannot hold as it is would come back cut or in another line.
    for (qsizetype r = 0; r < m_model->entries().size(); ++r) {
        const SpecCatalogEntry& e = m_model->entries().at(r);
        // The position of the faulty field, set by the check. It serves as the column for both the
        // heading and the cell made current, so the check's field numbers must agree with the
        // model's columns.
        int field = 0;
        if (const QString why = specCatalogEntryFault(e, &field); !why.isEmpty()) {
            m_op.message(QStringLiteral("Специальность в строке ") + QString::number(r + 1) +
                         QStringLiteral(" списка (код ") + e.code +
                         QStringLiteral(") не может быть записана: в столбце \"") +
                         m_model->headerData(field, Qt::Horizontal, Qt::DisplayRole).toString() +
                         QStringLiteral("\": ") + why + u'.');
            m_list->setCurrentIndex(m_model->index(int(r), field));
            return;
        }
    }
    // The cleaning works on a copy: if writing fails, the list still shows the text as it was
    // entered. The code is passed on unchanged.
    QList<SpecCatalogEntry> cleaned;
    cleaned.reserve(m_model->entries().size());
    for (const SpecCatalogEntry& e : m_model->entries())
        cleaned.append(SpecCatalogEntry{e.code, CleanField(e.speciality, true),
                                        CleanField(e.specialization, true),
                                        CleanField(e.qualification, true)});
    const QString error = writeSpecCatalog(m_location.path(QStringLiteral("spec.xml")), cleaned);
    if (!error.isEmpty()) {
        m_op.message(error);
        return;
    }
    // The callback is optional, and calling an empty std::function throws.
    if (m_onStored)
        m_onStored();
    accept();
}

void SpecialityCatalogDialog::cancel()
{
    reject();
}

} // namespace veritan
