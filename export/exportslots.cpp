// Saving either table as an .xlsx workbook.

#include "app/mainwindow.h"

#include "widgets/xlsxsaveas.h"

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
    // No parent for the file dialog: it opens in the current directory. The caption has
    // no English in the catalogue: it shows as written in either language.
    XlsxSaveAs how;
    how.boxParent = this;
    how.caption = tr("保存Excel文件");
    how.namePrefix = QStringLiteral("data_");
    how.offerToOpen = true;
    saveTableAsXlsx(model, how);
}
