/*
 * Shows resistance readings as trends in two tabs, live readings over time and stored records by
 * number, with limits, a lead zero and a temperature correction that the user sets below them.
 * Readings go straight to the panes, and live ones with a value also to the control chart. Edits
 * in the limit fields run through applyLimits, edits of zero, material or temperature through
 * applyCorrection, and these two hand the result to both panes. Limits and temperature settings
 * are shared by the tabs, while each tab keeps its own zero. The saved chart and the copied
 * statistics describe the tab in view, built from the same settings texts.
 */
#include "trend/trendwindow.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "judgement/correction.h"
#include "trend/trendcontrolchart.h"
#include "trend/trendpane.h"
#include "widgets/besidewindow.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These values are the positions of the combo box items, so they must follow the order in which
// the constructor adds the items and retranslate() names them. A new entry needs a matching item
// in both places.
enum LimitsModeIndex { LimitsOff = 0, LimitsLowHigh = 1, LimitsNominal = 2 };
enum MaterialIndex { Copper = 0, Aluminium = 1, Custom = 2 };

// The edit belongs to `parent`, which deletes it. The placeholder is only a sample of the
// notation: an untouched field still reads as empty text.
QLineEdit *valueEdit(QWidget *parent, const char *name, const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    edit->setMinimumWidth(90);
    return edit;
}

// Conductor, reference and α temperatures all come from here and so start equal, at 20 °C, with
// the same range and one decimal.
QDoubleSpinBox *temperatureBoxSpin(QWidget *parent, const char *name)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(judgement::LowestCelsius, judgement::HighestCelsius);
    spin->setDecimals(1);
    spin->setSingleStep(0.5);
    spin->setValue(20.0);
    return spin;
}

} // namespace

