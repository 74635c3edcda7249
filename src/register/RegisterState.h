// The open register and the institution attributes of the running program. One instance is
// owned by the application and handed to the commands; tests make their own.
#pragma once

#include "register/DocKeyIndex.h"
#include "io/FileIdentity.h"
#include "register/RebuildMemory.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterLock.h"
#include "io/MappedFile.h"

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
    RebuildMemory Rebuild; // the rebuild's tables, kept while the register is open
    QString CurrentFileName; // empty when no register is open
    bool Modified = false;
    bool ListsCreated = false;

    // Held while the register may be written; a register opened read-only has none.
    std::shared_ptr<RegisterLock> Lock;
    QString ReadOnlyHolder; // who holds the register opened read-only; empty otherwise
    // The file that save replaces, as it was when the register was read or last saved.
    FileIdentity SavedFile;
    // Where confirmed changes since the last save go; none for a read-only register.
    std::shared_ptr<RecoveryJournal> Journal;

    int CurrentSchoolId = 1;
    int CurrentYear = 2007;
    QDate PeriodFrom;
    QDate PeriodTo;

    bool isOpen() const { return !CurrentFileName.isEmpty(); }
    bool isReadOnly() const { return !ReadOnlyHolder.isEmpty(); }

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
        Rebuild = {};
        ListsCreated = false;
        // The journal file stays unless save or a discarding close removed it.
        Journal.reset();
        Lock.reset();
        ReadOnlyHolder.clear();
        SavedFile = {};
    }
};

} // namespace veritan
