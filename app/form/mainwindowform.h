#pragma once
// The main window's form: non-owning pointers to every action, widget, layout and
// spacer, by object name. The widgets are children of the window.

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSpacerItem;
class QSpinBox;
class QStatusBar;
class QTableView;
class QToolBar;
class QVBoxLayout;
class QWidget;

struct MainWindowForm {
    QAction *clearAct = nullptr;
    QAction *closeAct = nullptr;
    QAction *ChineseAct = nullptr;
    QAction *EnglishAct = nullptr;
    QAction *exitAct = nullptr;
    QAction *sessionLogAct = nullptr;
    QAction *logFolderAct = nullptr;
    QWidget *centralwidget = nullptr;
    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *readbackBtn = nullptr;
    QPushButton *pushButton = nullptr;
    QLineEdit *connectEdit = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QLineEdit *realEdit = nullptr;
    QLineEdit *numEdit = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QLineEdit *sampleEdit = nullptr;
    QLineEdit *modeEdit = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QSpinBox *spinBox = nullptr;
    QPushButton *saveRealBtn = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLineEdit *backEdit = nullptr;
    QProgressBar *progressBar = nullptr;
    QVBoxLayout *verticalLayout_5 = nullptr;
    QPushButton *saveBackBtn = nullptr;
    QLineEdit *numSavedEdit = nullptr;
    QSpacerItem *leftSpacer = nullptr;
    QTableView *tableView = nullptr;
    QSpacerItem *middleSpacer = nullptr;
    QTableView *backTableView = nullptr;
    QSpacerItem *rightSpacer = nullptr;
    QMenuBar *menubar = nullptr;
    QMenu *menu = nullptr;
    QMenu *toolsMenu = nullptr; // the additions beside the window: session log, ...
    QAction *trendAct = nullptr;
    QAction *heatRunAct = nullptr; // the Temperature rise window
    QAction *inspectAct = nullptr;
    QStatusBar *statusbar = nullptr;
    QToolBar *toolBar = nullptr;

    // Builds the whole widget tree on `window`, applies the texts and connects the
    // window's on_<object>_<signal> slots by name.
    void setupForm(QMainWindow *window);
    // Applies the form's own translatable texts (context "MainWindow").
    void retranslateForm(QMainWindow *window);
};
