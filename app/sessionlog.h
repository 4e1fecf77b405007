#pragma once
// The session log: every row the real-time table shows, and every stored-record upload,
// kept on disk as it happens, so that no reading the window has shown is lost to a
// crash, a pulled cable or a reset table.
//
// Files live in one folder (defaultFolder(): $XDG_DATA_HOME/micro-ohm-meter/sessions,
// by default ~/.local/share/micro-ohm-meter/sessions), in the CSV format of
// export/csvformat.h:
// - live_yyyyMMdd_hhmmss.csv, named after the local time of its first row, holds one
//   real-time table: it is created with the first row of a table that started empty
//   and ends when the table is emptied (clear, disconnect, language reset, arrival),
//   so it holds exactly what the table held, numbered the same; no empty files. Turned
//   on while the table has rows, the log starts a file with the next row.
// - stored_yyyyMMdd_hhmmss.csv holds one upload, written whole when it is shown.
// Names already taken get -2, -3, ...; no file is ever replaced.
//
// A row is in the file before the table shows it; the disk sync runs on another
// thread (DurableCsvWriter). Nothing is kept in memory beyond the open file. A failure
// to create or write a file turns the log off and is reported once by failed(); the
// window goes on sampling.

#include "app/tablerows.h"
#include "device/storedrecord.h"
#include "export/durablecsvwriter.h"

#include <QObject>
#include <QString>
#include <QStringList>

class SessionLog : public QObject
{
    Q_OBJECT

public:
    explicit SessionLog(const QString &folder, QObject *parent = nullptr);

    // $XDG_DATA_HOME/micro-ohm-meter/sessions (~/.local/share/... without it).
    static QString defaultFolder();

    QString folder() const { return logFolder; }
    bool isEnabled() const { return enabled; }
    // The live file being written; empty while none is open.
    QString liveFilePath() const;

public slots:
    // Off closes the live file and writes nothing more; on writes from the next row.
    void setEnabled(bool on);

    // Wired to MainWindow::liveRowAppended, liveTableEmptied and storedRecordsShown.
    void appendLiveRow(const LiveRow &row);
    void endLiveTable();
    void writeStoredRecords(const QVector<protocol::StoredRecord> &records);

signals:
    // The log could not create or write a file and is off now; `reason` names the file
    // and the system's error.
    void failed(const QString &reason);

private:
    void fail(const QString &reason);

    QString logFolder;
    bool enabled = true;
    DurableCsvWriter live;
};
