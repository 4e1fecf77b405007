/*
 * Edits the settings of the SCPI and Modbus TCP servers: which of them run, on which ports, at
 * which listening address, and what Modbus clients may do. setSettings() fills the widgets and
 * settings() builds a new value from them, so the widgets themselves hold the state. The two
 * Modbus options are enabled or disabled as the boxes they depend on are toggled. OK closes the
 * dialog once the address is accepted as an IP address.
 */
#include "app/remotedialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

RemoteDialog::RemoteDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("remoteDialog"));
    setWindowTitle(tr("远程控制"));

    const auto portSpin = [this](const char *name) {
        auto *spin = new QSpinBox(this);
        spin->setObjectName(QLatin1String(name));
        spin->setRange(0, 65535); // 0: any free port
        return spin;
    };
    scpiCheck = new QCheckBox(tr("SCPI（TCP 套接字）"), this);
    scpiCheck->setObjectName(QStringLiteral("remoteScpiCheck"));
    scpiPortSpin = portSpin("remoteScpiPortSpin");
    modbusCheck = new QCheckBox(QStringLiteral("Modbus TCP"), this);
    modbusCheck->setObjectName(QStringLiteral("remoteModbusCheck"));
    modbusPortSpin = portSpin("remoteModbusPortSpin");
    readOnlyCheck = new QCheckBox(tr("Modbus 只读：拒绝一切写入（限值、限值测试、确认计数）"), this);
    readOnlyCheck->setObjectName(QStringLiteral("remoteReadOnlyCheck"));
    holdCheck = new QCheckBox(tr("PLC 确认上一个结果（保持寄存器 105-106）之前不接受下一个被测件"), this);
    holdCheck->setObjectName(QStringLiteral("remoteHoldCheck"));
    // The PLC acknowledges by a write: not while writes are refused, nor without Modbus.
    const auto follow = [this] {
        // Changes just the enabled state and leaves the ticks alone, so switching Modbus off and
        // on again brings back the earlier choice. With Modbus ticked and read-only ticked, the
        // hold box is disabled; unticking read-only enables it again.
        readOnlyCheck->setEnabled(modbusCheck->isChecked());
        holdCheck->setEnabled(modbusCheck->isChecked() && !readOnlyCheck->isChecked());
    };
    connect(modbusCheck, &QCheckBox::toggled, this, follow);
    connect(readOnlyCheck, &QCheckBox::toggled, this, follow);
    // Sets the starting state by hand, as toggled fires on a change only. Loading settings with
    // Modbus off into a new dialog changes nothing on that box and relies on this call.
    follow();
    addressEdit = new QLineEdit(this);
    addressEdit->setObjectName(QStringLiteral("remoteAddressEdit"));
    addressEdit->setMaxLength(64);

    auto *form = new QFormLayout;
    // Each server's check box takes the label's place in its row, beside its port.
    form->addRow(scpiCheck, scpiPortSpin);
    form->addRow(modbusCheck, modbusPortSpin);
    form->addRow(readOnlyCheck);
    form->addRow(holdCheck);
    form->addRow(tr("监听地址："), addressEdit);

    auto *note = new QLabel(tr("127.0.0.1 只允许本机连接；其他地址让能访问它的任何人读取仪器。"
                               "1024 以下的端口（如 Modbus 的 502）需要 root 权限。"),
                            this);
    // Shown whatever is ticked, which is why the text itself names the case it applies to.
    auto *changeNote = new QLabel(tr("不是只读时，任何能连接的 Modbus 客户端都能更改限值、开关限值测试并确认结果；"
                                     "SCPI 客户端只能更改它自己连接的设置。"),
                                  this);
    changeNote->setWordWrap(true);
    note->setWordWrap(true);
    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("remoteProblemLabel"));
    problemLabel->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    problemLabel->setWordWrap(true);
    problemLabel->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &RemoteDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RemoteDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(changeNote);
    layout->addWidget(problemLabel);
    layout->addWidget(buttons);
}

// The order of these calls does not matter: each box that changes runs the enabling rule again, so
// the last change leaves it right. A port outside the spin box's range is brought to the nearest
// limit.
void RemoteDialog::setSettings(const RemoteSettings &settings)
{
    scpiCheck->setChecked(settings.scpi);
    scpiPortSpin->setValue(settings.scpiPort);
    modbusCheck->setChecked(settings.modbus);
    modbusPortSpin->setValue(settings.modbusPort);
    addressEdit->setText(settings.address);
    readOnlyCheck->setChecked(settings.modbusReadOnly);
    holdCheck->setChecked(settings.holdUntilAcknowledged);
}

// Reads the ticks even of disabled boxes, so the hold option can be true here while Modbus is off.
RemoteSettings RemoteDialog::settings() const
{
    RemoteSettings settings;
    settings.scpi = scpiCheck->isChecked();
    settings.scpiPort = scpiPortSpin->value();
    settings.modbus = modbusCheck->isChecked();
    settings.modbusPort = modbusPortSpin->value();
    settings.address = addressEdit->text().trimmed();
    settings.modbusReadOnly = readOnlyCheck->isChecked();
    settings.holdUntilAcknowledged = holdCheck->isChecked();
    return settings;
}

void RemoteDialog::accept()
{
    // An IP address only: a host name would be looked up on the network.
    if (QHostAddress(settings().address).isNull()) {
        problemLabel->setText(tr("“%1” 不是 IP 地址").arg(settings().address));
        problemLabel->show();
        return;
    }
    QDialog::accept();
}
