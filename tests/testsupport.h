#pragma once
// Helpers for tests that drive the real window against the simulated instrument, the
// CSV reader of the tests that read the program's CSV files, and the runner of the tests
// that start the programs.

#include "app/application.h"
#include "base/csvrecord.h"
#include "app/mainwindow.h"
#include "publish/publishmessage.h"
#include "sim/siminstrument.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testsupport {

// The four looks of the start and stop buttons, exactly as the window must set them;
// written out here, not taken from the program's own constants.
const QString StartIdleStyle = QStringLiteral("QPushButton{image: url(:/start.png);}");
const QString StartActiveStyle =
    QStringLiteral("QPushButton{image: url(:/start.png); background-color: rgb(0, 255, 0);}");
const QString StopIdleStyle = QStringLiteral("QPushButton{ image: url(:/stop.png); }");
const QString StopActiveStyle =
    QStringLiteral("QPushButton{ image: url(:/stop.png); background-color: rgb(0, 255, 0); }");

// CSV as RFC 4180 reads it: fields split at commas outside quotes, "" inside quotes is
// one quote, every record ended by '\n'. A last line without its '\n' is kept as a
// record but makes the data incomplete; a stray quote or carriage return outside
// quotes, or a quote left open, is an error.
struct Csv {
    QList<QStringList> rows; // the header first
    bool complete = true;    // the data end with a line end (or are empty)
    QString error;           // why the data are not well formed; empty when they are
    bool wellFormed() const { return complete && error.isEmpty(); }
};

inline Csv parseCsv(const QByteArray &bytes)
{
    Csv csv;
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        csv.complete = false;
        csv.error = QStringLiteral("the last line is not whole: ") + QString::fromUtf8(bytes.mid(bytes.lastIndexOf('\n') + 1));
    }
    // The grammar of one record, its '\n' aside: fields either plain (no quote, comma,
    // carriage return or line feed) or quoted, with "" for a quote inside.
    static const QRegularExpression record(QStringLiteral(
            "^(?:[^\",\r\n]*|\"(?:[^\"]|\"\")*\")(?:,(?:[^\",\r\n]*|\"(?:[^\"]|\"\")*\"))*$"));
    // Records end at a line feed outside quotes (every quote, doubled or not, flips it).
    bool quoted = false;
    int start = 0;
    for (int i = 0; i <= bytes.size(); ++i) {
        const bool last = i == bytes.size();
        if (!last && bytes.at(i) == '"')
            quoted = !quoted;
        if (last ? start >= bytes.size() : bytes.at(i) != '\n' || quoted)
            continue;
        const QByteArray text = bytes.mid(start, i - start);
        start = i + 1;
        // The fields as the program itself reads a record back.
        QStringList fields;
        const bool split = csv::splitCsvRecord(text, fields, MaxJournalColumns);
        const int line = csv.rows.size() + 1;
        if (csv.error.isEmpty() && !record.match(QString::fromUtf8(text)).hasMatch())
            csv.error = text.count('"') % 2 == 0 ? QStringLiteral("stray character in line %1").arg(line)
                                                 : QStringLiteral("a quoted field is not closed");
        else if (csv.error.isEmpty() && !split)
            csv.error = QStringLiteral("more than %1 fields in line %2").arg(MaxJournalColumns).arg(line);
        csv.rows << fields;
    }
    return csv;
}

// Once per test program, after QTEST_MAIN's application object exists. The process
// already has folders of its own for settings, plans, sessions, results and the node
// locks (tests/testenvironment.cpp, linked into every test program, sets them before
// main, whatever the environment said).
inline void configureOnce()
{
    static bool done = false;
    if (!done) {
        configureApplication(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        done = true;
    }
}

// Answers the modal dialogs (message boxes, the save dialog) that the window opens
// while a test drives it, and remembers what they said. Polls from the event loop,
// which the dialogs' own nested loops keep running.
class ModalAnswerer : public QObject
{
public:
    struct Seen {
        QString className;
        QString title;
        QString text;
        QStringList buttons; // a message box's, in its order
    };

    // Decides for one dialog; the default presses the message box's escape/default
    // button or rejects anything else.
    std::function<void(QWidget *)> answer;
    QList<Seen> seen;

    ModalAnswerer()
    {
        connect(&timer, &QTimer::timeout, this, &ModalAnswerer::poll);
        timer.start(10);
    }

    static void pressButton(QMessageBox *box, QMessageBox::StandardButton which)
    {
        if (QAbstractButton *b = box->button(which))
            b->click();
        else
            box->reject();
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == last)
            return;
        last = modal;
        Seen s;
        s.className = QString::fromLatin1(modal->metaObject()->className());
        s.title = modal->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            s.text = box->text();
            for (QAbstractButton *button : box->buttons())
                s.buttons << button->text();
        }
        seen.append(s);
        QPointer<QWidget> target(modal);
        // Answer from a fresh event-loop pass, after the dialog has finished showing.
        QTimer::singleShot(0, this, [this, target] {
            if (!target)
                return;
            if (answer) {
                answer(target);
            } else if (auto *box = qobject_cast<QMessageBox *>(target.data())) {
                box->done(box->defaultButton() ? box->standardButton(box->defaultButton())
                                               : QMessageBox::Ok);
            } else if (auto *dialog = qobject_cast<QDialog *>(target.data())) {
                dialog->reject();
            }
            last = nullptr;
        });
    }

    QTimer timer;
    QPointer<QWidget> last;
};

template <typename T>
T *widget(MainWindow &window, const char *name)
{
    T *w = window.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget named %s", name);
    return w;
}

// A program run to its end: how it ended and what it wrote.
struct Run {
    int exitCode = -1;   // -1 when it crashed
    bool crashed = true; // killed by a signal, crashed, never started or killed after the patience
    QByteArray out;
    QByteArray err;
};

// Waits up to patienceMs for a started `process` to end (then kills it) and takes what
// it wrote.
inline Run finishedRun(QProcess &process, int patienceMs = 60000)
{
    const bool ended = process.waitForFinished(patienceMs) || process.state() == QProcess::NotRunning;
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    Run run;
    run.crashed = !ended || process.exitStatus() != QProcess::NormalExit;
    run.exitCode = run.crashed ? -1 : process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs `program` with `arguments` in `environment`, its standard input closed.
inline Run runProgram(const QString &program, const QStringList &arguments,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                      int patienceMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return Run();
    process.closeWriteChannel();
    return finishedRun(process, patienceMs);
}

inline QStandardItemModel *tableModel(MainWindow &window, const char *viewName)
{
    return qobject_cast<QStandardItemModel *>(widget<QTableView>(window, viewName)->model());
}

// Column `column` of every row, as shown.
inline QStringList columnTexts(QStandardItemModel *model, int column)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        texts << model->index(r, column).data().toString();
    return texts;
}

// The whole file; empty when it cannot be opened.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
