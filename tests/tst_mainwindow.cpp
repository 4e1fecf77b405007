// The main window as built: its widget tree and layout, its texts in both languages
// around the first event-loop pass, its starting state, the clear action, the queued
// delivery of the stored-record block to another thread, and start-up / shut-down.

#include "testsupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <vector>

// Builds a fresh main window for each test row and checks it against tables of expected values,
// then drives it through its own actions, buttons and signals. Most data rows are tagged with an
// object name, which the test function reads back to find the object under test. The simulated
// instrument is a process-wide singleton, so it is reset before each window is built. The order
// around the event loop matters: a test sees the Chinese texts until it lets events run, and the
// English ones afterwards. The metatypes declared first let the test tables hold these enums as
// columns.
Q_DECLARE_METATYPE(Qt::TextElideMode)
Q_DECLARE_METATYPE(Qt::ScrollBarPolicy)
Q_DECLARE_METATYPE(QSizePolicy::Policy)

namespace {

// The family is spelled out again inside DisplayStyle, so changing it means changing both. The
// fonts test uses this one, the style sheet test the other.
const QString WindowFamily = QStringLiteral("Microsoft YaHei UI Light");
// Compared as a whole string with what styleSheet() returns, so spaces, quotes and the closing
// semicolon all count.
const QString DisplayStyle = QStringLiteral("font: 25 11pt \"Microsoft YaHei UI Light\";");
// Doubles as the sign that the window has handled the language change: startUp() looks for it in
// the window title.
const QString EnglishTitle = QStringLiteral("Micro Ohm Meter");

// Threads of this process, as the kernel lists them, less the workers of Qt's global
// thread pool. Qt GUI hands work of its own to that pool (it converts and scales large
// images in slices there), which starts a worker when none is idle and lets each go
// 30 s after its last job: they come and go at moments no test decides. Qt names
// them "Thread (pooled)".
int osThreadCount()
{
    // The kernel keeps one subdirectory here for each thread of the process, named by its id.
    // Where the path does not exist the listing is empty and the count is 0, so tests that compare
    // thread counts depend on Linux.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The comm file holds the thread's name and a line feed, which trimmed() removes. The
        // kernel keeps at most 15 characters of a name; "Thread (pooled)" has exactly 15, so it is
        // not cut and can be compared whole.
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        // A thread that has gone since the listing counts, as it did when listed.
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)")
            continue;
        ++count;
    }
    return count;
}

// The thread count once threads that are still winding down (joined by Qt, not yet
// gone from the kernel's list) have left: two reads 20 ms apart that agree. Only for a
// count that nothing else tells; where the count is known, wait for it (QTRY_COMPARE).
int settledThreadCount()
{
    // Each round compares a new read with the one before it. With reads of 7, 6 and 6 the first
    // round sees a change, the second sees agreement, and 6 is returned after about 40 ms.
    int previous = osThreadCount();
    // Fifty rounds of 20 ms bound the wait to about one second, so a count that keeps changing
    // cannot hang the test.
    for (int i = 0; i < 50; ++i) {
        QTest::qWait(20);
        const int now = osThreadCount();
        if (now == previous)
            return now;
        previous = now;
    }
    // Reached when no two neighbouring reads agreed; the newest read is then the best value there
    // is.
    return previous;
}

// QImage's comparison treats images of different formats as different, even when they look the
// same. Both sides go through this conversion so that only size and pixels decide.
QImage argb(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Reads the headers through the model, left to right. A column whose header was never set does not
// come back empty: the model's default is the section number, so a lost header shows in the
// comparison as "1", "2" and so on.
QStringList headerTexts(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return texts;
}

} // namespace

// Stands in for a worker: takes the stored-record block by reference on its own
// thread and keeps what it was given.
class BlockReceiver : public QObject
{
    Q_OBJECT
public:
    // Raised as the last step of take(), after the other fields are stored. A test that waits for
    // 1 here can then read bytes(), count(), thread() and address() and get the values of that
    // delivery.
    std::atomic<int> calls{0};

    // Returns a copy made under the lock, so the caller can compare it at leisure while the worker
    // thread is free to store another block.
    std::vector<unsigned char> bytes() const
    {
        QMutexLocker lock(&mutex);
        return received;
    }
    int count() const
    {
        QMutexLocker lock(&mutex);
        return receivedCount;
    }
    // Hides QObject::thread(). This one tells on which thread take() last ran, and is null before
    // the first delivery; the base class version tells which thread the object belongs to.
    QThread *thread() const
    {
        QMutexLocker lock(&mutex);
        return ranOn;
    }
    // Good for comparing only. The block it pointed into belonged to the call and may be gone once
    // take() has returned, so it must not be dereferenced.
    const void *address() const
    {
        QMutexLocker lock(&mutex);
        return receivedAddress;
    }

public slots:
    // Has to stay a slot with exactly these parameter types: one of the delivery test's rows looks
    // it up by signature in the meta object. It runs on the receiver's thread while the getters
    // are called from the test's thread, hence the lock.
    void take(const std::vector<unsigned char> &block, int total)
    {
        {
            QMutexLocker lock(&mutex);
            received = block;
            receivedAddress = block.data();
            receivedCount = total;
            ranOn = QThread::currentThread();
        }
        // Comes after the locked block on purpose. Raised earlier, it would let the waiting test
        // read fields that still hold their starting values.
        calls.fetch_add(1);
    }

private:
    // Mutable because the const getters have to lock it too.
    mutable QMutex mutex;
    std::vector<unsigned char> received;
    const void *receivedAddress = nullptr;
    // No delivery has this total, so a count read too early cannot pass for a real one, as 0
    // might.
    int receivedCount = -1;
    QThread *ranOn = nullptr;
};

// Qt Test calls the private slots in the order of their declaration: initTestCase() once at the
// start, and init() and cleanup() around each data row of each test. Every row therefore gets its
// own window, and nothing a test does to it reaches the next row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the test of the same name. It runs before init()
    // has built a window for the rows, so it must not use the window member.
    void objectTree_data();
    void objectTree();
    void widgetsCreatedInFormOrder();
    void gridPlacement_data();
    void gridPlacement();
    void gridShape();
    void boxLayouts_data();
    void boxLayouts();
    void spacers_data();
    void spacers();
    void barsAndActions();
    void actionIcons_data();
    void actionIcons();
    void imageResources_data();
    void imageResources();
    void fonts_data();
    void fonts();
    void styleSheets_data();
    void styleSheets();
    void sizes_data();
    void sizes();
    void displaysAreCentredAndReadOnly();
    void tableViews_data();
    void tableViews();
    void timeColumnWidth();
    void windowGeometryAndPolicy();
    void noContextMenuOnBars_data();
    void noContextMenuOnBars();

    void textsAroundFirstEventLoopPass_data();
    void textsAroundFirstEventLoopPass();
    void headersAroundFirstEventLoopPass_data();
    void headersAroundFirstEventLoopPass();
    void startState();

    void clearWhileIdleTouchesOnlyTablesAndCounters();
    void clearWhileSamplingKeepsSampling();
    void resetsFreeTheReplacedModels();

    void byteVectorTypeRegistered();
    void startReadBackWorkDeliversCopyToOtherThread_data();
    void startReadBackWorkDeliversCopyToOtherThread();

    void exitActionEndsEventLoopWithZero();
    void destructionJoinsOnlyStartedThreads_data();
    void destructionJoinsOnlyStartedThreads();

