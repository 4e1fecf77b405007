#pragma once
// Which instrument a record comes from. A hidraw node ("/dev/hidraw3") changes with
// every plug, so records name the meter by its USB serial number when it reports one
// (hidapi's serial number string), with the node beside it:
//   SN 0042 (/dev/hidraw3)
// and without one by its manufacturer and product strings and the node:
//   WCH micro-ohmmeter (/dev/hidraw3)
// The simulated build's records start with "simulated", so its numbers can never pass
// for measurements:
//   simulated SN SIM-0001 (/dev/hidraw60)
// The USB strings come from the device: control and bidirectional formatting characters
// are dropped from them, and so are characters a spreadsheet would take for the start
// of a formula where the text begins.

#include "device/instrumentlink.h"

#include <QString>

#include <string>

struct InstrumentIdentity {
    QString serialNumber;
    QString manufacturer;
    QString product;
    QString node;
    bool simulated = false;

    // From the link's strings of the open node.
    static InstrumentIdentity of(const InstrumentLink::NodeStrings &strings, const std::string &node,
                                 bool simulated);

    // The text of a record's `instrument` column (see above); empty when nothing is
    // known (no node yet).
    QString recordText() const;
};
