#include "records/ui/DateBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace veritan {
namespace {

// Positions of the digits in "dd.MM.yyyy".
constexpr int DigitPositions[] = {0, 1, 3, 4, 6, 7, 8, 9};

int digitIndexAt(int cursor)
{
    for (int i = 0; i < 8; ++i)
        if (DigitPositions[i] >= cursor)
            return i;
    return 8;
}

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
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
    m_digits.clear();
    QDateEdit::keyPressEvent(event);
}

void DateBox::mousePressEvent(QMouseEvent* event)
{
    m_digits.clear();
    QDateEdit::mousePressEvent(event);
}

void DateBox::focusInEvent(QFocusEvent* event)
{
    m_digits.clear();
    QDateEdit::focusInEvent(event);
}

void DateBox::typeDigit(QChar digit)
{
    QLineEdit* edit = lineEdit();
    const int cursor = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    const int index = digitIndexAt(cursor);
    if (index >= 8)
        return; // past the year's last digit nothing is left to write over
    if (m_digits.size() != 8) {
        m_digits.clear();
        const QString shown = date().toString(QStringLiteral("ddMMyyyy"));
        m_digits = shown.size() == 8 ? shown : QStringLiteral("01012000");
    }
    m_digits[index] = digit;

    // The date nearest to the digits: month and year within their bounds, the day within the
    // month's length.
    const int year = qBound(minimumDate().year(), m_digits.mid(4, 4).toInt(), maximumDate().year());
    const int month = qBound(1, m_digits.mid(2, 2).toInt(), 12);
    const int day = qBound(1, m_digits.mid(0, 2).toInt(), QDate(year, month, 1).daysInMonth());
    const QString kept = m_digits;
    setDate(qBound(minimumDate(), QDate(year, month, day), maximumDate()));
    m_digits = kept;
    edit->deselect();
    edit->setCursorPosition(index + 1 < 8 ? DigitPositions[index + 1] : 10);
}

} // namespace veritan
