#pragma once
// Tools → Remote control...: whether the window serves its instrument to SCPI clients
// (test software, PyVISA) and to Modbus TCP clients (a PLC), on which ports, and on
// which address. The address is an IP address: 127.0.0.1 lets only this computer in.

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
    QLineEdit *addressEdit = nullptr;
    QLabel *problemLabel = nullptr;
};