TrendWindow::TrendWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("trendWindow"));
    resize(1040, 680);
    auto *layout = new QVBoxLayout(this);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("trendTabs"));
    // The order of the two addTab() calls fixes the index used throughout: 0 is live, 1 is stored,
    // also in zeroOhms and zeroTexts.
    live = new TrendPane(TrendPane::Abscissa::Time, QString(), tabs);
    live->setObjectName(QStringLiteral("livePane"));
    stored = new TrendPane(TrendPane::Abscissa::RecordNumber, QStringLiteral("stored"), tabs);
    stored->setObjectName(QStringLiteral("storedPane"));
    tabs->addTab(live, QString());
    tabs->addTab(stored, QString());
    layout->addWidget(tabs, 1);
    // The control chart of the live readings, below the trends when asked for.
    controlChartView = new TrendControlChart(this);
    // Hidden to match the unticked check box that toggles it. It collects readings while hidden,
    // so ticking the box later shows the series so far and not an empty chart.
    controlChartView->hide();
    layout->addWidget(controlChartView);

    auto *controls = new QHBoxLayout;
    // Limits: low and high, or nominal ± percent.
    limitsBox = new QGroupBox(this);
    auto *limitsGrid = new QGridLayout(limitsBox);
    limitsMode = new QComboBox(limitsBox);
    limitsMode->setObjectName(QStringLiteral("limitsMode"));
    // Three empty items hold the places of LimitsModeIndex; setItemText() in retranslate() can
    // only name items that exist.
    limitsMode->addItems({QString(), QString(), QString()});
    limitsGrid->addWidget(limitsMode, 0, 0, 1, 4);
    lowLabel = new QLabel(limitsBox);
    lowEdit = valueEdit(limitsBox, "lowEdit", QStringLiteral("9.9mΩ"));
    highLabel = new QLabel(limitsBox);
    highEdit = valueEdit(limitsBox, "highEdit", QStringLiteral("10.1mΩ"));
    nominalLabel = new QLabel(limitsBox);
    nominalEdit = valueEdit(limitsBox, "nominalEdit", QStringLiteral("10mΩ"));
    percentLabel = new QLabel(limitsBox);
    percentEdit = valueEdit(limitsBox, "percentEdit", QStringLiteral("1"));
    limitsGrid->addWidget(lowLabel, 1, 0);
    limitsGrid->addWidget(lowEdit, 1, 1);
    limitsGrid->addWidget(highLabel, 1, 2);
    limitsGrid->addWidget(highEdit, 1, 3);
    limitsGrid->addWidget(nominalLabel, 2, 0);
    limitsGrid->addWidget(nominalEdit, 2, 1);
    limitsGrid->addWidget(percentLabel, 2, 2);
    limitsGrid->addWidget(percentEdit, 2, 3);
    controls->addWidget(limitsBox);

    // Lead zero.
    zeroBox = new QGroupBox(this);
    auto *zeroGrid = new QGridLayout(zeroBox);
    zeroButton = new QPushButton(zeroBox);
    zeroButton->setObjectName(QStringLiteral("zeroBtn"));
    zeroEdit = valueEdit(zeroBox, "zeroEdit", QStringLiteral("0"));
    zeroClearButton = new QPushButton(zeroBox);
    zeroClearButton->setObjectName(QStringLiteral("zeroClearBtn"));
    zeroGrid->addWidget(zeroButton, 0, 0);
    zeroGrid->addWidget(zeroEdit, 0, 1);
    zeroGrid->addWidget(zeroClearButton, 1, 0, 1, 2);
    controls->addWidget(zeroBox);

    // Temperature correction.
    temperatureBox = new QGroupBox(this);
    temperatureBox->setObjectName(QStringLiteral("temperatureBox"));
    // Qt disables the children of an unchecked group box, so material, α and temperatures can be
    // edited only while the correction is on.
    temperatureBox->setCheckable(true);
    temperatureBox->setChecked(false);
    auto *temperatureGrid = new QGridLayout(temperatureBox);
    materialLabel = new QLabel(temperatureBox);
    materialCombo = new QComboBox(temperatureBox);
    materialCombo->setObjectName(QStringLiteral("materialCombo"));
    materialCombo->addItems({QString(), QString(), QString()});
    alphaLabel = new QLabel(temperatureBox);
    alphaSpin = new QDoubleSpinBox(temperatureBox);
    alphaSpin->setObjectName(QStringLiteral("alphaSpin"));
    // The decimals come before the value: a spin box rounds what it is given to its decimals, and
    // with the default of two a coefficient such as 0.00393 would become 0.00.
    alphaSpin->setDecimals(5);
    alphaSpin->setRange(-0.01, 0.05);
    alphaSpin->setSingleStep(0.0001);
    alphaSpin->setValue(judgement::CopperAlpha);
    temperatureLabel = new QLabel(temperatureBox);
    temperatureSpin = temperatureBoxSpin(temperatureBox, "temperatureSpin");
    referenceLabel = new QLabel(temperatureBox);
    referenceSpin = temperatureBoxSpin(temperatureBox, "referenceSpin");
    // The temperature α is stated at (20 °C for the materials), and the conductor's k
    // the referral uses: k = 1/α - that temperature.
    alphaAtLabel = new QLabel(temperatureBox);
    alphaAtSpin = temperatureBoxSpin(temperatureBox, "alphaAtSpin");
    kLabel = new QLabel(temperatureBox);
    kLabel->setObjectName(QStringLiteral("referralKLabel"));
    temperatureGrid->addWidget(materialLabel, 0, 0);
    temperatureGrid->addWidget(materialCombo, 0, 1);
    temperatureGrid->addWidget(alphaLabel, 0, 2);
    temperatureGrid->addWidget(alphaSpin, 0, 3);
    temperatureGrid->addWidget(temperatureLabel, 1, 0);
    temperatureGrid->addWidget(temperatureSpin, 1, 1);
    temperatureGrid->addWidget(referenceLabel, 1, 2);
    temperatureGrid->addWidget(referenceSpin, 1, 3);
    temperatureGrid->addWidget(alphaAtLabel, 0, 4);
    temperatureGrid->addWidget(alphaAtSpin, 0, 5);
    temperatureGrid->addWidget(kLabel, 1, 4, 1, 2);
    controls->addWidget(temperatureBox, 1);
    layout->addLayout(controls);

    auto *actions = new QHBoxLayout;
    noteLabel = new QLabel(this);
    noteLabel->setWordWrap(true);
    actions->addWidget(noteLabel, 1);
    logAxisCheck = new QCheckBox(this);
    logAxisCheck->setObjectName(QStringLiteral("logAxisCheck"));
    actions->addWidget(logAxisCheck);
    controlChartCheck = new QCheckBox(this);
    controlChartCheck->setObjectName(QStringLiteral("controlChartCheck"));
    actions->addWidget(controlChartCheck);
    connect(controlChartCheck, &QCheckBox::toggled, controlChartView, &QWidget::setVisible);
    saveChartButton = new QPushButton(this);
    saveChartButton->setObjectName(QStringLiteral("saveChartBtn"));
    copyButton = new QPushButton(this);
    copyButton->setObjectName(QStringLiteral("copyStatsBtn"));
    actions->addWidget(saveChartButton);
    actions->addWidget(copyButton);
    layout->addLayout(actions);

    // Connected only now, when all widgets exist: adding the first tab already emits
    // currentChanged, and tabChanged() uses the zero field, which is created after the tabs.
    connect(tabs, &QTabWidget::currentChanged, this, &TrendWindow::tabChanged);
    connect(limitsMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TrendWindow::applyLimits);
    // editingFinished comes on Return or when the field loses focus, so a half-typed number is not
    // judged at each keystroke.
    for (QLineEdit *edit : {lowEdit, highEdit, nominalEdit, percentEdit})
        connect(edit, &QLineEdit::editingFinished, this, &TrendWindow::applyLimits);
    connect(zeroButton, &QPushButton::clicked, this, &TrendWindow::takeZeroFromLastReadings);
    connect(zeroEdit, &QLineEdit::editingFinished, this, &TrendWindow::applyCorrection);
    // Clearing the field in code does not emit editingFinished, so the correction has to be
    // applied by hand.
    connect(zeroClearButton, &QPushButton::clicked, this, [this] {
        zeroEdit->clear();
        applyCorrection();
    });
    connect(temperatureBox, &QGroupBox::toggled, this, &TrendWindow::applyCorrection);
    // `activated` reports only a choice made by the user. The switches to Custom below use
    // setCurrentIndex(), which does not emit it, so they do not run materialChosen().
    connect(materialCombo, QOverload<int>::of(&QComboBox::activated), this, &TrendWindow::materialChosen);
    // An α edited away from the chosen material's value turns the material into Custom. The
    // comparison is exact: a material's constant must survive rounding to the box's five decimals,
    // or choosing that material would at once switch to Custom.
    connect(alphaSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double alpha) {
        if (materialCombo->currentIndex() == Copper && alpha != judgement::CopperAlpha)
            materialCombo->setCurrentIndex(Custom);
        else if (materialCombo->currentIndex() == Aluminium && alpha != judgement::AluminiumAlpha)
            materialCombo->setCurrentIndex(Custom);
        applyCorrection();
    });
    connect(alphaAtSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double at) {
        // The materials' coefficients are stated at 20 °C.
        if (materialCombo->currentIndex() != Custom && at != 20)
            materialCombo->setCurrentIndex(Custom);
        applyCorrection();
    });
    for (QDoubleSpinBox *spin : {temperatureSpin, referenceSpin})
        connect(spin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TrendWindow::applyCorrection);
    connect(logAxisCheck, &QCheckBox::toggled, this, [this](bool on) {
        live->setLogarithmic(on);
        stored->setLogarithmic(on);
    });
    connect(saveChartButton, &QPushButton::clicked, this, &TrendWindow::saveChartAs);
    connect(copyButton, &QPushButton::clicked, this, &TrendWindow::copyStatistics);

    // Fills in the texts left empty above, so it must come after the last widget is created.
    retranslate();
    // The mode was already 0 before its signal was connected, so this first call is what disables
    // the four limit fields and gives both panes their initial limits.
    applyLimits();
}

