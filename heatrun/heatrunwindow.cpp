/*
 * Collects the cold data an operator types, times live resistance readings from a marked
 * switch-off, and shows the fitted cooling curve with R2 and the temperature rise. Edits of the
 * inputs, a new switch-off and an accepted reading all end in analyse(), which re-reads the
 * inputs, runs the analysis and redraws the plot and the texts, so there is one path from input to
 * display. The state shared along that path is `current` (inputs and readings), `accepted` and
 * `analysis`; the texts and times of the readings lie in two further lists that must stay index
 * for index with `current.readings`. Saving and the PDF write out this state as it stands and work
 * out no figures of their own.
 */
#include "heatrun/heatrunwindow.h"

#include "base/sidefile.h"
#include "export/csvformat.h"
#include "report/heatrunreport.h"
#include "typed/typedvalue.h"
#include "widgets/besidewindow.h"
#include "windings/heatrunfile.h"
#include "windings/heatruntext.h"

#include <qcustomplot.h>

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

// The values are the row numbers of materialCombo, so their order has to match the items added in
// the constructor and the texts set in retranslate().
enum MaterialIndex { Copper, Aluminium, OtherK };

constexpr int PlotMinimumHeight = 200; // pixels

const QColor UsedColour(0x1f, 0x5f, 0xbf);
const QColor DroppedColour(0x99, 0x99, 0x99);
const QColor FitColour(0xc6, 0x28, 0x28);

// The unit the plot shows resistances in, from the size of R1: its power of ten and text.
struct PlotUnit {
    // These defaults also serve when R1 is unusable: a NaN passes neither test in plotUnitFor(),
    // so the plot stays in milliohms.
    double scale = 1e-3;
    QString text = QStringLiteral("mΩ");
};

// Chooses by R1 alone: 2.5 Ω gives ohms, 0.012 Ω falls through to milliohms, 0.0004 Ω gives
// microohms. Plotted values are divided by `scale`, so 0.012 Ω is drawn as 12.
PlotUnit plotUnitFor(double ohms)
{
    PlotUnit unit;
    if (std::isfinite(ohms) && ohms >= 1.0) {
        unit.scale = 1.0;
        unit.text = QStringLiteral("Ω");
    } else if (std::isfinite(ohms) && ohms < 1e-3) {
        unit.scale = 1e-6;
        unit.text = QStringLiteral("μΩ");
    }
    return unit;
}

// Only the last suffix is replaced, because completeBaseName() keeps everything up to the last
// dot: "out/run.2.csv" becomes "out/run.2.json".
QString withJsonSuffix(const QString &csvPath)
{
    const QFileInfo info(csvPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".json");
}

// JSON has no NaN or infinity, so a value that was not usable is written as null rather than as a
// number.
QJsonValue jsonNumber(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

} // namespace

