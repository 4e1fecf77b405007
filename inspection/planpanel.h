#pragma once
// The test plan part of the inspection window: the plan to test parts under
// (planCombo: "No plan" and every plan of the plans folder by name), the plan's points
// with their limits and state (pointsView), the point to touch now named large
// ("Touch J2 — 2 of 12"), the temperature of the parts (temperatureEdit, shown for a
// plan that corrects for it), and the buttons that capture the last point again
// (redoPointBtn) or end the part INCOMPLETE (abortPartBtn). It drives a part sequence
// (plan/partsequence.h); the window feeds it the scans and captures and shows what it
// gives. With "No plan" the panel is idle and the window works as without it.

#include "plan/partsequence.h"

#include <QWidget>

#include <algorithm>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// A limit or zero with the prefix that suits it and at most six significant digits
// ("11.9mΩ", "11.858mΩ"); empty for no zero.
QString limitText(double ohms);

class PlanPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PlanPanel(QWidget *parent = nullptr);

    // Reads every plan of `folder`; the plans that cannot be used are listed with their
    // reasons. The choice stays on the same file when it is still there.
    void loadPlans(const QString &folder);
    // The file of the chosen plan; empty for "No plan".
    QString chosenFile() const;
    void choose(const QString &file);

    bool hasPlan() const { return bool(sequence); }
    const plans::TestPlan *plan() const { return sequence ? &sequence->plan() : nullptr; }
    bool partOpen() const { return sequence && sequence->isOpen(); }
    // The point to touch now: the open part's, or the first before a part; -1 without
    // a plan.
    int currentPoint() const { return sequence ? std::max(0, sequence->currentIndex()) : -1; }

    struct Scan {
        bool started = false;
        QString refused;                          // why the part was not started
        std::optional<plans::PartResult> ended;   // the part that was open
    };
    // A scanned id: chooses the one plan whose pattern it matches, then starts the part
    // under the chosen plan (nothing without one).
    Scan scan(const QString &id);
    // A capture of the open part's current point.
    std::optional<plans::PartSequence::Step> capture(const inspection::Capture &capture);
    std::optional<plans::PartResult> abortPart();

    // The point to touch, as the window's status line says it ("Touch J2 — 2 of 12").
    QString touchText() const;

    // The temperature as typed (°C), for the window to remember.
    QString temperatureText() const;
    void setTemperatureText(const QString &text);

signals:
    void planChosen();
    // The buttons: the last point is to be captured again, and the window rearms its
    // capture (redo); the window is to end the part (abort).
    void redoRequested();
    void abortRequested();
    // The temperature was typed (the field left, or Return).
    void temperatureEdited();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void planIndexChanged(int index);
    void showPoints();

    QLabel *planLabel = nullptr;
    QComboBox *planCombo = nullptr;
    QLabel *planErrorsLabel = nullptr;
    QLabel *temperatureLabel = nullptr;
    QLineEdit *temperatureEdit = nullptr;
    QLabel *touchLabel = nullptr;
    QTableView *pointsView = nullptr;
    QStandardItemModel *points = nullptr;
    QPushButton *redoButton = nullptr;
    QPushButton *abortButton = nullptr;

    std::vector<plans::TestPlan> available;
    // The reasons are worded when a plan is read: after a language change the folder's
    // refused plans are read again for them (the usable ones stay as they are).
    void readProblems();
    QString plansFolder;
    QStringList problems;
    std::unique_ptr<plans::PartSequence> sequence;
};
