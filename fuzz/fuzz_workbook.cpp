// The classifier workbook spec.xls, read with FreeXL: rows or a message naming the workbook.
#include "FuzzSupport.h"

#include "reference/SpecWorkbook.h"

#include <pthread.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <unistd.h>

using namespace veritan;

namespace {

// The reader runs FreeXL in a forked child, and a child that dies on a damaged workbook is what
// the reader handles. The child inherits the fuzzer's crash handlers, which would save the
// input as a crash of this target; in the child they are undone, so that only a crash of the
// reader itself leaves an artifact and fails the run.
void quietDeath()
{
    ::_exit(1);
}

void inChild()
{
    __sanitizer_set_death_callback(quietDeath);
    for (const int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTRAP})
        ::signal(sig, SIG_DFL);
}

const int childHandlers = pthread_atfork(nullptr, nullptr, inChild);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeInput(data, size, QStringLiteral("VUZspec.xls"));
    const QString label = QStringLiteral("spec.xls");
    const SpecWorkbook book = readSpecWorkbook(path, label);
    if (!book.ok()) {
        fuzz::check(book.rows.isEmpty(), "a faulty workbook gives no rows");
        fuzz::check(fuzz::isOperatorMessage(book.error, u'"' + label + u'"'),
                    "a faulty workbook is named in a Russian message", book.error);
        return 0;
    }
    return 0;
}
