#include "app/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTranslator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString lockFilePath(const QString &name)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QFile::decodeName(runtime)).exists())
        return QFile::decodeName(runtime) + QLatin1Char('/') + name + QStringLiteral(".lock");
    return QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(getuid())
        + QStringLiteral(".lock");
}

} // namespace

SingleInstance::SingleInstance(const QString &name)
    : path(lockFilePath(name))
{
    const QByteArray file = QFile::encodeName(path);
    fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qWarning("single instance: cannot create the lock file %s (%s); not guarding against a second copy",
                 file.constData(), std::strerror(errno));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            first = false;
        } else {
            qWarning("single instance: cannot lock %s (%s); not guarding against a second copy",
                     file.constData(), std::strerror(errno));
        }
        ::close(fd);
        fd = -1;
        return;
    }
    // For whoever looks at the file: the process that holds it.
    const QByteArray pid = QByteArray::number(qint64(getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) < 0)
        qWarning("single instance: cannot write to %s", file.constData());
}

SingleInstance::~SingleInstance()
{
    if (fd >= 0)
        ::close(fd);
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
