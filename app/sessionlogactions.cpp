// The session log beside the window: fed by the window's table signals, switched by
// the Tools menu, and its failure shown in the status bar.

#include "app/mainwindow.h"

#include "app/form/mainwindowform.h"
#include "app/sessionlog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QUrl>

void MainWindow::setUpSessionLog()
{
    sessionLog = new SessionLog(SessionLog::defaultFolder(), this);
    sessionLog->setObjectName(QStringLiteral("sessionLog"));
    sessionLog->setEnabled(ui->sessionLogAct->isChecked());

    // Direct connections: the row is in the file before the table shows it.
    connect(this, &MainWindow::liveRowAppended, sessionLog, &SessionLog::appendLiveRow);
    connect(this, &MainWindow::liveTableEmptied, sessionLog, &SessionLog::endLiveTable);
    connect(this, &MainWindow::storedRecordsShown, sessionLog, &SessionLog::writeStoredRecords);

    connect(ui->sessionLogAct, &QAction::toggled, this, [this](bool on) {
        sessionLog->setEnabled(on);
        if (auto *failure = ui->statusbar->findChild<QLabel *>(QStringLiteral("sessionLogFailure")))
            failure->setVisible(!on);
    });
    connect(ui->logFolderAct, &QAction::triggered, this, [this] {
        const QString folder = sessionLog->folder();
        // Where the logs are is said when the desktop has no file manager to show it.
        if (!QDir().mkpath(folder) || !QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            QMessageBox::information(
                    this, QCoreApplication::translate("SessionLogActions", "会话记录文件夹"),
                    QCoreApplication::translate("SessionLogActions", "无法打开文件夹。会话记录在：\n%1")
                            .arg(QDir::toNativeSeparators(folder)));
    });

    // Said once, where the sampling tick's messages do not replace it: a permanent
    // label that stays until the log is turned on again. Sampling goes on.
    connect(sessionLog, &SessionLog::failed, this, [this](const QString &reason) {
        auto *failure = ui->statusbar->findChild<QLabel *>(QStringLiteral("sessionLogFailure"));
        if (!failure) {
            failure = new QLabel(ui->statusbar);
            failure->setObjectName(QStringLiteral("sessionLogFailure"));
            failure->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
            ui->statusbar->addPermanentWidget(failure);
        }
        failure->setText(tr("会话记录已停止：无法写入记录文件"));
        failure->setToolTip(reason);
        failure->show();
        ui->sessionLogAct->setChecked(false);
    });
}
