#include "device/programlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

// What became of one attempt in one folder.
enum class Attempt { Held, Busy, NoRoom };

// Opens (creating it) the lock file at `path` and locks it without waiting. NoRoom
// when the file cannot be made or locked; errno-text in `error`. A symbolic link at
// `path` is not followed (the temporary folder is shared with everyone).
Attempt lockFile(const QString &path, int &fd, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return Attempt::NoRoom;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // For whoever looks at the file: the process that holds it.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.constData(), std::size_t(pid.size())) < 0)
            qWarning("lock: cannot write to %s", name.constData());
        return Attempt::Held;
    }
    const int lockErrno = errno;
    ::close(fd);
    fd = -1;
    if (lockErrno == EWOULDBLOCK)
        return Attempt::Busy;
    error = QString::fromLocal8Bit(std::strerror(lockErrno));
    return Attempt::NoRoom;
}

// The runtime folder, made (for the user alone) when it is missing; empty when it is
// not set or cannot be made.
QString runtimeFolder()
{
    const QString folder = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty())
        return QString();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder))
            return QString();
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

} // namespace

ProgramLock::ProgramLock(const QString &name)
{
    QString error;
    const QString runtime = runtimeFolder();
    if (!runtime.isEmpty()) {
        file = runtime + QLatin1Char('/') + name + QStringLiteral(".lock");
        const Attempt attempt = lockFile(file, fd, error);
        if (attempt != Attempt::NoRoom) {
            current = attempt == Attempt::Held ? State::Held : State::Busy;
            return;
        }
        qWarning("lock: cannot keep the lock file %s (%s); using the temporary folder", qPrintable(file),
                 qPrintable(error));
    }
    file = QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid())
        + QStringLiteral(".lock");
    const Attempt attempt = lockFile(file, fd, error);
    if (attempt != Attempt::NoRoom) {
        current = attempt == Attempt::Held ? State::Held : State::Busy;
        return;
    }
    qWarning("lock: cannot keep the lock file %s (%s); nothing guards %s", qPrintable(file), qPrintable(error),
             qPrintable(name));
    file.clear();
    current = State::Unguarded;
}

ProgramLock::~ProgramLock()
{
    release();
}

ProgramLock::ProgramLock(ProgramLock &&other) noexcept
    : current(std::exchange(other.current, State::None))
    , file(std::move(other.file))
    , fd(std::exchange(other.fd, -1))
{
    other.file.clear();
}

ProgramLock &ProgramLock::operator=(ProgramLock &&other) noexcept
{
    if (this != &other) {
        release();
        current = std::exchange(other.current, State::None);
        file = std::move(other.file);
        other.file.clear();
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

void ProgramLock::release()
{
    if (fd >= 0)
        ::close(fd); // gives the lock up
    fd = -1;
    current = State::None;
}

QString ProgramLock::nodeLockName(const std::string &node)
{
    // The node's own name (the last part of its path), kept to characters that are
    // safe in a file name.
    const std::size_t slash = node.find_last_of('/');
    QString base = QString::fromStdString(slash == std::string::npos ? node : node.substr(slash + 1));
    for (QChar &c : base) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
            || c.unicode() > 0x7f)
            c = QLatin1Char('_');
    }
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("node");
    return QStringLiteral("micro-ohm-meter-") + base;
}

ProgramLock ProgramLock::forNode(const std::string &node)
{
    return ProgramLock(nodeLockName(node));
}
