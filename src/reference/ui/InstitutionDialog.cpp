/*
 * Lets the user pick an issuing year and an institution name, and stores the pair. A complete year
 * refills the name list with the names in force that year, while the filter button refills it from
 * the year and the filter text together. Choosing a name updates the period in the register state
 * and in the label at once. The institution id and the year reach the state only in storeChoice,
 * after the file was written. The constructor fills the controls before it connects their signals.
 */
#include "reference/ui/InstitutionDialog.h"

#include "core/Operator.h"
#include "core/ui/FixedDialog.h"
#include "reference/ClassifierFiles.h"
#include "reference/SchoolSelection.h"
#include "register/RegisterState.h"
#include "io/TextFile.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace veritan {

// The classifiers, the register state and op are held by reference and must outlive the dialog.
// The window flags leave out the close button, so the dialog offers its own cancel button.
InstitutionDialog::InstitutionDialog(const Classifiers& classifiers, RegisterState& state,
                                     SettingsLocation location, Operator& op,
                                     std::function<void()> onStored, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_classifiers(classifiers), m_state(state), m_location(std::move(location)), m_op(op),
      m_onStored(std::move(onStored))
{
    setUpFixedDialog(*this, "InstitutionDialog", QStringLiteral("Атрибуты учебного заведения"), 707,
                     185);

    auto* yearLabel = new QLabel(QStringLiteral("Дата выдачи документа об образовании"), this);
    yearLabel->setObjectName(QStringLiteral("Label2"));
    yearLabel->setWordWrap(true);
    yearLabel->setFixedWidth(150);
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("Year_CB"));
    m_year->setEditable(true);
    // No completion: typing "200" must stay "200" instead of growing into a listed year.
    m_year->setCompleter(nullptr);
    // Without this, pressing Enter in the editable box would add the typed text to the list of
    // years.
    m_year->setInsertPolicy(QComboBox::NoInsert);
    m_year->setFixedWidth(150);

    auto* nameLabel = new QLabel(
        QStringLiteral("Наименование учреждения образования, выдавшего документ об образовании"),
        this);
    nameLabel->setObjectName(QStringLiteral("Label3"));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("FilterEdit"));
    auto* filterButton = new QPushButton(QStringLiteral("Фильтр"), this);
    filterButton->setObjectName(QStringLiteral("FilterButton"));
    filterButton->setAutoDefault(false);
    m_schools = new QComboBox(this);
    m_schools->setObjectName(QStringLiteral("SchoolName_CB"));
    // The width follows the 40 characters set below instead of the longest name, so a long
    // institution name does not stretch the dialog.
    m_schools->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_schools->setMinimumContentsLength(40);
    m_period = new QLabel(QStringLiteral("Период выдачи документов:"), this);
    m_period->setObjectName(QStringLiteral("Label1"));

    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("SpeedButton2"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("SpeedButton1"));
    // None of the three buttons is auto-default, so Enter in the year or filter field does not
    // press one of them.
    ok->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(yearLabel, 0, 0);
    grid->addWidget(m_year, 1, 0);
    grid->addWidget(nameLabel, 0, 1, 1, 2);
    grid->addWidget(m_filter, 1, 1);
    grid->addWidget(filterButton, 1, 2);
    grid->addWidget(m_schools, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_period, 1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    showCurrentChoice();

    connect(m_year, &QComboBox::editTextChanged, this, &InstitutionDialog::yearChanged);
    connect(filterButton, &QPushButton::clicked, this, &InstitutionDialog::applyFilter);
    // activated is emitted for a choice by the user only, not for setCurrentIndex, so code that
    // selects a name has to call schoolNameChanged itself where the period must follow.
    connect(m_schools, &QComboBox::activated, this, &InstitutionDialog::schoolNameChanged);
    connect(ok, &QPushButton::clicked, this, &InstitutionDialog::storeChoice);
    connect(cancel, &QPushButton::clicked, this, &InstitutionDialog::cancel);
}

