// Where a window beside the main window opens: fitted to the screen's free area and
// beside the main window, right or left, never beyond the screen.

#include "widgets/besidewindow.h"

#include <QWidget>
#include <QtTest>

Q_DECLARE_METATYPE(QMargins)

class TestBesideWindow : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
};

void TestBesideWindow::geometry_data()
{
    QTest::addColumn<QRect>("area");    // the screen's free area
    QTest::addColumn<QRect>("other");   // the main window's frame
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QMargins>("decoration");
    QTest::addColumn<QRect>("expected"); // the window inside its frame

    const QMargins none;
    const QRect wide(0, 0, 1920, 1040);
    const QRect laptop(0, 0, 1366, 740); // 1366 x 768 less a panel of 28
    QTest::newRow("fits to the right") << wide << QRect(100, 50, 800, 600) << QSize(600, 500) << QSize(300, 200)
                                       << none << QRect(908, 50, 600, 500);
    // An 833 px tall window on a 768 px screen: as tall as the free area.
    QTest::newRow("too tall: the area's height") << laptop << QRect(0, 0, 700, 500) << QSize(600, 833)
                                                 << QSize(400, 300) << none << QRect(708, 0, 600, 740);
    QTest::newRow("no room on the right: on the left") << laptop << QRect(700, 0, 600, 500) << QSize(600, 500)
                                                       << QSize(300, 200) << none << QRect(92, 0, 600, 500);
    QTest::newRow("no room on either side: as far right as it goes")
            << laptop << QRect(300, 0, 800, 500) << QSize(600, 500) << QSize(300, 200) << none
            << QRect(766, 0, 600, 500);
    QTest::newRow("never below its minimum") << QRect(0, 0, 1366, 500) << QRect(0, 0, 600, 400) << QSize(600, 833)
                                             << QSize(400, 600) << none << QRect(608, 0, 600, 600);
    // The frame's title bar and borders count: the frame ends at the area's bottom.
    QTest::newRow("with a frame") << laptop << QRect(0, 0, 702, 531) << QSize(600, 833) << QSize(400, 300)
                                  << QMargins(1, 30, 1, 1) << QRect(711, 30, 600, 709);
    QTest::newRow("main window low on the screen: moved up")
            << wide << QRect(0, 600, 800, 400) << QSize(600, 700) << QSize(300, 200) << none
            << QRect(808, 340, 600, 700);
    QTest::newRow("wider than the screen") << QRect(0, 0, 1024, 740) << QRect(0, 0, 500, 400) << QSize(1400, 500)
                                           << QSize(300, 200) << none << QRect(0, 0, 1024, 500);
}

void TestBesideWindow::geometry()
{
    QFETCH(QRect, area);
    QFETCH(QRect, other);
    QFETCH(QSize, wanted);
    QFETCH(QSize, minimum);
    QFETCH(QMargins, decoration);
    QFETCH(QRect, expected);
    QCOMPARE(besideGeometry(area, other, wanted, minimum, decoration), expected);
}

QTEST_MAIN(TestBesideWindow)
#include "tst_besidewindow.moc"
