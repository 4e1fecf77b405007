#pragma once
// Helpers the inspection window's source files share (inspection/inspectionwindow*.cpp):
// the red mark on a refused field.

#include <QLineEdit>
#include <QString>

namespace inspectionwindowhelpers {

inline const char InvalidStyle[] = "QLineEdit { background-color: rgb(255, 205, 205); }";

// Marks `edit` with `reason` (a red field, the reason as its tooltip) or clears it.
inline void markEdit(QLineEdit *edit, const QString &reason)
{
    edit->setStyleSheet(reason.isEmpty() ? QString() : QString::fromLatin1(InvalidStyle));
    edit->setToolTip(reason);
}

} // namespace inspectionwindowhelpers
