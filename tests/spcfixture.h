#pragma once
// A results file for the control chart tests: J1 rows of the example plan ("Example busbar
// module", 11.9m-12.4m) with the values given in μΩ, chained as the writers chain them.
// baselineValues(): 25 results alternating 12.150 and 12.160 mΩ. By hand: centre
// (13 × 12.150 + 12 × 12.160) / 25 = 12.1548 mΩ; MR-bar 0.010 mΩ; UCL 12.1548 + 2.66 ×
// 0.010 = 12.1814 mΩ, LCL 12.1282 mΩ; MR UCL 3.267 × 0.010 = 0.03267 mΩ.

#include "results/resultsformat.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

namespace spcfixture {

const QString PlanName = QStringLiteral("Example busbar module");

inline QByteArray resultsFile(const QVector<int> &microohms)
{
    QByteArray bytes = results::header() + '\n';
    QByteArray chain = results::firstChain();
    for (int i = 0; i < microohms.size(); ++i) {
        results::Row row;
        row.number = i + 1;
        row.time = QStringLiteral("2027-01-02T08:%1:%2.000+00:00")
                           .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'));
        row.kind = results::Kind::Point;
        row.dut = QStringLiteral("EX-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        row.plan = PlanName;
        row.planSha256 = QString(64, QLatin1Char('a'));
        row.point = QStringLiteral("J1");
        row.operatorName = QStringLiteral("test");
        row.reading = QStringLiteral("%1.%2mΩ").arg(microohms[i] / 1000).arg(microohms[i] % 1000, 3, 10, QLatin1Char('0'));
        row.ohms = microohms[i] * 1e-6;
        row.lowOhms = 0.0119;
        row.highOhms = 0.0124;
        row.verdict = results::pointVerdict(row);
        row.samples = 5;
        row.instrument = QStringLiteral("test");
        row.program = QStringLiteral("micro-ohm-meter 1.1.0");
        bytes += results::rowLine(row, chain);
        chain = results::chainOf(chain, results::rowBody(row));
    }
    return bytes;
}

inline QVector<int> baselineValues()
{
    QVector<int> values;
    for (int i = 0; i < 25; ++i)
        values << (i % 2 ? 12160 : 12150);
    return values;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace spcfixture
