#pragma once
// The inspection window beside the main window: an operator scans a part's id, touches
// it with the probes, and the reading is captured by the capture rule
// (inspection/capturerule.h), judged against the limits, written to the results file
// and listed, with the verdict shown large. One action per part: the scan.
//
// This class builds the form and shows state; what it decides and writes (the checks of
// the typed fields, the capture, the plan's part sequence, the results file, the stored
// settings) is its controller's, inspection/inspectioncontroller.h. The verdict panel
// and the tally are in inspection/verdictpanel.h, the list of results in
// inspection/inspectiontable.h, the test plan part in inspection/planpanel.h.
//
// A separate top-level window, not modal; closing it hides it. It samples nothing
// itself: the main window feeds it the live readings its table receives
// (addLiveReading) and tells it whether sampling runs (setSampling). A reading is
// captured only while a part id is set, so a hidden window captures only when the user
// left a part armed. After a result the id field is emptied and focused for the next
// scan.

#include "inspection/inspectioncontroller.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class AlarmBanner;
class InspectionTable;
class PlanPanel;
class ScanCatcher;
class QAction;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStandardItemModel;
class SpcPanel;
class TallyBox;
class VerdictPanel;

namespace protocol {
struct ShownValue;
}

class InspectionWindow : public QWidget
{
    Q_OBJECT

public:
    // Results files go to `resultsFolder` (inspection::defaultResultsFolder() in the
    // program).
    explicit InspectionWindow(const QString &resultsFolder, QWidget *parent = nullptr);

    // Shows the window, the first time to the right of `other`.
    void showBeside(QWidget *other);

    // The part armed now; empty when none.
    QString currentPart() const { return controller->part(); }
    // The results file of this run; empty before the first result.
    QString resultsFilePath() const { return controller->results().filePath(); }
    QStandardItemModel *resultsModel() const;
    // The control charts and their alarms (inspection/spcpanel.h).
    SpcPanel *controlCharts() const { return spcPanel; }

public slots:
    void addLiveReading(const QDateTime &time, const protocol::ShownValue &value);
    void setSampling(bool running);
    // The live readings start over (the table was emptied: clear, disconnect, language
    // switch, arrival): the readings so far no longer follow on from the next, so the
    // window of readings is emptied and a contact in progress starts again.
    void restartReadings();
    // The instrument the readings come from as records name it
    // (device/instrumentidentity.h), for the record.
    void setInstrument(const QString &identity);
    // The readings come from the simulated instrument: the window carries the same mark
    // as the main window.
    void markSimulated();

    // Holds the next part for `why` (shown in the status line), or lets it come (empty).
    // A part scanned meanwhile waits with its id in the field and is armed when the hold
    // ends (a plan's part still open meanwhile goes on, and ends then as on any scan).
    void holdNextPart(const QString &why);

    void copySelection();
    void saveResultsAs();
    // reportAct: the PDF report of this run's results file, in the window's language.
    void reportResults();

signals:
    // A row was written to the results file (or its write failed) and listed: a single
    // result's, or under a test plan a point capture's or a part's (kind Part), with
    // the verdict the window gave it (a point's after its zero and temperature
    // correction), numbered and timed as the list shows it.
    void resultRecorded(const results::Row &row);
    // That result's row is on disk at the end of `file` (whose header is `header`): for
    // those who pass it on (the broker), with the file as their journal.
    void resultWritten(const QString &file, const QByteArray &header, const QByteArray &line);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void armPart();
    void lockOperator(bool locked);
    void changeOperator();
    // The typed limits, accuracy and rule, record fields and capture settings passed to
    // the controller; a refused field is marked.
    void applyLimits();
    void applyDecision();
    // Marks the id, point and operator fields that are not printable text.
    void checkRecordFields();
    void applySettings();
    void updateStatus();
    void updateFileLabel();
    // The operator, the limits, the capture settings, the plan chosen and the temperature
    // typed for it, remembered from one start to the next.
    void loadSettings();
    void saveSettings();
    // What the controller recorded, shown: a single result, a plan's point, a part ended.
    void showSingle(const results::Row &row, const QString &dut);
    void showPoint(const plans::PointResult &point, bool partEnds);
    void showPartEnded(const plans::PartResult &ended, InspectionController::PartEnd why);
    // Under a plan the manual point, limit and capture fields are disabled, not
    // validated, and show the plan's values for the point to touch; the manual values
    // come back (and are validated again) when the plan is put away.
    void showPlanFields();

    InspectionController *controller = nullptr;
    QLabel *dutLabel = nullptr;
    QLineEdit *dutEdit = nullptr;
    QLabel *pointLabel = nullptr;
    QLineEdit *pointEdit = nullptr;
    QLabel *operatorLabel = nullptr;
    QLineEdit *operatorEdit = nullptr;
    // Locked once a part has started under the operator; unlocked by this button, after
    // a confirmation.
    QPushButton *changeOperatorButton = nullptr;
    QLabel *lotLabel = nullptr;
    QLineEdit *lotEdit = nullptr; // the lot or work order, remembered, written in every row
    ScanCatcher *scanCatcher = nullptr;

    QGroupBox *limitsBox = nullptr;
    QLabel *lowLabel = nullptr;
    QLineEdit *lowEdit = nullptr;
    QLabel *highLabel = nullptr;
    QLineEdit *highEdit = nullptr;

    // How a result is judged without a plan: the instrument's accuracy and the decision rule.
    QGroupBox *decisionBox = nullptr;
    QLabel *accuracyLabel = nullptr;
    QLineEdit *accuracyEdit = nullptr;
    QLabel *decisionLabel = nullptr;
    QComboBox *decisionCombo = nullptr;

    QGroupBox *ruleBox = nullptr;
    QLabel *countLabel = nullptr;
    QSpinBox *countSpin = nullptr;
    QLabel *tolLabel = nullptr;
    QDoubleSpinBox *tolSpin = nullptr;
    QLabel *timeoutLabel = nullptr;
    QDoubleSpinBox *timeoutSpin = nullptr;
    QLabel *ruleLabel = nullptr;

    PlanPanel *planPanel = nullptr;
    AlarmBanner *alarmBanner = nullptr;
    SpcPanel *spcPanel = nullptr;
    VerdictPanel *verdictPanel = nullptr;
    TallyBox *tallyBox = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *fileLabel = nullptr;

    InspectionTable *table = nullptr;
    QPushButton *copyButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *reportButton = nullptr;
    QAction *reportAct = nullptr;

    bool panelHoldsPoint = false; // the panel shows the open part's last point verdict
    bool placed = false;
    QString planNotice; // the part a new scan ended, said until the next capture
    struct ManualFields {
        QString point, low, high;
        int samples = 0;
        double spreadPercent = 0, timeoutSeconds = 0;
    };
    std::optional<ManualFields> manual; // held while a plan shows its values in their fields
};
