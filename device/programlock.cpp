/*
 * Picks a lock file for a name and keeps its lock until the object is destroyed or moved from. The
 * constructor tries the runtime folder first, and the temporary folder only when there is no
 * runtime folder or the attempt there ends in NoRoom. Both attempts go through lockfile::lock,
 * which sets fd. Moving hands fd on and leaves the source without it, so one object alone closes
 * it.
 */
#include "device/programlock.h"

#include <QDir>
#include <QFile>

#include "device/lockfile.h"

#include <utility>

namespace {

using lockfile::Attempt;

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
        const Attempt attempt = lockfile::lock(file, fd, error);
        // Busy ends the search too: going on to the temporary folder would lock a different file
        // and let two processes hold the same name.
        if (attempt != Attempt::NoRoom) {
            current = attempt == Attempt::Held ? State::Held : State::Busy;
            return;
        }
        qWarning("lock: cannot keep the lock file %s (%s); using the temporary folder", qPrintable(file),
                 qPrintable(error));
    }
    file = QDir::tempPath() + QLatin1Char('/') + name + lockfile::userSuffix() + QStringLiteral(".lock");
    const Attempt attempt = lockfile::lock(file, fd, error);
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
    // A moved-from QString has no promised content, so it is cleared to make path() empty.
    other.file.clear();
}

ProgramLock &ProgramLock::operator=(ProgramLock &&other) noexcept
{
    if (this != &other) {
        // Gives up the lock held so far; overwriting fd first would leave that file open and
        // locked until the process ends.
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
        lockfile::unlock(fd); // gives the lock up
    // A second release() then closes nothing, where a stale number could by now belong to another
    // open file.
    fd = -1;
    current = State::None;
}

QString ProgramLock::nodeLockName(const std::string &node)
{
    // The node's own name (the last part of its path), kept to characters that are
    // safe in a file name.
    const std::size_t slash = node.find_last_of('/');
    QString base = QString::fromStdString(slash == std::string::npos ? node : node.substr(slash + 1));
    // For example "hidraw3" stays as it is, while "a:b" becomes "a_b".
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
