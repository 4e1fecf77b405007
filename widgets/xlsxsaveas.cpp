#include "widgets/xlsxsaveas.h"

#include "base/programinfo.h"

#include "export/tableworkbook.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QUrl>

namespace {

// The save flow's texts are the main window's, in its context (marked for the catalogue
// by QT_TRANSLATE_NOOP); the other windows that save a table share them, and give the
// dialog's caption themselves.
QString text(const char *source)
{
    return QCoreApplication::translate("MainWindow", source);
}

} // namespace

QString saveTableAsXlsx(const QStandardItemModel *model, const XlsxSaveAs &how)
{
    if (!model || model->rowCount() == 0) {
        QMessageBox::information(how.boxParent, text(QT_TRANSLATE_NOOP("MainWindow", "注意")),
                                 text(QT_TRANSLATE_NOOP("MainWindow", "无数据！")));
        return QString();
    }

    const XlsxTableWorkbook workbook = tableWorkbook(*model);

    const QString defaultName =
            how.namePrefix + program::fileNameStamp(QDateTime::currentDateTime());
    // No directory: the dialog opens in the current directory with the name filled in.
    // It appends ".xlsx" to a name typed without it and asks before an existing file is
    // replaced.
    QFileDialog dialog(how.dialogParent, how.caption, defaultName,
                       text(QT_TRANSLATE_NOOP("MainWindow", "Excel文件(*.xlsx)")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    const QString path = chosen.isEmpty() ? QString() : chosen.first();
    if (path.isEmpty())
        return QString();

    QString why;
    if (!workbook.saveAs(path, &why)) {
        QMessageBox::critical(how.boxParent, text(QT_TRANSLATE_NOOP("MainWindow", "错误")),
                              text(QT_TRANSLATE_NOOP("MainWindow", "无法保存文件：%1"))
                                              .arg(QDir::toNativeSeparators(path))
                                      + QLatin1Char('\n')
                                      + text(QT_TRANSLATE_NOOP("MainWindow", "原因：%1")).arg(why));
        return QString();
    }

    if (how.offerToOpen) {
        QMessageBox question; // no parent, no icon
        question.setWindowTitle(text(QT_TRANSLATE_NOOP("MainWindow", "打开文件")));
        question.setText(text(QT_TRANSLATE_NOOP("MainWindow", "您想现在打开已保存的文件吗？")));
        question.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        question.setDefaultButton(QMessageBox::Yes);
        question.button(QMessageBox::Yes)->setText(text(QT_TRANSLATE_NOOP("MainWindow", "是")));
        question.button(QMessageBox::No)->setText(text(QT_TRANSLATE_NOOP("MainWindow", "否")));
        if (question.exec() == QMessageBox::Yes)
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    return path;
}
