// The open register and the institution attributes of the running program. One instance is
// owned by the application and handed to the commands; tests make their own.
#pragma once

#include "core/FreeAside.h"
#include "io/FileIdentity.h"
#include "io/FileSnapshot.h"
#include "register/ChangeHistory.h"
#include "register/DocKeyIndex.h"
#include "register/RebuildMemory.h"
#include "register/RecoveryJournal.h"
#include "register/RegisterLock.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace veritan {

struct RegisterState
{
    QList<QByteArray> records; // record lines in file order, raw Windows-1251 bytes
    // The bytes of the file the register was read from, in memory of our own: nothing another
    // program does to the file reaches them. Lines read from it refer into it
    // (QByteArray::fromRawData) until they change, so it lives exactly as long as records.
    std::shared_ptr<const FileSnapshot> fileBytes;
    DocKeyIndex keyIndex;
    RebuildMemory rebuildMemory; // the rebuild's tables, kept while the register is open
    QString fileName; // empty when no register is open
    bool modified = false;
    bool listsCreated = false;

    // Held while the register may be written; a register opened read-only has none.
    std::shared_ptr<RegisterLock> lock;
    // Why the register was opened read-only, to follow "открыт только для чтения, так как":
    // another held it (named), or it could not be locked (and why). Empty when it may be
    // written. Set by the open alone: the next open of the file asks the lock again.
    QString readOnlyReason;
    // The file that save replaces, as it was when the register was read or last saved.
    FileIdentity savedFile;
    // Where confirmed changes since the last save go; none for a read-only register.
    std::shared_ptr<RecoveryJournal> journal;
    // The changes since the register was opened, to take back and make again.
    ChangeHistory history;

    int currentSchoolId = 1;
    int currentYear = 2007;
    QDate periodFrom;
    QDate periodTo;

    bool isOpen() const { return !fileName.isEmpty(); }
    bool isReadOnly() const { return !readOnlyReason.isEmpty(); }

    // Back to "no register"; the institution attributes outlive register files.
    void closeRegister()
    {
        fileName.clear();
        modified = false;
        // A million lines take tens of milliseconds to free: they go on a thread of their own.
        if (listsCreated) {
            freeAside(std::exchange(records, {}));
            keyIndex.clear();
        }
        history.clear();
        freeAside(std::exchange(fileBytes, {}));
        freeAside(std::exchange(rebuildMemory, {}));
        listsCreated = false;
        // The journal file stays unless save or a discarding close removed it.
        journal.reset();
        lock.reset();
        readOnlyReason.clear();
        savedFile = {};
    }
};

} // namespace veritan
