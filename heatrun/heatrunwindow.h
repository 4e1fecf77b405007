#pragma once
// The Temperature rise window beside the main window (Tools → Temperature rise): the
// heat run of a motor or transformer winding by resistance. The operator types the cold
// data (R1 at θ1, the coolant temperature θa at the end of the test, the conductor),
// marks the switch-off with a button (or how many seconds ago it was), and the live
// readings that come after it are plotted against the seconds since switch-off with the
// fitted cooling curve extrapolated to t = 0; R2 and Δθ follow every reading. The
// readings and the result are saved as a heat-run file (the one `heatrun --from` reads)
// with the result beside it as JSON, and the page of the report is made as a PDF.
//
// The figures all come from windings::analyseHeatRun; nothing here computes them. A
// separate top-level window, not modal; closing it hides it; it remembers nothing
// between runs.

#include "device/shownvalue.h"
#include "windings/conductor.h"
#include "windings/heatrun.h"

#include <QDateTime>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QComboBox;
class QCustomPlot;
class QCPGraph;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class HeatRunWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HeatRunWindow(QWidget *parent = nullptr);

    // Shows the window, the first time to the right of `other`.
    void showBeside(QWidget *other);

    // The cold data as typed, and whether every field is accepted.
    windings::HeatRunInput input() const { return current; }
    const windings::HeatRunResult &result() const { return analysis; }
    bool inputAccepted() const { return accepted; }
    // The switch-off as marked (invalid: not marked yet).
    QDateTime switchOff() const { return switchOffTime; }

    // Writes the readings (heat-run file) to `csvPath` and the inputs and result as JSON
    // to `csvPath` with ".json" in place of its suffix. False with `error` said.
    bool saveReadings(const QString &csvPath, QString &error);
    // Writes the report page to `pdfPath`. False with `error` said.
    bool savePdf(const QString &pdfPath, QString &error);
    // What the instrument is, for the report (from the main window).
    void setInstrument(const QString &text) { instrument = text; }
    void markSimulated() { simulated = true; }

public slots:
    // A live reading from the main window's table (its text as the table shows it);
    // taken once switch-off is marked.
    void addLiveReading(const QDateTime &time, const QString &text, const protocol::ShownValue &value);
    // Switch-off at `time`: the readings so far are dropped, the run starts.
    void markSwitchOff(const QDateTime &time);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void readInputs();
    void analyse();
    void replot();
    void showResult();
    void saveAs();
    void pdfAs();
    void markField(QLineEdit *edit, const QString &reason);

    QGroupBox *coldBox = nullptr;
    QLabel *coldLabel = nullptr;
    QLineEdit *coldEdit = nullptr;
    QLabel *coldTemperatureLabel = nullptr;
    QLineEdit *coldTemperatureEdit = nullptr;
    QLabel *ambientLabel = nullptr;
    QLineEdit *ambientEdit = nullptr;
    QLabel *materialLabel = nullptr;
    QComboBox *materialCombo = nullptr;
    QLabel *kLabel = nullptr;
    QLineEdit *kEdit = nullptr;
    QLabel *ratedLabel = nullptr;
    QLineEdit *ratedEdit = nullptr;
    QLabel *dropLabel = nullptr;
    QSpinBox *dropSpin = nullptr;

    QGroupBox *runBox = nullptr;
    QLabel *elapsedLabel = nullptr;
    QSpinBox *elapsedSpin = nullptr;
    QPushButton *switchOffButton = nullptr;
    QLabel *runLabel = nullptr;

    QCustomPlot *plot = nullptr;
    QCPGraph *usedGraph = nullptr;
    QCPGraph *droppedGraph = nullptr;
    QCPGraph *fitGraph = nullptr;
    QCPGraph *r2Graph = nullptr;

    QLabel *r2Label = nullptr;
    QLabel *riseLabel = nullptr;
    QLabel *resultLabel = nullptr;
    QLabel *delayLabel = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *pdfButton = nullptr;

    windings::HeatRunInput current;
    windings::Conductor conductor = windings::Conductor::Copper;
    bool accepted = false;
    windings::HeatRunResult analysis;
    QDateTime switchOffTime;
    // The readings as shown, beside the seconds and ohms in `current.readings`.
    QStringList readingTexts;
    QVector<QDateTime> readingTimes;
    QString instrument;
    bool simulated = false;
    bool placed = false;
};
