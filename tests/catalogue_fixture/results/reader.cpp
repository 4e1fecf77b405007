// The check_catalogue_refuses fixture: the results layer marking a text in the report's
// context.
#include <QCoreApplication>

const char *const headerText = QT_TRANSLATE_NOOP("Report", "表头不是结果文件的表头");
