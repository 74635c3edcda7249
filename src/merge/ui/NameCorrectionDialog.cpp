/*
 * Asks the operator to replace an unknown institution name by one from the classifier, or to break
 * off. The constructor lays out the widgets and ties the three buttons to their handlers.
 * fillSchoolList() stores a date and fills the list; the filter button fills it again through the
 * same fillList(), so the stored date applies there too. replaceName() turns the selected name
 * into an id and ends the dialog with Yes, while abortMerge() ends it with Abort. The classifiers
 * are held by reference and must outlive the dialog.
 */
#include "merge/ui/NameCorrectionDialog.h"

#include "core/ui/ScreenFit.h"
#include "reference/Classifiers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace veritan {
namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint at)
{
    // The parent owns the label and deletes it, as with every widget made here.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    label->adjustSize();
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, QRect place)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // Push buttons in a QDialog are auto-default, so without this Enter in the filter box could
    // press one of them.
    button->setAutoDefault(false);
    return button;
}

QFont boldFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

} // namespace

NameCorrectionDialog::NameCorrectionDialog(const Classifiers& classifiers, QWidget* parent)
    : QDialog(parent), m_classifiers(classifiers)
{
    setObjectName(QStringLiteral("ChangeSchoolForm"));
    setWindowTitle(QStringLiteral("Некорректное название учебного заведения..."));
    // A fixed border and no title-bar buttons: the dialog ends through its two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // MS Sans Serif 8 pt is 11 pixels high; pixel sizes keep the fixed layout whatever font
    // stands in for it.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans")});
    font.setPixelSize(11);
    // Set before any child is made, as makeLabel() sizes each label at once by the font it
    // inherits.
    setFont(font);
    setFixedSize(721, 286);

    QLabel* label1 =
        makeLabel(this, "Label1", QStringLiteral("ОБНАРУЖЕНО НЕСООТВЕТСТВИЕ:"), QPoint(8, 8));
    QFont red = font;
    red.setPixelSize(12);
    label1->setFont(red);
    label1->setStyleSheet(QStringLiteral("color: red;"));
    // The label was sized for the smaller font in makeLabel(), so it is measured again or the
    // larger text would be cut.
    label1->adjustSize();
    makeLabel(this, "Label2", QStringLiteral("Учреждение образования"), QPoint(8, 32));

    m_oldSchoolNameLabel = new QLabel(this);
    m_oldSchoolNameLabel->setObjectName(QStringLiteral("OldSchoolNameLabel"));
    m_oldSchoolNameLabel->setGeometry(8, 48, 705, 33);
    m_oldSchoolNameLabel->setWordWrap(true);
    m_oldSchoolNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_oldSchoolNameLabel->setFont(boldFont(font));

    makeLabel(this, "Label5", QStringLiteral("Дата выдачи документа"), QPoint(8, 88));
    // The zeros stay on show unless setIssueDateText() is called.
    m_yearLabel = new QLabel(QStringLiteral("00.00.0000"), this);
    m_yearLabel->setObjectName(QStringLiteral("YearLabel"));
    m_yearLabel->setGeometry(138, 88, 87, 17);
    m_yearLabel->setFont(boldFont(font));

    auto* label3 = new QLabel(
        QStringLiteral("не найдено в республиканском классификаторе учебных заведений. Если вы "
                       "уверены в коректности указанного названия, нажмите кнопку \"Прервать\" и "
                       "сообщите о сложившейся ситуации в службу сопровождения."),
        this);
    label3->setObjectName(QStringLiteral("Label3"));
    label3->setWordWrap(true);
    label3->setGeometry(8, 128, 637, 26);

    QPushButton* breakButton = makeButton(this, "BreakOperationButton", QStringLiteral("Прервать"),
                                          QRect(272, 168, 169, 25));
    makeLabel(this, "Label4",
              QStringLiteral("Если название учебного заведения было введено некорректно, "
                             "выберите в списке корректную форму и нажмите кнопку \"Заменить\""),
              QPoint(8, 200));

    m_schoolCB = new QComboBox(this);
    m_schoolCB->setObjectName(QStringLiteral("SchoolCB"));
    m_schoolCB->setEditable(true);
    // Enter in the editable box would otherwise add the typed text to the list, which is to hold
    // names of the classifier only.
    m_schoolCB->setInsertPolicy(QComboBox::NoInsert);
    m_schoolCB->setGeometry(8, 224, 705, m_schoolCB->sizeHint().height());

    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("FilterEdit"));
    m_filterEdit->setGeometry(7, 255, 98, 21);

    QPushButton* filterButton =
        makeButton(this, "Button1", QStringLiteral("Применить фильтр"), QRect(111, 255, 117, 20));
    QPushButton* changeButton = makeButton(this, "ChangeSchoolNameButton",
                                           QStringLiteral("Заменить"), QRect(272, 256, 169, 25));

    connect(filterButton, &QPushButton::clicked, this, &NameCorrectionDialog::applyFilter);
    connect(changeButton, &QPushButton::clicked, this, &NameCorrectionDialog::replaceName);
    connect(breakButton, &QPushButton::clicked, this, &NameCorrectionDialog::abortMerge);

    fitOnScreen(*this, parent);
}