// The year goes in first because listSchools reads it back from the box. The institution is then
// looked up among the names just listed.
void InstitutionDialog::showCurrentChoice()
{
    const QSignalBlocker blockYear(m_year);
    m_year->clear();
    for (int y = FirstListedYear; y <= QDate::currentDate().year(); ++y)
        m_year->addItem(QString::number(y));
    // The box is editable, so a current year outside the listed range is still shown.
    m_year->setEditText(QString::number(m_state.currentYear));
    listSchools();
    // An institution may have several entries with the same id. Only a name listed for the year is
    // found; when more than one is, the last match stays selected, and when none is, the selection
    // made by listSchools remains.
    for (const SchoolNameEntry& s : m_classifiers.schools) {
        if (s.id != m_state.currentSchoolId)
            continue;
        const int index = m_schools->findText(s.name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_schools->setCurrentIndex(index);
    }
    schoolNameChanged();
}

// Works on its own copy of the names. Filling an empty, non-editable combo box makes Qt select the
// first item, so both callers set the index they want afterwards.
void InstitutionDialog::fillSchoolList(QStringList names)
{
    sortSchoolNames(names);
    m_schools->clear();
    m_schools->addItems(names);
}

void InstitutionDialog::listSchools()
{
    const auto year = issuingYearOf(m_year->currentText());
    // Text that gives no year leaves the present list and selection as they are.
    if (!year)
        return;
    fillSchoolList(namesInForceDuringYear(m_classifiers.schools, *year));
    m_schools->setCurrentIndex(m_schools->count() > 0 ? 0 : -1);
}

// Runs on every change of the text, so the list is refilled only once the year is complete and not
// after each digit.
void InstitutionDialog::yearChanged(const QString& text)
{
    if (isCompleteYearText(text))
        listSchools();
}

void InstitutionDialog::applyFilter()
{
    const auto year = issuingYearOf(m_year->currentText());
    if (!year)
        return;
    fillSchoolList(namesCoveringYear(m_classifiers, *year, m_filter->text()));
    // Nothing is preselected after filtering: the user has to pick a name, and until then
    // storeChoice refuses with its message.
    m_schools->setCurrentIndex(-1);
}

// With no selection the name is empty. The earlier periodFrom is an input to periodOfName, so it
// must be read before the new bounds overwrite it.
void InstitutionDialog::schoolNameChanged()
{
    const QString name = m_schools->currentIndex() >= 0 ? m_schools->currentText() : QString();
    const NamePeriod period =
        periodOfName(m_classifiers.schools, name, m_state.periodFrom);
    m_state.periodFrom = period.from;
    m_state.periodTo = period.to;
    m_period->setText(periodLabelText(period));
}

// Checks the name, then the year, then writes the file; each failure shows a message and leaves
// the dialog open with the stored id and year unchanged.
void InstitutionDialog::storeChoice()
{
    const QString name = m_schools->currentIndex() >= 0 ? m_schools->currentText() : QString();
    const int schoolId = name.isEmpty() ? -1 : m_classifiers.SchoolIdByName(name);
    // -1 stands for no selection; an id of 0 is accepted.
    if (schoolId < 0) {
        m_op.message(QStringLiteral("Не выбрано учреждение образования: выберите его "
                                    "наименование в списке."));
        return;
    }
    const QString yearText = m_year->currentText();
    const auto year = issuingYearOf(yearText);
    if (!year) {
        m_op.message(QStringLiteral("Год выдачи документов \"") + yearText +
                     QStringLiteral("\" указан неверно: ожидается целое число от 1 до 9999."));
        return;
    }
    const InstitutionAttributes attributes{schoolId, *year};
    const QString error = writeFileAtomically(m_location.path(QStringLiteral("Attrib.xml")),
                                              attribFileContent(attributes));
    if (!error.isEmpty()) {
        m_op.message(error);
        return;
    }
    // The state follows the file, so a failed write cannot leave the two with different values.
    // The callback comes after both and can already read the new id and year.
    m_state.currentSchoolId = schoolId;
    m_state.currentYear = *year;
    if (m_onStored)
        m_onStored();
    accept();
}

void InstitutionDialog::cancel()
{
    reject();
}

} // namespace veritan
