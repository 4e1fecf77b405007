#pragma once
// The Help menu, last in the main window's menu bar: "Manual" shows the README (the
// one the package installs, or the source tree's for a program run from its build
// tree) in a window of its own (manualWindow, its Markdown rendered in manualBrowser); "About" shows the version, the licence, the
// libraries with their versions and licences, and whether this is the build against
// the simulated instrument. Both languages.

#include <QObject>
#include <QString>

class QAction;
class QDialog;
class QMainWindow;
class QMenu;
class QMenuBar;

class HelpMenu : public QObject
{
    Q_OBJECT

public:
    // Adds the menu (helpMenu, with manualAct and aboutAct) at the end of `menuBar`.
    HelpMenu(QMainWindow *window, QMenuBar *menuBar);

    // The README the Manual opens: beside this program's prefix
    // (<prefix>/share/doc/micro-ohm-meter), the package's, or the source tree's; empty
    // when there is none.
    static QString manualPath();
    // The About box's text (rich text), in the current language.
    static QString aboutText();
    // True in the build against the simulated instrument.
    static bool isSimulatedBuild();

    void openManual();
    void showAbout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void retranslate();

    QMainWindow *window;
    QMenu *menu = nullptr;
    QAction *manualAct = nullptr;
    QAction *aboutAct = nullptr;
    QDialog *manualWindow = nullptr; // made on first use
};