// Runs once at construction and again at each language change. It sets texts only, so the chosen
// mode and material, typed fields and spin box values stay as they are. A widget with visible text
// added to the constructor needs its line here too.
void TrendWindow::retranslate()
{
    setWindowTitle(tr("趋势与统计"));
    tabs->setTabText(0, tr("实时数据"));
    tabs->setTabText(1, tr("本地数据"));
    limitsBox->setTitle(tr("限值"));
    limitsMode->setItemText(LimitsOff, tr("不判定"));
    limitsMode->setItemText(LimitsLowHigh, tr("下限和上限"));
    limitsMode->setItemText(LimitsNominal, tr("标称值 ± 百分比"));
    lowLabel->setText(tr("下限"));
    highLabel->setText(tr("上限"));
    nominalLabel->setText(tr("标称值"));
    percentLabel->setText(tr("± %"));
    zeroBox->setTitle(tr("引线归零"));
    zeroButton->setText(tr("归零"));
    zeroButton->setToolTip(tr("取最近 10 个读数的平均值作为零点"));
    zeroClearButton->setText(tr("取消归零"));
    temperatureBox->setTitle(tr("温度修正"));
    materialLabel->setText(tr("材料"));
    materialCombo->setItemText(Copper, tr("铜"));
    materialCombo->setItemText(Aluminium, tr("铝"));
    materialCombo->setItemText(Custom, tr("自定义"));
    alphaLabel->setText(tr("α"));
    alphaSpin->setSuffix(tr(" /°C"));
    temperatureLabel->setText(tr("导体温度"));
    referenceLabel->setText(tr("参考温度"));
    alphaAtLabel->setText(tr("α 对应温度"));
    alphaAtSpin->setSuffix(tr(" °C"));
    alphaAtSpin->setToolTip(tr("α 所对应的温度（铜、铝的 α 为 20 °C 时的值）；k = 1/α − 该温度"));
    temperatureSpin->setSuffix(tr(" °C"));
    referenceSpin->setSuffix(tr(" °C"));
    logAxisCheck->setText(tr("对数坐标"));
    controlChartCheck->setText(tr("控制图"));
    controlChartCheck->setToolTip(tr("实时读数的单值-移动极差控制图：控制限取自前 25 个读数"));
    controlChartView->retranslate();
    logAxisCheck->setToolTip(tr("电阻轴按对数刻度，适合跨越几个数量级的读数"));
    saveChartButton->setText(tr("保存图表…"));
    copyButton->setText(tr("复制统计"));
    noteLabel->setText(tr("归零和温度修正只作用于本窗口；表格、导出和记录保留原始读数。"));
}

void TrendWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The pane that statistics, saved charts and the zero button work on. An index other than 1 counts
// as live, the same test that picks the slot in zeroOhms and zeroTexts.
TrendPane *TrendWindow::currentPane() const
{
    return tabs->currentIndex() == 1 ? stored : live;
}

// The leading :: in the call is needed: without it the name would find this member, which hides
// the free function.
void TrendWindow::showBeside(QWidget *other)
{
    ::showBeside(this, other, placed, BesideHeight::MatchOther);
}

void TrendWindow::addLiveReading(const QDateTime &time, const protocol::ShownValue &value)
{
    // The abscissa is epoch seconds with the milliseconds as a fraction. A double holds this
    // finely enough that chartContext() gets the same millisecond back by rounding: 1700000000123
    // ms becomes 1700000000.123 and returns as 1700000000123.
    live->addReading(double(time.toMSecsSinceEpoch()) / 1000.0, value);
    // An overload or invalid reading has no resistance to plot on the control chart; the pane
    // above is given it all the same.
    if (value.valid && !value.overload)
        controlChartView->addReading(protocol::ohmsValue(value));
}

// Empties the readings only. Limits, zero and temperature settings stay and apply to the readings
// that follow.
void TrendWindow::clearLive()
{
    live->clear();
    controlChartView->clear();
}

