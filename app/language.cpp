// Switching the interface between Chinese (the source texts) and English (the
// catalogue compiled into the program).

#include "app/mainwindow.h"

#include "app/form/mainwindowform.h"
#include "base/programinfo.h"

#include <QCoreApplication>
#include <QEvent>

void MainWindow::on_ChineseAct_triggered()
{
    QCoreApplication::removeTranslator(&translator);
    // Qt's own dialogs and buttons are in English without their catalogue; Debian's
    // qttranslations5-l10n has it, and the Windows installation ships it beside the
    // program. Loaded only while not installed, as below; already in Chinese, nothing
    // changes.
    if (!qtTranslatorInstalled
        && qtTranslator.load(QStringLiteral("qtbase_zh_CN"), program::qtTranslationsFolder()))
        qtTranslatorInstalled = QCoreApplication::installTranslator(&qtTranslator);
}

void MainWindow::on_EnglishAct_triggered()
{
    // The catalogue is loaded only while it is not installed: the workers look texts
    // up at any time and must never meet a half-loaded catalogue.
    QCoreApplication::removeTranslator(&qtTranslator);
    qtTranslatorInstalled = false;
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
