#pragma once
// Results files for the tests that read them: rows as literal text, chained the way
// the program's writer chains them.

#include "results/resultsformat.h"

#include <QByteArray>
#include <QList>

namespace testsupport {

// A results file of these rows (each up to its chain field), under the header, each
// chained to the one before.
inline QByteArray chained(const QList<QByteArray> &bodies)
{
    QByteArray file = results::header() + '\n';
    QByteArray chain = results::firstChain();
    for (const QByteArray &body : bodies) {
        chain = results::chainOf(chain, body);
        file += body + ',' + chain + '\n';
    }
    return file;
}

} // namespace testsupport
