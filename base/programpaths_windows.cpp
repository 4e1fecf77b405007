#include "base/programinfo.h"

#include "version.h"

#include <QCoreApplication>
#include <QDir>

namespace program {

// The installation is one folder (C:\Program Files\Micro Ohm Meter): the programs in bin\,
// the README in share\doc\micro-ohm-meter\ (packaging/windows/install.cmake). Qt's own
// idea of its folders is the build machine's, so everything is found from the program.

QString readmePath()
{
    return QDir::toNativeSeparators(QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                    + QStringLiteral("/../" OHM_DOC_DIR_NAME "/README.md")));
}

QString qtTranslationsFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
}

} // namespace program