// The order matters here: the widgets and graphs exist before signals are connected, because the
// handlers run analyse(), which touches nearly all of them. The texts come from retranslate() near
// the end, so that a later language change goes through the same code.
HeatRunWindow::HeatRunWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("heatRunWindow"));

    coldBox = new QGroupBox(this);
    auto *coldGrid = new QGridLayout(coldBox);
    const auto field = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    coldLabel = new QLabel(coldBox);
    coldEdit = field("coldEdit");
    coldTemperatureLabel = new QLabel(coldBox);
    coldTemperatureEdit = field("coldTemperatureEdit");
    ambientLabel = new QLabel(coldBox);
    ambientEdit = field("ambientEdit");
    materialLabel = new QLabel(coldBox);
    materialCombo = new QComboBox(coldBox);
    materialCombo->setObjectName(QStringLiteral("materialCombo"));
    // Three empty items reserve the rows that retranslate() names with setItemText(), which does
    // nothing for a row that does not exist. Adding them makes row 0, copper, current; the signal
    // is not connected yet, so k is filled in by hand further down.
    materialCombo->addItems({QString(), QString(), QString()});
    kLabel = new QLabel(coldBox);
    kEdit = field("kEdit");
    ratedLabel = new QLabel(coldBox);
    ratedEdit = field("ratedPowerEdit");
    dropLabel = new QLabel(coldBox);
    dropSpin = new QSpinBox(coldBox);
    dropSpin->setObjectName(QStringLiteral("dropSpin"));
    dropSpin->setRange(0, 100);
    // Two pairs of label and field a row, so the window stays narrow beside the main one.
    const QList<QPair<QWidget *, QWidget *>> pairs = {{coldLabel, coldEdit},         {coldTemperatureLabel, coldTemperatureEdit},
                                                      {ambientLabel, ambientEdit},   {materialLabel, materialCombo},
                                                      {kLabel, kEdit},               {ratedLabel, ratedEdit},
                                                      {dropLabel, dropSpin}};
    // Pair i goes to grid row i / 2, and to columns 0 and 1 when i is even or 2 and 3 when it is
    // odd. Pair 3, the conductor, lands in row 1, columns 2 and 3; the seventh pair stands alone
    // in row 3.
    for (int i = 0; i < pairs.size(); ++i) {
        coldGrid->addWidget(pairs[i].first, i / 2, (i % 2) * 2);
        coldGrid->addWidget(pairs[i].second, i / 2, (i % 2) * 2 + 1);
    }
    coldGrid->setColumnStretch(1, 1);
    coldGrid->setColumnStretch(3, 1);

    runBox = new QGroupBox(this);
    auto *runRow = new QHBoxLayout(runBox);
    elapsedLabel = new QLabel(runBox);
    elapsedSpin = new QSpinBox(runBox);
    elapsedSpin->setObjectName(QStringLiteral("elapsedSpin"));
    elapsedSpin->setRange(0, 3600);
    switchOffButton = new QPushButton(runBox);
    switchOffButton->setObjectName(QStringLiteral("switchOffButton"));
    runLabel = new QLabel(runBox);
    runLabel->setObjectName(QStringLiteral("runLabel"));
    runLabel->setWordWrap(true);
    runRow->addWidget(elapsedLabel);
    runRow->addWidget(elapsedSpin);
    runRow->addWidget(switchOffButton);
    runRow->addWidget(runLabel, 1);

    plot = new QCustomPlot(this);
    plot->setObjectName(QStringLiteral("heatRunPlot"));
    // Low enough that the whole window, figures and delay check included, fits a
    // 1366x768 laptop screen; the plot takes whatever height is left.
    plot->setMinimumSize(560, PlotMinimumHeight);
    // Four graphs share the axes: readings used for the fit, readings left out, the fitted line
    // and the single R2 point. The reading graphs draw no line, so that only the fit looks like a
    // curve.
    usedGraph = plot->addGraph();
    usedGraph->setLineStyle(QCPGraph::lsNone);
    usedGraph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, UsedColour, UsedColour, 5));
    droppedGraph = plot->addGraph();
    droppedGraph->setLineStyle(QCPGraph::lsNone);
    droppedGraph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, DroppedColour, 6));
    fitGraph = plot->addGraph();
    fitGraph->setPen(QPen(FitColour, 1.5));
    r2Graph = plot->addGraph();
    r2Graph->setLineStyle(QCPGraph::lsNone);
    r2Graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDiamond, QPen(FitColour, 1.5), FitColour, 10));
    plot->legend->setVisible(true);
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    r2Label = new QLabel(this);
    r2Label->setObjectName(QStringLiteral("r2Label"));
    riseLabel = new QLabel(this);
    riseLabel->setObjectName(QStringLiteral("riseLabel"));
    QFont big = r2Label->font();
    // A font set in pixels reports a point size of -1, so the enlargement by 1.6 is then done on
    // the pixel size, in integers: 15 pixels become 15 * 8 / 5 = 24.
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 1.6);
    else
        big.setPixelSize(big.pixelSize() * 8 / 5);
    big.setBold(true);
    r2Label->setFont(big);
    riseLabel->setFont(big);
    resultLabel = new QLabel(this);
    resultLabel->setObjectName(QStringLiteral("resultLabel"));
    resultLabel->setWordWrap(true);
    resultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    delayLabel = new QLabel(this);
    delayLabel->setObjectName(QStringLiteral("delayLabel"));
    delayLabel->setWordWrap(true);
    saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("saveHeatRunButton"));
    pdfButton = new QPushButton(this);
    pdfButton->setObjectName(QStringLiteral("heatRunPdfButton"));

    auto *figures = new QHBoxLayout;
    figures->addWidget(r2Label);
    figures->addSpacing(24);
    figures->addWidget(riseLabel);
    figures->addStretch(1);
    figures->addWidget(saveButton);
    figures->addWidget(pdfButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(coldBox);
    layout->addWidget(runBox);
    // The plot is the only item with a stretch factor, so it takes the spare height when the
    // window grows.
    layout->addWidget(plot, 1);
    layout->addLayout(figures);
    layout->addWidget(resultLabel);
    layout->addWidget(delayLabel);

    for (QLineEdit *edit : {coldEdit, coldTemperatureEdit, ambientEdit, kEdit, ratedEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { analyse(); });
    // For copper and aluminium the field shows the fixed k and is locked. For the third choice it
    // is unlocked and keeps the last text as a starting point. Setting a changed text already runs
    // analyse() through textChanged; the explicit call is needed for the cases where the text
    // stays the same.
    connect(materialCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        kEdit->setEnabled(index == OtherK);
        if (index == Copper)
            kEdit->setText(QString::number(windings::conductorK(windings::Conductor::Copper), 'f', 2));
        else if (index == Aluminium)
            kEdit->setText(QString::number(windings::conductorK(windings::Conductor::Aluminium), 'f', 2));
        analyse();
    });
    connect(dropSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { analyse(); });
    // The spin box says how long ago the power went off: with 12 in it, a click marks the moment
    // 12 seconds before now. Readings taken before the click are not recovered; only those
    // arriving later are added.
    connect(switchOffButton, &QPushButton::clicked, this,
            [this] { markSwitchOff(QDateTime::currentDateTime().addSecs(-elapsedSpin->value())); });
    connect(saveButton, &QPushButton::clicked, this, &HeatRunWindow::saveAs);
    connect(pdfButton, &QPushButton::clicked, this, &HeatRunWindow::pdfAs);

    // Copper is current from the start without a signal having been handled, so its k and the
    // locked field are set here. The text change runs the first analyse(), which finds the widgets
    // complete.
    kEdit->setText(QString::number(windings::conductorK(windings::Conductor::Copper), 'f', 2));
    kEdit->setEnabled(false);
    resize(820, 800);
    retranslate();
    analyse();
}

