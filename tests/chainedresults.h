#pragma once
// Results files for the tests that read them: rows as literal text, chained the way
// the program's writer chains them.

#include "results/resultsformat.h"

#include <QByteArray>
#include <QList>

namespace testsupport {

// A results file of these rows (each up to its chain field), under the header of
// `format`, each chained to the one before. Format 2 by default: the rows written by
// hand here are mostly of the files the earlier program wrote.
inline QByteArray chained(const QList<QByteArray> &bodies, int format = 2)
{
    QByteArray file = results::header(format) + '\n';
    QByteArray chain = results::firstChain(format);
    for (const QByteArray &body : bodies) {
        chain = results::chainOf(chain, body);
        file += body + ',' + chain + '\n';
    }
    return file;
}

} // namespace testsupport
