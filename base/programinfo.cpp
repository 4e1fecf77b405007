#include "base/programinfo.h"

#include "version.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

namespace program {

QString name()
{
    return QStringLiteral("micro-ohm-meter");
}

QString version()
{
    return QStringLiteral(OHM_VERSION);
}

QString nameAndVersion()
{
    return name() + QLatin1Char(' ') + version();
}

// Only composes the path; the folder is not created here.
QString dataFolder(const QString &sub)
{
    // GenericDataLocation is $XDG_DATA_HOME, or ~/.local/share when it is not set.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(name() + QLatin1Char('/') + sub);
}

QString fileNameStamp(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

QString hostName()
{
    // The system's host name (uname's node name, as gethostname gives it; Windows's
    // computer name).
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("localhost") : name;
}

} // namespace program