// The size is set only while `placed` is false, so a size the operator chose later is not
// overridden. The leading :: selects the free function; without it the name would resolve to this
// member.
void HeatRunWindow::showBeside(QWidget *other)
{
    // As tall as the main window, or as its own 800 pixels (a plot of about 300) if
    // taller; showBeside fits it to a lower screen, where the plot gives way down to its
    // minimum.
    if (!placed && other)
        resize(width(), std::max(other->height(), height()));
    ::showBeside(this, other, placed, BesideHeight::Own);
}

// Qt sends LanguageChange when a translator is installed or removed. The texts set from code do
// not follow by themselves, so they are all set again.
void HeatRunWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Besides the fixed texts, the axis label and the result texts are built from translated pieces
// and current values, so replot() and showResult() run again. The analysis itself is not repeated,
// since no input has changed.
void HeatRunWindow::retranslate()
{
    setWindowTitle(tr("温升"));
    coldBox->setTitle(tr("冷态数据"));
    coldLabel->setText(tr("冷态电阻 R1"));
    coldEdit->setPlaceholderText(tr("例如 12.000m"));
    coldTemperatureLabel->setText(tr("冷态温度 θ1 (°C)"));
    ambientLabel->setText(tr("试验结束时的环境温度 θa (°C)"));
    materialLabel->setText(tr("导体"));
    materialCombo->setItemText(Copper, tr("铜"));
    materialCombo->setItemText(Aluminium, tr("铝"));
    materialCombo->setItemText(OtherK, tr("其他 (k)"));
    kLabel->setText(tr("k = 1/α₂₀ − 20"));
    ratedLabel->setText(tr("额定功率 (kW)"));
    ratedEdit->setPlaceholderText(tr("不检查延迟"));
    dropLabel->setText(tr("去掉开头的读数"));
    runBox->setTitle(tr("冷却"));
    elapsedLabel->setText(tr("断电已过 (s)"));
    switchOffButton->setText(tr("标记断电"));
    saveButton->setText(tr("保存读数和结果…"));
    pdfButton->setText(tr("PDF 报告…"));
    usedGraph->setName(tr("读数"));
    droppedGraph->setName(tr("未用于拟合"));
    fitGraph->setName(tr("拟合并外推到断电时刻"));
    r2Graph->setName(tr("R2（断电时刻）"));
    plot->xAxis->setLabel(tr("断电后的时间 (s)"));
    replot(); // the resistance axis's label, and the legend drawn in the new language
    showResult();
}

// An empty reason means the field is accepted and removes the border and tooltip of an earlier
// refusal. Each field must therefore be marked on every pass, good or bad, or an old mark would
// stay.
void HeatRunWindow::markField(QLineEdit *edit, const QString &reason)
{
    edit->setProperty("refused", !reason.isEmpty());
    edit->setStyleSheet(reason.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 2px solid rgb(220, 20, 20); }"));
    edit->setToolTip(reason);
}