private:
    // Declared outside the slots section, so Qt Test does not run it as a test. A failing QCOMPARE
    // inside it returns only from this helper, so a caller has to ask QTest::currentTestFailed()
    // before it goes on.
    void verifyClearedKeepingModels(QStandardItemModel *realTime, QStandardItemModel *stored);
    // The English switch of the constructor takes effect on the first event-loop pass.
    bool startUp()
    {
        QCoreApplication::processEvents();
        // False means the window did not pick up the English texts in that one pass. Tests wrap
        // the call in QVERIFY so that they stop here instead of failing later on some text.
        return window->windowTitle() == EnglishTitle;
    }
    // findChild() searches below the window and never returns the window itself, so that name is
    // answered separately. The result is null for an unknown name; callers check it.
    QObject *object(const QString &name)
    {
        if (name == QLatin1String("MainWindow"))
            return window;
        return window->findChild<QObject *>(name);
    }
    // Dereferences the window, so it may not be used between deleting the window and building the
    // next one, as destructionJoinsOnlyStartedThreads() does.
    template <typename T>
    T *named(const char *name)
    {
        return testsupport::widget<T>(*window, name);
    }
    // Hands back the item and also its index, because QGridLayout::getItemPosition() asks for the
    // index. When nothing matches, the result is null and the index -1.
    QLayoutItem *gridItem(QGridLayout *grid, const QString &name, int *index);

    // Filled by initTestCase() ahead of the set-up and read much later by
    // byteVectorTypeRegistered(). After the set-up this state can no longer be observed.
    int typeIdBeforeConfigure = QMetaType::UnknownType;
    // Owned by this class: init() creates it and cleanup() deletes it. A test that deletes the
    // window itself has to set this to null or to a new window at once, or cleanup() would delete
    // it twice.
    MainWindow *window = nullptr;
};

void TestMainWindow::initTestCase()
{
    // Must come before configureOnce(), which registers the type under this name. Asked
    // afterwards, the lookup would give a valid id and byteVectorTypeRegistered() would fail.
    typeIdBeforeConfigure = QMetaType::type("std::vector<unsigned char>");
    testsupport::configureOnce();
}

void TestMainWindow::init()
{
    // Comes before the window is built, so that the open calls and writes which startState()
    // counts can only stem from this window.
    sim::SimInstrument::instance().reset();
    // Nothing runs between init() and the test function: a test sees the window as the
    // constructor left it, before the event loop handled the pending language change.
    window = new MainWindow;
}

// Runs after failed rows as well. A test may have left the pointer null after deleting the window
// itself; deleting null does nothing.
void TestMainWindow::cleanup()
{
    delete window;
    window = nullptr;
}

// --- The widget tree ------------------------------------------------------------------

void TestMainWindow::objectTree_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");

    // A widget placed in a nested layout is still a child of the widget that carries the layouts,
    // while a nested layout is a child of the outer layout. So readbackBtn sits in
    // horizontalLayout but has centralwidget as its parent, and horizontalLayout has gridLayout.
    const struct {
        const char *name;
        const char *className;
        const char *parent;
    } rows[] = {
        {"clearAct", "QAction", "MainWindow"},
        {"closeAct", "QAction", "MainWindow"},
        {"ChineseAct", "QAction", "MainWindow"},
        {"EnglishAct", "QAction", "MainWindow"},
        {"exitAct", "QAction", "MainWindow"},
        {"sessionLogAct", "QAction", "MainWindow"},
        {"logFolderAct", "QAction", "MainWindow"},
        {"centralwidget", "QWidget", "MainWindow"},
        {"gridLayout", "QGridLayout", "centralwidget"},
        {"horizontalLayout", "QHBoxLayout", "gridLayout"},
        {"readbackBtn", "QPushButton", "centralwidget"},
        {"pushButton", "QPushButton", "centralwidget"},
        {"connectEdit", "QLineEdit", "centralwidget"},
        {"verticalLayout", "QVBoxLayout", "gridLayout"},
        {"realEdit", "QLineEdit", "centralwidget"},
        {"numEdit", "QLineEdit", "centralwidget"},
        {"verticalLayout_3", "QVBoxLayout", "gridLayout"},
        {"sampleEdit", "QLineEdit", "centralwidget"},
        {"modeEdit", "QLineEdit", "centralwidget"},
        {"verticalLayout_4", "QVBoxLayout", "gridLayout"},
        {"spinBox", "QSpinBox", "centralwidget"},
        {"saveRealBtn", "QPushButton", "centralwidget"},
        {"verticalLayout_2", "QVBoxLayout", "gridLayout"},
        {"backEdit", "QLineEdit", "centralwidget"},
        {"progressBar", "QProgressBar", "centralwidget"},
        {"verticalLayout_5", "QVBoxLayout", "gridLayout"},
        {"saveBackBtn", "QPushButton", "centralwidget"},
        {"numSavedEdit", "QLineEdit", "centralwidget"},
        {"tableView", "QTableView", "centralwidget"},
        {"backTableView", "QTableView", "centralwidget"},
        {"menubar", "QMenuBar", "MainWindow"},
        {"menu", "QMenu", "menubar"},
        {"toolsMenu", "QMenu", "menubar"},
        {"statusbar", "QStatusBar", "MainWindow"},
        {"toolBar", "QToolBar", "MainWindow"},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.className) << QString::fromLatin1(row.parent);
}

void TestMainWindow::objectTree()
{
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    // Collects all matches instead of the first one, so a second object with the same name fails
    // the size check below.
    const QList<QObject *> found = window->findChildren<QObject *>(name);
    QCOMPARE(found.size(), 1);
    QObject *o = found.first();
    // className() gives the object's exact class, so a subclass of the expected type fails as
    // well.
    QCOMPARE(QString::fromLatin1(o->metaObject()->className()), className);
    QVERIFY(o->parent());
    QCOMPARE(o->parent()->objectName(), parentName);
}

void TestMainWindow::widgetsCreatedInFormOrder()
{
    // Creation order is the order of the form's object table; it is also the
    // keyboard focus order.
    const QStringList expected{"readbackBtn", "pushButton", "connectEdit", "realEdit",
                               "numEdit", "sampleEdit", "modeEdit", "spinBox",
                               "saveRealBtn", "backEdit", "progressBar", "saveBackBtn",
                               "numSavedEdit", "tableView", "backTableView"};
    // children() keeps the order in which children were added. Only the expected names are picked
    // out, so helper objects in between do not disturb the comparison, while a missing or moved
    // widget does.
    QStringList actual;
    for (QObject *child : named<QWidget>("centralwidget")->children())
        if (expected.contains(child->objectName()))
            actual << child->objectName();
    QCOMPARE(actual, expected);

    // Covers just these actions; other children of the window may stand between them without
    // affecting the result.
    const QStringList actionOrder{"clearAct", "closeAct", "ChineseAct", "EnglishAct", "exitAct"};
    QStringList actions;
    for (QObject *child : window->children())
        if (actionOrder.contains(child->objectName()))
            actions << child->objectName();
    QCOMPARE(actions, actionOrder);
}

QLayoutItem *TestMainWindow::gridItem(QGridLayout *grid, const QString &name, int *index)
{
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem *item = grid->itemAt(i);
        // A layout item is a widget, a layout or a spacer. For a spacer both calls give null, so
        // it is skipped below. The casts give both branches of the conditional the same pointer
        // type.
        QObject *o = item->widget() ? static_cast<QObject *>(item->widget())
                                    : static_cast<QObject *>(item->layout());
        if (o && o->objectName() == name) {
            *index = i;
            return item;
        }
    }
    *index = -1;
    return nullptr;
}

void TestMainWindow::gridPlacement_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");

    QTest::newRow("horizontalLayout") << 0 << 1 << 1 << 1;
    QTest::newRow("connectEdit") << 0 << 2 << 1 << 1;
    QTest::newRow("verticalLayout") << 1 << 1 << 1 << 1;
    QTest::newRow("verticalLayout_3") << 1 << 2 << 1 << 1;
    QTest::newRow("verticalLayout_4") << 1 << 3 << 1 << 1;
    QTest::newRow("verticalLayout_2") << 1 << 5 << 1 << 1;
    QTest::newRow("verticalLayout_5") << 1 << 6 << 1 << 1;
    // Starts in row 2, column 1 and spans 2 rows and 3 columns, so it fills rows 2 to 3 and
    // columns 1 to 3. The other table starts in column 5, which leaves column 4 between them for
    // the middle spacer.
    QTest::newRow("tableView") << 2 << 1 << 2 << 3;
    QTest::newRow("backTableView") << 2 << 5 << 2 << 2;
}

