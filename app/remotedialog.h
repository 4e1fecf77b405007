#pragma once
// Tools → Remote control...: whether the window serves its instrument to SCPI clients
// (test software, PyVISA) and to Modbus TCP clients (a PLC), on which ports, and on
// which address. The address is an IP address: 127.0.0.1 lets only this computer in.
// For the PLC: Modbus read-only, and the handshake (hold the next part until the last
// result was acknowledged).

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

struct RemoteSettings {
    bool scpi = false;
    int scpiPort = 5025;
    bool modbus = false;
    int modbusPort = 1502;
    QString address = QStringLiteral("127.0.0.1");
    bool modbusReadOnly = false; // every Modbus write refused (exception 01)
    // The inspection window holds the next part until the PLC has acknowledged the last
    // result (holding registers 105-106 equal to the result counter 6-7).
    bool holdUntilAcknowledged = false;
};

class RemoteDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RemoteDialog(QWidget *parent = nullptr);

    void setSettings(const RemoteSettings &settings);
    RemoteSettings settings() const;

    void accept() override; // only an IP address

private:
    QCheckBox *scpiCheck = nullptr;
    QSpinBox *scpiPortSpin = nullptr;
    QCheckBox *modbusCheck = nullptr;
    QSpinBox *modbusPortSpin = nullptr;
    QCheckBox *readOnlyCheck = nullptr;
    QCheckBox *holdCheck = nullptr;
    QLineEdit *addressEdit = nullptr;
    QLabel *problemLabel = nullptr;
};
