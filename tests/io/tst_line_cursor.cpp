// The walk over the lines of a text: every kind of line end, line ends that straddle the blocks
// of sixteen bytes the walk looks at at once, a last line without its end, and texts cut into
// pieces at line ends as the readers cut them, walked piece by piece.
#include "core/Parallel.h"
#include "io/LineCursor.h"

#include <QTest>

using namespace veritan;

namespace {

// Walks the text to its end and copies the lines out. A cursor position outside its bounds returns
// a one-line list with a message instead of the lines, so a comparison with the expected lines
// fails and shows the reason.
QList<QByteArray> linesOf(QByteArrayView text)
{
    QList<QByteArray> lines;
    LineCursor cursor(text);
    QByteArrayView line;
    while (cursor.next(line)) {
        lines.append(line.toByteArray());
        if (cursor.position() > text.size())
            return {"position beyond the text"};
    }
    // A finished walk has used up the whole text, its last line end included; for an empty text
    // both sides are 0.
    if (cursor.position() != text.size())
        return {"position short of the end"};
    return lines;
}

} // namespace

class LineCursorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        // Fifteen bytes before a line end put its first byte at offset 15, the last of a block;
        // sixteen put it at offset 16, the first of the next.
        const QByteArray fifteen(15, 'a'), sixteen(16, 'b');
        QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("CR LF") << QByteArray("a\r\nbc\r\n") << QList<QByteArray>{"a", "bc"};
        QTest::newRow("LF") << QByteArray("a\nbc\n") << QList<QByteArray>{"a", "bc"};
        QTest::newRow("lone CR") << QByteArray("a\rbc\r") << QList<QByteArray>{"a", "bc"};
        QTest::newRow("LF CR is two line ends")
            << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
        // Read as CR LF, LF, CR, CR LF: four ends, four empty lines. A CR takes the LF behind it
        // along, an LF takes nothing.
        QTest::newRow("empty lines of every kind")
            << QByteArray("\r\n\n\r\r\n") << QList<QByteArray>{"", "", "", ""};
        QTest::newRow("last line without its end")
            << QByteArray("a\r\nlast") << QList<QByteArray>{"a", "last"};
        QTest::newRow("a text ending in CR") << QByteArray("a\r") << QList<QByteArray>{"a"};
        // CR at offset 15, LF at 16: a walk that forgot the CR at the block's edge would give an
        // empty line between the two.
        QTest::newRow("CR LF across a block of sixteen")
            << fifteen + "\r\n" + "x" << QList<QByteArray>{fifteen, "x"};
        QTest::newRow("line end first in a block")
            << sixteen + "\r\n" + sixteen << QList<QByteArray>{sixteen, sixteen};
        QTest::newRow("lines longer than a block, no end at all")
            << sixteen + sixteen + "c" << QList<QByteArray>{sixteen + sixteen + "c"};
        // The CR is at offset 15 and the byte behind it, in the next block, is no LF, so that byte
        // must start the second line and not be skipped.
        QTest::newRow("lone CR last in a block")
            << fifteen + "\r" + fifteen << QList<QByteArray>{fifteen, fifteen};
    }
    void lines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(linesOf(text), lines);
    }

    // The readers cut a text at line ends and walk each piece apart: the lines are those of the
    // whole text, however many pieces.
    void piecesGiveTheLinesOfTheWhole_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n\r\nthree\r\nfour");
        QTest::newRow("every kind of end")
            << QByteArray("a\rb\nc\r\nd\r\re\n\nf\r\n\rg") + QByteArray(40, 'h') + "\r\n";
        // Offsets change with the cut. In the whole text the second CR is at 15 + 2 + 31 = 48, but
        // in a piece that starts at the first y it is at 31 and its LF at 32, across a block's
        // edge.
        QTest::newRow("ends straddling blocks") << QByteArray(15, 'x') + "\r\n" +
                                                       QByteArray(31, 'y') + "\r\n" +
                                                       QByteArray(14, 'z') + "\r";
    }
    void piecesGiveTheLinesOfTheWhole()
    {
        QFETCH(QByteArray, text);
        const QList<QByteArray> whole = linesOf(text);
        // Asks for up to as many pieces as the text has bytes, far more than it has line ends. A
        // cut between CR and LF would show as an extra empty line.
        for (int parts = 1; parts <= text.size(); ++parts) {
            QList<QByteArray> joined;
            for (const QByteArrayView piece : cutAtLineEnds(text, parts))
                joined += linesOf(piece);
            QVERIFY2(joined == whole, qPrintable(QString::number(parts)));
        }
    }

    void byteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("without");
        // The literal is broken before the letter because a hex escape takes in all the hex digits
        // that follow it, and a is one.
        QTest::newRow("mark") << QByteArray("\xEF\xBB\xBF"
                                            "a\r\n")
                              << QByteArray("a\r\n");
        QTest::newRow("only the first mark") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                           "a")
                                             << QByteArray("\xEF\xBB\xBF"
                                                           "a");
        QTest::newRow("part of a mark") << QByteArray("\xEF\xBB"
                                                      "a")
                                        << QByteArray("\xEF\xBB"
                                                      "a");
        QTest::newRow("no mark") << QByteArray("a") << QByteArray("a");
    }
    void byteOrderMark()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, without);
        QCOMPARE(withoutByteOrderMark(text).toByteArray(), without);
    }
};

QTEST_GUILESS_MAIN(LineCursorTest)
#include "tst_line_cursor.moc"
