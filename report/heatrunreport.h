#pragma once
// The page of a heat run in the report: the cooling curve with the fitted line
// extrapolated to switch-off, the inputs, the result, the method and its standard, the
// delay check, and the signature block every report ends with. One A4 page, drawn with
// the report's fonts and geometry (reportpainter.h). QtGui; needs a QGuiApplication.
// The figures come from windings::analyseHeatRun; nothing here computes them.

#include "report/reporttexts.h"
#include "windings/conductor.h"
#include "windings/heatrun.h"

#include <QDateTime>
#include <QString>

class QIODevice;

namespace report {

struct HeatRunReport {
    windings::HeatRunInput input;
    windings::Conductor conductor = windings::Conductor::Copper;
    windings::HeatRunResult result;
    QDateTime switchOff;
    QString instrument; // as records name it; empty: not known
    bool simulated = false;
};

// The page into `device` (opened for writing by the caller).
bool writeHeatRunPdf(const HeatRunReport &page, QIODevice *device, Language language);
// The page as the file `pdfPath` (whole or not at all; an existing file is replaced).
// False with `error` said.
bool writeHeatRunReport(const HeatRunReport &page, const QString &pdfPath, Language language, QString &error);

} // namespace report
