#pragma once
// Part ids, test points and operator names are written into the results file and read
// back by people, spreadsheets and reports: they must be printable text that shows what
// it is. Refused, with the reason:
// - control characters (C0, DEL, C1: tabs and line ends among them), which break a line
//   or hide text;
// - bidirectional formatting characters (U+061C, U+200E, U+200F, U+202A to U+202E,
//   U+2066 to U+2069), which reorder what is shown: "P-1" U+202E "ssap" displays as
//   "P-1pass";
// - a first character of '=', '+', '-' or '@', which a spreadsheet opening the file
//   reads as the start of a formula (`=cmd|' /C calc'!A0` would run a program).
// Pure, QtCore only; one rule for the window, the logger and the test plans.

#include <QString>

namespace typed {

enum class TextRefusal {
    None,
    ControlCharacter,
    BidiFormatting,
    FormulaStart,
};

struct TextCheck {
    TextRefusal refusal = TextRefusal::None;
    int position = -1; // index of the refused character in the text; -1 for None
    bool ok() const { return refusal == TextRefusal::None; }
};

// Empty text passes (whether a field may be empty is the caller's rule).
TextCheck checkRecordText(const QString &text);

// `text` without the control and bidirectional formatting characters that
// checkRecordText refuses: for text that comes from a device rather than a person.
QString withoutUnprintable(const QString &text);

// The reason as a sentence in the interface's language; empty for None.
QString textRefusalText(TextRefusal refusal);

} // namespace typed
