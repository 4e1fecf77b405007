/*
 * Shows the latest unacknowledged alarm as a sentence and asks for the name of the person
 * acknowledging it. showAlarms() stores the list and retranslate() builds the message from it, so
 * a language change can rebuild the text at any time. Acknowledging only emits a signal: the
 * banner keeps its list and stays visible until showAlarms() is called with an empty one.
 */
#include "inspection/alarmbanner.h"

#include "typed/recordtext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

AlarmBanner::AlarmBanner(QWidget *parent) : QFrame(parent)
{
    // The style sheet selects the frame by this name, so the two must stay equal for the colours
    // to apply.
    setObjectName(QStringLiteral("spcAlarmBanner"));
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("#spcAlarmBanner { background-color: rgb(255, 191, 0); border: 2px solid rgb(176, 120, 0); }"
                                 "#spcAlarmBanner QLabel { color: black; }"));
    auto *layout = new QHBoxLayout(this);
    message = new QLabel(this);
    message->setObjectName(QStringLiteral("spcAlarmText"));
    message->setWordWrap(true);
    QFont bold = message->font();
    bold.setBold(true);
    if (bold.pointSizeF() > 0)
        bold.setPointSizeF(bold.pointSizeF() * 1.15);
    else
        bold.setPixelSize(bold.pixelSize() * 115 / 100);
    message->setFont(bold);
    layout->addWidget(message, 1);
    nameLabel = new QLabel(this);
    layout->addWidget(nameLabel);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("spcAckNameEdit"));
    nameEdit->setMaximumWidth(180);
    layout->addWidget(nameEdit);
    acknowledgeButton = new QPushButton(this);
    acknowledgeButton->setObjectName(QStringLiteral("spcAckButton"));
    layout->addWidget(acknowledgeButton);
    connect(nameEdit, &QLineEdit::textChanged, this, &AlarmBanner::updateButton);
    // The button and the Return key share this handler. Return still arrives while the button is
    // disabled, so the check here keeps an unacceptable name from being sent.
    const auto acknowledge = [this] {
        if (!acknowledgeButton->isEnabled())
            return;
        emit acknowledgeRequested(nameEdit->text().trimmed());
    };
    connect(acknowledgeButton, &QPushButton::clicked, this, acknowledge);
    connect(nameEdit, &QLineEdit::returnPressed, this, acknowledge);
    retranslate();
    hide();
}

void AlarmBanner::updateButton()
{
    const QString name = nameEdit->text().trimmed();
    // The name goes into the results file: printable text, as the operator field.
    acknowledgeButton->setEnabled(!name.isEmpty() && typed::checkRecordText(name).ok());
}

void AlarmBanner::showAlarms(const QVector<spc::Alarm> &unacknowledged)
{
    // The list must be stored before retranslate(), which reads it.
    shown = unacknowledged;
    if (shown.isEmpty()) {
        hide();
        // Clearing the name also disables the button through textChanged, so the next alarm needs
        // a name typed anew.
        nameEdit->clear();
        return;
    }
    retranslate();
    show();
}

QString AlarmBanner::text() const
{
    return message->text();
}

void AlarmBanner::retranslate()
{
    nameLabel->setText(tr("确认人："));
    acknowledgeButton->setText(tr("确认"));
    nameEdit->setPlaceholderText(tr("姓名"));
    updateButton();
    if (shown.isEmpty()) {
        message->clear();
        return;
    }
    // Only the last alarm of the list is spelled out; with more than one, the total, this one
    // included, is added at the end.
    const spc::Alarm &last = shown.last();
    QStringList parts = last.signal.parts;
    parts.removeDuplicates();
    // Up to three different parts are listed in full; from four on only the first, the last and
    // the count appear, so A1 to A5 reads "A1 … A5（5 个）".
    const QString partText = parts.size() > 3 ? tr("%1 … %2（%3 个）").arg(parts.first(), parts.last()).arg(parts.size())
                                              : parts.join(QStringLiteral("、"));
    // The plan is added in brackets only when the alarm has one, which avoids an empty pair.
    const QString point = last.key.plan.isEmpty() ? last.key.point : tr("%1（%2）").arg(last.key.point, last.key.plan);
    QString text = tr("控制图报警：测试点 %1：%2（%3）。被测件：%4")
                           .arg(point, spc::ruleText(last.signal.rule), QString::fromLatin1(spc::ruleCode(last.signal.rule)),
                                partText);
    if (shown.size() > 1)
        text += QLatin1Char(' ') + tr("（共 %1 个未确认的信号）").arg(shown.size());
    message->setText(text);
}