// Builds a fresh input from the fields and replaces `current` only at the end. One refused field
// clears `accepted` for the whole set, but the remaining fields are still checked, so the operator
// sees all the marks at once.
void HeatRunWindow::readInputs()
{
    windings::HeatRunInput next;
    accepted = true;
    // A field is refused (marked, its reason as its tooltip) when it is no value; every
    // field of the cold data must be given before anything is worked out.
    const auto refuse = [this](QLineEdit *edit, const QString &reason) {
        markField(edit, reason);
        accepted = false;
    };
    const typed::Value cold = typed::parseOhms(coldEdit->text());
    if (!cold.ok())
        refuse(coldEdit, typed::refusalText(cold.refusal));
    else if (!(cold.value > 0.0))
        refuse(coldEdit, tr("冷态电阻必须大于 0。"));
    else
        markField(coldEdit, QString());
    // A refused text leaves NaN as R1, which the plot unit and the JSON file both handle. A number
    // that parses but is not positive is kept as typed, though `accepted` is then false.
    next.coldOhms = cold.ok() ? cold.value : std::nan("");
    // The two temperatures share their check through pairs of a field and the address of the
    // member it fills. An empty field gets a request to enter a temperature, other refusals get
    // the hint about the format.
    for (auto pair : {std::make_pair(coldTemperatureEdit, &next.coldCelsius), std::make_pair(ambientEdit, &next.ambientCelsius)}) {
        const typed::Value t = typed::parseCelsius(pair.first->text());
        if (t.ok()) {
            markField(pair.first, QString());
            *pair.second = t.value;
        } else {
            refuse(pair.first, t.refusal == typed::Refusal::Empty ? tr("请输入温度。") : tr("温度是一个普通的小数，例如 22.5。"));
        }
    }
    const int material = materialCombo->currentIndex();
    conductor = material == Copper ? windings::Conductor::Copper
            : material == Aluminium ? windings::Conductor::Aluminium
                                    : windings::Conductor::Other;
    // For a known conductor k comes from the table and not from the field, whose text is rounded
    // to two decimals for display. The mark is cleared too, as a refused k typed under the third
    // choice would otherwise stay red.
    if (conductor != windings::Conductor::Other) {
        next.k = windings::conductorK(conductor);
        markField(kEdit, QString());
    } else {
        bool ok = false;
        next.k = kEdit->text().trimmed().toDouble(&ok);
        if (!ok || !windings::plausibleK(next.k))
            refuse(kEdit, tr("k 是 100 到 1000 之间的开尔文数（铜 234.5，铝 228.1）。"));
        else
            markField(kEdit, QString());
    }
    // The rated power is optional: an empty field is accepted and leaves the member at its
    // default, while a text that is present must be a finite number above 0.
    if (ratedEdit->text().trimmed().isEmpty()) {
        markField(ratedEdit, QString());
    } else {
        bool ok = false;
        next.ratedKw = ratedEdit->text().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(next.ratedKw) || next.ratedKw <= 0.0)
            refuse(ratedEdit, tr("额定功率是大于 0 的千瓦数。"));
        else
            markField(ratedEdit, QString());
    }
    next.dropFirst = dropSpin->value();
    // `next` starts without readings, so they are carried over before the assignment; without this
    // line each edit of a field would wipe the run.
    next.readings = current.readings;
    current = next;
}

// With a refused input an empty result replaces the previous one, so figures worked out from older
// inputs do not stay on display. The inputs must be read first and the drawing done last, because
// replot() and showResult() take everything from the members set before them.
void HeatRunWindow::analyse()
{
    readInputs();
    analysis = accepted ? windings::analyseHeatRun(current) : windings::HeatRunResult();
    replot();
    showResult();
}

// Starts a new run, also when one was already under way: the seconds of the old readings count
// from the old switch-off and mean nothing after it moves. The three lists are cleared together to
// keep their indices matched.
void HeatRunWindow::markSwitchOff(const QDateTime &time)
{
    switchOffTime = time;
    current.readings.clear();
    readingTexts.clear();
    readingTimes.clear();
    analyse();
}

