/*
 * Shows a manual in a text browser beside a tree of its headings, with a search line above. load
 * reads the file, then builds the tree from the document's heading blocks and marks the matches of
 * the current search text. Tree entries keep character positions in the loaded document, so they
 * are rebuilt with each load. The browser's text cursor is shared: a chosen heading moves it, and
 * the next search goes on from there.
 */
#include "app/ui/HelpWindow.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

namespace veritan {
namespace {

// The position of its heading's block in the document, kept on every contents entry.
constexpr int PositionRole = Qt::UserRole;

} // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Помощь"));

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("SearchEdit"));
    m_search->setPlaceholderText(QStringLiteral("Найти в руководстве"));
    m_search->setClearButtonEnabled(true);
    auto* next = new QPushButton(QStringLiteral("Найти далее"), this);
    next->setObjectName(QStringLiteral("FindNextButton"));
    next->setAutoDefault(false);
    m_found = new QLabel(this);
    m_found->setObjectName(QStringLiteral("FoundLabel"));
    auto* searchLabel = new QLabel(QStringLiteral("Поиск:"), this);
    searchLabel->setBuddy(m_search);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("Contents"));
    m_contents->setHeaderLabel(QStringLiteral("Содержание"));
    m_contents->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("ManualText"));
    m_browser->setOpenExternalLinks(true);

    m_splitter = new QSplitter(this);
    m_splitter->addWidget(m_contents);
    m_splitter->addWidget(m_browser);
    // The spare width of a larger window goes to the text, not to the contents.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({260, 640});

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(next);
    searchRow->addWidget(m_found);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_splitter, 1);

    // The search starts at the cursor, which stands after the last match. Without the move to the
    // top, typing "p" after "di" was found would skip that very word and look for "dip" further
    // down.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        // A new text is looked for from the top.
        m_browser->moveCursor(QTextCursor::Start);
        markMatches();
        if (!m_search->text().isEmpty())
            findNext();
    });
    connect(m_search, &QLineEdit::returnPressed, this, &HelpWindow::findNext);
    connect(next, &QPushButton::clicked, this, &HelpWindow::findNext);
    connect(m_contents, &QTreeWidget::itemClicked, this, &HelpWindow::showHeading);
    // Activation adds the keyboard to the click. Where one click sends both signals, the second
    // call just shows the same heading again.
    connect(m_contents, &QTreeWidget::itemActivated, this, &HelpWindow::showHeading);
    resize(900, 620);
}

void HelpWindow::load(const QString& path)
{
    m_browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Помощь") : title);
    buildContents();
    // A search text left from before is marked in the new document, whose positions differ.
    markMatches();
}

void HelpWindow::buildContents()
{
    m_contents->clear();
    QTreeWidgetItem* parent = nullptr;
    for (QTextBlock block = m_browser->document()->begin(); block.isValid(); block = block.next()) {
        // Ordinary paragraphs have level 0; empty headings are passed over, as they would give
        // blank entries.
        const int level = block.blockFormat().headingLevel();
        if (level <= 0 || block.text().trimmed().isEmpty())
            continue;
        // The first level opens an entry, deeper headings go beneath the last one.
        QTreeWidgetItem* item =
            level == 1 || !parent ? new QTreeWidgetItem(m_contents) : new QTreeWidgetItem(parent);
        item->setText(0, block.text().trimmed());
        item->setData(0, PositionRole, block.position());
        // A deeper heading before the first level 1 also becomes a parent. Levels 2, 1, 3, 2 give
        // two top entries, the second with both later headings side by side beneath it.
        if (level == 1 || !parent)
            parent = item;
    }
    m_contents->expandAll();
    // The contents as wide as their longest heading, so that none is cut.
    m_contents->resizeColumnToContents(0);
    const int wanted = m_contents->columnWidth(0) + 2 * m_contents->frameWidth() + 8;
    // The total is kept while the text gets at least 400: of 900, a tree of 300 leaves 600, but
    // for a tree of 600 the text still asks for 400.
    const int all = m_splitter->sizes().value(0) + m_splitter->sizes().value(1);
    m_splitter->setSizes({wanted, std::max(all - wanted, 400)});
}

void HelpWindow::showHeading(QTreeWidgetItem* item)
{
    if (!item)
        return;
    QTextCursor cursor(m_browser->document());
    cursor.setPosition(item->data(0, PositionRole).toInt());
    // Also sets where "Найти далее" continues.
    m_browser->setTextCursor(cursor);
    // The heading at the top of the view, not merely somewhere in it.
    QScrollBar* bar = m_browser->verticalScrollBar();
    // From the very bottom, making the cursor visible scrolls up just until the heading enters at
    // the top edge. A heading on the last page is visible already and stays lower down.
    bar->setValue(bar->maximum());
    m_browser->ensureCursorVisible();
}

// Marks and counts the matches as extra selections, which change neither the document nor the
// cursor.
void HelpWindow::markMatches()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QString text = m_search->text();
    if (!text.isEmpty()) {
        QTextCharFormat format;
        format.setBackground(QColor(255, 236, 139));
        QTextCursor at = m_browser->document()->find(text);
        while (!at.isNull()) {
            marks.append({at, format});
            // Each search goes on after the end of the last match, so matches do not overlap: "aa"
            // is found twice in "aaaa".
            at = m_browser->document()->find(text, at);
        }
    }
    // Set for an empty text too, as the empty list removes the old marks.
    m_browser->setExtraSelections(marks);
    m_matches = int(marks.size());
    m_found->setText(text.isEmpty()   ? QString()
                     : m_matches == 0 ? QStringLiteral("Не найдено")
                                      : QStringLiteral("Найдено: %1").arg(m_matches));
}

void HelpWindow::findNext()
{
    const QString text = m_search->text();
    if (text.isEmpty())
        return;
    // After the last match the search wraps round to the first. When there is no match at all, the
    // second try fails too and the cursor is left at the top.
    if (!m_browser->find(text)) {
        m_browser->moveCursor(QTextCursor::Start);
        m_browser->find(text);
    }
}

} // namespace veritan
