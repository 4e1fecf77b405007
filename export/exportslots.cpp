// Saving either table as an .xlsx workbook.

#include "app/mainwindow.h"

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
    Q_UNUSED(model);
}
