// Who may read a file the program writes. A register holds personal data, and so does every
// file made from it (the exchange file, the reports, a merge result, the register saved anew
// or imported): such a file is made as private as the files its content comes from, and never
// more open than the umask lets a new file be.
#pragma once

#include <QString>
#include <QStringList>

namespace veritan {

class OutputMode
{
public:
    // The umask alone: for a file that holds nothing of a register (the settings).
    OutputMode();

    // Group and others may read or write only where every one of sources lets them (the
    // narrowest of them), and the umask too; the owner reads and writes as the umask allows.
    // A source that cannot be examined lets no one but its owner in. A symbolic link counts as
    // the file it points to.
    static OutputMode asPrivateAs(const QStringList& sources);
    static OutputMode asPrivateAs(const QString& source);

    // The permission bits path has now, whatever the umask: a register saved over itself stays
    // as open as its owner made it (a group of operators sharing it keeps writing it). A path
    // that cannot be examined is as private as asPrivateAs makes it.
    static OutputMode keptFrom(const QString& path);

    // Group and others get no more than bits allow (those of a file this one replaces); the
    // owner keeps what it has.
    OutputMode narrowedTo(unsigned bits) const;

    // The permission bits (0666 at the widest).
    unsigned bits() const { return m_bits; }

private:
    explicit OutputMode(unsigned bits) : m_bits(bits) {}
    unsigned m_bits;
};

// The process's umask, read without changing it even for a moment (another thread may be
// creating a file meanwhile).
unsigned currentUmask();

} // namespace veritan
