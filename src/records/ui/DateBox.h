// The date box of the record editor: a date edit shown as "dd.MM.yyyy" in which typed digits
// write over the digits at the caret, wherever a click or an arrow key has put it, the way a
// masked date field behaves. A plain date edit refuses digits typed inside a full section.
#pragma once

#include <QDateEdit>

namespace veritan {

class DateBox : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void typeDigit(QChar digit);

    // The eight digits typed so far in this run of digits (day, month, year), kept as typed so
    // that a day above the shown month's length comes back once the month is typed.
    QString m_digits;
};

} // namespace veritan
