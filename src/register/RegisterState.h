// The open register and the institution attributes of the running program. One instance is
// owned by the application and handed to the commands; tests make their own.
#pragma once

#include "register/DocKeyIndex.h"
#include "register/MappedFile.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>

namespace veritan {

struct RegisterState
{
    QList<QByteArray> DiplomList; // record lines in file order, raw Windows-1251 bytes
    // The mapped bytes of the file the register was read from. Lines read from it refer into it
    // (QByteArray::fromRawData) until they change, so it lives exactly as long as DiplomList;
    // a save that replaces the file leaves the mapping valid.
    std::shared_ptr<const MappedFile> DiplomStorage;
    DocKeyIndex DocKeyList;
    QString CurrentFileName; // empty when no register is open
    bool Modified = false;
    bool ListsCreated = false;

    int CurrentSchoolId = 1;
    int CurrentYear = 2007;
    QDate PeriodFrom;
    QDate PeriodTo;

    bool isOpen() const { return !CurrentFileName.isEmpty(); }

    // Back to "no register"; the institution attributes outlive register files.
    void closeRegister()
    {
        CurrentFileName.clear();
        Modified = false;
        if (ListsCreated) {
            DiplomList = {};
            DocKeyList.clear();
        }
        DiplomStorage = {};
        ListsCreated = false;
    }
};

} // namespace veritan
