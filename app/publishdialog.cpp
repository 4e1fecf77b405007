/*
 * Builds a form for a broker URL, a CA file and a password, and keeps the labels under it in step
 * with what is typed. Edits to the URL refresh the topic preview, and edits to the URL or the
 * password refresh the unencrypted-password warning; both parse the URL afresh instead of keeping
 * a parsed copy. The keyring label follows the state last given to setKeyring(), which is stored
 * so that a language change can show it again. OK runs accept(), which closes the dialog when its
 * checks find no problem and otherwise shows the first one found.
 */
#include "app/publishdialog.h"

#include "publish/publishurl.h"

#include <QDialogButtonBox>
#include <QEvent>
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
        // The picker starts from the path already in the field; cancelling it returns an empty
        // string, which must not wipe that path.
        const QString file = QFileDialog::getOpenFileName(this, tr("CA 证书文件"), caFileEdit->text());
        if (!file.isEmpty())
            caFileEdit->setText(file);
    });
    auto *caRow = new QHBoxLayout;
    caRow->addWidget(caFileEdit);
    caRow->addWidget(browse);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("publishPasswordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setMaxLength(MaxPasswordBytes); // and at most as many UTF-8 bytes (accept())

    auto *form = new QFormLayout;
    form->addRow(tr("地址："), urlEdit);
    form->addRow(tr("CA 证书（mqtts）："), caRow);
    form->addRow(tr("密码："), passwordEdit);

    topicsLabel = new QLabel(this);
    topicsLabel->setObjectName(QStringLiteral("publishTopicsLabel"));
    topicsLabel->setWordWrap(true);
    topicsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    keyringLabel = new QLabel(this);
    keyringLabel->setObjectName(QStringLiteral("publishKeyringLabel"));
    keyringLabel->setWordWrap(true);
    clearPasswordLabel = new QLabel(this);
    clearPasswordLabel->setObjectName(QStringLiteral("publishClearPasswordLabel"));
    clearPasswordLabel->setStyleSheet(QStringLiteral("color: rgb(200, 100, 0);"));
    clearPasswordLabel->setWordWrap(true);
    clearPasswordLabel->hide();
    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("publishProblemLabel"));
    problemLabel->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    problemLabel->setWordWrap(true);
    problemLabel->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PublishDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublishDialog::reject);
    // textChanged also fires when setText() changes the text, so setUrl() and setPassword()
    // refresh these labels without calling them. The warning depends on both fields and therefore
    // listens to both.
    connect(urlEdit, &QLineEdit::textChanged, this, &PublishDialog::showTopics);
    connect(urlEdit, &QLineEdit::textChanged, this, &PublishDialog::showClearPassword);
    connect(passwordEdit, &QLineEdit::textChanged, this, &PublishDialog::showClearPassword);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(topicsLabel);
    layout->addWidget(keyringLabel);
    layout->addWidget(clearPasswordLabel);
    layout->addWidget(problemLabel);
    layout->addWidget(buttons);
    // Fills the labels for the first time, so they must all exist by now; it comes before resize()
    // so that the size hint counts their text.
    retranslate();
    resize(600, sizeHint().height());
}

// Rebuilds the label texts that depend on the current input or state. The keyring label is redone
// by passing the stored state and reason back through setKeyring().
void PublishDialog::retranslate()
{
    showTopics();
    showClearPassword();
    setKeyring(keyring, keyringWhy);
}

void PublishDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void PublishDialog::showTopics()
{
    // The topics of the URL as typed; TOPIC until it parses.
    PublishUrl parsed;
    QString why;
    // An empty URL is not parsed at all. The one topic replaces each %1 in the text: a parsed
    // topic of a/b shows a/b/reading, a/b/result and a/b/status.
    const QString topic = !url().isEmpty() && parsePublishUrl(url(), parsed, why) ? parsed.topic : QStringLiteral("TOPIC");
    topicsLabel->setText(tr("发送到：%1/reading（会话记录的每一行，QoS 1），%1/result（检验结果，QoS 1），"
                            "%1/status（状态，保留）。留空则不发布。")
                                 .arg(topic));
}