void HeatRunWindow::addLiveReading(const QDateTime &time, const QString &text, const protocol::ShownValue &value)
{
    // Before switch-off there is no cooling curve; an OL is the probes off the winding.
    if (!switchOffTime.isValid() || !value.valid || value.overload)
        return;
    // Milliseconds keep the fraction: switch-off at 10:00:00.000 and a reading at 10:00:12.500
    // give 12.5 s.
    const double seconds = double(switchOffTime.msecsTo(time)) / 1000.0;
    // Drops a reading stamped before switch-off and one that is not later than the last one taken.
    // The times therefore rise strictly, which replot() relies on when it tells the graphs that
    // their data is sorted.
    if (seconds < 0.0 || (!current.readings.isEmpty() && !(seconds > current.readings.last().seconds)))
        return;
    // The three appends belong together, since saveReadings() looks up the text and time by the
    // index of the reading.
    current.readings.append({seconds, protocol::ohmsValue(value)});
    readingTexts.append(text);
    readingTimes.append(time);
    analyse();
}

// Redraws all four graphs from `current` and `analysis`, so it can be called at any time after
// those are set. The unit follows R1 and not the readings, so it does not switch while the winding
// cools.
void HeatRunWindow::replot()
{
    const PlotUnit unit = plotUnitFor(current.coldOhms);
    QVector<double> ut, ur, dt, dr;
    for (int i = 0; i < current.readings.size(); ++i) {
        // A successful analysis says where its fit began; before that the drop count typed by the
        // operator decides. With a count of 2 and five readings, indices 0 and 1 are grey and 2 to
        // 4 are drawn as used.
        const bool used = analysis.ok() ? i >= analysis.firstUsed : i >= current.dropFirst;
        (used ? ut : dt).append(current.readings[i].seconds);
        (used ? ur : dr).append(current.readings[i].ohms / unit.scale);
    }
    usedGraph->setData(ut, ur, true);
    droppedGraph->setData(dt, dr, true);
    QVector<double> ft, fr;
    // The list of readings is read with last() only after a successful analysis, as it would be
    // invalid on an empty list. If there is no result, the fit lists stay empty and so clear the
    // old curve.
    if (analysis.ok()) {
        const double last = current.readings.last().seconds;
        // 201 points run from switch-off to the last reading, so a run of 300 s gets one every 1.5
        // s. Starting at 0 draws the extrapolated part before the first used reading.
        for (int i = 0; i <= 200; ++i) {
            const double t = last * i / 200.0;
            ft.append(t);
            fr.append(analysis.fittedOhms(t) / unit.scale);
        }
        r2Graph->setData({0.0}, {analysis.r2Ohms / unit.scale});
    } else {
        r2Graph->data()->clear();
    }
    fitGraph->setData(ft, fr, true);
    plot->yAxis->setLabel(tr("电阻 (%1)").arg(unit.text));
    plot->rescaleAxes();
    // Rescaling fits the axes to the data; the time axis is then made to begin exactly at
    // switch-off, where the R2 point lies.
    plot->xAxis->setRangeLower(0.0);
    const QCPRange y = plot->yAxis->range();
    // Adds 5 % of the range above and below, so points at the extremes are not cut by the frame:
    // 10 to 12 becomes about 9.9 to 12.1.
    plot->yAxis->setRange(y.lower - 0.05 * y.size() - 1e-12, y.upper + 0.05 * y.size() + 1e-12);
    // A queued replot is done when control returns to the event loop, and several requests made
    // before that are merged into one drawing.
    plot->replot(QCustomPlot::rpQueuedReplot);
}

// Writes the texts and button states from the members alone, without working anything out, so
// retranslate() can use it as well. Without a result both large figures show a dash.
void HeatRunWindow::showResult()
{
    if (!switchOffTime.isValid())
        runLabel->setText(tr("等待断电：断电时按“标记断电”（已过的秒数先填好），之后的读数画在冷却曲线上。"));
    else
        runLabel->setText(tr("断电于 %1；%2 个读数").arg(switchOffTime.toString(QStringLiteral("HH:mm:ss")))
                                  .arg(current.readings.size()));
    const bool ok = analysis.ok();
    r2Label->setText(tr("R2 = %1").arg(ok ? windings::ohmsText(analysis.r2Ohms) : QStringLiteral("—")));
    riseLabel->setText(tr("Δθ = %1").arg(ok ? windings::kelvinText(analysis.riseK) : QStringLiteral("—")));
    QStringList lines;
    if (!accepted)
        lines << tr("冷态数据不完整或不可用（见标红的输入框）。");
    else if (switchOffTime.isValid())
        lines << windings::resultLines(current, analysis);
    // The delay check stands on its own line, red when the first reading came too late.
    QString delay;
    // The last of the result lines is taken as the delay check and moved to its own label. The
    // message about refused inputs is also a single line, so `accepted` is tested to leave it
    // where it is.
    if (!lines.isEmpty() && accepted) {
        delay = lines.takeLast();
    }
    resultLabel->setText(lines.join(QLatin1Char('\n')));
    delayLabel->setText(delay);
    delayLabel->setStyleSheet(analysis.delay.state == windings::DelayCheck::State::Beyond && !delay.isEmpty()
                                      ? QStringLiteral("color: rgb(198, 40, 40); font-weight: bold;")
                                      : QString());
    // Raw readings may be saved even without a result, for example with incomplete cold data; the
    // report needs a successful analysis.
    saveButton->setEnabled(!current.readings.isEmpty());
    pdfButton->setEnabled(ok);
}

