#include "inspection/verdictpanel.h"

#include "widgets/tablecell.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The panel's colours: background, text.
const char PassColour[] = "rgb(0, 150, 0)";
const char FailColour[] = "rgb(200, 0, 0)";
const char UnstableColour[] = "rgb(255, 176, 0)";
const char NotJudgedColour[] = "rgb(128, 128, 128)";
const char PartColour[] = "rgb(230, 230, 230)"; // a part armed, no result yet
const char LightText[] = "rgb(255, 255, 255)";
const char DarkText[] = "rgb(30, 30, 30)";

// The panel's word for a stable result without limits (the results file says NONE).
const char NotJudgedWord[] = "NOT JUDGED";

} // namespace

VerdictPanel::VerdictPanel(QWidget *parent)
    : QFrame(parent)
{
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
    layout->addWidget(verdictLabel, 1);
    layout->addWidget(detailLabel);
    setColours(PartColour, DarkText);
}

void VerdictPanel::showVerdict(inspection::Verdict verdict, const QString &dut, const QString &value)
{
    const char *background = FailColour;
    const char *text = LightText;
    QString word = inspection::verdictText(verdict);
    switch (verdict) {
    case inspection::Verdict::Pass:
        background = PassColour;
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
        word = QString::fromLatin1(NotJudgedWord);
        break;
    }
    partShown.reset();
    setColours(background, text);
    verdictLabel->setText(word);
    detailLabel->setText(value.isEmpty() ? dut : dut + QStringLiteral("   ") + value);
}

void VerdictPanel::showPart(const QString &id, const QString &detail)
{
    partShown.reset();
    setColours(PartColour, DarkText);
    verdictLabel->setText(id);
    detailLabel->setText(detail);
}

void VerdictPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && partShown)
        showPartVerdict(*partShown);
    QFrame::changeEvent(event);
}

void VerdictPanel::showPartVerdict(const plans::PartResult &ended)
{
    partShown = ended;
    switch (ended.verdict) {
    case plans::PartVerdict::Pass:
        setColours(PassColour, LightText);
        break;
    case plans::PartVerdict::Fail:
        setColours(FailColour, LightText);
        break;
    case plans::PartVerdict::Incomplete:
        setColours(UnstableColour, DarkText);
        break;
    }
    verdictLabel->setText(plans::partVerdictText(ended.verdict));
    detailLabel->setText(tr("%1   %2/%3 个测试点合格").arg(ended.dut).arg(ended.passed).arg(ended.points));
}

void VerdictPanel::setColours(const char *background, const char *text)
{
    const QString sheet = QStringLiteral("QFrame#verdictPanel { background-color: %1; border-radius: 6px; }"
                                         "QFrame#verdictPanel QLabel { color: %2; }")
                                  .arg(QString::fromLatin1(background), QString::fromLatin1(text));
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

TallyBox::TallyBox(QWidget *parent)
    : QGroupBox(parent)
{
    setObjectName(QStringLiteral("tallyBox"));
    auto *grid = new QGridLayout(this);
    const char *const names[TallyCount] = {"tallyResults", "tallyPass", "tallyFail",
                                           "tallyUnstable", "tallyNotJudged", "tallyYield"};
    const QFont large = scaledFont(font(), 1.3);
    grid->setHorizontalSpacing(12);
    for (int i = 0; i < TallyCount; ++i) {
        captions[i] = new QLabel(this);
        values[i] = new QLabel(this);
        values[i]->setObjectName(QString::fromLatin1(names[i]));
        values[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        captions[i]->setFont(large);
        values[i]->setFont(large);
        // Two columns of three: results, PASS, FAIL beside UNSTABLE, not judged, yield.
        grid->addWidget(captions[i], i % 3, (i / 3) * 2);
        grid->addWidget(values[i], i % 3, (i / 3) * 2 + 1);
    }
    retranslate();
    showCounts();
}

void TallyBox::count(inspection::Verdict verdict)
{
    ++results;
    switch (verdict) {
    case inspection::Verdict::Pass:
        ++pass;
        break;
    case inspection::Verdict::FailLow:
    case inspection::Verdict::FailHigh:
    case inspection::Verdict::Fail: // a part's verdicts: never a single capture's
        ++fail;
        break;
    case inspection::Verdict::Unstable:
    case inspection::Verdict::Incomplete:
        ++unstable;
        break;
    case inspection::Verdict::NotJudged:
        ++notJudged;
        break;
    }
    showCounts();
}

void TallyBox::countPart(plans::PartVerdict verdict)
{
    ++results;
    switch (verdict) {
    case plans::PartVerdict::Pass:
        ++pass;
        break;
    case plans::PartVerdict::Fail:
        ++fail;
        break;
    case plans::PartVerdict::Incomplete:
        ++incomplete;
        break;
    }
    showCounts();
}

void TallyBox::showCounts()
{
    const int counts[] = {results, pass, fail, unstable, notJudged};
    for (int i = 0; i < Yield; ++i)
        values[i]->setText(QString::number(counts[i]));
    // PASS over the judged results: a result without limits is counted, not judged.
    const int judged = pass + fail + unstable + incomplete;
    values[Yield]->setText(judged > 0 ? QString::number(100.0 * pass / judged, 'f', 1) + QStringLiteral(" %")
                                      : QString(QChar(0x2014)));
}

void TallyBox::retranslate()
{
    setTitle(tr("本次运行"));
    captions[Results]->setText(tr("结果"));
    captions[Pass]->setText(QStringLiteral("PASS"));
    captions[Fail]->setText(QStringLiteral("FAIL"));
    captions[Unstable]->setText(QStringLiteral("UNSTABLE"));
    captions[NotJudged]->setText(tr("未判定"));
    captions[Yield]->setText(tr("合格率"));
    captions[Yield]->setToolTip(tr("PASS 占已判定结果（PASS、FAIL、UNSTABLE）的百分比"));
}

void TallyBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QGroupBox::changeEvent(event);
}
