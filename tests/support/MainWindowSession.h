// The whole main window over a temporary application folder, with a scripted operator. The
// application folder is the current working folder while the session lives, so "Error.txt",
// statistics reports and merge results land there.
#pragma once

#include "app/RegisterCommands.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RegisterModel.h"
#include "io/Cp1251.h"
#include "support/Fixtures.h"
#include "support/ScriptedOperator.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

namespace veritan::test {

// A record of institution 1 (valid throughout), type and level 0, so the list shows it as
// written and the record editor takes it unchanged.
inline QByteArray sampleRecord(const QString& regNum, const QString& f, const QString& i,
                               const QString& o, const QString& ser = QStringLiteral("ВС"),
                               const QString& num = QString())
{
    return recordLine({regNum, QStringLiteral("0"), QStringLiteral("0"), f, i, o,
                       QStringLiteral("2000"), QStringLiteral("2005"), QStringLiteral("30.06.2005"),
                       ser, num.isEmpty() ? regNum : num, QStringLiteral("-"),
                       QStringLiteral("1-40 01 01"), QStringLiteral("-"), QStringLiteral("Инженер"),
                       QStringLiteral("1")});
}

struct MainWindowSession
{
    TempApp app;
    ScriptedOperator op;
    std::unique_ptr<MainWindow> form;

    explicit MainWindowSession(MainWindow::StartScreen start = MainWindow::StartScreen::Skipped)
        : m_previousDir(QDir::currentPath())
    {
        QDir::setCurrent(app.appDir());
        form = std::make_unique<MainWindow>(op, app.location(), start);
    }
    ~MainWindowSession()
    {
        form.reset();
        QDir::setCurrent(m_previousDir);
    }
    MainWindowSession(const MainWindowSession&) = delete;
    MainWindowSession& operator=(const MainWindowSession&) = delete;

    // A register file of the application folder with the given record lines.
    QString writeRegister(const QString& name, const QList<QByteArray>& lines) const
    {
        QByteArray bytes = cp1251::encode(QStringLiteral("<Список выданных документов>")) + "\r\n";
        for (const QByteArray& l : lines)
            bytes += l + "\r\n";
        const QString path = app.path(name);
        writeBytes(path, bytes);
        return path;
    }
    bool open(const QList<QByteArray>& lines, const QString& name = QStringLiteral("uni.diplom"))
    {
        return form->commands().openPath(writeRegister(name, lines));
    }
    QAction* action(const char* name) const
    {
        return form->findChild<QAction*>(QString::fromLatin1(name));
    }
    // The texts of one column, in display order.
    QStringList column(int c) const
    {
        QStringList out;
        const RegisterModel& m = form->model();
        for (int r = 0; r < m.rowCount(); ++r)
            out.append(m.index(r, c).data().toString());
        return out;
    }
    // Searches as the button does, and waits until the search has looked through the rows.
    void search(const QString& needle)
    {
        form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(needle);
        action("SearchButton")->trigger();
        QTRY_VERIFY(!form->isSearching());
    }
    int currentRow() const { return form->list().currentIndex().row(); }

private:
    QString m_previousDir;
};

} // namespace veritan::test
