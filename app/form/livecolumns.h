#pragma once
// The widths of the real-time table's columns as rows arrive. Qt sizes sections that
// resize to their contents when the model is set (the reset, with the headers alone:
// every column at its 100-pixel minimum) and not again for rows appended later, so a
// time text "yyyy-MM-dd hh:mm:ss" wider than 100 pixels shows shortened on the left, as
// its time of day. So the columns are sized to their rows again with the first row, and
// the time shows whole.

class QTableView;

namespace livecolumns {

// Called after a row was appended to the real-time table `view`.
void rowAppended(QTableView *view);

} // namespace livecolumns
