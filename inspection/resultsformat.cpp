#include "inspection/resultsformat.h"

#include "base/programinfo.h"
#include "device/shownvalue.h"
#include "export/csvformat.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>
#include <initializer_list>

namespace inspection {

QByteArray resultsCsvHeader()
{
    return QByteArrayLiteral("number,time,dut,point,operator,reading,ohms,verdict,low_ohms,high_ohms,samples,"
                             "std_ohms,slope_ohms_per_s,zero_ohms,temperature_c,alpha_per_c,reference_c,"
                             "instrument,program\n");
}

QString plainOhmsText(double ohms)
{
    if (!std::isfinite(ohms))
        return QString();
    QString text = QString::number(ohms, 'f', 12);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString programText()
{
    return program::nameAndVersion();
}

QByteArray resultsCsvLine(const ResultRecord &record)
{
    const Capture &capture = record.capture;
    const QString reading = capturedText(capture);
    const QString ohms = protocol::ohmsText(protocol::parseShownValue(reading));
    const bool limits = record.limits.enabled;
    QByteArray line;
    bool first = true;
    for (const QByteArray &field :
         {QByteArray::number(record.number), csvTimestamp(record.time).toLatin1(), csvField(record.dut),
          csvField(record.point), csvField(record.operatorName), csvField(reading), ohms.toLatin1(),
          verdictText(judge(capture, record.limits)).toUtf8(),
          limits ? plainOhmsText(record.limits.low).toLatin1() : QByteArray(),
          limits ? plainOhmsText(record.limits.high).toLatin1() : QByteArray(),
          QByteArray::number(capture.figures.samples), plainOhmsText(capture.figures.standardDeviation).toLatin1(),
          plainOhmsText(capture.figures.slopePerSecond).toLatin1(), QByteArray(), QByteArray(), QByteArray(),
          QByteArray(), csvField(record.instrument), csvField(programText())}) {
        if (!first)
            line += ',';
        line += field;
        first = false;
    }
    line += '\n';
    return line;
}

QString defaultResultsFolder()
{
    return program::dataFolder(QStringLiteral("results"));
}

} // namespace inspection
