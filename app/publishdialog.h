#pragma once
// Tools → Publish...: where the window publishes its session log rows (and inspection
// results): an mqtt:// or mqtts:// URL and, for mqtts, a CA file. Empty URL: nothing
// is published. The password is never stored nor typed here: it comes from the
// environment variable MICRO_OHM_METER_MQTT_PASSWORD, as for the logger.

#include <QDialog>

class QLabel;
class QLineEdit;

class PublishDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PublishDialog(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    void setCaFile(const QString &file);
    QString url() const;
    QString caFile() const;

    void accept() override; // only a URL that parses, or none

private:
    QLineEdit *urlEdit = nullptr;
    QLineEdit *caFileEdit = nullptr;
    QLabel *problemLabel = nullptr;
};
