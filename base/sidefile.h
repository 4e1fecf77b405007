#pragma once
// The small files the program keeps beside a file of rows (FILE.published, how far the
// broker has the rows; FILE.download, where the last download begins). They live in
// the rows' folder, which others may be able to write (a shared folder), so a name
// there is never opened as it stands: a link planted at it would have the program
// overwrite whatever it points to. QtCore only.

#include <QByteArray>
#include <QString>

namespace sidefile {

// Puts `data` in place of the file at `path` in one step: written whole under the
// temporary name PATH.new, made afresh (O_CREAT with O_EXCL, which never follows a
// link), synced, then renamed over `path`, which replaces a link found there instead of
// following it. What is found at PATH.new (a crashed run's leftover, or such a link) is
// removed, the link itself and not what it points to; a name taken again meanwhile is
// given up. False with errno set when the file is not replaced (PATH.new is then gone).
bool replaceWhole(const QString &path, const QByteArray &data);

} // namespace sidefile
