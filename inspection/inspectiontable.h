#pragma once
// The inspection window's list of this run's results (resultsView): one row per row of
// the results file, in the order written: number, time, part, point, reading, verdict,
// N, σ and slope of the capture. A test plan's part rows are bold, without a reading or
// capture figures; a verdict other than PASS or not judged is red. Ctrl+C and the
// context menu (copyResultsAct) copy the selected rows as tab-separated text.

#include "results/resultsformat.h"

#include <QDateTime>
#include <QTableView>

class QStandardItemModel;

class InspectionTable : public QTableView
{
    Q_OBJECT

public:
    explicit InspectionTable(QWidget *parent = nullptr);

    QStandardItemModel *rows() const { return listed; }

    // Lists `row` (a single result's, or a plan's point or part row) as taken at `time`;
    // its standard deviation and slope are shown to `lastDigit`, the decimal exponent of
    // one digit below its readings' last.
    void append(const results::Row &row, const QDateTime &time, int lastDigit);

    void copySelection() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QStandardItemModel *listed = nullptr;
    QAction *copyAction = nullptr;
};
