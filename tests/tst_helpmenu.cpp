// The Help menu: last in the menu bar, in both languages; Manual shows the README in a
// window of the program; About names the version, the licence, every library with its
// version and licence, and the simulated build.

#include "testsupport.h"

#include "app/helpmenu.h"
#include "version.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QScreen>
#include <QTextBrowser>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <QtTest>

namespace {

// Stands in for the desktop's viewer of file: URLs.
class Viewer : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

class TestHelpMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::configureOnce(); }
    void menuAndAboutInBothLanguages_data();
    void menuAndAboutInBothLanguages();
    void manualOpensTheReadme();
};

void TestHelpMenu::menuAndAboutInBothLanguages_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("menuTexts");    // menu title, Manual, About
    QTest::addColumn<QStringList>("aboutTexts");   // in the About box, besides the libraries
    QTest::addColumn<QStringList>("boxButtons");   // Qt's own, from its catalogue in Chinese
    QTest::newRow("English") << true << QStringList{"Help", "Manual", "About"}
                             << QStringList{"Micro Ohm Meter", "Licence: GPL-3.0-or-later", "Libraries:",
                                            "Simulated build"}
                             << QStringList{"Close"};
    // Qt's catalogue is Debian's on Linux and the one shipped in translations\ beside the
    // program on Windows (the build tree has it beside the tests too).
    QTest::newRow("Chinese") << false << QStringList{"帮助", "手册", "关于"}
                             << QStringList{"微欧计", "许可证：GPL-3.0-or-later", "使用的库：", "模拟仪器版本"}
                             << QStringList{"关闭"};
}

void TestHelpMenu::menuAndAboutInBothLanguages()
{
    QFETCH(bool, english);
    QFETCH(QStringList, menuTexts);
    QFETCH(QStringList, aboutTexts);
    QFETCH(QStringList, boxButtons);
    MainWindow window;
    QCoreApplication::processEvents(); // the start-up switch to English
    if (!english) {
        testsupport::widget<QAction>(window, "ChineseAct")->trigger();
        QCoreApplication::processEvents();
    }
    auto *menuBar = testsupport::widget<QMenuBar>(window, "menubar");
    auto *help = testsupport::widget<QMenu>(window, "helpMenu");
    // Beside the others, last: the menus before it keep their places.
    QCOMPARE(menuBar->actions().last(), help->menuAction());
    QCOMPARE(menuBar->actions().first(), testsupport::widget<QMenu>(window, "menu")->menuAction());
    QCOMPARE(help->title(), menuTexts.at(0));
    QCOMPARE(testsupport::widget<QAction>(window, "manualAct")->text(), menuTexts.at(1));
    QCOMPARE(testsupport::widget<QAction>(window, "aboutAct")->text(), menuTexts.at(2));

    testsupport::ModalAnswerer answerer;
    testsupport::widget<QAction>(window, "aboutAct")->trigger();
    QCOMPARE(answerer.seen.size(), 1);
    const QString text = answerer.seen.first().text;
    for (const QString &expected : aboutTexts)
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in ") + text));
    QVERIFY2(text.contains(QStringLiteral(OHM_VERSION)), qPrintable(text));
    // Every library on a row of its own, with its version and licence.
    const QStringList rows{
        QStringLiteral("<td>Qt</td><td>%1</td><td>LGPL-3.0-only</td>").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("<td>QCustomPlot</td><td>2."),
        QStringLiteral("<td>hidapi</td><td>0."),
        QStringLiteral("<td>libxlsxwriter</td><td>1."),
        QStringLiteral("<td>libmosquitto</td><td>2."),
        QStringLiteral("<td>libmodbus</td><td>3."),
    };
    for (const QString &row : rows)
        QVERIFY2(text.contains(row), qPrintable(row + QStringLiteral(" not in ") + text));
    QCOMPARE(answerer.seen.first().title, english ? QStringLiteral("About Micro Ohm Meter") : QStringLiteral("关于微欧计"));
    QCOMPARE(answerer.seen.first().buttons, boxButtons);
}

// The README is shown inside the program, rendered: no desktop viewer is asked (one
// that has none for .md would fail silently).
void TestHelpMenu::manualOpensTheReadme()
{
    Viewer viewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    MainWindow window;
    QCoreApplication::processEvents();
    testsupport::ModalAnswerer answerer; // no box expected; one would be recorded
    testsupport::widget<QAction>(window, "manualAct")->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(viewer.opened.isEmpty());
    QVERIFY(answerer.seen.isEmpty());
    auto *manual = window.findChild<QDialog *>(QStringLiteral("manualWindow"));
    QVERIFY(manual);
    QVERIFY(manual->isVisible());
    QCOMPARE(manual->windowTitle(), QStringLiteral("Manual"));
    auto *browser = manual->findChild<QTextBrowser *>(QStringLiteral("manualBrowser"));
    QVERIFY(browser);
    QCOMPARE(QFileInfo(browser->source().toLocalFile()).fileName(), QStringLiteral("README.md"));
    // Rendered, not shown as source: the title without its '#', a heading of its own.
    const QString text = browser->toPlainText();
    QVERIFY2(text.startsWith(QStringLiteral("Micro Ohm Meter (微欧计)")), qPrintable(text.left(80)));
    QVERIFY(!text.contains(QStringLiteral("# Micro Ohm Meter")));
    QVERIFY(browser->document()->toHtml().contains(QStringLiteral("<h1")));
    // It fits on the screen.
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY(manual->height() <= screen.height());
}

QTEST_MAIN(TestHelpMenu)
#include "tst_helpmenu.moc"