// Replaces what the tab showed, not adding to it. The number on the axis is the record's position
// in `records` counted from 1, and chartContext() prints the same numbers.
void TrendWindow::showStoredRecords(const QVector<protocol::StoredRecord> &records)
{
    stored->clear();
    for (int i = 0; i < records.size(); ++i)
        stored->addReading(i + 1, records.at(i).value);
}

void TrendWindow::clearStored()
{
    stored->clear();
}

// Works out the limits from the mode and its two fields, marks refused fields, and gives the
// result to both panes. It reads all the fields anew on each call, so it can serve as the slot for
// the mode box and for each field.
void TrendWindow::applyLimits()
{
    const int mode = limitsMode->currentIndex();
    // The enabling comes first because the loop that removes stale marks asks isEnabled() to tell
    // which fields are out of use.
    for (QWidget *w : {static_cast<QWidget *>(lowLabel), static_cast<QWidget *>(lowEdit),
                       static_cast<QWidget *>(highLabel), static_cast<QWidget *>(highEdit)})
        w->setEnabled(mode == LimitsLowHigh);
    for (QWidget *w : {static_cast<QWidget *>(nominalLabel), static_cast<QWidget *>(nominalEdit),
                       static_cast<QWidget *>(percentLabel), static_cast<QWidget *>(percentEdit)})
        w->setEnabled(mode == LimitsNominal);

    // Both fields of the mode are needed; with neither typed nothing is judged. A field
    // that is refused, or a low limit above the high one, keeps the limits in force as
    // they were: verdicts never change on bad input.
    // The fields of the other mode are not in use: no mark on them.
    for (QLineEdit *edit : {lowEdit, highEdit, nominalEdit, percentEdit}) {
        if (!edit->isEnabled() && edit->property("refused").toBool())
            markField(edit, QString());
    }
    // Starts without limits, and stays so when the mode is off or both fields of the mode are
    // empty; the branches below replace it only for a usable or a refused input.
    judgement::Limits next;
    if (mode == LimitsLowHigh) {
        // The two texts are parsed as a pair because a low limit above the high one is an error of
        // neither field alone; both are then marked with the same reason.
        const typed::LimitPair pair = typed::parseLimits(lowEdit->text(), highEdit->text());
        if (pair.lowAboveHigh) {
            const QString reason = typed::lowAboveHighText(lowEdit->text(), highEdit->text());
            markField(lowEdit, reason);
            markField(highEdit, reason);
        } else {
            markField(lowEdit, typed::refusalText(pair.lowRefusal));
            markField(highEdit, typed::refusalText(pair.highRefusal));
        }
        if (pair.state == typed::LimitPair::State::Set)
            next = judgement::Limits::between(pair.low, pair.high);
        else if (pair.state == typed::LimitPair::State::Refused)
            next = limits;
    } else if (mode == LimitsNominal) {
        // Both empty is checked before readField(), which would mark an empty field as refused
        // here. With only one typed, say 10mΩ and no percentage, the empty field is marked and the
        // former limits stay.
        if (nominalEdit->text().trimmed().isEmpty() && percentEdit->text().trimmed().isEmpty()) {
            markField(nominalEdit, QString());
            markField(percentEdit, QString());
        } else {
            const typed::Value nominal = readField(nominalEdit, false, false);
            const typed::Value percent = readField(percentEdit, true, false);
            next = nominal.ok() && percent.ok() ? judgement::Limits::nominal(nominal.value, percent.value) : limits;
        }
    }
    limits = next;
    live->setLimits(limits);
    stored->setLimits(limits);
}

