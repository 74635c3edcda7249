/*
 * Shows one record's fields in a fixed-size modal window and hands them back once they pass the
 * check. The constructor builds the controls and fills their lists; show() then loads the fields,
 * runs the window and copies the controls back if it was accepted. The OK button leads to
 * confirmRecord, which has the current texts judged and either closes the window or moves the
 * focus to the field named in the verdict. The input controls share one event filter, which steers
 * Enter and Tab, stops unsuitable characters and capitalises names. Picking a speciality or
 * specialisation rereads the catalogue and narrows the lists below it.
 */
#include "records/ui/RecordEditorDialog.h"

#include "core/Operator.h"
#include "core/ui/ScreenFit.h"
#include "records/RecordConfirmation.h"
#include "records/SpecChoices.h"
#include "records/ui/DateBox.h"
#include "records/ui/FieldTextValidator.h"
#include "reference/Classifiers.h"
#include "reference/SettingsLocation.h"
#include "reference/SpecCatalogFile.h"
#include "io/Cp1251.h"
#include "io/DateText.h"
#include "register/DocumentRecord.h"
#include "register/RegisterState.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace veritan {

namespace {

// A pixelSize of 0 asks for the dialog's base font of 8 points; a positive size is in pixels, so
// that the text keeps to the pixel layout of the controls.
QFont formFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif); // Linux has no MS Sans Serif
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    else
        font.setPointSize(8);
    font.setBold(bold);
    return font;
}

// Both ends are included: 1991 to 2006 gives 16 items.
QStringList yearTexts(int from, int to)
{
    QStringList years;
    for (int y = from; y <= to; ++y)
        years.append(QString::number(y));
    return years;
}

