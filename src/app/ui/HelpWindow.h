// The user manual inside the program: the HTML manual with its contents, made from its
// headings, and a search box. Not modal; asked for again, the same window is raised.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSplitter;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace veritan {

class HelpWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the manual at path (HTML, its pictures beside it).
    void load(const QString& path);

    QTextBrowser& browser() { return *m_browser; }
    QTreeWidget& contents() { return *m_contents; }
    QLineEdit& searchBox() { return *m_search; }
    // The number of places the search text occurs in the manual.
    int matchCount() const { return m_matches; }

public Q_SLOTS:
    // Moves to the next place of the search text, from the top again after the last.
    void findNext();

private:
    void buildContents();
    void showHeading(QTreeWidgetItem* item);
    void markMatches();

    QSplitter* m_splitter = nullptr;
    QTreeWidget* m_contents = nullptr;
    QTextBrowser* m_browser = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_found = nullptr;
    int m_matches = 0;
};

} // namespace veritan
