#include "app/application.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    configureApplication(app);
    // Held until the program ends.
    const SingleInstance instance(QStringLiteral("micro-ohm-meter"));
    if (!startOnlyOnce(instance))
        return 1;
    MainWindow window;
    window.show();
    return app.exec();
}
