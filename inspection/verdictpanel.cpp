/*
 * Turns verdicts into coloured text on one widget and running counts on the other; the two widgets
 * share only the helpers of this file. Each show method of the panel sets colours and both labels,
 * and keeps or drops the part result that a language change has to word again. The tally builds
 * its rows once, in the constructor, from the line tables of the points and the parts. After that
 * a count goes into its tally, and showCounts writes the figures and ends in showParts, which
 * decides what is visible.
 */
#include "inspection/verdictpanel.h"

#include "plan/planrows.h"
#include "widgets/tablecell.h"
#include "windings/phasebalance.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The panel's colours: background, text.
const char PassColour[] = "rgb(0, 150, 0)";
const char FailColour[] = "rgb(200, 0, 0)";
// Shared by an unstable point and a part that is neither PASS nor FAIL, both with dark text.
const char UnstableColour[] = "rgb(255, 176, 0)";
const char NotJudgedColour[] = "rgb(128, 128, 128)";
// Non-binary statements: the interval R ± U crosses a limit.
const char ConditionalPassColour[] = "rgb(160, 200, 0)"; // inside the limits, not by U
const char ConditionalFailColour[] = "rgb(235, 110, 0)"; // outside the limits, not by U
// Also the colour of the empty panel before the first result.
const char PartColour[] = "rgb(230, 230, 230)"; // a part armed, no result yet
const char LightText[] = "rgb(255, 255, 255)";
const char DarkText[] = "rgb(30, 30, 30)";

// The panel's word for a stable result without limits (the results file says NONE).
const char NotJudgedWord[] = "NOT JUDGED";

} // namespace

VerdictPanel::VerdictPanel(QWidget *parent)
    : QFrame(parent)
{
    // The style sheet in setColours selects by this name, so the two have to change together.
    setObjectName(QStringLiteral("verdictPanel"));
    auto *layout = new QVBoxLayout(this);
    verdictLabel = new QLabel(QString(QChar(0x2014)), this);
    verdictLabel->setObjectName(QStringLiteral("verdictLabel"));
    QFont huge = scaledFont(verdictLabel->font(), 4.0);
    huge.setBold(true);
    verdictLabel->setFont(huge);
    verdictLabel->setAlignment(Qt::AlignCenter);
    detailLabel = new QLabel(this);
    detailLabel->setObjectName(QStringLiteral("verdictDetailLabel"));
    detailLabel->setFont(scaledFont(detailLabel->font(), 1.6));
    detailLabel->setAlignment(Qt::AlignCenter);
    // The stretch of 1 gives the verdict's word all spare height; the detail line keeps the height
    // it needs.
    layout->addWidget(verdictLabel, 1);
    layout->addWidget(detailLabel);
    setColours(PartColour, DarkText);
}

void VerdictPanel::showVerdict(inspection::Verdict verdict, const QString &dut, const QString &value)
{
    // Red with light text is the starting choice, so the fail verdicts below only break, and a
    // verdict without a case of its own would show red rather than green.
    const char *background = FailColour;
    const char *text = LightText;
    QString word = inspection::verdictText(verdict);
    switch (verdict) {
    case inspection::Verdict::Pass:
        background = PassColour;
        break;
    case inspection::Verdict::ConditionalPass:
        background = ConditionalPassColour;
        text = DarkText;
        break;
    case inspection::Verdict::ConditionalFailLow:
    case inspection::Verdict::ConditionalFailHigh:
        background = ConditionalFailColour;
        break;
    case inspection::Verdict::FailLow:
    case inspection::Verdict::FailHigh:
    case inspection::Verdict::Fail: // a part's verdict
        break;
    case inspection::Verdict::Unstable:
    case inspection::Verdict::Incomplete: // a part's verdict
        background = UnstableColour;
        text = DarkText;
        break;
    case inspection::Verdict::NotJudged:
        background = NotJudgedColour;
        // Replaces the word taken from verdictText above; the other verdicts keep theirs.
        word = QString::fromLatin1(NotJudgedWord);
        break;
    }
    // Without this a later language change would put the previous part's verdict back over this
    // result.
    partShown.reset();
    setColours(background, text);
    verdictLabel->setText(word);
    // An empty value leaves the part alone, without trailing blanks.
    detailLabel->setText(value.isEmpty() ? dut : dut + QStringLiteral("   ") + value);
}

void VerdictPanel::showPart(const QString &id, const QString &detail)
{
    // The armed part replaces any part verdict, which must not come back on a language change.
    partShown.reset();
    setColours(PartColour, DarkText);
    verdictLabel->setText(id);
    detailLabel->setText(detail);
}

