/*
 * Decides how many pieces work is cut into; a piece size forced by the scope overrides both
 * limits.
 */
#include "core/WorkPieces.h"

#include "core/Parallel.h"

namespace veritan {

Pieces::Pieces(qsizetype amount, PieceSize size) : m_amount(qMax<qsizetype>(0, amount))
{
    const qsizetype forced = ParallelScope::pieceSize();
    if (forced > 0) {
        m_count = (m_amount + forced - 1) / forced;
        return;
    }
    // Rounding down keeps two or more pieces from falling below least: 40000 records at 16384 give
    // 2 pieces of 20000.
    m_count = m_amount == 0 ? 0 : qMax<qsizetype>(1, m_amount / qMax<qsizetype>(1, size.least));
    if (size.perThread > 0)
        m_count = qMin(m_count, qsizetype(size.perThread) * workerCount());
}

qsizetype hashRangeParts(qsizetype pieces)
{
    return pieces > 1 ? qsizetype(workerCount()) : 1;
}

} // namespace veritan
