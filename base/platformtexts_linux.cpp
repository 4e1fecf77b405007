#include "base/platformtexts.h"

#include "base/programinfo.h"

// Linux: the instrument is a hidraw node, opened to the user at the seat by the udev
// rule 70-micro-ohm-meter.rules that the package installs; udev reports plugging.

QString PlatformTexts::windowOpenRefused(const QString &node)
{
    return tr("无权打开 %1：请按 %2 的说明安装 udev 规则").arg(node, program::readmePath());
}

QString PlatformTexts::listOpenRefused(const QString &node)
{
    return tr("%1：无法打开：权限不足（见 %2 中的 udev 规则 70-micro-ohm-meter.rules）").arg(node, program::readmePath());
}

QString PlatformTexts::samplingOpenRefused(const QString &node)
{
    return tr("%1 拒绝访问（权限不足）：请安装 udev 规则 70-micro-ohm-meter.rules（见 %2）后重新插入仪器")
            .arg(node, program::readmePath());
}

QString PlatformTexts::notANode(const QString &device, const QString &why)
{
    return tr("%1 不是 hidraw 设备节点：%2").arg(device, why);
}

QString PlatformTexts::nodeKind()
{
    return tr("hidraw 设备节点");
}

QString PlatformTexts::deviceOptionHelp()
{
    return tr("使用这个 hidraw 节点，不自动查找仪器。");
}

QString PlatformTexts::reconnectOptionHelp()
{
    return tr("log：连接中断后等待仪器重新连接（udev 热插拔事件，以及每秒一次检查），最多 SECONDS 秒"
              "（不给数字：只要记录还在进行就一直等待），然后在同一个文件中继续写入，行号接着编。");
}