void VerdictPanel::changeEvent(QEvent *event)
{
    // Only a part verdict is worded again here; after showVerdict or showPart the optional is
    // empty and the labels stay as they are.
    if (event->type() == QEvent::LanguageChange && partShown)
        showPartVerdict(*partShown);
    QFrame::changeEvent(event);
}

void VerdictPanel::showPartVerdict(const plans::PartResult &ended)
{
    // On a language change `ended` refers to the object inside partShown, so this assigns it to
    // itself. Calling reset() first would leave `ended` dangling for the lines below.
    partShown = ended;
    if (ended.verdict == plans::PartVerdict::Pass)
        setColours(PassColour, LightText);
    else if (ended.verdict == plans::PartVerdict::Fail)
        setColours(FailColour, LightText);
    else
        setColours(UnstableColour, DarkText);
    verdictLabel->setText(plans::partVerdictText(ended.verdict));
    QString detail = tr("%1   %2/%3 个测试点合格").arg(ended.dut).arg(ended.passed).arg(ended.points);
    // The plan's balance groups, each with its imbalance: a part can fail on one with
    // every point PASS.
    for (const plans::PartResult::Balance &balance : ended.balances)
        detail += QLatin1Char('\n') + windings::balanceText(balance.points, balance.check);
    detailLabel->setText(detail);
}

void VerdictPanel::setColours(const char *background, const char *text)
{
    const QString sheet = QStringLiteral("QFrame#verdictPanel { background-color: %1; border-radius: 6px; }"
                                         "QFrame#verdictPanel QLabel { color: %2; }")
                                  .arg(QString::fromLatin1(background), QString::fromLatin1(text));
    // Setting a style sheet makes Qt style the widget and its children again, so an unchanged one
    // is skipped, as between two results of the same colour.
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

namespace {

// "PASS" -> "Pass", "CONDITIONAL-FAIL" -> "ConditionalFail", "NONE" -> "NotJudged".
QString objectWord(const QByteArray &word)
{
    // Tested before the split, which would turn the word into "None" and give the label another
    // object name.
    if (word == "NONE")
        return QStringLiteral("NotJudged");
    QString out;
    for (const QByteArray &part : word.split('-'))
        out += QString::fromLatin1(part.left(1)) + QString::fromLatin1(part.mid(1)).toLower();
    return out;
}

} // namespace

TallyBox::TallyBox(QWidget *parent)
    : QGroupBox(parent)
{
    setObjectName(QStringLiteral("tallyBox"));
    auto *grid = new QGridLayout(this);
    const QFont large = scaledFont(font(), 1.1); // ten lines beside the panel: a little smaller than its words
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    // Makes a label owned by the box. It holds `large` by reference, so it can be used only inside
    // this constructor.
    const auto label = [this, &large](const QString &name, Qt::Alignment align) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        l->setFont(large);
        l->setAlignment(align | Qt::AlignVCenter);
        return l;
    };
    pointsHeader = label(QStringLiteral("tallyPointsHeader"), Qt::AlignRight);
    partsHeader = label(QStringLiteral("tallyPartsHeader"), Qt::AlignRight);
    grid->addWidget(pointsHeader, 0, 1);
    grid->addWidget(partsHeader, 0, 2);

    // The lines of both tables, in order: the points' lines, each part line placed after
    // the one it follows in the parts' table.
    std::vector<QByteArray> words;
    for (const results::TallyLineRule &rule : results::lineTable(results::TallyOf::Points))
        words.push_back(rule.word);
    // `at` is the place after the last part line handled. With points A, B, C and parts A, X, C, A
    // is found and moves `at` to B, X is inserted there, and C is found again: A, X, B, C. A part
    // line unknown to the points that comes first goes to the top.
    auto at = words.begin();
    for (const results::TallyLineRule &rule : results::lineTable(results::TallyOf::Parts)) {
        const auto found = std::find(words.begin(), words.end(), rule.word);
        // insert() invalidates the iterators into the vector, so `at` is taken anew from its
        // return value.
        at = found != words.end() ? found + 1 : words.insert(at, rule.word) + 1;
    }
    const auto has = [](results::TallyOf of, const QByteArray &word) {
        const auto &table = results::lineTable(of);
        return std::any_of(table.begin(), table.end(), [&](const results::TallyLineRule &r) { return r.word == word; });
    };
    // The empty word marks the total's row: showCounts reads total() for it and retranslate gives
    // it a caption of its own.
    rows.push_back(Row{QByteArray(), label(QString(), Qt::AlignLeft), label(QStringLiteral("tallyResults"), Qt::AlignRight),
                       label(QStringLiteral("tallyParts"), Qt::AlignRight)});
    for (const QByteArray &word : words) {
        Row row;
        row.word = word;
        row.caption = label(QString(), Qt::AlignLeft);
        // A label is made only for a table that has the word; the pointer stays null otherwise,
        // and the code using it tests for that.
        if (has(results::TallyOf::Points, word))
            row.points = label(QStringLiteral("tally") + objectWord(word), Qt::AlignRight);
        if (has(results::TallyOf::Parts, word))
            row.parts = label(QStringLiteral("tallyPart") + objectWord(word), Qt::AlignRight);
        rows.push_back(row);
    }
    // Grid row 0 holds the two headers. After the loop `r` is the first free row, where the yields
    // go.
    int r = 1;
    for (const Row &row : rows) {
        grid->addWidget(row.caption, r, 0);
        if (row.points)
            grid->addWidget(row.points, r, 1);
        if (row.parts)
            grid->addWidget(row.parts, r, 2);
        ++r;
    }
    pointYieldCaption = label(QString(), Qt::AlignLeft);
    pointYield = label(QStringLiteral("tallyYield"), Qt::AlignRight);
    partYieldCaption = label(QString(), Qt::AlignLeft);
    partYield = label(QStringLiteral("tallyPartYield"), Qt::AlignRight);
    grid->addWidget(pointYieldCaption, r, 0);
    grid->addWidget(pointYield, r, 1);
    grid->addWidget(partYieldCaption, r + 1, 0);
    grid->addWidget(partYield, r + 1, 2);
    // Comes after all rows and yield labels exist, since it writes to each of them.
    retranslate();
    showParts(false);
    showCounts();
}

