#include "app/ui/VeritanApp.h"

#include <QApplication>
#include <QMainWindow>

namespace veritan {

int runVeritan(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Веритан"));
    window.show();
    return app.exec();
}

} // namespace veritan
