/*
 * Answers with the README path compiled in and the translations folder Qt reports.
 */
#include "base/programinfo.h"

#include "version.h"

#include <QLibraryInfo>

namespace program {

QString readmePath()
{
    return QStringLiteral(OHM_README_PATH);
}

QString qtTranslationsFolder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

} // namespace program
