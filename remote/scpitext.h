// The command and the text helper the files of the SCPI interpreter share (scpi.cpp,
// scpistatus.cpp, scpimeasure.cpp); not part of the interface.
#pragma once

#include "remote/scpi.h"

#include <QByteArray>
#include <QList>

namespace scpi {

// One command of a program message, as its handler gets it.
struct Session::Command {
    bool query = false;
    QList<QByteArray> parameters;
};

// `text` without the white space around it.
QByteArray trimmed(const QByteArray &text);

} // namespace scpi
