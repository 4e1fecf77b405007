#pragma once
// Facts about this program that every part of it states the same way: its name and
// version, the folder its files go to, the time stamp in its file names and the host
// name it signs its messages with. QtCore only, below every other library.

#include <QDateTime>
#include <QString>

namespace program {

// "micro-ohm-meter": the package, the data folder and the name in every file and message.
QString name();
// The version set in project(VERSION ...) of the top CMakeLists.txt ("1.1.0").
QString version();
// The name and the version, as written into results, reports and status messages
// ("micro-ohm-meter 1.1.0").
QString nameAndVersion();

// The program's folder `sub` of the user's data: $XDG_DATA_HOME/micro-ohm-meter/sub,
// ~/.local/share/micro-ohm-meter/sub when the variable is not set.
QString dataFolder(const QString &sub);

// `time` in local time as yyyyMMdd_hhmmss ("20261216_101502"), the stamp of the file
// names the program proposes and writes, built from the numbers whatever the locale.
QString fileNameStamp(const QDateTime &time);

// This machine's host name, "localhost" when it cannot be had.
QString hostName();

// Where the installed program's README (the manual) is, which the program's messages
// name: /usr/share/doc/micro-ohm-meter/README.md, where the Debian package puts it; on
// Windows share\doc\micro-ohm-meter\README.md of the installation, beside bin\ where
// the program runs (programpaths_linux.cpp, programpaths_windows.cpp).
QString readmePath();

// The folder of Qt's own catalogues (qtbase_zh_CN.qm: OK, Cancel, the file dialog):
// Debian's /usr/share/qt5/translations (qttranslations5-l10n), where Qt itself looks;
// on Windows translations\ beside the program, where the installer puts the one the
// program ships.
QString qtTranslationsFolder();

} // namespace program