void NameCorrectionDialog::setOldSchoolName(const QString& name)
{
    m_oldSchoolNameLabel->setText(name);
}

void NameCorrectionDialog::setIssueDateText(const QString& text)
{
    m_yearLabel->setText(text);
}

void NameCorrectionDialog::fillList(const QString& filter)
{
    // A name is in force on a date within its period, both ends included. Without a date of
    // issue to go by, every name of the classifier may be the right one.
    QStringList names;
    for (const SchoolNameEntry& s : m_classifiers.schools) {
        const auto period = m_classifiers.SchoolPeriod(s.id);
        // With a valid date, an institution without a known period is left out as well. For a
        // period ending 31.08.2005 the name is still listed on that day and gone on 01.09.2005.
        if (m_schoolFilterDate.isValid() &&
            (!period || period->from > m_schoolFilterDate || period->to < m_schoolFilterDate))
            continue;
        // The filter may match anywhere in the name, but letter case counts.
        if (filter.isEmpty() || s.name.contains(filter, Qt::CaseSensitive))
            names.append(s.name);
    }
    // Compared by the rules of the locale, since plain QString order goes by character codes and
    // would put "ё" after "я".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    m_schoolCB->clear();
    m_schoolCB->addItems(names);
    // Adding items to an empty combo box selects the first one. Clearing that makes the operator
    // choose, as replaceName() refuses an index of -1.
    m_schoolCB->setCurrentIndex(-1);
}

void NameCorrectionDialog::fillSchoolList(QDate date)
{
    // Kept for applyFilter(), which passes only the filter text and relies on this date.
    m_schoolFilterDate = date;
    fillList(QString());
}

void NameCorrectionDialog::applyFilter()
{
    fillList(m_filterEdit->text());
}

void NameCorrectionDialog::replaceName()
{
    // Only an entry of the list counts, not text typed into the box.
    const int index = m_schoolCB->currentIndex();
    // After a name is picked and then edited by hand, the index can still point to the picked
    // entry, so the text has to agree with it too.
    if (index < 0 || m_schoolCB->currentText() != m_schoolCB->itemText(index))
        return;
    const QString chosen = m_schoolCB->itemText(index);
    // The list holds names only, so the id is looked up again by the name. Starting from -1 lets
    // the check below tell whether one was found.
    m_chosenSchoolId = -1;
    for (const SchoolNameEntry& s : m_classifiers.schools)
        if (s.name == chosen)
            m_chosenSchoolId = s.id;
    // Without an id the dialog stays open, so a result of Yes means that chosenSchoolId() is not
    // negative.
    if (m_chosenSchoolId >= 0)
        done(Yes);
}

void NameCorrectionDialog::abortMerge()
{
    done(Abort);
}

} // namespace veritan
