#pragma once
// The trend window beside the main window: the live readings and the stored records
// as trends with their statistics, the limits and their verdicts, the lead zero and the
// temperature correction. Zero and correction act in this window only; the tables,
// their exports and logs keep the raw readings.
//
// A separate top-level window, not modal; closing it hides it. It remembers nothing
// between runs. The main window feeds it through the slots below.

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include "device/storedrecord.h"
#include "judgement/correction.h"
#include "judgement/limits.h"
#include "trend/trendstats.h"
#include "typed/typedvalue.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TrendControlChart;
class TrendPane;

namespace protocol {
struct ShownValue;
}

class TrendWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TrendWindow(QWidget *parent = nullptr);

    TrendPane *livePane() const { return live; }
    TrendPane *storedPane() const { return stored; }
    // The control chart of the live readings (trend/trendcontrolchart.h).
    TrendControlChart *controlChart() const { return controlChartView; }
    TrendPane *currentPane() const;
    // Shows the window, the first time to the right of `other`.
    void showBeside(QWidget *other);

    // Writes the plot of the current tab as PNG (2400 px wide, 192 dpi), or as PDF when
    // the name ends in .pdf (with its Title and Creator), headed by what it shows: the
    // tab, the date and time range, the limits, the zero, the correction, the node.
    bool saveChart(const QString &fileName);
    // The lines that head a saved chart.
    QStringList chartContext() const;
    // Where the node of the instrument in use comes from (empty text: none).
    void setInstrumentNodeSource(std::function<QString()> source) { nodeSource = std::move(source); }
    // The figures of the current tab with the limits and corrections, as text.
    QString statisticsText() const;

public slots:
    void addLiveReading(const QDateTime &time, const protocol::ShownValue &value);
    void clearLive();
    void showStoredRecords(const QVector<protocol::StoredRecord> &records);
    void clearStored();

    void takeZeroFromLastReadings();
    void saveChartAs();
    void copyStatistics();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void applyLimits();
    void applyCorrection();
    void materialChosen(int index);
    QString limitsText() const;
    QString correctionText() const;
    void tabChanged(int index);
    // Reads a typed field by the one rule for typed values (a resistance, or a
    // percentage); marks it (red frame, the reason as its tooltip) when refused, clears
    // the mark when accepted.
    typed::Value readField(QLineEdit *edit, bool percent, bool emptyAllowed);
    // Marks `edit` with `reason`, or clears its mark when `reason` is empty.
    void markField(QLineEdit *edit, const QString &reason);

    QTabWidget *tabs = nullptr;
    TrendPane *live = nullptr;
    TrendPane *stored = nullptr;

    QGroupBox *limitsBox = nullptr;
    QComboBox *limitsMode = nullptr;
    QLabel *lowLabel = nullptr;
    QLineEdit *lowEdit = nullptr;
    QLabel *highLabel = nullptr;
    QLineEdit *highEdit = nullptr;
    QLabel *nominalLabel = nullptr;
    QLineEdit *nominalEdit = nullptr;
    QLabel *percentLabel = nullptr;
    QLineEdit *percentEdit = nullptr;

    QGroupBox *zeroBox = nullptr;
    QPushButton *zeroButton = nullptr;
    QLineEdit *zeroEdit = nullptr;
    QPushButton *zeroClearButton = nullptr;

    QGroupBox *temperatureBox = nullptr;
    QLabel *materialLabel = nullptr;
    QComboBox *materialCombo = nullptr;
    QLabel *alphaLabel = nullptr;
    QDoubleSpinBox *alphaSpin = nullptr;
    QLabel *alphaAtLabel = nullptr;
    QDoubleSpinBox *alphaAtSpin = nullptr; // the temperature alpha is stated at
    QLabel *kLabel = nullptr;              // the conductor's k the referral uses
    QLabel *temperatureLabel = nullptr;
    QDoubleSpinBox *temperatureSpin = nullptr;
    QLabel *referenceLabel = nullptr;
    QDoubleSpinBox *referenceSpin = nullptr;

    QCheckBox *logAxisCheck = nullptr;
    QCheckBox *controlChartCheck = nullptr;
    TrendControlChart *controlChartView = nullptr;
    QPushButton *saveChartButton = nullptr;
    QPushButton *copyButton = nullptr;
    QLabel *noteLabel = nullptr;

    // The temperature correction is the window's; the lead zero belongs to its tab (0 live,
    // 1 stored), with the text it was typed or taken as.
    judgement::Correction correction;
    double zeroOhms[2] = {0, 0};
    QString zeroTexts[2];
    judgement::Limits limits;
    bool placed = false;
    std::function<QString()> nodeSource;
};
