// A report that a command has written, shown for reading inside the program: the file decoded
// from Windows-1251, with print and "save as". The window is not modal; showing the report
// again reads the file anew and raises the same window. Where it is given a store, the window
// remembers where the operator left it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QPagedPaintDevice;
class QSettings;
class QPainter;
class QRectF;
class QPlainTextEdit;
class QSplitter;
class QTextDocument;

namespace veritan {

class Operator;

class ReportWindow : public QWidget
{
    Q_OBJECT

public:
    // A report whose lines line up in columns wants fixedPitch.
    // A report whose lines line up in columns wants fixedPitch; op hears of failures.
    ReportWindow(const QString& caption, bool fixedPitch, Operator& op, QWidget* parent = nullptr);
    ~ReportWindow() override;

    // Reads the report at path; an error text naming the file, or empty when it is shown.
    QString load(const QString& path);

    const QString& path() const { return m_path; }
    const QByteArray& bytes() const { return m_bytes; }
    QString text() const;

    // The whole report on device, page after page; the number of pages, 0 when the device
    // cannot be painted on.
    int print(QPagedPaintDevice& device) const;
    // Writes the report to path by its suffix: ".pdf" the printout, anything else the report's
    // own bytes. An error text naming the file, or empty when written.
    virtual QString saveTo(const QString& path) const;

    // Keeps the window's place under key in places whenever it is hidden or closed.
    void rememberPlaceIn(std::shared_ptr<QSettings> places, const QString& key);
    // Puts the window where it was last left; false when no place is remembered.
    bool restorePlace();


    // The largest report shown; a larger one stays on disk, readable with another program.
    static constexpr qint64 MaxBytes = qint64(64) << 20;

public Q_SLOTS:
    void printOnPrinter();
    void chooseAndSave();

protected:
    // The row that holds the text; a subclass adds widgets beside it.
    QSplitter& contentRow() { return *m_content; }
    // Filters of the "save as" dialog, the first the default.
    virtual QStringList saveFilters() const;
    // Pages a subclass prints after the text (its figures): how many, and page index of them
    // drawn into area, the page without its foot line.
    virtual int extraPageCount() const;
    virtual void paintExtraPage(QPainter& painter, const QRectF& area, int index) const;
    // Called after a report was read, to refresh what is shown beside the text.
    virtual void reportLoaded() {}
    void hideEvent(QHideEvent* event) override;

private:
    void fillDocument(QTextDocument& document) const;
    void keepPlace();

    QString m_caption;
    Operator& m_op;
    QString m_path;
    QByteArray m_bytes;
    QPlainTextEdit* m_text = nullptr;
    QSplitter* m_content = nullptr;
    std::shared_ptr<QSettings> m_places;
    QString m_placeKey;
};

} // namespace veritan
