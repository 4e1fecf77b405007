#pragma once
// The PDF report of a results file: what was measured, against which limits, by which
// decision and capture rules, with which corrections, by whom, on which instrument, from
// which file (its SHA-256 and its chain head), the summary, a histogram, the results
// against their number, every result in a table and a block for two signatures. A file
// with part rows (parts tested under a test plan) has pages on its parts after the first
// (see partfigures.h). A file of the simulated instrument is marked so on every page.
// QtGui (QPdfWriter, QPainter); needs a QGuiApplication.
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
    // Who prepares and who approves the report, as they are to be printed beside the
    // lines they sign ("Wang Fang, QA engineer"); empty: the line alone.
    QString preparedBy;
    QString approvedBy;
};

// Reads `resultsPath` strictly and writes the report to `pdfPath` (the file appears
// whole or not at all; an existing one is replaced only with `options.replace`). False with `error` in the report's
// language, the line included when the results file is refused; nothing is written then.
// `refused`, when given, tells a results file refused by its checks (a row that does not
// verify or does not agree with itself: the line is in `error`) from every other failure.
// A new file (not replacing one) gets the mode every new file gets (0666 less the umask).
bool writeReport(const QString &resultsPath, const QString &pdfPath, const ReportOptions &options, QString &error,
                 bool *refused = nullptr);

// The report of a file already read, into `device` (opened for writing by the caller).
bool writeReportPdf(const ResultsFile &file, QIODevice *device, const ReportOptions &options);

// The report's pages for `resultCount` results of a file without part rows: the first
// page (header, rules, summary, histogram), the second (results against number, then the
// table), and as many more as the rest of the table needs.
int reportPageCount(int resultCount);

} // namespace report
