/*
 * Builds a fixed-size window of labels over a logo and runs it modally until a click or the OK
 * button accepts it. The constructor lays out the widgets and then loads the logo, reporting a
 * missing or unreadable logo.bmp through the operator. Releases over the labels come through the
 * event filter, those elsewhere on the window through mouseReleaseEvent, and both end in dismiss.
 */
#include "app/ui/AboutDialog.h"

#include "core/Operator.h"
#include "core/ui/FixedDialog.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

// The resources live in a static library: nothing would pull them in without this call.
static void initVeritanResources()
{
    // The macro declares a function of the global namespace, so it must be expanded outside
    // veritan.
    Q_INIT_RESOURCE(resources);
}

namespace veritan {

namespace {

// Makes one text line at a fixed place: 8 from the left and 320 wide, which leaves 8 on the right
// of the 336 wide window. Lines of one paragraph stand 16 apart, the height of a label.
QLabel* textLine(QWidget* parent, const char* name, const QString& text, int top, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSize(9);
        label->setFont(font);
    }
    label->setGeometry(8, top, 320, 16);
    return label;
}

} // namespace

AboutDialog::AboutDialog(const SettingsLocation& location, Operator& op, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    // A title bar with the close box alone, as every fixed dialog has.
    setUpFixedDialog(*this, "AboutDialog", QStringLiteral("О программе \"Веритан\""), 336, 322);

    // Created before the texts, so that they are stacked above the picture where the two overlap.
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setAttribute(Qt::WA_TranslucentBackground);
    m_image->move(0, 0);

    QList<QWidget*> clickable{m_image};
    clickable << textLine(this, "Label8", QStringLiteral("Научно-производственное объединение"), 88,
                          true)
              << textLine(this, "Label9", QStringLiteral("«Веритан-Софт»"), 104, true)
              << textLine(this, "Label2",
                          QStringLiteral("Программа формирует банк данных документов"), 128, false)
              << textLine(this, "Label11", QStringLiteral("об образовании, выданных учреждениями"),
                          144, false)
              << textLine(this, "Label1", QStringLiteral("высшего образования."), 160, false);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 278, 320, 4);

    auto* version = new QLabel(QStringLiteral("версия от 01.10.2009"), this);
    version->setObjectName(QStringLiteral("Label4"));
    version->setGeometry(8, 292, 200, 16);
    clickable << version;

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // The right edge is 253 + 75 = 328, in line with the texts and the rule above.
    ok->setGeometry(253, 288, 75, 25);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &AboutDialog::dismiss);

    // The button is left out of the list: it closes the window through its own clicked signal.
    for (QWidget* w : clickable)
        w->installEventFilter(this);

    // Last, as it fills m_image, which must exist by then.
    loadLogo(location, op);
}

void AboutDialog::loadLogo(const SettingsLocation& location, Operator& op)
{
    // Must come before the built-in logo is read, or its resource path may not be found and the
    // pixmap would be null.
    initVeritanResources();
    QPixmap logo(builtInLogoPath());
    const QString logoPath = location.path(QStringLiteral("logo.bmp"));
    if (!QFileInfo::exists(logoPath)) {
        op.message(SettingsLocation::missingFileMessage(QStringLiteral("logo.bmp")));
    } else {
        QPixmap own(logoPath);
        // A file that exists but cannot be decoded gives a null pixmap; the built-in logo then
        // stays in place.
        if (own.isNull())
            op.message(QStringLiteral("Рисунок \"logo.bmp\" (") +
                       QDir::toNativeSeparators(logoPath) +
                       QStringLiteral(") не читается; показан встроенный логотип."));
        else
            logo = own;
    }
    m_image->setPixmap(logo);
    // No layout manages the label, so it has to be sized to the picture by hand.
    m_image->resize(logo.size());
}

void AboutDialog::dismiss()
{
    accept();
}

// Takes the release of any mouse button over a watched label. Returning true ends the event there,
// so it does not travel on to mouseReleaseEvent and dismiss the window twice.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        dismiss();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::mouseReleaseEvent(QMouseEvent* event)
{
    dismiss();
}

// The logo messages come from the constructor, so the operator gets them before the window
// appears. exec returns once the window is closed, and its result is not used.
void showAboutWindow(const SettingsLocation& location, Operator& op, QWidget* parent)
{
    AboutDialog form(location, op, parent);
    form.exec();
}

} // namespace veritan
