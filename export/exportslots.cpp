// Saving either table as an .xlsx workbook.

#include "app/mainwindow.h"

#include "base/programinfo.h"
#include "export/tableworkbook.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QUrl>

void MainWindow::on_saveRealBtn_clicked()
{
    if (connected)
        exportTableToXlsx(realTimeModel);
}

void MainWindow::on_saveBackBtn_clicked()
{
    if (connected)
        exportTableToXlsx(readBackModel);
}

void MainWindow::exportTableToXlsx(QStandardItemModel *model)
{
    if (!model || model->rowCount() == 0) {
        QMessageBox::information(this, tr("注意"), tr("无数据！"));
        return;
    }

    // The workbook takes the texts as the table shows them now: rows that arrive while
    // the file dialog is open are not saved.
    const XlsxTableWorkbook workbook = tableWorkbook(*model);

    const QString defaultName = QStringLiteral("data_")
            + program::fileNameStamp(QDateTime::currentDateTime());
    // No parent and no directory: the dialog opens in the current directory with the
    // name filled in. It appends ".xlsx" to a name typed without it and asks before
    // an existing file is replaced.
    QFileDialog dialog(nullptr, tr("保存Excel文件"), defaultName, tr("Excel文件(*.xlsx)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    const QString path = chosen.isEmpty() ? QString() : chosen.first();
    if (path.isEmpty())
        return;

    // A failed save leaves an old file at `path` as it was; the box says why.
    QString why;
    if (!workbook.saveAs(path, &why)) {
        QMessageBox::critical(this, tr("错误"),
                              tr("无法保存文件：%1").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n')
                                      + tr("原因：%1").arg(why));
        return;
    }

    QMessageBox question; // no parent, no icon
    question.setWindowTitle(tr("打开文件"));
    question.setText(tr("您想现在打开已保存的文件吗？"));
    question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    question.setDefaultButton(QMessageBox::Yes);
    question.button(QMessageBox::Yes)->setText(tr("是"));
    question.button(QMessageBox::No)->setText(tr("否"));
    if (question.exec() == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
