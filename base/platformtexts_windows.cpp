#include "base/platformtexts.h"

#include "base/programinfo.h"

// Windows: the instrument is a HID device interface path (\\?\hid#vid_1a86&pid_e429#...)
// that Windows's own HID class driver opens to every user, without a driver or a rule of
// ours. A refusal comes from Windows itself (another program holding the instrument, a
// policy of the machine): the README's "Windows" section says what to do. The logger has
// no window for device notifications: it looks for a lost instrument once a second.

QString PlatformTexts::windowOpenRefused(const QString &node)
{
    return tr("无权打开 %1：Windows 拒绝访问，请看 %2 中“Windows”一节").arg(node, program::readmePath());
}

QString PlatformTexts::listOpenRefused(const QString &node)
{
    return tr("%1：无法打开：Windows 拒绝访问（见 %2 中“Windows”一节）").arg(node, program::readmePath());
}

QString PlatformTexts::samplingOpenRefused(const QString &node)
{
    return tr("%1 拒绝访问：Windows 不允许打开仪器（见 %2 中“Windows”一节），请关闭使用它的其他程序后重新插入仪器")
            .arg(node, program::readmePath());
}

QString PlatformTexts::notANode(const QString &device, const QString &why)
{
    return tr("%1 不是 HID 设备路径：%2").arg(device, why);
}

QString PlatformTexts::nodeKind()
{
    return tr("HID 设备路径");
}

QString PlatformTexts::deviceOptionHelp()
{
    return tr("使用这个 HID 设备路径（\\\\?\\hid#...，list 列出的路径），不自动查找仪器。");
}

QString PlatformTexts::reconnectOptionHelp()
{
    return tr("log：连接中断后等待仪器重新连接（每秒检查一次），最多 SECONDS 秒"
              "（不给数字：只要记录还在进行就一直等待），然后在同一个文件中继续写入，行号接着编。");
}
