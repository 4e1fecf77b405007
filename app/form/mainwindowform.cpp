/*
 * Builds the main window's widgets, menus and toolbar in code and gives them their texts. Small
 * local helpers make the actions, displays, buttons and tables with one common look; setupForm
 * places them in a grid, stores each in its member pointer and hands them to the window.
 * retranslateForm then writes the translatable texts through those same pointers without checking
 * them, so it can run only after setupForm has created the objects. Object names matter as much as
 * the pointers, because the window's slots are connected by name as the last step.
 */
#include "app/form/mainwindowform.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// configureApplication registers substitute families under this exact name. Another spelling here
// would miss them, and on a system without the font Qt would pick a family by itself.
const char *const FormFamily = "Microsoft YaHei UI Light";
// A style sheet font takes precedence over setFont, so where both are given this string decides.
// It repeats the family name, so a change of FormFamily has to be made here too.
const char *const DisplayStyle = "font: 25 11pt \"Microsoft YaHei UI Light\";";

// A default QFont starts as a copy of the application font, so whatever is not set here is
// inherited from it. setPointSize replaces the pixel size that configureApplication gives that
// font, which puts the form's fonts in points.
QFont formFont(const QString &family, int pointSize)
{
    QFont font;
    font.setFamily(family);
    font.setPointSize(pointSize);
    return font;
}

// The font of the line edits, the spin box and the tables: light, 11 pt.
QFont displayFont()
{
    QFont font = formFont(FormFamily, 11);
    font.setBold(false);
    font.setItalic(false);
    // Must stay after setBold(false), which itself sets the weight back to normal. On Qt 5's scale
    // of 0 to 99, where 25 is light and 50 normal, 3 asks for a very thin face.
    font.setWeight(3);
    return font;
}

// The empty QSize leaves the size to the image file. Just the normal, unchecked state gets a
// picture; Qt derives the look of the others, such as a disabled action, from it.
QIcon formIcon(const char *resource)
{
    QIcon icon;
    icon.addFile(QString::fromUtf8(resource), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

// The window is the parent, so the action is deleted with it and is found among its children when
// slots are connected by name. The text is left to retranslateForm.
QAction *makeAction(QMainWindow *window, const char *name, const char *iconResource)
{
    auto *action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    action->setIcon(formIcon(iconResource));
    action->setFont(formFont(FormFamily, 11));
    return action;
}

// The seven line edits are labels and value displays: read-only, centred.
QLineEdit *makeDisplay(QWidget *parent, const char *name, int minimumWidth)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    edit->setMinimumSize(QSize(minimumWidth, 40));
    edit->setFont(displayFont());
    // A later setStyleSheet replaces this string as a whole. resetWindowState does so on
    // connectEdit to colour its text, and from then on the font set above is the one that shows
    // there.
    edit->setStyleSheet(QString::fromUtf8(DisplayStyle));
    edit->setAlignment(Qt::AlignCenter);
    edit->setReadOnly(true);
    return edit;
}

// The four buttons show only an image, given by their style sheet.
QPushButton *makeButton(QWidget *parent, const char *name, int minimumWidth, const QFont &font,
                        const char *styleSheet)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    button->setMinimumSize(QSize(minimumWidth, 40));
    // 16777215 is Qt's largest widget size, meaning no limit on the width. With the minimum height
    // also 40, the button grows sideways but its height stays at 40.
    button->setMaximumSize(QSize(16777215, 40));
    button->setFont(font);
    button->setStyleSheet(QString::fromUtf8(styleSheet));
    return button;
}

// Holds what the two tables have in common. The view has no model yet: freshModel in
// windowstate.cpp sets one, with the headers, and switches the columns to resize to their
// contents.
QTableView *makeTable(QWidget *parent, const char *name, int minimumWidth)
{
    auto *table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    table->setMinimumSize(QSize(minimumWidth, 281));
    table->setFont(displayFont());
    table->setStyleSheet(QString::fromUtf8(DisplayStyle));
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setAutoScrollMargin(10);
    // One line per cell: with wrapping, resizing to contents measures the wrapped text
    // and the time column came out too narrow to read.
    table->setWordWrap(false);
    // Scrolling by pixel lets a row or column stop partly in view instead of jumping by a whole
    // one.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // This minimum also bounds columns that are sized to their contents: a text needing 60 pixels
    // still gets 100. The last column takes up the width left over, so no empty strip remains at
    // the right.
    table->horizontalHeader()->setMinimumSectionSize(100);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    return table;
}

} // namespace

