#pragma once
// One record stored in the instrument, as the program passes it on after an upload: the
// stored table's text and the value that text shows, both made once from the decoded
// reading. The session log, the trend window and the logger take these values; none of
// them reads a number back out of a text. QtCore only, pure functions.

#include "device/protocol.h"
#include "device/shownvalue.h"

#include <QMetaType>
#include <QString>
#include <QVector>

namespace protocol {

struct StoredRecord {
    QString text;     // the stored table's text: "12.345mΩ", "OL" (source texts)
    ShownValue value; // the same reading as the shown digits and the unit's power of ten
};

// The value a reading shows in the live table (its rounding) and in the stored table.
// Invalid for a reading without a unit.
ShownValue liveShownValue(const Reading &reading);
ShownValue storedShownValue(const Reading &reading);

StoredRecord storedRecordOf(const Reading &reading);
// The records of an upload, in the instrument's order: those `decoded` holds (all of
// them when it is complete, those before the failure otherwise).
QVector<StoredRecord> storedRecords(const StoredDecoding &decoded);

} // namespace protocol

Q_DECLARE_METATYPE(protocol::StoredRecord)
