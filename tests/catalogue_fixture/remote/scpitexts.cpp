// The check_catalogue_refuses fixture: a text of the remote layer the catalogue lacks.
#include <QCoreApplication>

const char *const busyText = QT_TRANSLATE_NOOP("ScpiServer", "仪器忙");