QString PublishDialog::clearPasswordWarning(const QString &host)
{
    return tr("警告：密码将以明文经网络发送给 %1（mqtt:// 不加密）；请用 mqtts://").arg(host);
}

// Whether the password would travel in clear is decided by the parsed URL. While the URL is empty
// or does not parse there is no host to name, so the warning is emptied and hidden.
void PublishDialog::showClearPassword()
{
    PublishUrl parsed;
    QString why;
    const bool inClear = !url().isEmpty() && parsePublishUrl(url(), parsed, why) && parsed.passwordInClear(password());
    clearPasswordLabel->setText(inClear ? clearPasswordWarning(parsed.host) : QString());
    clearPasswordLabel->setVisible(inClear);
}

void PublishDialog::setKeyring(Keyring state, const QString &why)
{
    // Kept before the label is written, because retranslate() needs both values to build the same
    // message in another language.
    keyring = state;
    keyringWhy = why;
    switch (state) {
    case Keyring::Checking:
        keyringLabel->setText(tr("正在查看桌面密钥环..."));
        keyringLabel->setStyleSheet(QString());
        break;
    case Keyring::Available:
        keyringLabel->setText(tr("密码保存在桌面密钥环中，不写入设置文件。"));
        keyringLabel->setStyleSheet(QString());
        break;
    case Keyring::Missing:
        // The reason goes in brackets after the message, and the brackets are left out when there
        // is none.
        keyringLabel->setText(tr("没有可用的桌面密钥环：密码只用于本次运行，不会保存。")
                              + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
        keyringLabel->setStyleSheet(QStringLiteral("color: rgb(200, 100, 0);"));
        break;
    }
}

void PublishDialog::setUrl(const QString &url)
{
    urlEdit->setText(url);
}

void PublishDialog::setCaFile(const QString &file)
{
    caFileEdit->setText(file);
}

void PublishDialog::setPassword(const QString &password)
{
    passwordEdit->setText(password);
}

QString PublishDialog::url() const
{
    // Trimmed, so a field holding just spaces counts as empty, which means nothing is published.
    return urlEdit->text().trimmed();
}

QString PublishDialog::caFile() const
{
    return caFileEdit->text().trimmed();
}

QString PublishDialog::password() const
{
    // Not trimmed, unlike the URL and the CA file: a space may be part of the password.
    return passwordEdit->text();
}

// The checks form one chain, so a single problem is reported at a time. The tests of the scheme
// and the user read `parsed`, which is filled by the first condition; they are reached with a URL
// only after it has parsed, and are skipped when it is empty. A CA file must be readable and the
// password short enough even without a URL. The length is measured again here because the field
// counts characters, not bytes: "é" is one character but two bytes in UTF-8.
void PublishDialog::accept()
{
    QString problem;
    PublishUrl parsed;
    QString why;
    bool passwordInUrl = false;
    if (!url().isEmpty() && !parsePublishUrl(url(), parsed, why, &passwordInUrl))
        problem = passwordInUrl ? tr("地址无效：%1。密码请填在“密码”一栏").arg(why)
                                : tr("地址无效：%1").arg(why);
    else if (!caFile().isEmpty() && !url().isEmpty() && !parsed.tls)
        problem = tr("CA 证书只用于 mqtts:// 地址");
    else if (!caFile().isEmpty() && !QFileInfo(caFile()).isReadable())
        problem = tr("无法读取 %1").arg(caFile());
    else if (!password().isEmpty() && !url().isEmpty() && parsed.user.isEmpty())
        problem = tr("有密码时地址中需要用户名（mqtt://用户名@服务器/主题）");
    else if (password().toUtf8().size() > MaxPasswordBytes)
        problem = tr("密码过长（最多 %1 字节）").arg(MaxPasswordBytes);
    if (!problem.isEmpty()) {
        problemLabel->setText(problem);
        problemLabel->show();
        return;
    }
    QDialog::accept();
}
