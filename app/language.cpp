// Switching the interface between Chinese (the source texts) and English (the
// catalogue compiled into the program).

#include "app/mainwindow.h"

#include "app/form/mainwindowform.h"

#include <QCoreApplication>
#include <QEvent>

void MainWindow::on_ChineseAct_triggered()
{
    QCoreApplication::removeTranslator(&translator);
}

void MainWindow::on_EnglishAct_triggered()
{
    // The catalogue is loaded only while it is not installed: the workers look texts
    // up at any time and must never meet a half-loaded catalogue.
    QCoreApplication::removeTranslator(&translator);
    (void)translator.load(QStringLiteral(":/lang_en.qm"));
    QCoreApplication::installTranslator(&translator);
}

void MainWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateForm(this);
        on_closeAct_triggered();
        return;
    }
    QWidget::changeEvent(event);
}