// Meant to run once for a window: a second call would build a second set of objects and overwrite
// the pointers to the first. The caller must pass a valid window, which becomes direct or indirect
// parent of the widgets.
void MainWindowForm::setupForm(QMainWindow *window)
{
    // A name the caller has already given is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QString::fromUtf8("MainWindow"));
    // The starting size is also the minimum set below, so the user can enlarge the window but not
    // shrink it under 961 by 650.
    window->resize(961, 650);
    QSizePolicy windowPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    windowPolicy.setHorizontalStretch(0);
    windowPolicy.setVerticalStretch(0);
    window->setSizePolicy(windowPolicy);
    window->setMinimumSize(QSize(961, 650));
    const QFont windowFont = formFont(FormFamily, 11);
    window->setFont(windowFont);
    // Nothing is connected to the request: a right click on the toolbar, the menu bar or
    // an empty part of the window opens no menu (and offers no way to hide the toolbar).
    window->setContextMenuPolicy(Qt::CustomContextMenu);

    clearAct = makeAction(window, "clearAct", ":/clear.png");
    closeAct = makeAction(window, "closeAct", ":/open device.png");
    ChineseAct = makeAction(window, "ChineseAct", ":/Chinese.png");
    EnglishAct = makeAction(window, "EnglishAct", ":/lang_zh.png");
    exitAct = makeAction(window, "exitAct", ":/exit.png");
    // The Tools menu's entries have no icon. The session log is on at every start.
    sessionLogAct = new QAction(window);
    sessionLogAct->setObjectName(QString::fromUtf8("sessionLogAct"));
    // An action has to be checkable before setChecked takes effect. Both calls come before the
    // slots are connected by name, so no such slot of the window is called for this first value.
    sessionLogAct->setCheckable(true);
    sessionLogAct->setChecked(true);
    logFolderAct = new QAction(window);
    logFolderAct->setObjectName(QString::fromUtf8("logFolderAct"));

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QString::fromUtf8("centralwidget"));
    // Grid plan: row 0 holds the buttons and the connection display, row 1 the labels, values and
    // save buttons, rows 2 and 3 the tables. Columns 1 to 3 belong to the live side and columns 5
    // and 6 to the stored side; columns 0, 4 and 7 hold just spacers.
    gridLayout = new QGridLayout(centralwidget);
    gridLayout->setObjectName(QString::fromUtf8("gridLayout"));

    // Made without a parent: addLayout below hands the layout to the grid, which then owns it. The
    // widgets inside still belong to centralwidget.
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
    // This button and the next get their images from resetWindowState, which replaces the style
    // sheet given here.
    readbackBtn = makeButton(centralwidget, "readbackBtn", 78, formFont(FormFamily, 12), "");
    horizontalLayout->addWidget(readbackBtn);
    pushButton = makeButton(centralwidget, "pushButton", 78, windowFont, "");
    horizontalLayout->addWidget(pushButton);
    gridLayout->addLayout(horizontalLayout, 0, 1, 1, 1);

    connectEdit = makeDisplay(centralwidget, "connectEdit", 160);
    gridLayout->addWidget(connectEdit, 0, 2, 1, 1);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    realEdit = makeDisplay(centralwidget, "realEdit", 160);
    verticalLayout->addWidget(realEdit);
    numEdit = makeDisplay(centralwidget, "numEdit", 160);
    verticalLayout->addWidget(numEdit);
    gridLayout->addLayout(verticalLayout, 1, 1, 1, 1);

    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
    sampleEdit = makeDisplay(centralwidget, "sampleEdit", 160);
    verticalLayout_3->addWidget(sampleEdit);
    modeEdit = makeDisplay(centralwidget, "modeEdit", 160);
    verticalLayout_3->addWidget(modeEdit);
    gridLayout->addLayout(verticalLayout_3, 1, 2, 1, 1);

    verticalLayout_4 = new QVBoxLayout();
    verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
    spinBox = new QSpinBox(centralwidget);
    spinBox->setObjectName(QString::fromUtf8("spinBox"));
    spinBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    spinBox->setMinimumSize(QSize(80, 40));
    spinBox->setMaximumSize(QSize(16777215, 40));
    spinBox->setFont(displayFont());
    spinBox->setStyleSheet(QString::fromUtf8(DisplayStyle));
    // One arrow click changes the interval by 50 ms, for example from 1000 to 1050, and Qt stops
    // it at the ends of the range. The range and the first value come from resetWindowState.
    spinBox->setSingleStep(50);
    verticalLayout_4->addWidget(spinBox);
    saveRealBtn = makeButton(centralwidget, "saveRealBtn", 80, windowFont, "image: url(:/save.png);");
    verticalLayout_4->addWidget(saveRealBtn);
    // The indexes follow the order of addWidget: 0 is the spin box, 1 the save button. Inserting a
    // widget before them would shift both.
    verticalLayout_4->setStretch(0, 1);
    verticalLayout_4->setStretch(1, 1);
    gridLayout->addLayout(verticalLayout_4, 1, 3, 1, 1);

    verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
    backEdit = makeDisplay(centralwidget, "backEdit", 160);
    verticalLayout_2->addWidget(backEdit);
    progressBar = new QProgressBar(centralwidget);
    progressBar->setObjectName(QString::fromUtf8("progressBar"));
    progressBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    progressBar->setMinimumSize(QSize(150, 38));
    progressBar->setFont(windowFont);
    progressBar->setStyleSheet(QString::fromUtf8(DisplayStyle));
    verticalLayout_2->addWidget(progressBar);
    gridLayout->addLayout(verticalLayout_2, 1, 5, 1, 1);

    verticalLayout_5 = new QVBoxLayout();
    verticalLayout_5->setObjectName(QString::fromUtf8("verticalLayout_5"));
    saveBackBtn = makeButton(centralwidget, "saveBackBtn", 60, windowFont, "image: url(:/save.png);");
    verticalLayout_5->addWidget(saveBackBtn);
    numSavedEdit = makeDisplay(centralwidget, "numSavedEdit", 60);
    verticalLayout_5->addWidget(numSavedEdit);
    gridLayout->addLayout(verticalLayout_5, 1, 6, 1, 1);

    // addItem passes ownership of the spacer to the grid, so the member pointer must not be used
    // to delete it.
    leftSpacer = new QSpacerItem(15, 20, QSizePolicy::Preferred, QSizePolicy::Minimum);
    gridLayout->addItem(leftSpacer, 2, 0, 1, 1);

    // The minimum of 580 leaves room for the five columns of the live table at their least width,
    // 5 x 100 = 500.
    tableView = makeTable(centralwidget, "tableView", 580);
    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A text too wide for its cell loses its beginning, so a time stamp keeps its time of day.
    tableView->setTextElideMode(Qt::ElideLeft);
    tableView->horizontalHeader()->setDefaultSectionSize(100);
    tableView->verticalHeader()->setProperty("showSortIndicator", QVariant(false));
    // Starts at row 2, column 1 and spans two rows and three columns, so it lies under the
    // buttons, the displays and the spin box.
    gridLayout->addWidget(tableView, 2, 1, 2, 3);

    middleSpacer = new QSpacerItem(15, 228, QSizePolicy::Fixed, QSizePolicy::Minimum);
    gridLayout->addItem(middleSpacer, 2, 4, 1, 1);

    backTableView = makeTable(centralwidget, "backTableView", 320);
    backTableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two columns of 160 make up the table's minimum width of 320, which suits a view without a
    // horizontal scroll bar. This width holds until freshModel turns on sizing to contents.
    backTableView->horizontalHeader()->setDefaultSectionSize(160);
    gridLayout->addWidget(backTableView, 2, 5, 2, 2);

    rightSpacer = new QSpacerItem(15, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    gridLayout->addItem(rightSpacer, 3, 7, 1, 1);

    window->setCentralWidget(centralwidget);
    menubar = new QMenuBar(window);
    menubar->setObjectName(QString::fromUtf8("menubar"));
    // Font substitutes are registered by name, so this spelling and the family of the two menus
    // below each have their own entry in configureApplication.
    menubar->setFont(formFont(QString::fromUtf8("微软雅黑 Light"), 11));
    menu = new QMenu(menubar);
    menu->setObjectName(QString::fromUtf8("menu"));
    menu->setFont(formFont(QString::fromUtf8("Microsoft JhengHei UI Light"), 11));
    toolsMenu = new QMenu(menubar);
    toolsMenu->setObjectName(QString::fromUtf8("toolsMenu"));
    toolsMenu->setFont(formFont(QString::fromUtf8("Microsoft JhengHei UI Light"), 11));
    trendAct = new QAction(window);
    trendAct->setObjectName(QString::fromUtf8("trendAct"));
    trendAct->setFont(formFont(FormFamily, 11));
    inspectAct = new QAction(window);
    inspectAct->setObjectName(QString::fromUtf8("inspectAct"));
    inspectAct->setFont(formFont(FormFamily, 11));
    heatRunAct = new QAction(window);
    heatRunAct->setObjectName(QString::fromUtf8("heatRunAct"));
    heatRunAct->setFont(formFont(FormFamily, 11));
    window->setMenuBar(menubar);
    statusbar = new QStatusBar(window);
    statusbar->setObjectName(QString::fromUtf8("statusbar"));
    QFont statusFont = formFont(FormFamily, 11);
    // 50 is the normal weight on Qt 5's scale, so status messages are heavier than the thin text
    // of the displays.
    statusFont.setWeight(50);
    statusFont.setUnderline(false);
    statusbar->setFont(statusFont);
    statusbar->setStyleSheet(QString::fromUtf8("color: rgb(0, 170, 0);\n"));
    window->setStatusBar(statusbar);
    toolBar = new QToolBar(window);
    toolBar->setObjectName(QString::fromUtf8("toolBar"));
    toolBar->setFont(windowFont);
    toolBar->setLayoutDirection(Qt::LeftToRight);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->addToolBar(Qt::TopToolBarArea, toolBar);

    // The order of these calls is the order on screen. A menu appended to the bar afterwards, as
    // HelpMenu does, follows these two.
    menubar->addAction(menu->menuAction());
    menu->addAction(ChineseAct);
    menu->addAction(EnglishAct);
    menubar->addAction(toolsMenu->menuAction());
    toolsMenu->addAction(sessionLogAct);
    toolsMenu->addAction(logFolderAct);
    toolsMenu->addSeparator();
    toolsMenu->addAction(trendAct);
    toolsMenu->addAction(inspectAct);
    toolsMenu->addAction(heatRunAct);
    toolBar->addAction(clearAct);
    toolBar->addAction(closeAct);
    toolBar->addAction(exitAct);

    // Comes after the last object is created, since it writes through nearly all the pointers.
    retranslateForm(window);

    // Looks through the window's children for names that match its slots, so clearAct's triggered
    // signal reaches on_clearAct_triggered. The objects must exist and be named by now. Renaming
    // one without its slot still compiles, but the connection is gone.
    QMetaObject::connectSlotsByName(window);
}

