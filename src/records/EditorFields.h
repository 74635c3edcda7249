// The sixteen values the record editor shows and gives back: the two list positions, the texts
// of its edit and combo boxes, the date of issue and the institution whose name it shows.
#pragma once

#include <QDate>
#include <QString>

namespace veritan {

struct EditorFields
{
    int docTypeIndex = 0; // item index of m_docType, -1 when nothing is selected
    int levelIndex = 0;   // item index of m_level, -1 when nothing is selected
    QString regNum;
    QString surname;
    QString firstName;
    QString patronymic;
    QString entryYear; // year texts as typed
    QString completionYear;
    QDate issueDate;
    QString series;
    QString number;
    QString personalNumber; // text of m_personalNumber, "Не установлен" when not given
    QString speciality;
    QString specialisation;
    QString qualification;
    int school = 1; // institution id; the editor shows its name
};

} // namespace veritan
