// A QList whose items are constructed in place, by as many threads as the caller likes. QList
// has no public way to take storage for items without constructing them, and QList(n) followed
// by assignments would first construct all n items on the calling thread alone: for a million
// lines, tens of megabytes whose pages are first touched there while the other cores wait.
#pragma once

#include <QList>
#include <QtGlobal>

#include <memory>
#include <new>

namespace veritan {

// The list of size items, which construct(T* items) constructs in place, every one exactly once.
// Should construct throw, the items it made are not destroyed, so they must own nothing.
template <typename T, typename Construct>
QList<T> listConstructedInPlace(qsizetype size, Construct&& construct)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 9, 0)
    // The storage is taken as QList(qsizetype) takes it, through Qt's own array types, which
    // are no documented interface: this is known to be right for the Qt 6 minors above. Other
    // versions take the public way below.
    auto [header, items] = QTypedArrayData<T>::allocate(size);
    if (size > 0 && !items)
        throw std::bad_alloc();
    try {
        construct(items);
    } catch (...) {
        QTypedArrayData<T>::deallocate(header);
        throw;
    }
    return QList<T>(QArrayDataPointer<T>(header, items, size));
#else
    QList<T> list(size);
    T* items = list.data();
    std::destroy_n(items, size);
    construct(items);
    return list;
#endif
}

} // namespace veritan