void TestMainWindow::gridPlacement()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);

    auto *grid = named<QGridLayout>("gridLayout");
    QCOMPARE(named<QWidget>("centralwidget")->layout(), grid);
    int index = -1;
    QVERIFY2(gridItem(grid, QString::fromLatin1(QTest::currentDataTag()), &index),
             "not a direct item of gridLayout");
    // getItemPosition() leaves its outputs alone when the index is out of range. Starting from -1
    // makes such a case fail the comparisons, since no expected position is negative.
    int r = -1, c = -1, rs = -1, cs = -1;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, rowSpan);
    QCOMPARE(cs, columnSpan);
}

void TestMainWindow::gridShape()
{
    // The counts follow from the outermost item: the right spacer in row 3, column 7 makes 4 rows
    // and 8 columns, counted from 0. An item added beyond it changes both this test and the
    // layout.
    auto *grid = named<QGridLayout>("gridLayout");
    QCOMPARE(grid->rowCount(), 4);
    QCOMPARE(grid->columnCount(), 8);
    // Nine widgets and layouts, three spacers, nothing else.
    QCOMPARE(grid->count(), 12);
    for (int r = 0; r < grid->rowCount(); ++r)
        QCOMPARE(grid->rowStretch(r), 0);
    for (int c = 0; c < grid->columnCount(); ++c)
        QCOMPARE(grid->columnStretch(c), 0);
}

void TestMainWindow::boxLayouts_data()
{
    QTest::addColumn<QStringList>("widgets");
    QTest::addColumn<QList<int>>("stretches");

    QTest::newRow("horizontalLayout") << QStringList{"readbackBtn", "pushButton"} << QList<int>{0, 0};
    QTest::newRow("verticalLayout") << QStringList{"realEdit", "numEdit"} << QList<int>{0, 0};
    QTest::newRow("verticalLayout_3") << QStringList{"sampleEdit", "modeEdit"} << QList<int>{0, 0};
    // The one box with stretch factors: 1 and 1 make the two widgets share the height equally, as
    // far as their size limits allow. The others leave the stretch at 0.
    QTest::newRow("verticalLayout_4") << QStringList{"spinBox", "saveRealBtn"} << QList<int>{1, 1};
    QTest::newRow("verticalLayout_2") << QStringList{"backEdit", "progressBar"} << QList<int>{0, 0};
    QTest::newRow("verticalLayout_5") << QStringList{"saveBackBtn", "numSavedEdit"} << QList<int>{0, 0};
}

void TestMainWindow::boxLayouts()
{
    QFETCH(QStringList, widgets);
    QFETCH(QList<int>, stretches);

    // Asked for as QBoxLayout, the base class of both the horizontal and the vertical layout, so
    // one test serves all rows.
    auto *box = window->findChild<QBoxLayout *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(box);
    QStringList actual;
    QList<int> actualStretches;
    for (int i = 0; i < box->count(); ++i) {
        QWidget *w = box->itemAt(i)->widget();
        // A placeholder keeps this list in step with the stretches when an item is no widget, and
        // makes the failure message say what was found.
        actual << (w ? w->objectName() : QStringLiteral("<not a widget>"));
        actualStretches << box->stretch(i);
    }
    QCOMPARE(actual, widgets);
    QCOMPARE(actualStretches, stretches);
}

void TestMainWindow::spacers_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QSize>("sizeHint");
    QTest::addColumn<QSizePolicy::Policy>("horizontal");
    QTest::addColumn<QSizePolicy::Policy>("vertical");

    // These tags are only labels. A spacer item is not a QObject and has no object name, so the
    // test finds it by its cell.
    QTest::newRow("leftSpacer") << 2 << 0 << QSize(15, 20) << QSizePolicy::Preferred << QSizePolicy::Minimum;
    QTest::newRow("middleSpacer") << 2 << 4 << QSize(15, 228) << QSizePolicy::Fixed << QSizePolicy::Minimum;
    QTest::newRow("rightSpacer") << 3 << 7 << QSize(15, 20) << QSizePolicy::Fixed << QSizePolicy::Minimum;
}

void TestMainWindow::spacers()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QSize, sizeHint);
    QFETCH(QSizePolicy::Policy, horizontal);
    QFETCH(QSizePolicy::Policy, vertical);

    auto *grid = named<QGridLayout>("gridLayout");
    QLayoutItem *item = grid->itemAtPosition(row, column);
    QVERIFY(item);
    QSpacerItem *spacer = item->spacerItem();
    QVERIFY2(spacer, "the cell holds no spacer");
    // itemAtPosition() also returns an item that merely reaches into the cell from elsewhere.
    // Looking up the item's own position shows that it starts in this cell and covers no other.
    const int index = grid->indexOf(spacer);
    int r = -1, c = -1, rs = -1, cs = -1;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(QPoint(r, c), QPoint(row, column));
    // QSize takes width first, so the column span comes before the row span.
    QCOMPARE(QSize(cs, rs), QSize(1, 1));
    QCOMPARE(spacer->sizeHint(), sizeHint);
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), horizontal);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), vertical);
}

void TestMainWindow::barsAndActions()
{
    auto *toolBar = named<QToolBar>("toolBar");
    auto *menubar = named<QMenuBar>("menubar");
    auto *menu = named<QMenu>("menu");

    QCOMPARE(window->centralWidget(), named<QWidget>("centralwidget"));
    QCOMPARE(window->menuBar(), menubar);
    QCOMPARE(window->statusBar(), named<QStatusBar>("statusbar"));
    QCOMPARE(window->toolBarArea(toolBar), Qt::TopToolBarArea);
    QCOMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(toolBar->layoutDirection(), Qt::LeftToRight);

    // Turns the actions into their object names, in order, so that a failed comparison prints
    // names instead of pointers.
    auto names = [](const QList<QAction *> &actions) {
        QStringList list;
        for (QAction *a : actions)
            list << a->objectName();
        return list;
    };
    QCOMPARE(names(toolBar->actions()), (QStringList{"clearAct", "closeAct", "exitAct"}));
    QCOMPARE(names(menu->actions()), (QStringList{"ChineseAct", "EnglishAct"}));
    // The Tools menu follows the Language menu: the session log (on at every start), then
    // the windows beside this one, then where the log's rows are published, then remote control. Help is last.
    auto *toolsMenu = named<QMenu>("toolsMenu");
    // Compares the menu bar's entries as a whole list, which pins the order of the menus as well
    // as their number.
    QCOMPARE(menubar->actions(), (QList<QAction *>{menu->menuAction(), toolsMenu->menuAction(),
                                                   named<QMenu>("helpMenu")->menuAction()}));
    QCOMPARE(names(toolsMenu->actions()), (QStringList{"sessionLogAct", "logFolderAct", "", "trendAct", "inspectAct", "heatRunAct", "publishAct", "remoteAct"}));
    QVERIFY(named<QAction>("sessionLogAct")->isCheckable());
    QVERIFY(named<QAction>("sessionLogAct")->isChecked());
    QVERIFY(!named<QAction>("logFolderAct")->isCheckable());
}

void TestMainWindow::actionIcons_data()
{
    QTest::addColumn<QString>("resource");

    QTest::newRow("clearAct") << QStringLiteral(":/clear.png");
    QTest::newRow("closeAct") << QStringLiteral(":/open device.png");
    QTest::newRow("ChineseAct") << QStringLiteral(":/Chinese.png");
    QTest::newRow("EnglishAct") << QStringLiteral(":/lang_zh.png");
    QTest::newRow("exitAct") << QStringLiteral(":/exit.png");
}

