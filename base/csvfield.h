#pragma once
// One field of a CSV file as RFC 4180 wants it, the one quoting rule of every CSV file
// the program writes (the session logs, the logger's files, the results file).

#include <QByteArray>
#include <QString>

// `text` in UTF-8: as it is, or quoted (a quote doubled) when it holds ',', '"', CR or LF.
QByteArray csvField(const QString &text);
