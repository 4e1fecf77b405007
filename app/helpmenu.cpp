/*
 * Adds a Help menu to a main window and serves its two entries, the manual and the About box. The
 * constructor builds and connects the menu and then watches the window's events, so the texts
 * follow a language change without any call from the window. The manual is a README found on disk
 * and shown in a dialog that is made on first use and kept, while the About box is put together
 * afresh each time from the libraries' own version data.
 */
#include "app/helpmenu.h"

#include "base/programinfo.h"
#include "version.h"

#include <hidapi.h>
#include <mosquitto.h>
#include <qcustomplot.h>
#include <xlsxwriter.h>
#if __has_include(<modbus/modbus-version.h>)
#include <modbus/modbus-version.h>
#endif

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

// The window owns this object and both actions, and the menu bar owns the menu, so nothing needs
// deleting by hand. Both pointers are used at once and must not be null.
HelpMenu::HelpMenu(QMainWindow *window, QMenuBar *menuBar)
    : QObject(window)
    , window(window)
{
    setObjectName(QStringLiteral("helpMenuLink"));
    menu = new QMenu(menuBar);
    menu->setObjectName(QStringLiteral("helpMenu"));
    // Copies the font the bar has at this moment, so the bar's font must be set before.
    menu->setFont(menuBar->font());
    manualAct = new QAction(window);
    manualAct->setObjectName(QStringLiteral("manualAct"));
    manualAct->setShortcut(QKeySequence::HelpContents);
    aboutAct = new QAction(window);
    aboutAct->setObjectName(QStringLiteral("aboutAct"));
    // On macOS the role moves the entry to the application menu, whatever language its text is in.
    aboutAct->setMenuRole(QAction::AboutRole);
    menu->addAction(manualAct);
    menu->addAction(aboutAct);
    menuBar->addMenu(menu);
    connect(manualAct, &QAction::triggered, this, &HelpMenu::openManual);
    connect(aboutAct, &QAction::triggered, this, &HelpMenu::showAbout);
    // Installed once the menu and actions exist, because a language change makes the filter call
    // retranslate, which uses them.
    window->installEventFilter(this);
    retranslate();
}

// The manual's dialog exists only after it was first opened, hence the check.
void HelpMenu::retranslate()
{
    menu->setTitle(tr("帮助"));
    manualAct->setText(tr("手册"));
    if (manualWindow)
        manualWindow->setWindowTitle(tr("手册"));
    aboutAct->setText(tr("关于"));
}

// Passing the event to the base class, which returns false, lets the window handle the language
// change as well.
bool HelpMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

// Returns the first candidate that is a readable file, or an empty string if there is none. For a
// program in /opt/ohm/bin the first one lies in the documentation folder under /opt/ohm. The
// canonical path resolves symbolic links, so pictures are looked for beside the real file.
QString HelpMenu::manualPath()
{
    // The program in <prefix>/bin: the README of the same installation first, then the
    // installed one the messages name, then the source tree's (a build tree's program).
    const QString besideProgram =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../" OHM_DOC_DIR_NAME "/README.md"));
    for (const QString &path : {besideProgram, program::readmePath(), QStringLiteral(OHM_SOURCE_README)}) {
        const QFileInfo file(path);
        if (file.isFile() && file.isReadable())
            return file.canonicalFilePath();
    }
    return QString();
}

