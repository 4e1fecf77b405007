// The check_catalogue_refuses fixture: the main window's one text without English (the
// save dialog's caption, allowed) and another one left unfinished (refused).
#include <QCoreApplication>

const char *const captionText = QT_TRANSLATE_NOOP("MainWindow", "保存Excel文件");
const char *const startText = QT_TRANSLATE_NOOP("MainWindow", "开始");