// Works on the tab in view, so live and stored readings can have different zeros. Without a mean
// to take (NaN), the present zero stays.
void TrendWindow::takeZeroFromLastReadings()
{
    TrendPane *pane = currentPane();
    const double zero = pane->series().meanOfLastRaw(10);
    if (std::isnan(zero))
        return;
    // The mean of ten readings ends one digit below theirs: the text is exact.
    zeroEdit->setText(trend::formatOhms(zero, pane->series().resolution() - 1));
    // setText() does not emit editingFinished, so this call is needed. It parses the text just
    // written, so the zero in force is the number the user sees: a mean of 0.0123456 Ω from
    // readings that resolve 1 μΩ is written and read back as 12.3456mΩ.
    applyCorrection();
}

// Sets both values that define a material. The spin boxes' own signals then apply the correction,
// and only if a value really changes; Custom keeps the values as they stand.
void TrendWindow::materialChosen(int index)
{
    if (index == Copper || index == Aluminium)
        alphaAtSpin->setValue(20);
    if (index == Copper)
        alphaSpin->setValue(judgement::CopperAlpha);
    else if (index == Aluminium)
        alphaSpin->setValue(judgement::AluminiumAlpha);
}

// Parses a field and updates its mark in one step. The value is returned even when refused, so the
// caller must check ok() before using it. With `emptyAllowed` an empty field is not marked but
// still is not ok(), which applyCorrection() reads as no zero.
typed::Value TrendWindow::readField(QLineEdit *edit, bool percent, bool emptyAllowed)
{
    const typed::Value value = percent ? typed::parsePercent(edit->text()) : typed::parseOhms(edit->text());
    const bool refused = !value.ok() && !(emptyAllowed && value.refusal == typed::Refusal::Empty);
    markField(edit, refused ? typed::refusalText(value.refusal) : QString());
    return value;
}

// An empty reason removes the mark. The "refused" property is what applyLimits() later looks at to
// find marks to remove. The tooltip tells the user that the last valid value is still in use, so a
// caller that marks a field must keep its former value.
void TrendWindow::markField(QLineEdit *edit, const QString &reason)
{
    const bool refused = !reason.isEmpty();
    edit->setProperty("refused", refused);
    edit->setStyleSheet(refused ? QStringLiteral("QLineEdit { border: 2px solid rgb(220, 20, 20); }") : QString());
    edit->setToolTip(refused ? reason + QLatin1Char('\n') + tr("仍使用上一个有效值。") : QString());
}

void TrendWindow::tabChanged(int index)
{
    // The zero field shows the zero of the tab in view.
    zeroEdit->setText(zeroTexts[index == 1 ? 1 : 0]);
    // Called for the mark alone, to drop one left by the other tab's text. No correction is
    // applied: each pane already has its own zero.
    readField(zeroEdit, false, true);
}

// Takes the zero for the tab in view and the temperature settings for both tabs, then updates the
// panes that are affected.
void TrendWindow::applyCorrection()
{
    const int tab = tabs->currentIndex() == 1 ? 1 : 0;
    const typed::Value zero = readField(zeroEdit, false, true);
    // An empty field means a zero of 0. Refused text changes neither the number nor the stored
    // text, so the former zero stays in force and comes back into the field when the tab is next
    // shown.
    if (zero.ok() || zero.refusal == typed::Refusal::Empty) {
        zeroOhms[tab] = zero.ok() ? zero.value : 0.0;
        zeroTexts[tab] = zero.ok() ? zeroEdit->text().trimmed() : QString();
    }
    judgement::Correction next;
    next.temperatureEnabled = temperatureBox->isChecked();
    // The referral uses the conductor's k = 1/α - the temperature α is stated at.
    next.k = judgement::kFromAlpha(alphaSpin->value(), alphaAtSpin->value());
    // With α = 0, which the spin box allows, 1/α is not finite and the label shows ∞. An α of
    // 0.00393 at 20 °C gives 254.5 - 20, shown as 234.5.
    kLabel->setText(std::isfinite(next.k) ? QStringLiteral("k = %1 °C").arg(QString::number(next.k, 'f', 1))
                                          : QStringLiteral("k = ∞"));
    next.temperature = temperatureSpin->value();
    next.referenceTemperature = referenceSpin->value();
    // The shared part only, without a zero; the zeros are in zeroOhms, and correctionText() reads
    // them from there.
    correction = next;
    TrendPane *panes[2] = {live, stored};
    for (int i = 0; i < 2; ++i) {
        judgement::Correction own = next;
        own.zeroOhms = zeroOhms[i];
        // A pane whose correction would not change is skipped, so a new zero in one tab leaves the
        // other pane alone.
        const judgement::Correction &was = panes[i]->series().correction();
        if (own.zeroOhms == was.zeroOhms && own.temperatureEnabled == was.temperatureEnabled && own.k == was.k
            && own.temperature == was.temperature && own.referenceTemperature == was.referenceTemperature)
            continue;
        panes[i]->setCorrection(own);
    }
}

