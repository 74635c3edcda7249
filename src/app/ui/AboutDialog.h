// The About window: the application, its issuer and version under a logo. A click anywhere in
// it closes it. Shown at start and from "Справка" / "О программе".
#pragma once

#include "reference/SettingsLocation.h"

#include <QDialog>

class QLabel;

namespace veritan {

class Operator;

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(const SettingsLocation& location, Operator& op, QWidget* parent = nullptr);

    static QString builtInLogoPath() { return QStringLiteral(":/veritan/veritan_logo.png"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void loadLogo(const SettingsLocation& location, Operator& op);
    void dismiss();

    QLabel* m_image = nullptr;
};

// Shows the About window modally; the window decides itself about the logo file.
void showAboutWindow(const SettingsLocation& location, Operator& op, QWidget* parent);

} // namespace veritan