// Builds both files in memory before writing either. The CSV goes first, so when the JSON fails
// the function returns false although the new CSV is already in place.
bool HeatRunWindow::saveReadings(const QString &csvPath, QString &error)
{
    QByteArray csv = windings::heatRunCsvHeader();
    for (int i = 0; i < current.readings.size(); ++i) {
        // The ohms column is derived again from the text as shown, so both columns of a line come
        // from the same source. Lines are numbered from 1.
        const protocol::ShownValue shown = protocol::parseShownValue(readingTexts.value(i));
        csv += windings::heatRunCsvLine(i + 1, current.readings[i].seconds, csvTimestamp(readingTimes.value(i)),
                                        readingTexts.value(i), protocol::ohmsText(shown));
    }
    QJsonObject inputs;
    inputs.insert(QStringLiteral("cold_ohms"), jsonNumber(current.coldOhms));
    inputs.insert(QStringLiteral("cold_c"), jsonNumber(current.coldCelsius));
    inputs.insert(QStringLiteral("ambient_c"), jsonNumber(current.ambientCelsius));
    inputs.insert(QStringLiteral("material"), windings::conductorName(conductor));
    inputs.insert(QStringLiteral("k"), jsonNumber(current.k));
    inputs.insert(QStringLiteral("rated_kw"), jsonNumber(current.ratedKw));
    inputs.insert(QStringLiteral("dropped"), current.dropFirst);
    inputs.insert(QStringLiteral("switch_off"), csvTimestamp(switchOffTime));
    QJsonObject whole;
    whole.insert(QStringLiteral("input"), inputs);
    whole.insert(QStringLiteral("result"), windings::resultJson(analysis));
    // Only the file name is stored, not the folder, so the reference still holds when both files
    // are moved together.
    whole.insert(QStringLiteral("readings"), QFileInfo(csvPath).fileName());
    const QByteArray json = QJsonDocument(whole).toJson(QJsonDocument::Indented);

    QSaveFile file(csvPath);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open, a short write or a failed commit leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        error = tr("无法写入 %1：%2").arg(csvPath, file.errorString());
        return false;
    }
    // Beside the file chosen, under a name of ours: never written through a link found
    // there (QSaveFile would write to the link's target).
    const QString jsonPath = withJsonSuffix(csvPath);
    if (!sidefile::replaceWhole(jsonPath, json)) {
        error = tr("无法写入 %1：%2").arg(jsonPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// Hands the report the same members the window shows, so page and screen agree; nothing is
// recalculated. The page is written in the language of the interface.
bool HeatRunWindow::savePdf(const QString &pdfPath, QString &error)
{
    report::HeatRunReport page;
    page.input = current;
    page.conductor = conductor;
    page.result = analysis;
    page.switchOff = switchOffTime;
    page.instrument = instrument;
    page.simulated = simulated;
    return report::writeHeatRunReport(page, pdfPath, report::languageOfInterface(), error);
}

// An empty path means the dialog was cancelled, which is no error. The suggested name is built
// from the switch-off time, not from the time of saving.
void HeatRunWindow::saveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("保存读数和结果"),
                                                      csvFileBaseName(QStringLiteral("heatrun"), switchOffTime) + QStringLiteral(".csv"),
                                                      tr("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveReadings(path, error))
        QMessageBox::warning(this, windowTitle(), error);
}

void HeatRunWindow::pdfAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("PDF 报告"),
                                                      csvFileBaseName(QStringLiteral("heatrun"), switchOffTime) + QStringLiteral(".pdf"),
                                                      tr("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!savePdf(path, error))
        QMessageBox::warning(this, windowTitle(), error);
}