// The first count of a conditional verdict also brings up its line, because showCounts ends in
// showParts.
void TallyBox::count(inspection::Verdict verdict)
{
    pointTally.add(verdict);
    showCounts();
}

void TallyBox::countPart(plans::PartVerdict verdict)
{
    partTally.add(verdict);
    // A counted part shows the column even if it was hidden until now.
    showParts(true);
    showCounts();
}

void TallyBox::showParts(bool shown)
{
    // Once a part is counted, `shown` false no longer hides the column, so its figures stay in
    // view.
    partsShown = shown || partTally.total() > 0;
    partsHeader->setVisible(partsShown);
    for (const Row &row : rows) {
        if (row.parts)
            row.parts->setVisible(partsShown);
        // A line only the parts have (INCOMPLETE) shows with them; a conditional line
        // once it counts something.
        bool counted = true;
        // Looks for the points' rule of this row. The total and a line only the parts have find
        // none and keep `counted` true.
        for (const results::TallyLineRule &rule : results::lineTable(results::TallyOf::Points))
            if (rule.word == row.word)
                counted = results::lineShown(rule, pointTally);
        if (row.points)
            row.points->setVisible(counted);
        row.caption->setVisible((row.points && counted) || partsShown);
    }
    partYieldCaption->setVisible(partsShown);
    partYield->setVisible(partsShown);
}

void TallyBox::showCounts()
{
    for (const Row &row : rows) {
        if (row.points)
            row.points->setText(QString::number(row.word.isEmpty() ? pointTally.total() : pointTally.line(row.word)));
        if (row.parts)
            row.parts->setText(QString::number(row.word.isEmpty() ? partTally.total() : partTally.line(row.word)));
    }
    pointYield->setText(results::yieldText(pointTally));
    partYield->setText(results::yieldText(partTally));
    // Whether a line shows can depend on the counts, so visibility is worked out again after each
    // change; passing partsShown keeps the column as it was.
    showParts(partsShown);
}

void TallyBox::retranslate()
{
    setTitle(tr("本次运行"));
    pointsHeader->setText(tr("测试点"));
    partsHeader->setText(tr("零件"));
    for (const Row &row : rows) {
        if (row.word.isEmpty()) {
            row.caption->setText(tr("结果"));
            continue;
        }
        // The parts' table comes second, so for a word in both tables its caption is the one that
        // stays.
        for (results::TallyOf of : {results::TallyOf::Points, results::TallyOf::Parts}) {
            for (const results::TallyLineRule &rule : results::lineTable(of)) {
                if (rule.word == row.word)
                    row.caption->setText(results::lineCaption(rule));
            }
        }
    }
    pointYieldCaption->setText(results::yieldName(results::TallyOf::Points));
    pointYieldCaption->setToolTip(tr("PASS 与 CONDITIONAL-PASS 占已判定测试点（PASS、CONDITIONAL-PASS、CONDITIONAL-FAIL、FAIL、UNSTABLE）的百分比"));
    partYieldCaption->setText(results::yieldName(results::TallyOf::Parts));
    partYieldCaption->setToolTip(tr("PASS 占已判定零件（PASS、FAIL；INCOMPLETE 未判定）的百分比"));
}

void TallyBox::changeEvent(QEvent *event)
{
    // The figures need no update here, only the captions, headers and tooltips.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QGroupBox::changeEvent(event);
}
