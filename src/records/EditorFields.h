// The sixteen values the record editor shows and gives back: the two list positions, the texts
// of its edit and combo boxes, the date of issue and the institution whose name it shows.
#pragma once

#include <QDate>
#include <QString>

namespace veritan {

struct EditorFields
{
    int docTypeIndex = 0; // item index of DType_CB, -1 when nothing is selected
    int levelIndex = 0;   // item index of EduLevel_CB, -1 when nothing is selected
    QString regNum;
    QString f;
    QString i;
    QString o;
    QString start; // year texts as typed
    QString stop;
    QDate create;
    QString ser;
    QString num;
    QString pasp; // text of PasportEdit, "Не установлен" when not given
    QString spec;
    QString spz;
    QString kw;
    int school = 1; // institution id; the editor shows its name
};

} // namespace veritan
