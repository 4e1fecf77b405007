/*
 * Turns a text into one CSV field, testing and quoting its UTF-8 bytes.
 */
#include "base/csvfield.h"

QByteArray csvField(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    const bool needsQuotes = utf8.contains(',') || utf8.contains('"') || utf8.contains('\r') || utf8.contains('\n');
    if (!needsQuotes)
        return utf8;
    // Doubled before the outer quotes go on, since those must stay single.
    utf8.replace('"', QByteArrayLiteral("\"\""));
    return '"' + utf8 + '"';
}
