#pragma once
// One tab of the trend window: the plot of one table's readings and the panel of their
// figures (whole tab and visible range, verdict counts). The live tab plots against
// time, the stored tab against the record number.
//
// A reading costs O(1): it enters the series (running statistics, verdict counts) and
// the plot's sorted data container as one point. The figures and the plot are brought up
// to date by refresh(), which a short timer runs once for any burst of readings.

#include "trend/minmaxpyramid.h"
#include "trend/trendseries.h"

#include <QTimer>
#include <QWidget>

class QCPBars;
class QCPGraph;
class QCPItemStraightLine;
class QCPItemRect;
class QCustomPlot;
class QGridLayout;
class QLabel;
struct QCPRange;

namespace protocol {
struct ShownValue;
}

class TrendPane : public QWidget
{
    Q_OBJECT

public:
    enum class Abscissa { Time, RecordNumber };

    // Widget names: the plot is "<prefix>trendPlot", the figures "<prefix>statCount",
    // "<prefix>visibleCount", ... (with the prefix's first letter following in capitals
    // when there is one: "storedTrendPlot").
    TrendPane(Abscissa abscissa, const QString &namePrefix, QWidget *parent = nullptr);

    // x: seconds since the epoch (live) or the record number (stored).
    void addReading(double x, const protocol::ShownValue &value);
    void clear();
    void setCorrection(const judgement::Correction &correction);
    void setLimits(const judgement::Limits &limits);
    // A logarithmic resistance axis, for readings that span decades.
    void setLogarithmic(bool logarithmic);
    bool isLogarithmic() const { return logarithmic; }

    const trend::TrendSeries &series() const { return data; }
    QCustomPlot *plot() const { return customPlot; }
    // The histogram of every reading of the tab with a value, with the limits.
    QCustomPlot *histogram() const { return histogramPlot; }
    // True while the view follows the newest reading; a zoom or pan by the user ends
    // it, a double-click on the plot or follow() brings it back.
    bool isFollowing() const { return following; }
    void follow();

    // The figures as tab-separated text: a caption line, then one line per figure with
    // the whole tab and the visible range.
    QString statisticsText() const;
    void retranslate();

public slots:
    // Brings figures and plot up to date now (the coalescing timer runs it too).
    void refresh();
    // Brings the histogram up to date now (a slower timer runs it while readings come).
    void refreshHistogram();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct FigureRow {
        QLabel *caption = nullptr;
        QLabel *whole = nullptr;
        QLabel *visible = nullptr;
    };

    void scheduleRefresh();
    void rebuildGraphs();
    void addPoint(int index);
    void fitRanges();
    void showFigures(const trend::RunningStats &stats, bool whole, int minimumDigit, int maximumDigit);
    void showVerdictFigures();
    QWidget *makeFigurePanel();
    void userMovedView();
    QString figureName(const char *base) const;
    FigureRow addFigureRow(QGridLayout *grid, int row, const char *wholeName, const char *visibleName);

    Abscissa abscissa;
    QString prefix;
    trend::TrendSeries data;
    QCustomPlot *customPlot = nullptr;
    QCPGraph *valueGraph = nullptr;   // every reading with a value (drawn by a ValueLine)
    // The line's pixel columns; stale after the readings were replaced or one came out
    // of order, rebuilt before the next drawing.
    trend::MinMaxPyramid valuePyramid;
    bool pyramidStale = false;
    QCPGraph *failGraph = nullptr;    // failing readings, red dots over the line
    // OL readings at the top edge (own axis 0..1): the data and the legend entry; the marks
    // themselves are drawn by one item, at most one per pixel column.
    QCPGraph *overloadGraph = nullptr;
    std::vector<double> overloadXs;
    QCPItemRect *limitsBand = nullptr;
    QTimer refreshTimer;
    QCustomPlot *histogramPlot = nullptr;
    QCPBars *histogramBars = nullptr;
    QCPItemStraightLine *histogramLow = nullptr;
    QCPItemStraightLine *histogramHigh = nullptr;
    QTimer histogramTimer;
    bool following = true;
    bool settingRange = false;
    bool visibleDirty = true;
    bool logarithmic = false;

    QLabel *wholeHeader = nullptr;
    QLabel *visibleHeader = nullptr;
    FigureRow countRow, overloadRow, minRow, maxRow, meanRow, stdRow, spanRow, slopeRow;
    FigureRow passRow, failLowRow, failHighRow, yieldRow, cpRow, cpkRow, ppRow, ppkRow;
};
