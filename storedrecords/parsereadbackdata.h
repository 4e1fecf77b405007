#pragma once
// The stored-record worker: validates an uploaded block and decodes its records on
// its own thread.

#include "device/storedrecord.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <vector>

class ParseReadBackData : public QObject
{
    Q_OBJECT
public:
    explicit ParseReadBackData(QObject *parent = nullptr);

    // Checks the block's header and length field for total_num records, then decodes
    // the records in order. Emits recordsDecoded, then finish, exactly once each. Never
    // reads outside read_buf.
    void doReadBackWork(const std::vector<unsigned char> &read_buf, int total_num);

signals:
    // The records finish lists, as values: for those who keep or plot them.
    void recordsDecoded(QVector<protocol::StoredRecord> records);
    void finish(QStringList resistanceValues, bool readSuccess);

private:
    bool readOk = true; // outcome of the latest run
};
