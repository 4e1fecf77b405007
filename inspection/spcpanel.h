#pragma once
// The control charts of the inspection window: every row the window records goes to an
// alarm monitor (spc/alarmmonitor.h); the chart shown is the one of the point touched
// last, with its limits, zones and baseline, or while an alarm waits for its
// acknowledgement the chart of the alarm's point; a signal raises the amber banner
// (inspection/alarmbanner.h) until it is acknowledged by name.

#include "export/durablecsvwriter.h"
#include "results/resultsformat.h"
#include "spc/alarmjournal.h"
#include "spc/alarmmonitor.h"

#include <QGroupBox>
#include <QMetaType>

#include <functional>

Q_DECLARE_METATYPE(spc::Alarm)

class AlarmBanner;
class ControlChartView;
class QLabel;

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

    const spc::AlarmMonitor &monitor() const { return alarms; }
    ControlChartView *view() const { return chartView; }
    void retranslate();

public slots:
    // A row the window recorded (a point's, a part's, an acknowledgement's).
    void addRow(const results::Row &row);
    // A new results file: the charts start over.
    void clear();

signals:
    // New alarms from the last row.
    void alarmsRaised(const QVector<spc::Alarm> &alarms);
    // The operator acknowledged these alarms by name (each one's acknowledgement is a row
    // of the alarm journal, and goes to the broker from there).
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
    void updateBanner();
    void journal(const QVector<spc::Alarm> &alarms, spc::JournalKind kind);

    spc::AlarmMonitor alarms;
    spc::AlarmMonitor::SettingsOf settings;
    std::function<QString()> resultsFile;
    DurableCsvWriter journalWriter;
    qint64 nextJournalNumber = 1;
    AlarmBanner *banner = nullptr;
    ControlChartView *chartView = nullptr;
    QLabel *figures = nullptr;
    spc::SeriesKey shownKey;
    bool hasKey = false;
};