// The lines that head a saved chart: title and tab, range of readings, settings, instrument.
// saveChart() also uses the first line as the PDF title, so that line must stay a title on its
// own.
QStringList TrendWindow::chartContext() const
{
    const TrendPane *pane = currentPane();
    const trend::TrendSeries &series = pane->series();
    QStringList lines;
    lines << windowTitle() + QStringLiteral(" — ") + tabs->tabText(tabs->currentIndex());
    if (series.isEmpty()) {
        lines << tr("没有读数");
    } else if (pane == live) {
        const auto when = [](double seconds) {
            return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)))
                    .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        };
        lines << tr("%1 至 %2，%3 个读数").arg(when(series.x(0)), when(series.x(series.size() - 1))).arg(series.size());
    } else {
        lines << tr("记录 %1 至 %2").arg(series.x(0)).arg(series.x(series.size() - 1));
    }
    QString correctionLine = correctionText();
    // correctionText() separates title and value by a tab and its rows by a line break; here both
    // rows have to fit on one line of the heading.
    correctionLine.replace(QLatin1Char('\t'), QStringLiteral(": ")).replace(QLatin1Char('\n'), QStringLiteral("; "));
    lines << limitsBox->title() + QStringLiteral(": ") + limitsText() + QStringLiteral("; ") + correctionLine;
    const QString node = nodeSource ? nodeSource() : QString();
    lines << tr("仪器：%1").arg(node.isEmpty() ? QStringLiteral("—") : node);
    return lines;
}

// Writes PDF for a name ending in .pdf, in any case, and PNG for any other name. Returns whether
// the plot could be written; the plot on screen is restored either way.
bool TrendWindow::saveChart(const QString &fileName)
{
    QCustomPlot *plot = currentPane()->plot();
    // The context heads the chart while it is written, then goes again.
    auto *heading = new QCPTextElement(plot, chartContext().join(QLatin1Char('\n')));
    QFont font = plot->font();
    font.setPointSize(8);
    heading->setFont(font);
    heading->setTextFlags(Qt::AlignLeft | Qt::AlignTop);
    // A new row on top moves the chart down one row and frees cell 0, 0 for the heading.
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, heading);
    // Nearly all the height goes to the chart and the heading gets little more than it needs.
    // QCustomPlot accepts only positive stretch factors, hence not 0.
    plot->plotLayout()->setRowStretchFactor(0, 0.001);
    bool saved = false;
    if (fileName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        saved = plot->savePdf(fileName, 1200, 750, QCP::epAllowCosmetic, program::nameAndVersion(),
                              chartContext().first());
    else // Print resolution: 2400 × 1500 pixels at 192 dpi.
        saved = plot->savePng(fileName, 1200, 750, 2.0, -1, 192);
    // remove() also deletes the heading. simplify() then drops the emptied row, which would
    // otherwise remain and add up with each saved chart.
    plot->plotLayout()->remove(heading);
    plot->plotLayout()->simplify();
    plot->replot();
    return saved;
}

