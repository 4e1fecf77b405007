/*
 * Turns errno values into text and forwards folder syncing and signal setup to durablefile.
 */
#include "export/diskfile.h"

#include "platform/durablefile.h"

#include <QFile>

#include <cstring>

namespace diskfile {

QString systemError(int error)
{
    // strerror's text is in the locale's encoding, which need not be UTF-8.
    return QString::fromLocal8Bit(std::strerror(error));
}

void syncFolder(const QByteArray &encodedFolder)
{
    // Reverses the encodeName() done by callers and the QString overload.
    durablefile::syncFolder(QFile::decodeName(encodedFolder));
}

void ignoreFileSizeSignal()
{
    durablefile::ignoreFileSizeSignal();
}

} // namespace diskfile
