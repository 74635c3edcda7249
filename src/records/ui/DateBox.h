// The date box of the record editor: a date edit shown as "dd.MM.yyyy" in which typed digits
// write over the digits at the caret, the way a masked date field behaves (a plain date edit
// refuses digits typed inside a full section). A click puts the caret at the start of the part
// clicked (day, month or year) and selects it. Typing changes the part it began in; a run of
// digits begun at the start of a part goes on into the next, so a whole date can be typed from
// the day on. A year outside the box's range is refused. The box may be empty: a stored record
// without a date of issue shows none until the operator enters one.
#pragma once

#include <QDateEdit>

namespace veritan {

class DateBox : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget* parent = nullptr);

    // The dates the box takes.
    static QDate earliest() { return QDate(1900, 1, 1); }
    static QDate latest() { return QDate(2099, 12, 31); }

    // The date shown, or an invalid date when the box is empty.
    QDate enteredDate() const;
    // Shows date; an invalid date empties the box.
    void setEnteredDate(QDate date);
    bool isEmpty() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typeDigit(QChar digit);
    // Shows the date nearest to m_digits: month and year within their bounds, the day within
    // the month's length.
    void showDigits();
    // Ends the run of typed digits; a year out of range typed in it is taken back.
    void endRun();

    // The eight digits typed so far in this run of digits (day, month, year), kept as typed so
    // that a day above the shown month's length comes back once the month is typed.
    QString m_digits;
    QString m_digitsBefore; // as they were when the run began
    int m_runPart = -1;     // 0 day, 1 month, 2 year: where the run types now
    bool m_runFromStart = false;
    bool m_releasing = false; // a click's release handed on to the edit
};

} // namespace veritan
