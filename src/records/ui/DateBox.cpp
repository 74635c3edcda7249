#include "records/ui/DateBox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace veritan {
namespace {

// Positions of the digits in "dd.MM.yyyy".
constexpr int DigitPositions[] = {0, 1, 3, 4, 6, 7, 8, 9};
// The first digit of each part (day, month, year) and the one after its last.
constexpr int PartStart[] = {0, 2, 4};
constexpr int PartEnd[] = {2, 4, 8};

int digitIndexAt(int cursor)
{
    for (int i = 0; i < 8; ++i)
        if (DigitPositions[i] >= cursor)
            return i;
    return 8;
}

int partOf(int digitIndex)
{
    return digitIndex < 2 ? 0 : digitIndex < 4 ? 1 : 2;
}

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The day before the earliest date stands for "no date", which the box shows empty.
    setDateRange(earliest().addDays(-1), latest());
    setSpecialValueText(QStringLiteral("__.__.____"));
    lineEdit()->installEventFilter(this);
}

bool DateBox::isEmpty() const
{
    return date() == minimumDate();
}

QDate DateBox::enteredDate() const
{
    return isEmpty() ? QDate() : date();
}

void DateBox::setEnteredDate(QDate date)
{
    m_digits.clear();
    m_runPart = -1;
    // A stored date the box cannot take is shown as none, for the operator to enter.
    const bool takes = date.isValid() && date >= earliest() && date <= latest();
    setDate(takes ? date : minimumDate());
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 0x80 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typeDigit(text.at(0));
        event->accept();
        return;
    }
    // Any other key (an arrow, Home, the up and down keys) ends the run of typed digits.
    endRun();
    QDateEdit::keyPressEvent(event);
    // An empty box opens its calendar on this month, not on the date that stands for none.
    if (isEmpty() && calendarPopup() && calendarWidget())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(),
                                         QDate::currentDate().month());
}

void DateBox::mousePressEvent(QMouseEvent* event)
{
    endRun();
    QDateEdit::mousePressEvent(event);
    if (isEmpty() && calendarPopup() && calendarWidget())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(),
                                         QDate::currentDate().month());
}

void DateBox::focusInEvent(QFocusEvent* event)
{
    endRun();
    QDateEdit::focusInEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    endRun();
    QDateEdit::focusOutEvent(event);
}

bool DateBox::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* edit = lineEdit();
    if (watched != edit)
        return QDateEdit::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        endRun();
    } else if (event->type() == QEvent::MouseButtonRelease && !m_releasing) {
        // The edit takes the click first; a plain click then selects the part it fell in, so
        // that the digits typed next write that part from its start.
        m_releasing = true;
        QCoreApplication::sendEvent(edit, event);
        m_releasing = false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !edit->hasSelectedText()) {
            const int index = digitIndexAt(edit->cursorPosition());
            if (index < 8) {
                const int part = partOf(index);
                const int from = DigitPositions[PartStart[part]];
                edit->setSelection(from, DigitPositions[PartEnd[part] - 1] + 1 - from);
            }
        }
        return true;
    }
    return QDateEdit::eventFilter(watched, event);
}

void DateBox::showDigits()
{
    const int year =
        qBound(earliest().year(), m_digits.mid(4, 4).toInt(), latest().year());
    const int month = qBound(1, m_digits.mid(2, 2).toInt(), 12);
    const int day = qBound(1, m_digits.mid(0, 2).toInt(), QDate(year, month, 1).daysInMonth());
    const QString kept = m_digits;
    setDate(qBound(earliest(), QDate(year, month, day), latest()));
    m_digits = kept;
}

void DateBox::endRun()
{
    if (m_runPart >= 0 && m_digits.size() == 8) {
        // A year of the run that the box cannot take goes back to what it was.
        const int year = m_digits.mid(4, 4).toInt();
        if (year < earliest().year() || year > latest().year()) {
            m_digits.replace(4, 4, m_digitsBefore.mid(4, 4));
            showDigits();
        }
    }
    m_digits.clear();
    m_runPart = -1;
}

void DateBox::typeDigit(QChar digit)
{
    QLineEdit* edit = lineEdit();
    const int cursor = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int index = digitIndexAt(cursor);
    if (index >= 8)
        return; // past the year's last digit nothing is left to write over
    const int part = partOf(index);
    if (m_runPart < 0 || m_digits.size() != 8) {
        const QString shown = (isEmpty() ? QDate::currentDate() : date())
                                  .toString(QStringLiteral("ddMMyyyy"));
        m_digits = shown.size() == 8 ? shown : QStringLiteral("01012000");
        m_digitsBefore = m_digits;
        m_runPart = part;
        m_runFromStart = index == PartStart[part];
    } else if (part != m_runPart) {
        // Typing goes on into the next part only from a part typed from its start: digits
        // typed into the middle of the month change the month alone.
        if (!m_runFromStart || part != m_runPart + 1 || index != PartStart[part]) {
            QApplication::beep();
            return;
        }
        m_runPart = part;
    }
    m_digits[index] = digit;
    if (index == PartEnd[2] - 1) {
        // The year is typed to its last digit: one the box cannot take is refused.
        const int year = m_digits.mid(4, 4).toInt();
        if (year < earliest().year() || year > latest().year()) {
            m_digits.replace(4, 4, m_digitsBefore.mid(4, 4));
            showDigits();
            m_digits.clear();
            m_runPart = -1;
            edit->setSelection(DigitPositions[4], 4);
            QApplication::beep();
            return;
        }
    }
    showDigits();
    edit->deselect();
    edit->setCursorPosition(index + 1 < 8 ? DigitPositions[index + 1] : 10);
}

} // namespace veritan
