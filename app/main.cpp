#include "app/application.h"
#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    answerHelpAndVersion(argc, argv);
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    // Ties the window to the installed desktop entry (its name and icon in docks and task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("micro-ohm-meter"));
    // Held until the program ends.
    const SingleInstance instance(QStringLiteral("micro-ohm-meter"));
    if (!startOnlyOnce(instance))
        return 1;
    MainWindow window;
    window.show();
    return app.exec();
}