void TrendWindow::saveChartAs()
{
    const QString pngFilter = tr("PNG 图像 (*.png)");
    const QString pdfFilter = tr("PDF 文档 (*.pdf)");
    QString chosenFilter = pngFilter;
    const QString proposed = QDir::home().filePath(
        QStringLiteral("trend_") + program::fileNameStamp(QDateTime::currentDateTime()));
    QString fileName = QFileDialog::getSaveFileName(this, tr("保存图表"), proposed,
                                                    pngFilter + QStringLiteral(";;") + pdfFilter, &chosenFilter);
    if (fileName.isEmpty())
        return;
    // A typed .png or .pdf decides the format, whatever filter is chosen. Any other ending counts
    // as part of the name: "coil.v2" under the PNG filter becomes "coil.v2.png".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf"))
        fileName += chosenFilter == pdfFilter ? QStringLiteral(".pdf") : QStringLiteral(".png");
    if (!saveChart(fileName))
        QMessageBox::warning(this, tr("错误"), tr("图表未能保存。"));
}

// Uses the labels and the text as typed, so units appear in the user's own notation. A chosen mode
// without limits in force reads the same as no judging.
QString TrendWindow::limitsText() const
{
    switch (limitsMode->currentIndex()) {
    case LimitsLowHigh:
        return limits.enabled ? lowLabel->text() + QLatin1Char(' ') + lowEdit->text().trimmed() + QStringLiteral(", ")
                                    + highLabel->text() + QLatin1Char(' ') + highEdit->text().trimmed()
                              : limitsMode->itemText(LimitsOff);
    case LimitsNominal:
        return limits.enabled ? nominalEdit->text().trimmed() + QStringLiteral(" ± ") + percentEdit->text().trimmed()
                                    + QStringLiteral("%")
                              : limitsMode->itemText(LimitsOff);
    default:
        return limitsMode->itemText(LimitsOff);
    }
}

// Two rows, zero and temperature, each a title, a tab and a value. The tab suits pasting into a
// table, and chartContext() relies on both separators. A zero of 0 is written as "0", since its
// stored text may be empty.
QString TrendWindow::correctionText() const
{
    const int tab = tabs->currentIndex() == 1 ? 1 : 0;
    QString text = zeroBox->title() + QLatin1Char('\t')
                   + (zeroOhms[tab] == 0 ? QStringLiteral("0") : zeroTexts[tab]);
    text += QLatin1Char('\n') + temperatureBox->title() + QLatin1Char('\t');
    if (!correction.temperatureEnabled)
        return text + QStringLiteral("—");
    // The number of a place marker selects the argument, not the order in the text, so k can be
    // the eighth argument and still stand beside α. All eight are filled in one pass, so a percent
    // sign within a value is not taken for a marker.
    return text + QStringLiteral("%1, α = %2%3 (k = %8 °C), %4 %5 → %6 %7")
                      .arg(materialCombo->currentText(), QString::number(alphaSpin->value(), 'f', 5),
                           alphaSpin->suffix(), temperatureLabel->text(),
                           QString::number(correction.temperature, 'f', 1) + temperatureSpin->suffix(),
                           referenceLabel->text(),
                           QString::number(correction.referenceTemperature, 'f', 1) + referenceSpin->suffix(),
                           QString::number(correction.k, 'f', 1));
}

QString TrendWindow::statisticsText() const
{
    return tabs->tabText(tabs->currentIndex()) + QLatin1Char('\n') + currentPane()->statisticsText()
           + QLatin1Char('\n') + limitsBox->title() + QLatin1Char('\t') + limitsText() + QLatin1Char('\n')
           + correctionText() + QLatin1Char('\n');
}

void TrendWindow::copyStatistics()
{
    QApplication::clipboard()->setText(statisticsText());
}
