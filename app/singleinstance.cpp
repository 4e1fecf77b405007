#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTranslator>

SingleInstance::SingleInstance(const QString &name)
    : lock(name)
{
}

bool startOnlyOnce(const SingleInstance &instance)
{
    if (instance.isFirst())
        return true;
    // The window is not there yet to install the English catalogue; the program
    // starts in English, so this box does too.
    QTranslator english;
    const bool loaded = english.load(QStringLiteral(":/lang_en.qm"));
    if (loaded)
        QCoreApplication::installTranslator(&english);
    QMessageBox::warning(nullptr, QCoreApplication::translate("SingleInstance", "微欧计"),
                         QCoreApplication::translate("SingleInstance",
                                                     "微欧计已经在运行。同一时间只能有一个程序与仪器通信。"));
    if (loaded)
        QCoreApplication::removeTranslator(&english);
    return false;
}
