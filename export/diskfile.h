#pragma once
// Small pieces shared by the files this program writes (CSV logs, workbooks).

#include <QByteArray>
#include <QString>

namespace diskfile {

// strerror's text for `error` (an errno value).
QString systemError(int error);

// Makes the names in `folder` (a file just created or renamed there) survive a power
// cut. Failures are ignored: the data themselves are synced by the caller.
void syncFolder(const QByteArray &encodedFolder);
inline void syncFolder(const QString &folder);

// A write past the file-size limit (ulimit -f) kills a process with SIGXFSZ unless it
// ignores the signal; ignored, the write fails with EFBIG and is handled like a full
// disk. Called by each program's entry before it writes a file.
void ignoreFileSizeSignal();

} // namespace diskfile

#include <QFile>

inline void diskfile::syncFolder(const QString &folder)
{
    syncFolder(QFile::encodeName(folder));
}