// Can be called again whenever the language changes: each text is looked up anew. The Chinese
// source text is the lookup key and also what shows when no translation is found, so editing it
// detaches its translation. Texts of the displays and table headers are not touched;
// resetWindowState sets those.
void MainWindowForm::retranslateForm(QMainWindow *window)
{
    // Overwrites a title set elsewhere, such as the one from resetWindowState.
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "MainWindow"));
    clearAct->setText(QCoreApplication::translate("MainWindow", "清除"));
    clearAct->setToolTip(QCoreApplication::translate("MainWindow", "清除数据"));
    closeAct->setText(QCoreApplication::translate("MainWindow", "关闭"));
    closeAct->setToolTip(QCoreApplication::translate("MainWindow", "断开设备连接"));
    ChineseAct->setText(QCoreApplication::translate("MainWindow", "中文"));
    ChineseAct->setToolTip(QCoreApplication::translate("MainWindow", "中文界面"));
    EnglishAct->setText(QCoreApplication::translate("MainWindow", "英文"));
    EnglishAct->setToolTip(QCoreApplication::translate("MainWindow", "英文界面"));
    exitAct->setText(QCoreApplication::translate("MainWindow", "退出"));
    exitAct->setToolTip(QCoreApplication::translate("MainWindow", "退出程序"));
    readbackBtn->setText(QString());
    pushButton->setText(QString());
    // The buttons that show only an icon say what they do when the pointer rests on them.
    readbackBtn->setToolTip(QCoreApplication::translate("MainWindowButtons", "开始：连接仪器并采样"));
    // The button tips use a context of their own, "MainWindowButtons"; a translation filed under
    // "MainWindow" would not be found for them.
    pushButton->setToolTip(QCoreApplication::translate("MainWindowButtons", "停止采样"));
    saveRealBtn->setToolTip(QCoreApplication::translate("MainWindowButtons", "把实时数据表保存为 .xlsx 工作簿"));
    saveBackBtn->setToolTip(QCoreApplication::translate("MainWindowButtons", "把存储记录表保存为 .xlsx 工作簿"));
    // The suffix is display only: the spin box's value stays a plain number of milliseconds.
    spinBox->setSuffix(QCoreApplication::translate("MainWindow", "ms"));
    saveRealBtn->setText(QString());
    saveBackBtn->setText(QString());
    menu->setTitle(QCoreApplication::translate("MainWindow", "语言"));
    toolsMenu->setTitle(QCoreApplication::translate("MainWindow", "工具"));
    sessionLogAct->setText(QCoreApplication::translate("MainWindow", "保存会话记录"));
    logFolderAct->setText(QCoreApplication::translate("MainWindow", "打开记录文件夹"));
    toolBar->setWindowTitle(QCoreApplication::translate("MainWindow", "toolBar"));
    trendAct->setText(QCoreApplication::translate("MainWindow", "趋势与统计"));
    inspectAct->setText(QCoreApplication::translate("MainWindow", "检验"));
    heatRunAct->setText(QCoreApplication::translate("MainWindow", "温升"));
}
