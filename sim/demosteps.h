#pragma once
// Steps played on the simulated window, for pictures of it: the screenshot scripts set
// OHM_SIM_STEPS instead of clicking at screen positions, so that they keep working when
// a menu or a layout changes. Every object is found by its object name among all
// windows (actions, buttons, fields, ...), dialogs included.
//
// OHM_SIM_STEPS is a list of steps separated by ';', done in order:
//   wait MS              pause
//   trigger NAME         trigger an action (a menu entry): a dialog it opens stays open
//   click NAME           click a button
//   type NAME TEXT       type TEXT into a line edit and press Return
//   index NAME N         choose entry N of a combo box, or tab N of a tab widget
//   check NAME 0|1       set a check box or a checkable group box
//   value NAME NUMBER    set a spin box
//   focus NAME           give a window or field the keyboard focus
//   shoot FILE NAME...   save a picture (PNG) of the screen around the named windows,
//                        the screen outside them painted like a desktop
//   unplug, replug       pull the simulated instrument's cable, plug it back
//   quit                 end the program
// A step that names no object is reported on stderr and skipped.

#include <QString>

class QObject;

// Starts playing `steps` once the event loop runs.
void playDemoSteps(const QString &steps, QObject *context);
