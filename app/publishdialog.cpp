#include "app/publishdialog.h"

#include "publish/publishurl.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PublishDialog::PublishDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("publishDialog"));
    setWindowTitle(tr("发布到 MQTT 服务器"));

    urlEdit = new QLineEdit(this);
    urlEdit->setObjectName(QStringLiteral("publishUrlEdit"));
    urlEdit->setPlaceholderText(QStringLiteral("mqtt://user@broker:1883/plant/line4/bench-7"));
    urlEdit->setMaxLength(MaxUrlLength);
    caFileEdit = new QLineEdit(this);
    caFileEdit->setObjectName(QStringLiteral("publishCaFileEdit"));
    auto *browse = new QPushButton(tr("浏览..."), this);
    browse->setObjectName(QStringLiteral("publishCaFileBtn"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, tr("CA 证书文件"), caFileEdit->text());
        if (!file.isEmpty())
            caFileEdit->setText(file);
    });
    auto *caRow = new QHBoxLayout;
    caRow->addWidget(caFileEdit);
    caRow->addWidget(browse);

    auto *form = new QFormLayout;
    form->addRow(tr("地址："), urlEdit);
    form->addRow(tr("CA 证书（mqtts）："), caRow);

    auto *note = new QLabel(tr("会话记录的每一行都发布到 主题/reading（QoS 1），状态在 主题/status。"
                               "留空则不发布。密码取自环境变量 %1。")
                                    .arg(QLatin1String(PasswordVariable)),
                            this);
    note->setWordWrap(true);
    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("publishProblemLabel"));
    problemLabel->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    problemLabel->setWordWrap(true);
    problemLabel->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PublishDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublishDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(problemLabel);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());
}

void PublishDialog::setUrl(const QString &url)
{
    urlEdit->setText(url);
}

void PublishDialog::setCaFile(const QString &file)
{
    caFileEdit->setText(file);
}

QString PublishDialog::url() const
{
    return urlEdit->text().trimmed();
}

QString PublishDialog::caFile() const
{
    return caFileEdit->text().trimmed();
}

void PublishDialog::accept()
{
    QString problem;
    PublishUrl parsed;
    QString why;
    if (!url().isEmpty() && !parsePublishUrl(url(), parsed, why))
        problem = tr("地址无效：%1").arg(why);
    else if (!caFile().isEmpty() && !url().isEmpty() && !parsed.tls)
        problem = tr("CA 证书只用于 mqtts:// 地址");
    else if (!caFile().isEmpty() && !QFileInfo(caFile()).isReadable())
        problem = tr("无法读取 %1").arg(caFile());
    if (!problem.isEmpty()) {
        problemLabel->setText(problem);
        problemLabel->show();
        return;
    }
    QDialog::accept();
}
