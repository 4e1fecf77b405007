#pragma once
// The simulated electrode-wear scenario (sim/probescenario.h) run through the program's
// own chain, with no clock and no file: its readings, one every 500 ms, through the
// capture rule, the example plan's part sequence and the rows a results file gets, then
// J1's control chart. Shared by tst_electrodewear and bench/bench_spc.

#include "device/protocol.h"
#include "device/storedrecord.h"
#include "inspection/capturerule.h"
#include "plan/partsequence.h"
#include "plan/planrows.h"
#include "plan/testplan.h"
#include "sim/probescenario.h"
#include "spc/controlchart.h"
#include "spc/resultseries.h"

#include <QFile>
#include <QVector>

namespace wearrun {

struct Run {
    QString error;                // why it could not run; empty when it ran
    QVector<results::Row> rows;   // point and part rows, numbered 1, 2, 3 ...
    spc::Chart chart;             // J1's chart under the plan's settings
    int firstFailHighPart = 0;    // 1 for the first part; 0 when none
    int firstSignalPart = 0;      // the part whose J1 row completes the first signal; 0: none
};

inline plans::LoadedPlan examplePlan()
{
    QFile file(QStringLiteral(":/plans/example.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        plans::LoadedPlan none;
        none.error.code = plans::PlanError::Code::Unreadable;
        return none;
    }
    return plans::readPlan(file.readAll(), file.fileName());
}

// `parts` parts of the scenario from its first, J1 charted with `settings`.
inline Run run(int parts, const spc::Settings &settings)
{
    Run result;
    const plans::LoadedPlan loaded = examplePlan();
    if (!loaded.ok()) {
        result.error = QStringLiteral("the example plan: ") + loaded.error.message();
        return result;
    }
    inspection::CaptureRule rule(loaded.plan.capture.over(inspection::CaptureSettings()));
    plans::PartSequence sequence(loaded.plan);
    const plans::RowSource source{QStringLiteral("bench"), QStringLiteral("simulated")};
    auto partId = [](int part) { return QStringLiteral("EX-%1").arg(part, 4, 10, QLatin1Char('0')); };
    int part = 1;
    sequence.start(partId(part));
    qint64 number = 0;
    for (std::uint64_t i = 0; part <= parts; ++i) {
        const sim::ReadingCode code = sim::ElectrodeWear::reading(i);
        const inspection::Reading reading = inspection::Reading::fromShown(
                qint64(i) * 500, protocol::liveShownValue(protocol::decodeReading(code.data())));
        const auto capture = rule.add(reading);
        if (!capture)
            continue;
        const auto step = sequence.capture(*capture);
        if (!step)
            continue;
        results::Row row = plans::pointRow(loaded.plan, step->point, source);
        row.number = ++number;
        result.rows << row;
        if (step->point.point == QLatin1String("J1") && row.verdict == results::Verdict::FailHigh
            && !result.firstFailHighPart)
            result.firstFailHighPart = part;
        if (step->part) {
            results::Row partRow = plans::partRow(loaded.plan, *step->part, source);
            partRow.number = ++number;
            result.rows << partRow;
            sequence.start(partId(++part));
        }
    }
    result.chart = spc::evaluate(spc::seriesOf(result.rows, {loaded.plan.name, QStringLiteral("J1")}), settings);
    if (!result.chart.signalList.isEmpty()) {
        const qint64 completes = result.chart.signalList.first().number();
        for (const results::Row &row : result.rows)
            if (row.number == completes)
                result.firstSignalPart = row.dut.mid(3).toInt();
    }
    return result;
}

} // namespace wearrun
