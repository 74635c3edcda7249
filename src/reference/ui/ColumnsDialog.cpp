/*
 * Lets the user tick which list columns are visible and hands the result on. The constructor
 * builds one check box per column from the current visibility, and the two selection buttons
 * change nothing but these boxes. On OK, storeVisibility collects the ticks through
 * checkedColumns, writes the file, calls the callback and closes the dialog, in that order. The
 * position in m_boxes is the column number throughout, so captions, boxes and visibility values
 * must keep the same order.
 */
#include "reference/ui/ColumnsDialog.h"

#include "core/Operator.h"
#include "core/ui/FixedDialog.h"
#include "io/TextFile.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veritan {

namespace {

// Captions of the check boxes, in the order of the list columns and of Columns.xml.
constexpr const char16_t* BoxCaptions[ListColumnCount] = {
    u"Регистрационный номер",
    u"Уровень образования",
    u"Тип документа",
    u"Фамилия",
    u"Имя",
    u"Отчество",
    u"Поступил",
    u"Окончил",
    u"Дата вручения",
    u"Серия",
    u"Номер",
    u"Личный номер по паспорту",
    u"Специальность",
    u"Специализация",
    u"Квалификация",
    u"Наименование учебного заведения",
};

} // namespace

// The location and the callback are kept by the dialog itself, but op is held by reference and
// must outlive it.
ColumnsDialog::ColumnsDialog(const ColumnVisibility& current, SettingsLocation location,
                             Operator& op, ApplyVisibility apply, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_location(std::move(location)), m_op(op), m_apply(std::move(apply))
{
    setUpFixedDialog(*this, "ColumnsDialog", QStringLiteral("Настройка отображения..."), 420, 271);

    auto* heading = new QLabel(QStringLiteral("Определите видимость полей таблицы:"), this);
    heading->setObjectName(QStringLiteral("Label1"));
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* boxes = new QGridLayout;
    // Boxes run down two columns of eight: k = 9 lands in row 1 of the second column and is named
    // "CheckBox10", since object names count from 1.
    for (int k = 0; k < ListColumnCount; ++k) {
        auto* box = new QCheckBox(QString::fromUtf16(BoxCaptions[k]), this);
        box->setObjectName(QStringLiteral("CheckBox") + QString::number(k + 1));
        box->setChecked(current[k]);
        boxes->addWidget(box, k % 8, k / 8);
        m_boxes[k] = box;
    }

    auto* selectAll = new QPushButton(QStringLiteral("Выделить все"), this);
    selectAll->setObjectName(QStringLiteral("SelectAllButton"));
    selectAll->setToolTip(QStringLiteral("Выбрать все поля таблицы"));
    // Push buttons in a dialog are auto-default unless told otherwise. Switching this off here and
    // for the next button keeps Enter in a check box from changing the whole selection; it goes to
    // OK instead.
    selectAll->setAutoDefault(false);
    auto* deselect = new QPushButton(QStringLiteral("Снять выделение"), this);
    deselect->setObjectName(QStringLiteral("DeselectButton"));
    deselect->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("Button1"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(selectAll);
    buttons->addWidget(deselect);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    boxes->setHorizontalSpacing(4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addLayout(boxes);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(selectAll, &QPushButton::clicked, this, &ColumnsDialog::checkAll);
    connect(deselect, &QPushButton::clicked, this, &ColumnsDialog::uncheckAll);
    connect(ok, &QPushButton::clicked, this, &ColumnsDialog::storeVisibility);
}

// Reads the boxes as they stand now, whether or not the choice has been stored.
ColumnVisibility ColumnsDialog::checkedColumns() const
{
    ColumnVisibility visibility{};
    for (int k = 0; k < ListColumnCount; ++k)
        visibility[k] = m_boxes[k]->isChecked();
    return visibility;
}

void ColumnsDialog::checkAll()
{
    for (QCheckBox* box : m_boxes)
        box->setChecked(true);
}

void ColumnsDialog::uncheckAll()
{
    for (QCheckBox* box : m_boxes)
        box->setChecked(false);
}

void ColumnsDialog::storeVisibility()
{
    const ColumnVisibility visibility = checkedColumns();
    // The file first: when it cannot be written, the list keeps its columns.
    const QString error = writeFileAtomically(m_location.path(QStringLiteral("Columns.xml")),
                                              columnsFileContent(visibility));
    // A failed write leaves the dialog open with its ticks intact, so the user can try again or
    // close it.
    if (!error.isEmpty()) {
        m_op.message(error);
        return;
    }
    // An empty callback is allowed; calling an empty std::function would throw.
    if (m_apply)
        m_apply(visibility);
    accept();
}

} // namespace veritan
