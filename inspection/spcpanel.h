#pragma once
// The control charts of the inspection window: every row the window records goes to an
// alarm monitor (spc/alarmmonitor.h); the chart shown is the one of the point touched
// last, with its limits, zones and baseline, or while an alarm waits for its
// acknowledgement the chart of the alarm's point; a signal raises the amber banner
// (inspection/alarmbanner.h) until it is acknowledged by name.
// An acknowledgement is a row of the results file ("ack", results/resultsformat.h), and
// so is a new baseline ("baseline", by the panel's button, confirmed): the results file
// is the one record of both. The alarm journal beside it holds the alarms only, the
// broker's TOPIC/alarm outbox; the alarms themselves can always be found again from the
// results file (`micro-ohm-meter-cli spc`).

#include "export/durablecsvwriter.h"
#include "results/resultsformat.h"
#include "spc/alarmjournal.h"
#include "spc/alarmmonitor.h"

#include <QGroupBox>
#include <QHash>
#include <QMetaType>

#include <functional>

Q_DECLARE_METATYPE(spc::Alarm)

class AlarmBanner;
class ControlChartView;
class QLabel;
class QPushButton;

class SpcPanel : public QGroupBox
{
    Q_OBJECT

public:
    // `banner` is shown by the window where it wants it; the panel fills it.
    SpcPanel(AlarmBanner *banner, QWidget *parent = nullptr);

    // The settings of a point's chart (the plan's), asked for at every row.
    void setSettingsOf(spc::AlarmMonitor::SettingsOf settingsOf);
    // The results file the rows are in: the alarms go to the alarm journal beside it
    // (spc/alarmjournal.h).
    void setResultsFile(std::function<QString()> resultsFile);
    // Writes an ack or baseline row to the results file (numbering and timing it); false
    // when it could not. Without one nothing is recorded, and no new baseline started.
    using RecordWriter = std::function<bool(const results::Row &row)>;
    void setRecordWriter(RecordWriter writer);
    // The name a new baseline is recorded under (the window's operator).
    void setOperatorName(std::function<QString()> operatorName);

    const spc::AlarmMonitor &monitor() const { return alarms; }
    ControlChartView *view() const { return chartView; }
    void retranslate();

public slots:
    // A row the window recorded (a point's, a part's, an acknowledgement's).
    void addRow(const results::Row &row);
    // A new results file: the charts start over.
    void clear();
    // Starts a new baseline of the chart shown (keyShown()), recorded under the operator's name, after
    // the operator confirms it (`confirm` false: without asking, for the logger's way).
    // False when nothing was recorded (no chart, no name, not confirmed, not written).
    bool newBaseline(bool confirm = true);

signals:
    // New alarms from the last row.
    void alarmsRaised(const QVector<spc::Alarm> &alarms);
    // The operator acknowledged these alarms by name (each one's acknowledgement is an ack
    // row of the results file).
    void alarmsAcknowledged(const QString &operatorName, const QVector<spc::Alarm> &alarms);
    // The count of unacknowledged alarms and the last rule's number (spc::ruleNumber; 0
    // before the first), after every change.
    void alarmStateChanged(int unacknowledged, int lastRule);
    // An alarm's row is on disk at the end of the alarm journal `file` (whose header is
    // `header`): for the broker's TOPIC/alarm.
    void alarmWritten(const QString &file, const QByteArray &header, const QByteArray &line);

private:
    void acknowledge(const QString &operatorName);
    void showChart();
    // The chart shown: the newest unacknowledged alarm's, else the point touched last.
    spc::SeriesKey keyShown() const;
    void updateBanner();
    void journal(const QVector<spc::Alarm> &alarms);

    spc::AlarmMonitor alarms;
    spc::AlarmMonitor::SettingsOf settings;
    std::function<QString()> resultsFile;
    RecordWriter recordWriter;
    std::function<QString()> operatorOf;
    QPushButton *baselineButton = nullptr;
    QHash<QString, QString> planSha256; // of each plan by name, as its rows had it
    DurableCsvWriter journalWriter;
    qint64 nextJournalNumber = 1;
    AlarmBanner *banner = nullptr;
    ControlChartView *chartView = nullptr;
    QLabel *figures = nullptr;
    spc::SeriesKey shownKey;
    bool hasKey = false;
};