// Searches for the file on each call, so a README installed while the program runs is found. The
// dialog is not modal, and the main window stays usable beside it.
void HelpMenu::openManual()
{
    const QString path = manualPath();
    if (path.isEmpty()) {
        QMessageBox::warning(window, tr("手册"), tr("找不到手册：%1").arg(program::readmePath()));
        return;
    }
    // Shown here, rendered from its Markdown: the desktop may have no viewer for .md.
    if (!manualWindow) {
        manualWindow = new QDialog(window);
        manualWindow->setObjectName(QStringLiteral("manualWindow"));
        auto *layout = new QVBoxLayout(manualWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *browser = new QTextBrowser(manualWindow);
        // The name is the key by which findChild gets the browser back on this and later calls.
        browser->setObjectName(QStringLiteral("manualBrowser"));
        browser->setOpenExternalLinks(true);
        layout->addWidget(browser);
        // Most of the screen's free height, never beyond it.
        const QRect screen = window->screen() ? window->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        // Leaves 40 pixels free in width and 80 in height. With the 1024 x 768 fallback that gives
        // min(900, 984) = 900 by min(900, 688) = 688.
        manualWindow->resize(std::min(900, screen.width() - 40), std::min(900, screen.height() - 80));
    }
    auto *browser = manualWindow->findChild<QTextBrowser *>(QStringLiteral("manualBrowser"));
    browser->setSearchPaths({QFileInfo(path).absolutePath()}); // its pictures, docs/*.png
    browser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
    // setSource returns no result, so an empty document is taken as a failed load; a README
    // without content ends here too.
    if (browser->document()->isEmpty()) {
        QMessageBox::warning(window, tr("手册"), tr("无法打开手册：%1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    manualWindow->setWindowTitle(tr("手册"));
    manualWindow->show();
    // show() alone does nothing for a dialog that is already open behind another window.
    manualWindow->raise();
    manualWindow->activateWindow();
}

bool HelpMenu::isSimulatedBuild()
{
    // The simulated instrument stands in for hidapi's functions, and says so.
    const char *version = hid_version_str();
    // The match is case-sensitive, and a null version text counts as not simulated.
    return version && QByteArray(version).contains("simulated");
}

// Versions of Qt, hidapi and libmosquitto are asked from the libraries at run time; those of
// QCustomPlot, libxlsxwriter and libmodbus come from the headers used for the build. The libmodbus
// row appears only if its version header was found.
QString HelpMenu::aboutText()
{
    int major = 0, minor = 0, revision = 0;
    mosquitto_lib_version(&major, &minor, &revision);
    struct Library {
        const char *name;
        QString version;
        const char *licence;
    };
    const QString hidapiVersion = QString::fromLatin1(hid_version_str());
    const Library libraries[] = {
        {"Qt", QString::fromLatin1(qVersion()), "LGPL-3.0-only"},
        {"QCustomPlot", QStringLiteral(QCUSTOMPLOT_VERSION_STR), "GPL-3.0-or-later"},
        {"hidapi", hidapiVersion, "GPL-3.0-only OR BSD-3-Clause OR HIDAPI"},
        {"libxlsxwriter", QStringLiteral(LXW_VERSION), "BSD-2-Clause"},
        {"libmosquitto", QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(revision), "EPL-2.0 OR BSD-3-Clause"},
#ifdef LIBMODBUS_VERSION_STRING
        {"libmodbus", QStringLiteral(LIBMODBUS_VERSION_STRING), "LGPL-2.1-or-later"},
#endif
        {"QtKeychain", QString(), "BSD-3-Clause"},
    };
    QString rows;
    // Version texts are escaped because they go into HTML. The names and licences are literals
    // from the table above and hold no markup.
    for (const Library &library : libraries)
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                        .arg(QLatin1String(library.name), library.version.toHtmlEscaped(), QLatin1String(library.licence));
    QString text = QStringLiteral("<p><b>%1</b> %2</p>").arg(tr("微欧计"), QStringLiteral(OHM_VERSION));
    text += QStringLiteral("<p>%1</p>").arg(tr("许可证：%1").arg(QStringLiteral("GPL-3.0-or-later")));
    if (isSimulatedBuild())
        text += QStringLiteral("<p><b>%1</b></p>").arg(tr("模拟仪器版本：读数来自模拟的仪器，不是测量结果。"));
    text += QStringLiteral("<p>%1</p><table cellspacing=\"6\"><tr><th align=\"left\">%2</th><th align=\"left\">%3</th>"
                           "<th align=\"left\">%4</th></tr>%5</table>")
                    .arg(tr("使用的库："), tr("库"), tr("版本"), tr("许可证"), rows);
    return text;
}

// Builds the text on each call, so it is in the current language. exec() waits until the box is
// closed, but keeps delivering the program's other events meanwhile.
void HelpMenu::showAbout()
{
    QMessageBox box(window);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.setWindowTitle(tr("关于微欧计"));
    box.setTextFormat(Qt::RichText);
    box.setText(aboutText());
    box.setStandardButtons(QMessageBox::Close);
    box.exec();
}