// Clearing a list keeps the text shown in its box.
void refill(QComboBox* box, const QStringList& items)
{
    // The text has to be read before clear(), which empties the edit line as well. Filling an
    // empty box makes its first item current, so the index goes back to -1, and the text is
    // restored last because that step blanks the line again.
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// Used after refill, which keeps the old text: a sole choice is taken at once, while with none or
// several the old text is wiped, since it may not belong to the new list.
void selectOnlyItem(QComboBox* box)
{
    if (box->count() == 1) {
        box->setCurrentIndex(0);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

// A stored text shown as it is, even where it holds what the box would not take: those
// characters stay, and the box's filter still refuses any change that adds one.
void showStored(QLineEdit* edit, const QString& text)
{
    // The filter must learn the text before setText puts it in the box. It compares a change with
    // what it holds, so a stored text handed over first counts as no change and is let through.
    if (const auto* filter = dynamic_cast<const FieldTextValidator*>(edit->validator()))
        filter->hold(text);
    edit->setText(text);
}

void showStored(QComboBox* box, const QString& text)
{
    if (QLineEdit* edit = box->lineEdit())
        showStored(edit, text);
    else
        box->setEditText(text);
}

// The main Return key and the keypad's Enter have different key codes.
bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A keystroke that would put a character into the box (not Backspace, shortcuts or movement).
bool typesCharacter(const QKeyEvent* key)
{
    // Arrows and function keys carry no text; Backspace (0x08) and Ctrl+C (0x03) fall below 0x20,
    // and 0x7F is Delete.
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F;
}

} // namespace

RecordEditorDialog::RecordEditorDialog(const Classifiers& classifiers, RegisterState& state,
                                       const SettingsLocation& location, Operator& op,
                                       QWidget* parent)
    : QDialog(parent), m_classifiers(classifiers), m_state(state), m_location(location), m_op(op)
{
    setObjectName(QStringLiteral("EditDiplomForm"));
    setWindowTitle(QStringLiteral("Поля документа"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(686, 511);
    fitOnScreen(*this, parent);
    // Has to precede buildControls: captions take their font from the dialog, and addCaption
    // measures them with it.
    setFont(formFont(0, false));
    buildControls();
    // Fills the boxes that buildControls has just created, so the two cannot change places.
    reloadChoices();
}

QLabel* RecordEditorDialog::addCaption(const QString& text, int left, int top)
{
    auto* label = new QLabel(text, this);
    // The position passed in is that of the control below, so callers give both the same numbers:
    // top 72 puts the caption at 56.
    label->move(left, top - 16);
    // A caption never runs past the window's right edge: where the system font is wider than
    // the one the layout was drawn for, the caption gets a smaller size.
    const int room = 686 - left - 8;
    QFont font = label->font();
    // Goes down by half a point at a time and stops at 6 points even if the text is still too
    // wide. A caption at left 368 has 310 pixels, one at left 24 has 654.
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
    label->adjustSize();
    return label;
}

QComboBox* RecordEditorDialog::addComboBox(const char* name, bool editable, const QRect& geometry)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    box->setEditable(editable);
    // A text typed into the box stays in its edit line and never becomes an item of the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFont(formFont(13, true));
    box->setGeometry(geometry);
    if (editable) {
        box->setValidator(new FieldTextValidator(FieldTextValidator::Kind::Text, -1, box));
        // A box whose typed text leaves it selects the item of that text and reports it as
        // picked, which would refill the lists below the speciality and throw away the
        // specialisation and qualification shown. Only an item picked from the list counts.
        disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    }
    // Comes after setEditable, which creates the inner edit line that watch() has to register too.
    watch(box);
    return box;
}

QLineEdit* RecordEditorDialog::addEdit(const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setFont(formFont(13, true));
    edit->setGeometry(geometry);
    // The starting rule of any edit, with no length limit. buildControls sets a narrower one for
    // the names, series and number.
    edit->setValidator(new FieldTextValidator(FieldTextValidator::Kind::Text, -1, edit));
    watch(edit);
    return edit;
}

void RecordEditorDialog::watch(QWidget* control)
{
    control->installEventFilter(this);
    // The filter may be called for a box or for the edit line inside it; the map leads both to the
    // same control, so that the rules are written once per control.
    m_controlOf.insert(control, control);
    if (auto* box = qobject_cast<QComboBox*>(control); box && box->lineEdit()) {
        box->lineEdit()->installEventFilter(this);
        m_controlOf.insert(box->lineEdit(), control);
    }
}

void RecordEditorDialog::buildControls()
{
    using Kind = FieldTextValidator::Kind;

    addCaption(QStringLiteral("Наименование учреждения образования, выдавшего документ об "
                              "образовании:"),
               24, 24);
    m_schoolName = new QLabel(QStringLiteral("СШ № 1"), this);
    m_schoolName->setObjectName(QStringLiteral("SchoolNameLabel"));
    m_schoolName->setWordWrap(true);
    m_schoolName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_schoolName->setFont(formFont(11, true));
    m_schoolName->setGeometry(24, 24, 641, 33);

    addCaption(QStringLiteral("Тип документа об образовании:"), 24, 72);
    m_docType = addComboBox("DType_CB", false, {24, 72, 645, 22});
    // This item and the three levels below give way to the classifiers' entries in reloadChoices.
    m_docType->addItem(QStringLiteral("Диплом о высшем образовании"));
    addCaption(QStringLiteral("Уровень образования:"), 24, 120);
    m_level = addComboBox("EduLevel_CB", false, {24, 120, 300, 22});
    m_level->addItems({QStringLiteral("высшее/специалист"), QStringLiteral("высшее/бакалавр"),
                           QStringLiteral("высшее/магистр")});
    addCaption(QStringLiteral("Регистрационный номер документа об образовании:"), 24, 168);
    m_regNum = addEdit("RegNo_Edit", {24, 168, 300, 24});
    addCaption(QStringLiteral("Фамилия:"), 24, 216);
    m_surname = addEdit("F_Edit", {24, 216, 300, 24});
    addCaption(QStringLiteral("Имя:"), 24, 256);
    m_firstName = addEdit("I_Edit", {24, 256, 300, 24});
    addCaption(QStringLiteral("Отчество:"), 24, 296);
    m_patronymic = addEdit("O_Edit", {24, 296, 300, 24});
    for (QLineEdit* name : {m_surname, m_firstName, m_patronymic})
        name->setValidator(new FieldTextValidator(Kind::Name, -1, name));

    addCaption(QStringLiteral("Специальность:"), 24, 352);
    m_speciality = addComboBox("SName_CB", true, {24, 352, 645, 24});
    addCaption(QStringLiteral("Специализация:"), 24, 392);
    m_specialisation = addComboBox("Specialization_CB", true, {24, 392, 645, 24});
    addCaption(QStringLiteral("Квалификация:"), 24, 432);
    m_qualification = addComboBox("Kw_CB", true, {24, 432, 645, 24});
    addCaption(QStringLiteral("Личный номер по паспорту:"), 24, 480);
    m_personalNumber = addEdit("PasportEdit", {24, 480, 300, 21});
    m_personalNumber->setFont(formFont(11, true));
    // Stands until setFields puts a record's own number here; reloadChoices leaves it alone.
    m_personalNumber->setText(personalNumberNotGivenText());

    addCaption(QStringLiteral("Серия документа об образовании:"), 368, 120);
    m_series = addEdit("DSeria_Edit", {368, 120, 300, 24});
    // The same limit is tested in acceptsTyped for single keystrokes; the validator also covers
    // pasted and dropped text.
    m_series->setValidator(new FieldTextValidator(Kind::Series, SeriesMaxLength, m_series));
    addCaption(QStringLiteral("Номер документа об образовании:"), 368, 168);
    m_number = addEdit("DNum_Edit", {368, 168, 300, 24});
    m_number->setValidator(new FieldTextValidator(Kind::Digits, NumberMaxLength, m_number));
    addCaption(QStringLiteral("Дата выдачи документа об образовании (или прочерк - ):"), 368, 216);
    m_issueDate = new DateBox(this);
    m_issueDate->setObjectName(QStringLiteral("IssDate_C"));
    m_issueDate->setCalendarPopup(true);
    m_issueDate->setFont(formFont(13, true));
    m_issueDate->setGeometry(368, 216, 300, 24);
    watch(m_issueDate);
    addCaption(QStringLiteral("Год поступления:"), 368, 256);
    m_entryYear = addComboBox("YearBegin_CB", true, {368, 256, 300, 24});
    m_entryYear->addItems(yearTexts(1991, 2006));
    // A starting text, replaced in reloadChoices by a year counted from the register's current
    // one. The box is editable, so years outside the list can be shown as well.
    m_entryYear->setEditText(QStringLiteral("1992"));
    addCaption(QStringLiteral("Год окончания:"), 368, 296);
    m_completionYear = addComboBox("YearEnd_CB", true, {368, 296, 300, 24});
    m_completionYear->addItems(yearTexts(1991, 2008));
    m_completionYear->setEditText(QStringLiteral("2006"));

    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(512, 472, 75, 25);
    m_confirmButton = new QPushButton(QStringLiteral("ОК"), this);
    m_confirmButton->setObjectName(QStringLiteral("AddDiplomButton"));
    m_confirmButton->setGeometry(592, 472, 75, 25);
    // Neither button is the default: Enter in a field moves the focus instead of confirming.
    for (QPushButton* button : {CancelButton, m_confirmButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        watch(button);
    }
    connect(m_confirmButton, &QPushButton::clicked, this, &RecordEditorDialog::confirmRecord);
    connect(CancelButton, &QPushButton::clicked, this, &RecordEditorDialog::cancelEditing);
    // The activated signal comes from the operator's pick alone, not from setCurrentIndex or
    // setEditText. Loading a record or refilling a list therefore starts no further refill.
    connect(m_speciality, &QComboBox::activated, this, &RecordEditorDialog::specialityPicked);
    connect(m_specialisation, &QComboBox::activated, this,
            &RecordEditorDialog::specialisationPicked);

    const QList<QWidget*> tabOrder{
        m_docType,          m_level, m_regNum,  m_surname,          m_firstName,      m_patronymic,
        m_series,       m_number,   m_issueDate,   m_entryYear,    m_completionYear,  m_speciality,
        m_specialisation, m_qualification,       m_personalNumber, m_confirmButton, CancelButton};
    // Links each control to the one after it, so the last pair is the confirm and cancel buttons.
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    m_schoolName->setFocusPolicy(Qt::NoFocus);

    // Enter takes another path than Tab: from the completion year it goes to the personal number
    // and then through the speciality boxes to the OK button. The cancel button is not in the
    // chain; Enter on a button clicks it.
    const QList<QWidget*> enterChain{
        m_docType,    m_level,       m_regNum, m_surname,         m_firstName,     m_patronymic,
        m_series, m_number,         m_issueDate,  m_entryYear,   m_completionYear, m_personalNumber,
        m_speciality,    m_specialisation, m_qualification,      m_confirmButton};
    for (qsizetype i = 0; i + 1 < enterChain.size(); ++i)
        m_enterChain.insert(enterChain[i], enterChain[i + 1]);
}

void RecordEditorDialog::reloadChoices()
{
    // The order of the entries matters: docTypeIndex and levelIndex in EditorFields are positions
    // in these two lists.
    m_docType->clear();
    for (const ClassifierEntry& type : m_classifiers.docTypes)
        m_docType->addItem(type.name);
    // With no entries the index is -1, meaning nothing is chosen.
    m_docType->setCurrentIndex(m_docType->count() ? 0 : -1);
    m_level->clear();
    for (const ClassifierEntry& level : m_classifiers.levels)
        m_level->addItem(level.name);
    m_level->setCurrentIndex(m_level->count() ? 0 : -1);

    m_completionYear->setEditText(QString::number(m_state.currentYear));
    // Assumes five years of study: a current year of 2006 suggests entry in 2001 and, below,
    // 01.03.2006 as the date of issue.
    m_entryYear->setEditText(QString::number(m_state.currentYear - 5));
    m_issueDate->setDate(
        parseDateText(QString(QStringLiteral("01.03.") + QString::number(m_state.currentYear))));
    fillSpecialityLists(0);
    // The institution is not chosen in this window. Its number is kept here beside the label that
    // shows its name, so both have to be set together.
    m_school = m_state.currentSchoolId;
    m_schoolName->setText(m_classifiers.SchoolNameById(m_school));
}

// Mode 0 offers the whole catalogue and leaves the texts as they are; mode 1 follows a picked
// speciality, mode 2 a picked specialisation. The catalogue is read from disk on every call, so an
// edited file takes effect at the next pick.
void RecordEditorDialog::fillSpecialityLists(int mode)
{
    // Read first: a catalogue that cannot be read leaves the lists as they were.
    const QString path = m_location.path(QStringLiteral("spec.xml"));
    const SpecCatalogRead read = readSpecCatalog(path);
    if (!read.ok()) {
        m_op.message(QStringLiteral("Перечень специальностей не загружен. ") + read.error);
        return;
    }
    // The texts are taken before any box is refilled, and they are matched exactly, letter case
    // included.
    const SpecChoices choices =
        specChoices(read.entries, mode, m_speciality->currentText(), m_specialisation->currentText());
    switch (mode) {
    case 0:
        // No selectOnlyItem in this mode: the boxes may hold values that should outlast the
        // refill.
        refill(m_speciality, choices.specialities);
        refill(m_specialisation, choices.specializations);
        refill(m_qualification, choices.qualifications);
        break;
    case 1:
        refill(m_specialisation, choices.specializations);
        refill(m_qualification, choices.qualifications);
        // A speciality with one specialisation and three qualifications gets the specialisation
        // filled in and the qualification left blank for the operator. The qualifications offered
        // are those of the whole speciality, as no specialisation had been picked when they were
        // gathered.
        selectOnlyItem(m_specialisation);
        selectOnlyItem(m_qualification);
        break;
    case 2:
        refill(m_qualification, choices.qualifications);
        selectOnlyItem(m_qualification);
        break;
    default:
        break;
    }
}

void RecordEditorDialog::specialityPicked()
{
    fillSpecialityLists(1);
}

void RecordEditorDialog::specialisationPicked()
{
    fillSpecialityLists(2);
}

// The counterpart of currentFields: a field added to one has to be added to the other, or its
// value is lost between opening and confirming.
void RecordEditorDialog::setFields(const EditorFields& f)
{
    m_school = f.school;
    m_schoolName->setText(m_classifiers.SchoolNameById(f.school));
    // An index of -1 shows the box with nothing chosen.
    m_docType->setCurrentIndex(f.docTypeIndex);
    m_level->setCurrentIndex(f.levelIndex);
    showStored(m_regNum, f.regNum);
    showStored(m_surname, f.surname);
    showStored(m_firstName, f.firstName);
    showStored(m_patronymic, f.patronymic);
    showStored(m_entryYear, f.entryYear);
    showStored(m_completionYear, f.completionYear);
    // An invalid date empties the box, and currentFields then gives an invalid date back, so a
    // record without a date passes through unchanged.
    m_issueDate->setEnteredDate(f.issueDate);
    showStored(m_series, f.series);
    showStored(m_number, f.number);
    showStored(m_personalNumber, f.personalNumber);
    // Setting the text picks no item, so the stored specialisation and qualification are not wiped
    // by a refill.
    showStored(m_speciality, f.speciality);
    showStored(m_specialisation, f.specialisation);
    showStored(m_qualification, f.qualification);
}

EditorFields RecordEditorDialog::currentFields() const
{
    EditorFields f;
    f.docTypeIndex = m_docType->currentIndex();
    f.levelIndex = m_level->currentIndex();
    f.regNum = m_regNum->text();
    f.surname = m_surname->text();
    f.firstName = m_firstName->text();
    f.patronymic = m_patronymic->text();
    // Editable boxes are read by their text, not their index, because a typed value may match no
    // item.
    f.entryYear = m_entryYear->currentText();
    f.completionYear = m_completionYear->currentText();
    f.issueDate = m_issueDate->enteredDate();
    f.series = m_series->text();
    f.number = m_number->text();
    f.personalNumber = m_personalNumber->text();
    f.speciality = m_speciality->currentText();
    f.specialisation = m_specialisation->currentText();
    f.qualification = m_qualification->currentText();
    f.school = m_school;
    return f;
}

// Fields go in as the record to show and come out as edited; after a cancel the caller's copy is
// untouched.
bool RecordEditorDialog::show(EditorFields& fields, const EditKey& key)
{
    setFields(fields);
    // The key must be in place before exec(), since confirmRecord passes it to the check while the
    // window is open.
    setEditKey(key);
    m_regNum->setFocus();
    if (exec() != Accepted)
        return false;
    // The window is hidden by now, but its controls live on with the dialog and still hold the
    // accepted texts.
    fields = currentFields();
    return true;
}

void RecordEditorDialog::confirmRecord()
{
    // A fresh copy of the controls is judged at each press, so a refused record can be corrected
    // and confirmed again without reopening the window.
    const RecordVerdict verdict =
        confirmRecordFields(currentFields(), m_editKey, m_state, m_classifiers);
    if (verdict.accepted) {
        accept();
        return;
    }
    // A verdict may refuse without a text of its own; no empty message is shown then.
    if (!verdict.message.isEmpty())
        m_op.message(verdict.message);
    switch (verdict.focus) {
    case EditorFocus::YearBegin:
        m_entryYear->setFocus();
        break;
    case EditorFocus::YearEnd:
        m_completionYear->setFocus();
        break;
    case EditorFocus::IssueDate:
        m_issueDate->setFocus();
        break;
    case EditorFocus::DocNum:
        m_number->setFocus();
        break;
    // The focus stays where it was.
    case EditorFocus::None:
        break;
    }
}

void RecordEditorDialog::cancelEditing()
{
    // Makes exec() return Rejected, and show() then returns false.
    reject();
}

// Asked by the event filter before a keystroke reaches its box. A key may carry more than one
// character, and every one of them has to suit the field.
bool RecordEditorDialog::acceptsTyped(QWidget* control, const QString& typed) const
{
    using Kind = FieldTextValidator::Kind;
    const auto all = [&typed](Kind kind) {
        return std::all_of(typed.cbegin(), typed.cend(),
                           [kind](QChar c) { return FieldTextValidator::takes(kind, c); });
    };
    if (control == m_surname || control == m_firstName || control == m_patronymic)
        return all(Kind::Name);
    // The limits count what the box holds, whatever is selected.
    if (control == m_series)
        return all(Kind::Series) && m_series->text().size() < SeriesMaxLength;
    if (control == m_number)
        return all(Kind::Digits) && m_number->text().size() < NumberMaxLength;
    // Other fields have no rule of their own here; the validators set on them do the refusing.
    return true;
}

bool RecordEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Gives null for an object that watch() never registered; such events go straight to the base
    // class.
    QWidget* control = m_controlOf.value(watched);
    if (!control)
        return QDialog::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key)) {
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                // Clicks whichever button has the focus, so Enter on the cancel button cancels.
                button->click();
            } else if (QWidget* next = m_enterChain.value(control)) {
                next->setFocus(Qt::OtherFocusReason);
            }
            return true; // Enter never reaches the dialog: no button is the default one
        }
        // Tab leaves the date picker at once instead of walking its day, month and year.
        if (control == m_issueDate && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            return focusNextPrevChild(key->key() == Qt::Key_Tab);
        if (key->key() == Qt::Key_Backspace)
            return false;
        // Returning true swallows the keystroke, so the box never sees it. For the tenth character
        // of a series limited to nine, say, nothing in the box changes.
        if (typesCharacter(key) && !acceptsTyped(control, key->text()))
            return true;
        return false;
    }

    // Runs whenever a name field loses the focus, be it by Enter, Tab or a click elsewhere, so the
    // name is tidied before the operator goes on to the next field.
    if (event->type() == QEvent::FocusOut && watched == control &&
        (control == m_surname || control == m_firstName || control == m_patronymic)) {
        auto* edit = static_cast<QLineEdit*>(control);
        // The capitaliser works on Windows-1251 bytes, hence the way there and back. The name
        // filter lets no newly typed character in that the code page lacks.
        if (!edit->text().isEmpty())
            edit->setText(cp1251::decode(cp1251::capitalise(cp1251::encode(edit->text()))));
    }
    // The focus event is passed on, so the edit still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

} // namespace veritan