void TestMainWindow::actionIcons()
{
    QFETCH(QString, resource);

    auto *action = named<QAction>(QTest::currentDataTag());
    const QIcon icon = action->icon();
    QVERIFY(!icon.isNull());
    // The image as a pixmap holds it (premultiplied, as the icon's pixmaps are).
    const QImage expected = QPixmap(resource).toImage();
    // A missing resource stops the test here under its own name, instead of showing up as a pixel
    // difference.
    QVERIFY2(!expected.isNull(), qPrintable(resource));
    // At the image's own size the icon must give back the image itself.
    QCOMPARE(argb(icon.pixmap(QSize(200, 200)).toImage()), argb(expected));
    // One file, added for the normal mode and the off state.
    QCOMPARE(icon.availableSizes(QIcon::Normal, QIcon::Off), QList<QSize>{QSize(200, 200)});
}

void TestMainWindow::imageResources_data()
{
    QTest::addColumn<QString>("resource");
    // The same list stands again in imageResources(), where each image is compared with the
    // others. A new image has to be added in both places.
    for (const char *r : {":/start.png", ":/stop.png", ":/save.png", ":/clear.png", ":/open device.png",
                          ":/Chinese.png", ":/lang_zh.png", ":/exit.png"})
        QTest::newRow(r) << QString::fromUtf8(r);
}

void TestMainWindow::imageResources()
{
    QFETCH(QString, resource);

    const QImage image(resource);
    QVERIFY2(!image.isNull(), "missing or unreadable");
    QCOMPARE(image.size(), QSize(200, 200));
    QVERIFY(image.hasAlphaChannel());
    // Some pixels are transparent, some are drawn.
    const QImage pixels = argb(image);
    // Alpha 0 counts as transparent and 255 as opaque; the values between, as on smoothed edges,
    // count as neither. An image that is all one or all the other fails.
    bool transparent = false;
    bool opaque = false;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const int alpha = qAlpha(pixels.pixel(x, y));
            transparent = transparent || alpha == 0;
            opaque = opaque || alpha == 255;
        }
    QVERIFY(transparent);
    QVERIFY(opaque);

    // Each image is its own picture, so a swapped icon would not go unnoticed.
    for (const char *other : {":/start.png", ":/stop.png", ":/save.png", ":/clear.png",
                              ":/open device.png", ":/Chinese.png", ":/lang_zh.png", ":/exit.png"}) {
        // An image naturally equals itself, so its own name is left out; each row compares its
        // image with the other seven.
        if (QString::fromUtf8(other) != resource)
            QVERIFY2(argb(QImage(QString::fromUtf8(other))) != pixels, other);
    }
}

void TestMainWindow::fonts_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("weight");

    const QString yahei = WindowFamily;
    for (const char *name : {"MainWindow", "clearAct", "closeAct", "ChineseAct", "EnglishAct", "exitAct",
                             "toolBar", "pushButton", "saveRealBtn", "saveBackBtn", "progressBar"})
        QTest::newRow(name) << yahei << 11 << int(QFont::Normal);
    QTest::newRow("readbackBtn") << yahei << 12 << int(QFont::Normal);
    // Weight 3 on Qt 5's 0..99 scale (not the CSS-like 25 of the style sheet).
    for (const char *name : {"connectEdit", "realEdit", "numEdit", "sampleEdit", "modeEdit", "backEdit",
                             "numSavedEdit", "spinBox", "tableView", "backTableView"})
        QTest::newRow(name) << yahei << 11 << 3;
    QTest::newRow("menubar") << QStringLiteral("微软雅黑 Light") << 11 << int(QFont::Normal);
    QTest::newRow("menu") << QStringLiteral("Microsoft JhengHei UI Light") << 11 << int(QFont::Normal);
    QTest::newRow("statusbar") << yahei << 11 << int(QFont::Normal);
}

void TestMainWindow::fonts()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(int, weight);

    // As the form sets them: the window has not been shown, so no style sheet has been
    // applied to a font yet.
    QObject *o = object(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(o);
    // Read through the property system because the rows mix widgets and actions. Both have a font
    // property but share no base class with a font() function.
    const QFont font = o->property("font").value<QFont>();
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pointSize(), pointSize);
    QCOMPARE(font.weight(), weight);
    QVERIFY(!font.italic());
    QVERIFY(!font.underline());
}

void TestMainWindow::styleSheets_data()
{
    QTest::addColumn<QString>("styleSheet");

    for (const char *name : {"realEdit", "numEdit", "sampleEdit", "modeEdit", "backEdit", "numSavedEdit",
                             "spinBox", "progressBar", "tableView", "backTableView"})
        QTest::newRow(name) << DisplayStyle;
    // The start screen's looks: status in black, neither button marked active.
    QTest::newRow("connectEdit") << QStringLiteral("color:black;");
    // The same constants are checked again in startState(), so the two tests cannot drift apart on
    // what an idle button looks like.
    QTest::newRow("readbackBtn") << testsupport::StartIdleStyle;
    QTest::newRow("pushButton") << testsupport::StopIdleStyle;
    QTest::newRow("saveRealBtn") << QStringLiteral("image: url(:/save.png);");
    QTest::newRow("saveBackBtn") << QStringLiteral("image: url(:/save.png);");
    // The line feed at the end belongs to the string that is compared.
    QTest::newRow("statusbar") << QStringLiteral("color: rgb(0, 170, 0);\n");
    for (const char *name : {"MainWindow", "centralwidget", "toolBar", "menubar", "menu"})
        QTest::newRow(name) << QString();
}

