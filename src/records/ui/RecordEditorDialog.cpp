#include "records/ui/RecordEditorDialog.h"

#include "core/Operator.h"
#include "records/NameCharFilter.h"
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

namespace veritan {

namespace {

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
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void selectOnlyItem(QComboBox* box)
{
    if (box->count() == 1) {
        box->setCurrentIndex(0);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A keystroke that would put a character into the box (not Backspace, shortcuts or movement).
bool typesCharacter(const QKeyEvent* key)
{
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
    setFont(formFont(0, false));
    buildControls();
    InitVariables();
}

QLabel* RecordEditorDialog::addCaption(const QString& text, int left, int top)
{
    auto* label = new QLabel(text, this);
    label->move(left, top - 16);
    // A caption never runs past the window's right edge: where the system font is wider than
    // the one the layout was drawn for, the caption gets a smaller size.
    const int room = 686 - left - 8;
    QFont font = label->font();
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
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFont(formFont(13, true));
    box->setGeometry(geometry);
    if (editable)
        box->setValidator(new FieldTextValidator(FieldTextValidator::Kind::Text, -1, box));
    watch(box);
    return box;
}

QLineEdit* RecordEditorDialog::addEdit(const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setFont(formFont(13, true));
    edit->setGeometry(geometry);
    edit->setValidator(new FieldTextValidator(FieldTextValidator::Kind::Text, -1, edit));
    watch(edit);
    return edit;
}

void RecordEditorDialog::watch(QWidget* control)
{
    control->installEventFilter(this);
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
    SchoolNameLabel = new QLabel(QStringLiteral("СШ № 1"), this);
    SchoolNameLabel->setObjectName(QStringLiteral("SchoolNameLabel"));
    SchoolNameLabel->setWordWrap(true);
    SchoolNameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SchoolNameLabel->setFont(formFont(11, true));
    SchoolNameLabel->setGeometry(24, 24, 641, 33);

    addCaption(QStringLiteral("Тип документа об образовании:"), 24, 72);
    DType_CB = addComboBox("DType_CB", false, {24, 72, 645, 22});
    DType_CB->addItem(QStringLiteral("Диплом о высшем образовании"));
    addCaption(QStringLiteral("Уровень образования:"), 24, 120);
    EduLevel_CB = addComboBox("EduLevel_CB", false, {24, 120, 300, 22});
    EduLevel_CB->addItems({QStringLiteral("высшее/специалист"), QStringLiteral("высшее/бакалавр"),
                           QStringLiteral("высшее/магистр")});
    addCaption(QStringLiteral("Регистрационный номер документа об образовании:"), 24, 168);
    RegNo_Edit = addEdit("RegNo_Edit", {24, 168, 300, 24});
    addCaption(QStringLiteral("Фамилия:"), 24, 216);
    F_Edit = addEdit("F_Edit", {24, 216, 300, 24});
    addCaption(QStringLiteral("Имя:"), 24, 256);
    I_Edit = addEdit("I_Edit", {24, 256, 300, 24});
    addCaption(QStringLiteral("Отчество:"), 24, 296);
    O_Edit = addEdit("O_Edit", {24, 296, 300, 24});
    for (QLineEdit* name : {F_Edit, I_Edit, O_Edit})
        name->setValidator(new FieldTextValidator(Kind::Name, -1, name));

    addCaption(QStringLiteral("Специальность:"), 24, 352);
    SName_CB = addComboBox("SName_CB", true, {24, 352, 645, 24});
    addCaption(QStringLiteral("Специализация:"), 24, 392);
    Specialization_CB = addComboBox("Specialization_CB", true, {24, 392, 645, 24});
    addCaption(QStringLiteral("Квалификация:"), 24, 432);
    Kw_CB = addComboBox("Kw_CB", true, {24, 432, 645, 24});
    addCaption(QStringLiteral("Личный номер по паспорту:"), 24, 480);
    PasportEdit = addEdit("PasportEdit", {24, 480, 300, 21});
    PasportEdit->setFont(formFont(11, true));
    PasportEdit->setText(paspNotGivenText());

    addCaption(QStringLiteral("Серия документа об образовании:"), 368, 120);
    DSeria_Edit = addEdit("DSeria_Edit", {368, 120, 300, 24});
    DSeria_Edit->setValidator(new FieldTextValidator(Kind::Series, 6, DSeria_Edit));
    addCaption(QStringLiteral("Номер документа об образовании:"), 368, 168);
    DNum_Edit = addEdit("DNum_Edit", {368, 168, 300, 24});
    DNum_Edit->setValidator(new FieldTextValidator(Kind::Digits, 7, DNum_Edit));
    addCaption(QStringLiteral("Дата выдачи документа об образовании (или прочерк - ):"), 368, 216);
    IssDate_C = new DateBox(this);
    IssDate_C->setObjectName(QStringLiteral("IssDate_C"));
    IssDate_C->setCalendarPopup(true);
    IssDate_C->setFont(formFont(13, true));
    IssDate_C->setGeometry(368, 216, 300, 24);
    watch(IssDate_C);
    addCaption(QStringLiteral("Год поступления:"), 368, 256);
    YearBegin_CB = addComboBox("YearBegin_CB", true, {368, 256, 300, 24});
    YearBegin_CB->addItems(yearTexts(1991, 2006));
    YearBegin_CB->setEditText(QStringLiteral("1992"));
    addCaption(QStringLiteral("Год окончания:"), 368, 296);
    YearEnd_CB = addComboBox("YearEnd_CB", true, {368, 296, 300, 24});
    YearEnd_CB->addItems(yearTexts(1991, 2008));
    YearEnd_CB->setEditText(QStringLiteral("2006"));

    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(512, 472, 75, 25);
    AddDiplomButton = new QPushButton(QStringLiteral("ОК"), this);
    AddDiplomButton->setObjectName(QStringLiteral("AddDiplomButton"));
    AddDiplomButton->setGeometry(592, 472, 75, 25);
    // Neither button is the default: Enter in a field moves the focus instead of confirming.
    for (QPushButton* button : {CancelButton, AddDiplomButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        watch(button);
    }
    connect(AddDiplomButton, &QPushButton::clicked, this, &RecordEditorDialog::confirmRecord);
    connect(CancelButton, &QPushButton::clicked, this, &RecordEditorDialog::cancelEditing);
    connect(SName_CB, &QComboBox::activated, this, &RecordEditorDialog::SName_CBSelect);
    connect(Specialization_CB, &QComboBox::activated, this,
            &RecordEditorDialog::Specialization_CBSelect);

    const QList<QWidget*> tabOrder{
        DType_CB,          EduLevel_CB, RegNo_Edit,  F_Edit,          I_Edit,      O_Edit,
        DSeria_Edit,       DNum_Edit,   IssDate_C,   YearBegin_CB,    YearEnd_CB,  SName_CB,
        Specialization_CB, Kw_CB,       PasportEdit, AddDiplomButton, CancelButton};
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    SchoolNameLabel->setFocusPolicy(Qt::NoFocus);

    const QList<QWidget*> enterChain{
        DType_CB,    EduLevel_CB,       RegNo_Edit, F_Edit,         I_Edit,     O_Edit,
        DSeria_Edit, DNum_Edit,         IssDate_C,  YearBegin_CB,   YearEnd_CB, PasportEdit,
        SName_CB,    Specialization_CB, Kw_CB,      AddDiplomButton};
    for (qsizetype i = 0; i + 1 < enterChain.size(); ++i)
        m_enterChain.insert(enterChain[i], enterChain[i + 1]);
}

void RecordEditorDialog::InitVariables()
{
    DType_CB->clear();
    for (const ClassifierEntry& type : m_classifiers.DocTypeClassifier)
        DType_CB->addItem(type.Name);
    DType_CB->setCurrentIndex(DType_CB->count() ? 0 : -1);
    EduLevel_CB->clear();
    for (const ClassifierEntry& level : m_classifiers.LevelClassifier)
        EduLevel_CB->addItem(level.Name);
    EduLevel_CB->setCurrentIndex(EduLevel_CB->count() ? 0 : -1);

    YearEnd_CB->setEditText(QString::number(m_state.CurrentYear));
    YearBegin_CB->setEditText(QString::number(m_state.CurrentYear - 5));
    IssDate_C->setDate(
        parseDateText(QString(QStringLiteral("01.03.") + QString::number(m_state.CurrentYear))));
    SetComboBoxes(0);
    m_school = m_state.CurrentSchoolId;
    SchoolNameLabel->setText(m_classifiers.SchoolNameById(m_school));
}

void RecordEditorDialog::SetComboBoxes(int mode)
{
    // Read first: a catalogue that cannot be read leaves the lists as they were.
    const QString path = m_location.path(QStringLiteral("spec.xml"));
    const SpecCatalogRead read = readSpecCatalog(path);
    if (!read.ok()) {
        m_op.message(QStringLiteral("Перечень специальностей не загружен. ") + read.error);
        return;
    }
    const SpecChoices choices =
        specChoices(read.entries, mode, SName_CB->currentText(), Specialization_CB->currentText());
    switch (mode) {
    case 0:
        refill(SName_CB, choices.specialities);
        refill(Specialization_CB, choices.specializations);
        refill(Kw_CB, choices.qualifications);
        break;
    case 1:
        refill(Specialization_CB, choices.specializations);
        refill(Kw_CB, choices.qualifications);
        selectOnlyItem(Specialization_CB);
        selectOnlyItem(Kw_CB);
        break;
    case 2:
        refill(Kw_CB, choices.qualifications);
        selectOnlyItem(Kw_CB);
        break;
    default:
        break;
    }
}

void RecordEditorDialog::SName_CBSelect()
{
    SetComboBoxes(1);
}

void RecordEditorDialog::Specialization_CBSelect()
{
    SetComboBoxes(2);
}

void RecordEditorDialog::setFields(const EditorFields& f)
{
    m_school = f.school;
    SchoolNameLabel->setText(m_classifiers.SchoolNameById(f.school));
    DType_CB->setCurrentIndex(f.docTypeIndex);
    EduLevel_CB->setCurrentIndex(f.levelIndex);
    RegNo_Edit->setText(f.regNum);
    F_Edit->setText(f.f);
    I_Edit->setText(f.i);
    O_Edit->setText(f.o);
    YearBegin_CB->setEditText(f.start);
    YearEnd_CB->setEditText(f.stop);
    if (f.create.isValid())
        IssDate_C->setDate(f.create);
    DSeria_Edit->setText(f.ser);
    DNum_Edit->setText(f.num);
    PasportEdit->setText(f.pasp);
    SName_CB->setEditText(f.spec);
    Specialization_CB->setEditText(f.spz);
    Kw_CB->setEditText(f.kw);
}

EditorFields RecordEditorDialog::currentFields() const
{
    EditorFields f;
    f.docTypeIndex = DType_CB->currentIndex();
    f.levelIndex = EduLevel_CB->currentIndex();
    f.regNum = RegNo_Edit->text();
    f.f = F_Edit->text();
    f.i = I_Edit->text();
    f.o = O_Edit->text();
    f.start = YearBegin_CB->currentText();
    f.stop = YearEnd_CB->currentText();
    f.create = IssDate_C->date();
    f.ser = DSeria_Edit->text();
    f.num = DNum_Edit->text();
    f.pasp = PasportEdit->text();
    f.spec = SName_CB->currentText();
    f.spz = Specialization_CB->currentText();
    f.kw = Kw_CB->currentText();
    f.school = m_school;
    return f;
}

bool RecordEditorDialog::show(EditorFields& fields, const EditKey& key)
{
    setFields(fields);
    setEditKey(key);
    RegNo_Edit->setFocus();
    if (exec() != Accepted)
        return false;
    fields = currentFields();
    return true;
}

void RecordEditorDialog::confirmRecord()
{
    const RecordVerdict verdict =
        ConfirmRecordFields(currentFields(), m_editKey, m_state, m_classifiers);
    if (verdict.accepted) {
        accept();
        return;
    }
    if (!verdict.message.isEmpty())
        m_op.message(verdict.message);
    if (verdict.focus == EditorFocus::YearEnd)
        YearEnd_CB->setFocus();
    else if (verdict.focus == EditorFocus::DocNum)
        DNum_Edit->setFocus();
}

void RecordEditorDialog::cancelEditing()
{
    reject();
}

bool RecordEditorDialog::acceptsTyped(QWidget* control, const QString& typed) const
{
    if (control == F_Edit || control == I_Edit || control == O_Edit) {
        for (const QChar c : typed)
            if (FilterNameChar(c).isNull())
                return false;
        return true;
    }
    // The limits count what the box holds, whatever is selected.
    if (control == DSeria_Edit)
        return DSeria_Edit->text().size() < 6;
    if (control == DNum_Edit) {
        for (const QChar c : typed)
            if (c < u'0' || c > u'9')
                return false;
        return DNum_Edit->text().size() < 7;
    }
    return true;
}

bool RecordEditorDialog::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* control = m_controlOf.value(watched);
    if (!control)
        return QDialog::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key)) {
            if (auto* button = qobject_cast<QPushButton*>(control)) {
                button->click();
            } else if (QWidget* next = m_enterChain.value(control)) {
                next->setFocus(Qt::OtherFocusReason);
            }
            return true; // Enter never reaches the dialog: no button is the default one
        }
        // Tab leaves the date picker at once instead of walking its day, month and year.
        if (control == IssDate_C && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            return focusNextPrevChild(key->key() == Qt::Key_Tab);
        if (key->key() == Qt::Key_Backspace)
            return false;
        if (typesCharacter(key) && !acceptsTyped(control, key->text()))
            return true;
        return false;
    }

    if (event->type() == QEvent::FocusOut && watched == control &&
        (control == F_Edit || control == I_Edit || control == O_Edit)) {
        auto* edit = static_cast<QLineEdit*>(control);
        if (!edit->text().isEmpty())
            edit->setText(cp1251::decode(cp1251::capitalise(cp1251::encode(edit->text()))));
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace veritan
