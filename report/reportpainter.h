#pragma once
// The drawing of the report's pages, inside the report library: the page geometry, the
// fonts and colours every page shares, and the painter that lays out the pages
//   1            header, rules, summary, histogram        (reportfirstpage.cpp)
//   parts        only for a file with part rows             (reportparts.cpp)
//   next         results against number, start of the table (reportcharts.cpp for the charts,
//                                                            reporttable.cpp for the table)
//   ...          the rest of the table, the signature block
// The shared helpers, the footer and the order of the pages are in reportpainter.cpp.
// The figures come from summarize() and partFigures(); nothing here computes them.

#include "spc/controlchart.h"
#include "spc/resultseries.h"
#include "report/partfigures.h"
#include "report/reportwriter.h"
#include "report/resultsfile.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

class QPainter;
class QPdfWriter;

namespace report {
namespace page {

// The page is drawn in tenths of a millimetre: 254 dots per inch.
constexpr int Resolution = 254;
constexpr double Mm = 10.0;

constexpr double PageWidth = 210;
constexpr double PageHeight = 297;
constexpr double Margin = 15;
constexpr double ContentWidth = PageWidth - 2 * Margin;
constexpr double FooterTop = 282;   // "page N of M"
constexpr double TableBottom = 277; // rows end above this
constexpr double RowHeight = 5;
constexpr double CaptionHeight = 7;
constexpr double HeaderHeight = 7;
// The second page: results against number on top, the table below.
constexpr double NumberChartTop = Margin;
constexpr double NumberChartHeight = 100;
constexpr double SecondTableTop = 122;
// The captions of the first page's lines.
constexpr double LabelWidth = 46;
// The rows of each column of the summary.
// The signature block at the end: a caption and two lines to sign and date.
constexpr double SignatureHeight = 40;

inline const QColor PassColour{0x1b, 0x7f, 0x3a};
inline const QColor FailColour{0xc6, 0x28, 0x28};
inline const QColor UnstableColour{0xe0, 0x8a, 0x00};
// The conditional statements of a non-binary rule (R ± U crosses a limit).
inline const QColor ConditionalColour{0xd0, 0x5a, 0x00};
inline const QColor GridColour{0xdd, 0xdd, 0xdd};
inline const QColor BarColour{0x5b, 0x7d, 0xb1};
inline const QColor HeaderFill{0xe8, 0xe8, 0xe8};
inline const QColor StripeFill{0xf5, 0xf5, 0xf5};

inline QRectF mmRect(double x, double y, double w, double h)
{
    return QRectF(x * Mm, y * Mm, w * Mm, h * Mm);
}

QFont font(double points, bool bold = false);
// The fixed-width font of the SHA-256 sums and the chain head.
QFont fixedWidthFont(double points);
QString orDash(const QString &text);
// "2026-12-16 10:15:02" from a row's "2026-12-16T10:15:02.123+08:00".
QString compactTime(const QString &time);
QString fixed(double value, int decimals);

// Table rows that fit between `top` (a caption and a header above them) and the bottom.
int rowsBelow(double top);

// The pages of the results table and the signature block: the page with the chart and
// the start of the table, as many more as the table needs, and the signature block below
// the table's end, or on a page of its own when it does not fit there. Counted from the
// page with the chart as 2.
struct Layout {
    int tablePages = 2;
    double tableEnd = 0; // on the last table page
    bool signatureOnOwnPage = false;
    int pages = 2;
};
Layout layoutFor(int resultCount);

// Distinct non-empty values in the order they first appear.
template<typename Get>
QStringList distinct(const QVector<Result> &results, Get get)
{
    QStringList list;
    QSet<QString> seen;
    for (const Result &r : results) {
        const QString value = get(r);
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            list.append(value);
        }
    }
    return list;
}

// A section's caption with its rule below, at `y` (mm); returns the y below it.
double drawSection(QPainter &p, double y, const QString &caption);
// The signature block (SignatureHeight tall) at `top`: who prepared and who approved,
// each with the date, and the names given (empty: a line to write them on). Every report
// ends with it.
void drawSignatures(QPainter &p, const Texts &tx, double top, const QString (&signers)[2]);

// A piece of the parts pages of a fixed height, drawn with its top at a given y (mm).
// A table row names the block (its caption and header) drawn again above it when it
// opens a page; a caption is kept on the page of the block after it.
struct Block {
    double height = 0;
    std::function<void(double top)> draw;
    int header = -1;
    bool keepWithNext = false;
};

} // namespace page

class ReportPainter
{
public:
    ReportPainter(QPainter &painter, const ResultsFile &file, const ReportOptions &options);

    bool draw(QPdfWriter &writer);

private:
    void footer(int page);
    double line(double y, const QString &label, const QString &value);
    double paragraph(double y, const QString &text, double points = 9);
    double section(double y, const QString &caption);
    void firstPage();
    // The summary's two columns of figures at `y`; the number of rows drawn.
    int summaryGrid(double y);
    void histogram(const QRectF &area);
    // A histogram of `values` against `low` and `high` (NaN: none), `caption` above it
    // (a point's name in the small multiples of a plan).
    void histogramOf(const QRectF &area, const std::vector<double> &values, double low, double high, int resolution,
                     const QString &caption);
    // The first page of a file of a test plan below its rules: the tallies of points and
    // of parts, a row of figures per point, and one histogram per point.
    void planSummary(double y);
    void numberChart(const QRectF &area);
    void table(double top, int first, int count);
    void signatures(double top);
    QString limitsText() const;
    // The decision rules the file's verdicts were reached by (ILAC-G8), each stated.
    QString decisionRuleText() const;

    // The parts pages (reportparts.cpp): their blocks, and the blocks of each page.
    std::vector<page::Block> partsBlocks();
    static std::vector<std::vector<int>> paginate(const std::vector<page::Block> &blocks);
    void partsPage(const std::vector<page::Block> &blocks, const std::vector<int> &onPage);

    // The control chart pages (reportspc.cpp): one per plan point, its I-MR chart with
    // limits, zones and baseline, the signals, Cp/Cpk beside Pp/Ppk.
    struct PointChart {
        spc::SeriesKey key;
        spc::Chart chart;
        double low = NAN, high = NAN; // the point's limits, NaN when they differ between rows
        QVector<int> rows;            // the file's row of each result
    };
    static std::vector<PointChart> pointCharts(const QVector<Result> &results, const QVector<Result> &records);
    void controlChartPage(const PointChart &chart);

    QString ohms(double value, int lastDigit) const { return ohmsText(value, lastDigit); }
    QString figure(double value) const;

    QPainter &p;
    const ResultsFile &file;
    Texts tx;
    Summary summary;
    PartFigures parts;
    QString title;
    QString signers[2]; // prepared by, approved by: printed beside their lines
    // The results table's column widths (mm), sized by their content once.
    std::vector<double> columnWidths;
    void sizeColumns(bool withLimits, bool withU);
    // The table's eight columns: number, time, part, point, reading, U, verdict, limits;
    // their headers and the texts of a result's cells (U and the limits empty when not
    // shown), for sizing the columns and for drawing them.
    static constexpr int TableColumns = 8;
    std::array<QString, TableColumns> tableHeaders() const;
    std::array<QString, TableColumns> tableCells(const Result &r, bool withU, bool withLimits) const;
    std::vector<page::Block> partBlocks;
    std::vector<std::vector<int>> partPages;
    std::vector<PointChart> charts;
    int pages = 1;
};

} // namespace report
