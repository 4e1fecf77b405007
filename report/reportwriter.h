#pragma once
// The PDF report of a results file: what was measured, against which limits, by which
// decision and capture rules, with which corrections, by whom, from which file (its
// SHA-256), the summary, a histogram, the results against their number and every result
// in a table. QtGui (QPdfWriter, QPainter); needs a QGuiApplication.
//
// The same results file gives the same PDF bytes except the creation date in the
// document's information, so a report can be made again and compared.

#include "report/reporttexts.h"
#include "report/resultsfile.h"

#include <QString>

class QIODevice;

namespace report {

struct ReportOptions {
    QString title;                       // empty: "检验报告" in the report's language
    Language language = Language::English;
    // False: a file already at the PDF's path is left alone and the report refused.
    bool replace = true;
};

// Reads `resultsPath` strictly and writes the report to `pdfPath` (the file appears
// whole or not at all; an existing one is replaced only with `options.replace`). False with `error` in the report's
// language, the line included when the results file is refused; nothing is written then.
bool writeReport(const QString &resultsPath, const QString &pdfPath, const ReportOptions &options, QString &error);

// The report of a file already read, into `device` (opened for writing by the caller).
bool writeReportPdf(const ResultsFile &file, QIODevice *device, const ReportOptions &options);

// The report's pages for `resultCount` results: the first page (header, rules, summary,
// histogram), the second (results against number, then the table), and as many more as
// the rest of the table needs.
int reportPageCount(int resultCount);

} // namespace report