void TestMainWindow::styleSheets()
{
    QFETCH(QString, styleSheet);

    QVERIFY(startUp());
    // The cast gives null for an object that is no widget, such as an action, so a wrongly tagged
    // row stops at the next line.
    auto *w = qobject_cast<QWidget *>(object(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(w);
    QCOMPARE(w->styleSheet(), styleSheet);
}

void TestMainWindow::sizes_data()
{
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");

    // Qt's own default for a maximum size, which means that no limit was set.
    const int unbounded = QWIDGETSIZE_MAX;
    for (const char *name : {"connectEdit", "realEdit", "numEdit", "sampleEdit", "modeEdit", "backEdit"})
        QTest::newRow(name) << QSize(160, 40) << QSize(unbounded, unbounded);
    QTest::newRow("numSavedEdit") << QSize(60, 40) << QSize(unbounded, unbounded);
    // Minimum and maximum height are both 40, so the button can grow in width but not in height.
    // The rows with an unbounded second value may grow both ways.
    QTest::newRow("readbackBtn") << QSize(78, 40) << QSize(unbounded, 40);
    QTest::newRow("pushButton") << QSize(78, 40) << QSize(unbounded, 40);
    QTest::newRow("saveRealBtn") << QSize(80, 40) << QSize(unbounded, 40);
    QTest::newRow("saveBackBtn") << QSize(60, 40) << QSize(unbounded, 40);
    QTest::newRow("spinBox") << QSize(80, 40) << QSize(unbounded, 40);
    QTest::newRow("progressBar") << QSize(150, 38) << QSize(unbounded, unbounded);
    QTest::newRow("tableView") << QSize(580, 281) << QSize(unbounded, unbounded);
    QTest::newRow("backTableView") << QSize(320, 281) << QSize(unbounded, unbounded);
    // The same size is the starting size in windowGeometryAndPolicy(); changing the minimum
    // affects both tests.
    QTest::newRow("MainWindow") << QSize(961, 650) << QSize(unbounded, unbounded);
}

void TestMainWindow::sizes()
{
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);

    auto *w = qobject_cast<QWidget *>(object(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(w);
    QCOMPARE(w->minimumSize(), minimum);
    QCOMPARE(w->maximumSize(), maximum);
    QCOMPARE(w->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(w->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(w->sizePolicy().horizontalStretch(), 0);
    QCOMPARE(w->sizePolicy().verticalStretch(), 0);
}

void TestMainWindow::displaysAreCentredAndReadOnly()
{
    for (const char *name : {"connectEdit", "realEdit", "numEdit", "sampleEdit", "modeEdit", "backEdit",
                             "numSavedEdit"}) {
        auto *edit = named<QLineEdit>(name);
        QVERIFY2(edit->isReadOnly(), name);
        QVERIFY2(edit->alignment() == Qt::AlignCenter, name);
    }
    // A display takes no typing.
    auto *mode = named<QLineEdit>("modeEdit");
    // Compares with the text found beforehand rather than a fixed one, so the check does not
    // depend on the language the window shows at this moment.
    const QString before = mode->text();
    QTest::keyClicks(mode, QStringLiteral("xyz"));
    QCOMPARE(mode->text(), before);
}

void TestMainWindow::tableViews_data()
{
    QTest::addColumn<Qt::TextElideMode>("elide");
    QTest::addColumn<Qt::ScrollBarPolicy>("horizontalBar");
    QTest::addColumn<int>("defaultSectionSize");
    QTest::addColumn<int>("columns");

    QTest::newRow("tableView") << Qt::ElideLeft << Qt::ScrollBarAsNeeded << 100 << 5;
    QTest::newRow("backTableView") << Qt::ElideRight << Qt::ScrollBarAlwaysOff << 160 << 2;
}

void TestMainWindow::tableViews()
{
    QFETCH(Qt::TextElideMode, elide);
    QFETCH(Qt::ScrollBarPolicy, horizontalBar);
    QFETCH(int, defaultSectionSize);
    QFETCH(int, columns);

    QVERIFY(startUp());
    auto *view = named<QTableView>(QTest::currentDataTag());
    QCOMPARE(view->textElideMode(), elide);
    QCOMPARE(view->horizontalScrollBarPolicy(), horizontalBar);
    QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(view->autoScrollMargin(), 10);
    QCOMPARE(view->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QCOMPARE(view->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);

    QHeaderView *header = view->horizontalHeader();
    QCOMPARE(header->minimumSectionSize(), 100);
    QCOMPARE(header->defaultSectionSize(), defaultSectionSize);
    QVERIFY(header->stretchLastSection());
    QVERIFY(view->verticalHeader()->isHidden());

    auto *model = qobject_cast<QStandardItemModel *>(view->model());
    QVERIFY(model);
    // The window is the parent, not the view. resetsFreeTheReplacedModels() relies on this when it
    // counts the models directly below the window.
    QCOMPARE(model->parent(), window);
    QCOMPARE(model->columnCount(), columns);
    QCOMPARE(model->rowCount(), 0);
    // Comes after the column count was checked, because asking the header for the mode of a
    // section it does not have is not allowed.
    for (int c = 0; c < columns; ++c)
        QCOMPARE(header->sectionResizeMode(c), QHeaderView::ResizeToContents);
}

// A row's time, "yyyy-MM-dd hh:mm:ss", is wider than the 100 pixels the reset gives the
// time column. On Linux the column keeps them (the time shortened on the left to its
// time of day, the look the window has there); on Windows the columns are sized to the
// first row, so the time shows whole.
void TestMainWindow::timeColumnWidth()
{
    QVERIFY(startUp());
    // The checks on section sizes and on the viewport need a window that has been laid out, so it
    // is shown and waited for before the first size is read.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *view = named<QTableView>("tableView");
    QHeaderView *header = view->horizontalHeader();
    QCOMPARE(header->sectionSize(1), 100);

    // Puts a row in directly, without an instrument: mode, range and value are passed in, and the
    // row's number and time are read back from the model as columns 0 and 1.
    window->appendRealTimeRow({QStringLiteral("自动")}, {QStringLiteral("10mΩ")}, {QStringLiteral("12.299mΩ")},
                              LiveReading());
    const QString time = testsupport::tableModel(*window, "tableView")->index(0, 1).data().toString();
    // The date has 10 characters, the space 1 and the time of day 8, which makes 19. A shorter or
    // longer text would mean another format.
    QCOMPARE(time.size(), 19);
    const int timeWidth = view->fontMetrics().horizontalAdvance(time);
    // Makes sure the text really needs more than the starting 100 pixels. With a narrow font the
    // check below could pass without the column ever having been widened.
    QVERIFY2(timeWidth > 100, qPrintable(QString::number(timeWidth)));
    // The first row sizes the columns to their contents: the time is shown whole.
    QVERIFY2(header->sectionSize(1) > timeWidth,
             qPrintable(QStringLiteral("%1 for a text of %2").arg(header->sectionSize(1)).arg(timeWidth)));
    // The last column still takes the rest of the width.
    QCOMPARE(header->sectionPosition(4) + header->sectionSize(4), view->viewport()->width());
}

void TestMainWindow::windowGeometryAndPolicy()
{
    QCOMPARE(window->size(), QSize(961, 650));
    QCOMPARE(window->contextMenuPolicy(), Qt::CustomContextMenu);
    // The window cannot be made smaller than it starts.
    window->resize(400, 300);
    QCOMPARE(window->size(), QSize(961, 650));
    // Growing is still possible, so the earlier result comes from the minimum and not from a fixed
    // size.
    window->resize(1200, 800);
    QCOMPARE(window->size(), QSize(1200, 800));
}

void TestMainWindow::noContextMenuOnBars_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("toolbar") << QStringLiteral("toolBar");
    QTest::newRow("menu bar") << QStringLiteral("menubar");
}

void TestMainWindow::noContextMenuOnBars()
{
    QFETCH(QString, target);

    QVERIFY(startUp());
    // The bar has to be laid out before a position can be worked out from its width and height.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *bar = window->findChild<QWidget *>(target);
    QVERIFY(bar);

    // A right click on an empty part of the bar, as the platform delivers it. Any
    // popup that opens is recorded and closed, whether it shows at once or from a
    // nested event loop.
    auto popupOpens = [bar] {
        bool seen = false;
        QTimer closer;
        closer.setSingleShot(true);
        // A menu run with exec() would keep sendEvent() below from returning. This timer fires
        // inside the menu's own event loop, notes the popup and closes it, so the test goes on.
        QObject::connect(&closer, &QTimer::timeout, [&seen] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                seen = true;
                popup->close();
            }
        });
        closer.start(0);
        // Five pixels from the right end at half height: past the last button or menu title, so
        // that the click meets the bar itself.
        const QPoint pos(bar->width() - 5, bar->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, bar->mapToGlobal(pos));
        // sendEvent() delivers at once. A menu opened without a nested loop is already up when it
        // returns, which the check after it catches.
        QApplication::sendEvent(bar, &event);
        if (QWidget *popup = QApplication::activePopupWidget()) {
            seen = true;
            popup->close();
        }
        // 20 ms pass on purpose: a menu posted for a later event-loop pass opens in them
        // and the closer sees it.
        QTest::qWait(20);
        return seen;
    };

    // The window's custom policy turns the request into a signal instead of the default menu, so
    // nothing may pop up.
    QVERIFY(!popupOpens());

    // Control: with Qt's default policy the same click offers the menu for hiding the
    // toolbar, so the probe above does see menus.
    window->setContextMenuPolicy(Qt::DefaultContextMenu);
    QVERIFY2(popupOpens(), "probe failed to see the default context menu");
}

// --- Texts ----------------------------------------------------------------------------

void TestMainWindow::textsAroundFirstEventLoopPass_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");

    // Some objects have several rows, one for each property, so the tag is a label here and the
    // object has its own column. Rows with the same text in both languages pin that the switch
    // leaves that text alone.
    const struct {
        const char *tag;
        const char *object;
        const char *property;
        const char *chinese;
        const char *english;
    } rows[] = {
        {"window title", "MainWindow", "windowTitle", "微欧计", "Micro Ohm Meter"},
        {"status display", "connectEdit", "text", "等待连接\u00B7\u00B7\u00B7", "Waiting to connect..."},
        {"interval caption", "sampleEdit", "text", "采样间隔\uFF1A", "Sample interval:"},
        {"mode display", "modeEdit", "text", "测量模式", "Measurement mode"},
        {"upload caption", "backEdit", "text", "读取本地数据", "Read local data"},
        {"real-time caption", "realEdit", "text", "读取实时数据", "Read real-time data"},
        {"real-time count", "numEdit", "text", "数据总数", "Data total"},
        {"stored count", "numSavedEdit", "text", "数据总数", "Data total"},
        {"clear text", "clearAct", "text", "清除", "clear"},
        {"clear tip", "clearAct", "toolTip", "清除数据", "Clear data"},
        {"close text", "closeAct", "text", "关闭", "close"},
        {"close tip", "closeAct", "toolTip", "断开设备连接", "Disconnect device"},
        {"Chinese text", "ChineseAct", "text", "中文", "Chinese"},
        {"Chinese tip", "ChineseAct", "toolTip", "中文界面", "Chinese interface"},
        {"English text", "EnglishAct", "text", "英文", "English"},
        {"English tip", "EnglishAct", "toolTip", "英文界面", "English interface"},
        {"exit text", "exitAct", "text", "退出", "exit"},
        {"exit tip", "exitAct", "toolTip", "退出程序", "Exit program"},
        {"menu title", "menu", "title", "语言", "Language"},
        {"tools menu title", "toolsMenu", "title", "工具", "Tools"},
        {"session log text", "sessionLogAct", "text", "保存会话记录", "Keep a session log"},
        {"log folder text", "logFolderAct", "text", "打开记录文件夹", "Open session log folder"},
        {"toolbar title", "toolBar", "windowTitle", "toolBar", "toolBar"},
        {"interval suffix", "spinBox", "suffix", "ms", "ms"},
        {"start button", "readbackBtn", "text", "", ""},
        {"stop button", "pushButton", "text", "", ""},
    };
    // The texts hold non-ASCII characters and are decoded as UTF-8; the object names are plain
    // ASCII.
    for (const auto &row : rows)
        QTest::newRow(row.tag) << QString::fromLatin1(row.object) << QByteArray(row.property)
                               << QString::fromUtf8(row.chinese) << QString::fromUtf8(row.english);
}

void TestMainWindow::textsAroundFirstEventLoopPass()
{
    QFETCH(QString, objectName);
    QFETCH(QByteArray, property);
    QFETCH(QString, chinese);
    QFETCH(QString, english);

    QObject *o = object(objectName);
    QVERIFY(o);
    // The constructor built the texts before it switched to English; the catalogue is
    // installed already, but the window has not yet handled the language change.
    QCOMPARE(QCoreApplication::translate("MainWindow", "微欧计"), EnglishTitle);
    // Must stay ahead of processEvents(): any event processing before this point would already
    // bring the English texts.
    QCOMPARE(o->property(property.constData()).toString(), chinese);

    QCoreApplication::processEvents();
    QCOMPARE(o->property(property.constData()).toString(), english);
}

void TestMainWindow::headersAroundFirstEventLoopPass_data()
{
    QTest::addColumn<QStringList>("chinese");
    QTest::addColumn<QStringList>("english");

    QTest::newRow("tableView") << QStringList{"序号", "时间", "模式", "量程", "电阻值"}
                               << QStringList{"Number", "Time", "Mode", "Range", "Resistance value"};
    QTest::newRow("backTableView") << QStringList{"序号", "电阻值"}
                                   << QStringList{"Number", "Resistance value"};
}

void TestMainWindow::headersAroundFirstEventLoopPass()
{
    QFETCH(QStringList, chinese);
    QFETCH(QStringList, english);

    // Only the view is kept, and its model is asked for again at each check. The test thus holds
    // whether the language change relabels the model or puts another one behind the view.
    auto *view = named<QTableView>(QTest::currentDataTag());
    QCOMPARE(headerTexts(view->model()), chinese);
    QCoreApplication::processEvents();
    QCOMPARE(headerTexts(view->model()), english);
    QCOMPARE(view->model()->rowCount(), 0);
}

void TestMainWindow::startState()
{
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    // Building the window (with its two spin-box changes) does not touch the device.
    QCOMPARE(instrument.openCalls(), 0);
    QVERIFY(instrument.writes().empty());

    QVERIFY(startUp());
    // Asked a second time because the language switch has now been handled; that must not reach
    // the device either.
    QCOMPARE(instrument.openCalls(), 0);
    QVERIFY(instrument.writes().empty());

    auto *spin = named<QSpinBox>("spinBox");
    QCOMPARE(spin->minimum(), 100);
    QCOMPARE(spin->maximum(), 5000);
    QCOMPARE(spin->value(), 500);
    QCOMPARE(spin->singleStep(), 50);
    QCOMPARE(spin->suffix(), QStringLiteral("ms"));
    // The displayed text is the value followed by the suffix: 500 and "ms" give "500ms".
    QCOMPARE(spin->text(), QStringLiteral("500ms"));

    auto *progress = named<QProgressBar>("progressBar");
    QCOMPARE(progress->value(), 0);
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    QVERIFY(progress->isTextVisible());
    // The value 0 in a range of 0 to 100 shows as "0%".
    QCOMPARE(progress->text(), QStringLiteral("0%"));

    QCOMPARE(named<QLineEdit>("connectEdit")->styleSheet(), QStringLiteral("color:black;"));
    QCOMPARE(named<QPushButton>("readbackBtn")->styleSheet(),
             testsupport::StartIdleStyle);
    QCOMPARE(named<QPushButton>("pushButton")->styleSheet(),
             testsupport::StopIdleStyle);
    QCOMPARE(named<QStatusBar>("statusbar")->currentMessage(), QString());

    QStandardItemModel *realTime = testsupport::tableModel(*window, "tableView");
    QStandardItemModel *stored = testsupport::tableModel(*window, "backTableView");
    QVERIFY(realTime && stored);
    QCOMPARE(realTime->rowCount(), 0);
    QCOMPARE(realTime->columnCount(), 5);
    QCOMPARE(stored->rowCount(), 0);
    QCOMPARE(stored->columnCount(), 2);

    // Found by its object name, which the window has to set. It exists from the start but must not
    // run, because nothing is connected yet.
    auto *timer = window->findChild<QTimer *>(QStringLiteral("sampleTimer"));
    QVERIFY(timer);
    QCOMPARE(timer->parent(), window);
    QVERIFY(!timer->isActive());
    QVERIFY(!window->isSampling());
    QVERIFY(!window->isConnected());
    QVERIFY(!window->instrumentHandle());
    QCOMPARE(window->storedRecordCount(), 0);
}

// --- Clear ----------------------------------------------------------------------------

// Clear empties both tables and resets the counters, the mode text and the progress,
// keeping the same models and their headers.
void TestMainWindow::verifyClearedKeepingModels(QStandardItemModel *realTime, QStandardItemModel *stored)
{
    QCOMPARE(realTime->rowCount(), 0);
    QCOMPARE(stored->rowCount(), 0);
    // Pointer comparison: the views must still show the very models the caller fetched before the
    // clear, not fresh ones that happen to be empty.
    QCOMPARE(testsupport::tableModel(*window, "tableView"), realTime);
    QCOMPARE(testsupport::tableModel(*window, "backTableView"), stored);
    // Expects the English headers, so the caller must have run startUp() first.
    QCOMPARE(headerTexts(realTime), (QStringList{"Number", "Time", "Mode", "Range", "Resistance value"}));
    QCOMPARE(headerTexts(stored), (QStringList{"Number", "Resistance value"}));
    // After a clear the counters show "0", not the caption "Data total" that they carry at the
    // start.
    QCOMPARE(named<QLineEdit>("numEdit")->text(), QStringLiteral("0"));
    QCOMPARE(named<QLineEdit>("numSavedEdit")->text(), QStringLiteral("0"));
    QCOMPARE(named<QLineEdit>("modeEdit")->text(), QStringLiteral("Measurement mode"));
    QCOMPARE(named<QProgressBar>("progressBar")->value(), 0);
}

void TestMainWindow::clearWhileIdleTouchesOnlyTablesAndCounters()
{
    QVERIFY(startUp());
    QStandardItemModel *realTime = testsupport::tableModel(*window, "tableView");
    QStandardItemModel *stored = testsupport::tableModel(*window, "backTableView");
    // Three rows put in directly, so that the tables and counters have something to lose without a
    // device being connected.
    for (int i = 0; i < 3; ++i)
        window->appendRealTimeRow({QStringLiteral("自动")}, {QStringLiteral("1Ω")},
                                  {QStringLiteral("1.000Ω")}, LiveReading());
    QCOMPARE(realTime->rowCount(), 3);
    QCOMPARE(named<QLineEdit>("numEdit")->text(), QStringLiteral("3"));
    QCOMPARE(named<QLineEdit>("modeEdit")->text(), QStringLiteral("自动"));
    // Given a value other than 0, so that the reset of the progress by the clear can be seen.
    named<QProgressBar>("progressBar")->setValue(40);

    // State that the start screen would reset but clear must leave alone.
    named<QSpinBox>("spinBox")->setValue(1000);
    named<QStatusBar>("statusbar")->showMessage(QStringLiteral("kept"));

    // trigger() calls slots connected within this thread before it returns, so the results can be
    // checked without waiting.
    named<QAction>("clearAct")->trigger();

    verifyClearedKeepingModels(realTime, stored);
    // A failed check in the helper ends only the helper; without this the test would go on from a
    // state already known to be wrong.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(named<QSpinBox>("spinBox")->value(), 1000);
    QCOMPARE(named<QStatusBar>("statusbar")->currentMessage(), QStringLiteral("kept"));
    QCOMPARE(named<QLineEdit>("connectEdit")->text(), QStringLiteral("Waiting to connect..."));
    QVERIFY(!window->isSampling());

    // Numbering starts again at 1.
    window->appendRealTimeRow({QStringLiteral("手动")}, {QStringLiteral("10Ω")},
                              {QStringLiteral("2.000Ω")}, LiveReading());
    QCOMPARE(testsupport::columnTexts(realTime, 0), QStringList{"1"});
    QCOMPARE(named<QLineEdit>("numEdit")->text(), QStringLiteral("1"));
}

void TestMainWindow::clearWhileSamplingKeepsSampling()
{
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.setTimeScale(0.02);
    using sim::SimInstrument;
    // Three records, which is the number the stored table, its counter and the progress are
    // checked against below.
    instrument.setStoredRecords({SimInstrument::encodeReading(12345, 4, 3, 2),
                                 SimInstrument::encodeReading(500, 2, 2, 1),
                                 SimInstrument::encodeReading(7, 8, 1, 0)});
    instrument.setReading(SimInstrument::encodeReading(1000, 4, 3, 2));
    // Set up before the click so that it is in place while the window connects. The last line of
    // the test requires that it met no dialog.
    testsupport::ModalAnswerer answerer;

    QVERIFY(startUp());
    QStandardItemModel *realTime = testsupport::tableModel(*window, "tableView");
    QStandardItemModel *stored = testsupport::tableModel(*window, "backTableView");

    QTest::mouseClick(named<QPushButton>("readbackBtn"), Qt::LeftButton);
    // Checked right after the click without waiting, so the connection has to be made within the
    // click itself.
    QVERIFY(window->isConnected());
    QTRY_COMPARE(stored->rowCount(), 3);
    QCOMPARE(named<QLineEdit>("numSavedEdit")->text(), QStringLiteral("3"));
    QCOMPARE(named<QProgressBar>("progressBar")->value(), 100);
    // Two rows show that sampling repeats, not just that one first reading came in.
    QTRY_VERIFY_WITH_TIMEOUT(realTime->rowCount() >= 2, 10000);
    // Shows that the mode text has changed by now; otherwise its reset by the clear would prove
    // nothing.
    QVERIFY(named<QLineEdit>("modeEdit")->text() != QStringLiteral("Measurement mode"));
    const QString status = named<QLineEdit>("connectEdit")->text();
    const QString statusStyle = named<QLineEdit>("connectEdit")->styleSheet();

    named<QAction>("clearAct")->trigger();

    // No event loop runs between the trigger and these checks, so nothing queued or timed can add
    // a row in between and the counts must be 0.
    verifyClearedKeepingModels(realTime, stored);
    if (QTest::currentTestFailed())
        return;
    // The link is not touched.
    QVERIFY(window->isConnected());
    QVERIFY(window->isSampling());
    QCOMPARE(named<QLineEdit>("connectEdit")->text(), status);
    QCOMPARE(named<QLineEdit>("connectEdit")->styleSheet(), statusStyle);

    // Sampling goes on and numbers from 1 again.
    QTRY_VERIFY_WITH_TIMEOUT(realTime->rowCount() >= 1, 10000);
    QCOMPARE(realTime->index(0, 0).data().toString(), QStringLiteral("1"));
    // The row count is read in the same breath as the text, with no events processed in between,
    // so the two must agree however many rows have come in.
    QCOMPARE(named<QLineEdit>("numEdit")->text(), QString::number(realTime->rowCount()));
    QVERIFY(window->isSampling());
    QCOMPARE(stored->rowCount(), 0);

    QVERIFY(answerer.seen.isEmpty());
}

// --- The stored-record block across threads --------------------------------------------

// Every reset (disconnect, language switch) puts fresh models behind the views; the
// replaced ones go with their rows instead of piling up until the window closes.
void TestMainWindow::resetsFreeTheReplacedModels()
{
    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.setTimeScale(0.02);
    instrument.setStoredRecords({sim::SimInstrument::encodeReading(500, 2, 2, 1)});
    QVERIFY(startUp());
    // 100 is the lowest value the spin box accepts, so the rows each cycle waits for come as
    // quickly as the window allows.
    named<QSpinBox>("spinBox")->setValue(100);

    // A QPointer turns null when its object is destroyed, which lets the test ask later whether a
    // model is gone without touching freed memory.
    QList<QPointer<QStandardItemModel>> replaced;
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Fetched anew in each cycle, because the reset at the end of the previous one has
        // replaced both models. Three cycles collect six pointers.
        QStandardItemModel *realTime = testsupport::tableModel(*window, "tableView");
        QStandardItemModel *stored = testsupport::tableModel(*window, "backTableView");
        replaced << realTime << stored;
        named<QPushButton>("readbackBtn")->click();
        QTRY_COMPARE(stored->rowCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(realTime->rowCount() >= 2, 10000);
        // The middle cycle ends with a language switch, the first and the last with the disconnect
        // action, so both ways to a reset are covered.
        if (cycle == 1) {
            named<QAction>("ChineseAct")->trigger();
            QTRY_VERIFY(!window->isSampling()); // the reset of the language switch
        } else {
            named<QAction>("closeAct")->trigger();
        }
    }

    // No events are processed after the last disconnect, so the models must be gone when trigger()
    // returns; a deletion left for a later pass of the event loop would fail here.
    for (const QPointer<QStandardItemModel> &model : replaced)
        QVERIFY(model.isNull());
    // The table models are the window's own children (the trend window's combo boxes
    // have models of their own further down).
    const QList<QStandardItemModel *> alive =
        window->findChildren<QStandardItemModel *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(alive.size(), 2);
    QVERIFY(alive.contains(testsupport::tableModel(*window, "tableView")));
    QVERIFY(alive.contains(testsupport::tableModel(*window, "backTableView")));
    // No selection model of a replaced model is left behind either (each view and each
    // of its two headers has one of the current model).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QItemSelectionModel *> selections =
        window->centralWidget()->findChildren<QItemSelectionModel *>();
    // Two views with three selection models each, one for the view and two for its headers, give
    // 6.
    QCOMPARE(selections.size(), 6);
    for (QItemSelectionModel *selection : selections)
        QVERIFY(alive.contains(qobject_cast<QStandardItemModel *>(selection->model())));
}

void TestMainWindow::byteVectorTypeRegistered()
{
    // The platform does not know the type by the name the signal's signature uses; the
    // application's set-up registers it.
    QCOMPARE(typeIdBeforeConfigure, int(QMetaType::UnknownType));
    const int id = QMetaType::type("std::vector<unsigned char>");
    QVERIFY(id != QMetaType::UnknownType);
    // The id found by name and the id the compiler derives from the type must be the same, or a
    // queued call and typed code would disagree about the argument.
    QCOMPARE(id, qMetaTypeId<std::vector<unsigned char>>());

    const QMetaMethod signal = QMetaMethod::fromSignal(&MainWindow::startReadBackWork);
    QVERIFY(signal.isValid());
    QCOMPARE(signal.methodSignature(), QByteArray("startReadBackWork(std::vector<unsigned char>,int)"));
    // parameterType() looks the argument up by the name written in the signature, which is why
    // registration under exactly this name matters; an unknown name gives UnknownType.
    QCOMPARE(signal.parameterType(0), id);
    QCOMPARE(signal.parameterType(1), int(QMetaType::Int));
}

void TestMainWindow::startReadBackWorkDeliversCopyToOtherThread_data()
{
    QTest::addColumn<bool>("bySignature");
    QTest::newRow("pointer-to-member connection") << false;
    // The way a queued call finds argument types from a signature's names.
    QTest::newRow("connection by method signature") << true;
}

void TestMainWindow::startReadBackWorkDeliversCopyToOtherThread()
{
    QFETCH(bool, bySignature);

    QThread thread;
    BlockReceiver receiver;
    // Done before the connection is used: the sender and the receiver then live on different
    // threads, which makes Qt queue the call and copy its arguments.
    receiver.moveToThread(&thread);
    thread.start();
    // Declared after the receiver and the thread, so it runs before either is destroyed, also when
    // a check fails and the test returns early. Destroying a QThread that still runs ends the
    // program.
    auto stop = qScopeGuard([&thread] {
        thread.quit();
        thread.wait();
    });

    QMetaObject::Connection connection;
    if (bySignature) {
        const QMetaObject *mo = receiver.metaObject();
        // Normalizing drops the const and the reference, which gives "take(std::vector<unsigned
        // char>,int)", the form the meta object stores. The result is -1 when no slot matches.
        const int slot = mo->indexOfSlot(
            QMetaObject::normalizedSignature("take(const std::vector<unsigned char>&,int)").constData());
        QVERIFY(slot >= 0);
        connection = QObject::connect(window, QMetaMethod::fromSignal(&MainWindow::startReadBackWork),
                                      &receiver, mo->method(slot));
    } else {
        connection = QObject::connect(window, &MainWindow::startReadBackWork, &receiver, &BlockReceiver::take);
    }
    QVERIFY(connection);

    // Three reports' worth, every byte different from its neighbours.
    std::vector<unsigned char> block(3 * 64);
    // Gives 1, 8, 15 and so on, and wraps at 256: index 36 gives 253, index 37 gives 260, stored
    // as 4. A shifted or shortened block cannot equal the original.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<unsigned char>(i * 7 + 1);
    // Kept apart because the block itself is overwritten right after the signal is emitted.
    const std::vector<unsigned char> original = block;

    emit window->startReadBackWork(block, 3);
    // The queued call holds its own copy: changing the sender's bytes now changes
    // nothing for the receiver.
    std::fill(block.begin(), block.end(), 0);

    QTRY_COMPARE(receiver.calls.load(), 1);
    QCOMPARE(receiver.bytes(), original);
    QCOMPARE(receiver.count(), 3);
    QCOMPARE(receiver.thread(), &thread);
    // The sender's block is still alive here, so equal addresses would mean that the receiver had
    // been handed the sender's own storage.
    QVERIFY(receiver.address() != block.data());
    // 50 ms pass on purpose, in which a second delivery of the one emission would arrive.
    QTest::qWait(50);
    QCOMPARE(receiver.calls.load(), 1);
    QObject::disconnect(connection);
}

// --- Start-up and shut-down ------------------------------------------------------------

void TestMainWindow::exitActionEndsEventLoopWithZero()
{
    QVERIFY(startUp());
    bool triggered = false;
    // Queued so that it runs inside exec() below. Triggered before the loop runs, the request to
    // end it would have no effect.
    QTimer::singleShot(0, window, [this, &triggered] {
        triggered = true;
        named<QAction>("exitAct")->trigger();
    });
    // Should the action not end the loop, this does, with a code the test rejects.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    fallback.start(10000);

    const int code = QCoreApplication::exec();
    fallback.stop();
    // Tells a loop ended by the action from one that ended for some other reason before the action
    // was triggered.
    QVERIFY(triggered);
    QCOMPARE(code, 0);
}

void TestMainWindow::destructionJoinsOnlyStartedThreads_data()
{
    QTest::addColumn<int>("storedRecords");
    QTest::addColumn<bool>("sample");
    QTest::addColumn<int>("threadsStarted");

    // Without a connection neither thread may run. In the second row sampling starts but there is
    // nothing to upload, so one thread is expected; only stored records bring in the second.
    QTest::newRow("never connected: no thread started") << 0 << false << 0;
    QTest::newRow("sampling: real-time thread") << 0 << true << 1;
    QTest::newRow("sampling and upload: both threads") << 2 << true << 2;
}

void TestMainWindow::destructionJoinsOnlyStartedThreads()
{
    QFETCH(int, storedRecords);
    QFETCH(bool, sample);
    QFETCH(int, threadsStarted);

    // A window built here, so that the count before it existed is known.
    delete window;
    // Set to null at once, so that cleanup() has nothing to delete twice should a check fail
    // before the new window exists.
    window = nullptr;
    // Nothing tells how many threads there should be at this point, so the count is taken once it
    // has settled. The later checks measure against it and can wait for a known number.
    const int baseline = settledThreadCount();

    sim::SimInstrument &instrument = sim::SimInstrument::instance();
    instrument.setTimeScale(0.02);
    std::vector<sim::ReadingCode> records;
    for (int k = 0; k < storedRecords; ++k)
        records.push_back(sim::SimInstrument::encodeReading(100 + k, 4, 3, 2));
    instrument.setStoredRecords(records);
    testsupport::ModalAnswerer answerer;

    window = new MainWindow;
    QVERIFY(startUp());
    // Construction creates both threads but starts neither.
    QTRY_COMPARE(osThreadCount(), baseline);

    if (sample) {
        named<QPushButton>("readbackBtn")->click();
        QVERIFY(window->isSampling());
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::tableModel(*window, "tableView")->rowCount() >= 1, 10000);
        // Waits for the whole upload. With no stored records the table is empty already and this
        // passes at once.
        QTRY_COMPARE(testsupport::tableModel(*window, "backTableView")->rowCount(), storedRecords);
    }
    // The expected number is relative: with a baseline of 4, the row with sampling and upload
    // waits for 4 + 2 = 6.
    QTRY_COMPARE(osThreadCount(), baseline + threadsStarted);

    // Deleted while sampling is still going on, so the destructor has to end running threads and
    // not only idle ones.
    delete window;
    window = nullptr;
    // The destructor has quit and joined whatever ran.
    QTRY_COMPARE(osThreadCount(), baseline);
    QVERIFY(answerer.seen.isEmpty());
}

// Creates the application object and runs the tests. The include after it is needed because the
// classes with Q_OBJECT stand in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
