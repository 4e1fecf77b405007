// Plan files on disk: a plan read from its path without waiting on what is not a file,
// the plans folder with its example plans, and the plan a part id selects.
#include "plan/testplan.h"
#include "plan/planfiletext.h"

#include "platform/durablefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plans {

using Code = PlanError::Code;

LoadedPlan loadPlan(const QString &path)
{
    // Opened without waiting (a FIFO would block until a writer came) and read only when
    // it is a regular file; the test is made on the file opened, not on its name.
    const int fd = durablefile::open(path, O_RDONLY, 0, durablefile::Wait::DoNotBlock);
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        LoadedPlan loaded;
        loaded.error.code = Code::NotAFile;
        loaded.error.file = path;
        loaded.error.reason = PlanFile::tr("不是普通文件（文件夹、管道或设备）");
        return loaded;
    }
    const int openError = errno;
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const QString why = fd < 0 ? qt_error_string(openError) : file.errorString();
        if (fd >= 0)
            ::close(fd);
        LoadedPlan loaded;
        loaded.error.code = Code::Unreadable;
        loaded.error.file = path;
        loaded.error.reason = PlanFile::tr("无法读取：%1").arg(why);
        return loaded;
    }
    // One byte beyond the limit tells a file that is too large.
    const QByteArray bytes = file.read(MaxPlanBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        LoadedPlan loaded;
        loaded.error.code = Code::Unreadable;
        loaded.error.file = path;
        loaded.error.reason = PlanFile::tr("无法读取：%1").arg(file.errorString());
        return loaded;
    }
    return readPlan(bytes, path);
}

std::vector<LoadedPlan> loadPlansFolder(const QString &folder)
{
    std::vector<LoadedPlan> loaded;
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable | QDir::Hidden,
                                            QDir::Name);
    for (const QString &name : names)
        loaded.push_back(loadPlan(dir.filePath(name)));
    QHash<QString, QStringList> filesOfName;
    for (const LoadedPlan &plan : loaded) {
        if (plan.ok())
            filesOfName[plan.plan.name] << QFileInfo(plan.plan.path).fileName();
    }
    for (LoadedPlan &plan : loaded) {
        if (!plan.ok() || filesOfName.value(plan.plan.name).size() < 2)
            continue;
        QStringList others = filesOfName.value(plan.plan.name);
        others.removeOne(QFileInfo(plan.plan.path).fileName());
        plan.error.code = PlanError::Code::SameName;
        plan.error.file = plan.plan.path;
        plan.error.reason = PlanFile::tr("%1 中的计划也叫“%2”：同名的计划都不能使用，请改名其中一个")
                                    .arg(others.join(QStringLiteral(", ")), plan.plan.name);
    }
    return loaded;
}

const TestPlan *planForId(const std::vector<TestPlan> &plans, const QString &id)
{
    const TestPlan *found = nullptr;
    for (const TestPlan &plan : plans) {
        if (!plan.matchesId(id))
            continue;
        if (found)
            return nullptr;
        found = &plan;
    }
    return found;
}

QString defaultPlansFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("micro-ohm-meter/plans"));
}

QStringList examplePlanFiles()
{
    QStringList files;
    const QString installed = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                     QStringLiteral("micro-ohm-meter/plans"),
                                                     QStandardPaths::LocateDirectory);
    if (!installed.isEmpty()) {
        const QDir dir(installed);
        for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            files << dir.filePath(name);
    }
    if (files.isEmpty())
        files << QStringLiteral(":/plans/example.json");
    return files;
}

bool seedPlansFolder(const QString &folder, const QStringList &examples, QString *why)
{
    QDir dir(folder);
    if (dir.exists() && !dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden).isEmpty())
        return true;
    if (!QDir().mkpath(folder)) {
        if (why)
            *why = PlanFile::tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    for (const QString &example : examples) {
        const QString target = dir.filePath(QFileInfo(example).fileName());
        QFile source(example);
        if (!source.copy(target)) {
            if (why)
                *why = PlanFile::tr("无法把 %1 复制到 %2：%3")
                               .arg(QDir::toNativeSeparators(example), QDir::toNativeSeparators(target), source.errorString());
            return false;
        }
        // A copy of a read-only resource or an installed file is read-only too: the
        // user's copy is theirs to edit.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther);
    }
    return true;
}

} // namespace plans
