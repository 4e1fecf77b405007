// The interface language: the English catalogue compiled into the program, and the
// window switching between Chinese (the source texts) and English at run time.

#include "testsupport.h"

#include "device/instrumentlink.h"
#include "realtime/parserealtimedata.h"
#include "sim/siminstrument.h"

#include <QAction>
#include <QFile>
#include <QLibraryInfo>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QDialogButtonBox>
#include <QtTest>

#include <functional>
#include <memory>

using sim::SimInstrument;

namespace {

// The characters that look like others: U+03BC GREEK SMALL LETTER MU (not the micro
// sign), U+03A9 GREEK CAPITAL LETTER OMEGA (not the ohm sign), U+00B7 MIDDLE DOT and
// the full-width punctuation of the Chinese texts.
#define MU "\u03bc"
// These are macros rather than constants so that the compiler joins them with the literals beside
// them: "k" OHM is the one literal "kΩ", which a const char * in the static table below can point
// to. A named constant could not be joined this way.
#define OHM "\u03a9"
// Used three times in a row for the waiting text, whose Chinese form ends in three middle dots
// where the English one has three full stops.
#define MIDDLE_DOT "\u00b7"
#define FW_QUESTION "\uff1f"
#define FW_COLON "\uff1a"
#define FW_EXCLAMATION "\uff01"
#define IDEOGRAPHIC_STOP "\u3002"

// One expected catalogue entry. Context and source together form the lookup key, so the same
// source may stand under several contexts: "OL" is listed for both ParseReadBackData and
// ParseRealTimeData. The pointers refer to string literals, which live as long as the program, so
// nothing here owns or frees them.
struct Message {
    const char *context;
    const char *source;
    const char *english; // nullptr: no translation, the source text shows
};

// Every message of the English catalogue.
const Message Catalogue[] = {
    {"MainWindow", "0", "0"},
    {"MainWindow", "Excel文件(*.xlsx)", "Excel file(*.xlsx)"},
    {"MainWindow", "MainWindow", "MainWindow"},
    {"MainWindow", "ms", "ms"},
    {"MainWindow", "toolBar", "toolBar"},
    {"MainWindow", "中文", "Chinese"},
    {"MainWindow", "中文界面", "Chinese interface"},
    {"MainWindow", "保存Excel文件", nullptr},
    {"MainWindow", "停止", "stop"},
    {"MainWindow", "关闭", "close"},
    {"MainWindow", "否", "No"},
    {"MainWindow", "已连接", "Connected"},
    {"MainWindow", "序号", "Number"},
    {"MainWindow", "微欧计", "Micro Ohm Meter"},
    {"MainWindow", "您想现在打开已保存的文件吗" FW_QUESTION, "Do you want to open the saved file now?"},
    {"MainWindow", "打开文件", "Open file"},
    {"MainWindow", "接收实时数据", "Receive real-time data"},
    {"MainWindow", "接收本地数据", "Receive local data"},
    {"MainWindow", "数据传输失败", "Data transfer failure"},
    {"MainWindow", "数据传输失败" FW_EXCLAMATION "请重新点击开始按钮" IDEOGRAPHIC_STOP,
     "Data transfer failed! Please click the Start button again."},
    {"MainWindow", "数据总数", "Data total"},
    {"MainWindow", "断开设备连接", "Disconnect device"},
    {"MainWindow", "无数据" FW_EXCLAMATION, "No data!"},
    {"MainWindow", "无法保存文件" FW_COLON "%1", "Could not save the file: %1"},
    {"MainWindow", "原因" FW_COLON "%1", "Reason: %1"},
    {"MainWindow", "工具", "Tools"},
    {"MainWindow", "保存会话记录", "Keep a session log"},
    {"MainWindow", "打开记录文件夹", "Open session log folder"},
    {"MainWindow", "会话记录已停止" FW_COLON "无法写入记录文件", "Session log stopped: the log file could not be written"},
    {"MainWindow", "时间", "Time"},
    {"MainWindow", "是", "Yes"},
    {"MainWindow", "未找到仪器" FW_COLON "没有插入 USB 设备 1a86:e429",
     "No instrument found: no USB device 1a86:e429 is plugged in"},
    {"MainWindow", "无法打开 %1" FW_COLON "%2", "Cannot open %1: %2"},
    {"MainWindow", "未打开设备", "Not open"},
    {"MainWindow", "仪器 %1 正被另一个程序使用", "The instrument %1 is in use by another program"},
    {"MainWindow", "未连接", "Disconnected"},
    {"MainWindow", "模式", "Mode"},
    {"MainWindow", "注意", "Note"},
    {"MainWindow", "测量模式", "Measurement mode"},
    {"MainWindow", "清除", "clear"},
    {"MainWindow", "清除数据", "Clear data"},
    {"MainWindow", "电阻值", "Resistance value"},
    {"MainWindow", "等待连接" MIDDLE_DOT MIDDLE_DOT MIDDLE_DOT, "Waiting to connect..."},
    {"MainWindow", "英文", "English"},
    {"MainWindow", "英文界面", "English interface"},
    {"MainWindow", "语言", "Language"},
    {"MainWindow", "读取实时数据", "Read real-time data"},
    {"MainWindow", "读取本地数据", "Read local data"},
    {"MainWindow", "退出", "exit"},
    {"MainWindow", "退出程序", "Exit program"},
    {"MainWindow", "采样间隔" FW_COLON, "Sample interval:"},
    {"MainWindow", "量程", "Range"},
    {"MainWindow", "错误", "Error"},
    // The Tools menu and its entries (windows beside the main window).
    {"MainWindow", "工具", "Tools"},
    {"MainWindow", "趋势与统计", "Trend and statistics"},
    {"ParseReadBackData", "OL", "OL"},
    // Unit and range texts: translated where decoded, from the protocol's one table of
    // each; the catalogue carries them, and they read the same in English.
    {"ParseReadBackData", "k" OHM, "k" OHM},
    {"ParseReadBackData", "m" OHM, "m" OHM},
    {"ParseReadBackData", OHM, OHM},
    {"ParseReadBackData", MU OHM, MU OHM},
    {"ParseRealTimeData", "100k" OHM, "100k" OHM},
    {"ParseRealTimeData", "100m" OHM, "100m" OHM},
    {"ParseRealTimeData", "100" OHM, "100" OHM},
    {"ParseRealTimeData", "100" MU OHM, "100" MU OHM},
    {"ParseRealTimeData", "10k" OHM, "10k" OHM},
    {"ParseRealTimeData", "10m" OHM, "10m" OHM},
    {"ParseRealTimeData", "10" OHM, "10" OHM},
    {"ParseRealTimeData", "1k" OHM, "1k" OHM},
    {"ParseRealTimeData", "1m" OHM, "1m" OHM},
    {"ParseRealTimeData", "1" OHM, "1" OHM},
    {"ParseRealTimeData", "OL", "OL"},
    {"ParseRealTimeData", "k" OHM, "k" OHM},
    {"ParseRealTimeData", "m" OHM, "m" OHM},
    {"ParseRealTimeData", OHM, OHM},
    {"ParseRealTimeData", MU OHM, MU OHM},
    {"ParseRealTimeData", "手动", "Manual"},
    {"ParseRealTimeData", "自动", "Auto"},
    // The command-line logger's texts.
    {"CommandLineTool", "在命令行中读取 USB 微欧计（1a86:e429），输出 CSV。",
     "Reads the USB micro-ohmmeter (1a86:e429) from a shell and writes CSV."},
    {"CommandLineTool", "命令：",
     "Commands:"},
    {"CommandLineTool", "每个仪器节点一行：应答（及存储记录数）、无应答，或无法打开及原因",
     "one line per instrument node: answers (with its stored records),\ndoes not answer, or cannot be opened and why"},
    {"CommandLineTool", "取一个实时样本：输出 CSV 表头和一行",
     "one live sample: the CSV header and one row"},
    {"CommandLineTool", "上传仪器中的存储记录",
     "the records stored in the instrument"},
    {"CommandLineTool", "由结果文件生成 PDF 报告：report RESULTS.csv --output REPORT.pdf [--title TEXT]",
     "the PDF report of a results file: report RESULTS.csv --output REPORT.pdf [--title TEXT]"},
    {"CommandLineTool", "按捕获规则取一个被测件的稳定读数并判定：输出结果表头和一行",
     "the stable reading of one part by the capture rule, judged: the\nresults header and one row"},
    {"CommandLineTool", "验证结果文件：verify FILE...，每个完好的文件输出行数和链头",
     "checks results files: verify FILE..., the rows and the chain head\nof every intact file"},
    {"CommandLineTool", "退出状态：0 成功（capture：合格或未设限值），1 其他错误，2 用法错误，\n3 没有找到仪器或没有仪器应答（或 --device 不是 %1），4 权限不足，\n5 运行中连接中断（包括连续 10 个样本失败），6 仪器正被另一个程序使用，\n7 capture 判定不合格（FAIL-LO、FAIL-HI），8 capture 超时前没有稳定读数（UNSTABLE），\n9 verify、report：结果文件中有一行未通过验证（被改动、删除、插入或调换的行），已指出该行。",
     "Exit status: 0 success (capture: PASS or no limits), 1 other failure, 2 usage\nerror, 3 no instrument found, none answers or --device is not %1,\n4 permission denied, 5 link lost during the run (ten failed samples in a row\nincluded), 6 the instrument is in use by another program, 7 capture judged\nFAIL-LO or FAIL-HI, 8 capture found no stable reading before the timeout\n(UNSTABLE), 9 verify, report: a row of the results file does not verify (a\nrow edited, removed, inserted or reordered); the line is named."},
    {"CommandLineTool", "测试计划：",
     "Test plans:"},
    {"CommandLineTool", "检查测试计划文件（JSON）：可用时退出 0，否则退出 2 并给出文件、测试点和原因",
     "checks a test plan file (JSON): exit 0 when it can be used,\nelse 2 with the file, the point and the reason"},
    {"CommandLineTool", "%1、%2",
     "%1, %2"},
    {"CommandLineTool", "%1 或 %2",
     "%1 or %2"},
    {"CommandLineTool", "缺少命令（%1）",
     "no command given (%1)"},
    {"CommandLineTool", "log、download、capture：把 CSV 写入新文件 FILE，而不是标准输出；report：把 PDF 写入新文件 FILE。已有的文件不会被覆盖。",
     "log, download, capture: write the CSV to the new file FILE instead of standard output; report: write the PDF to the new file FILE. An existing file is never replaced."},
    {"CommandLineTool", "用 “%1 --help” 查看用法。",
     "Try “%1 --help” for the usage."},
    {"CommandLineTool", "标准输出",
     "standard output"},
    {"CommandLineTool", "找到 %1 个 USB 1a86:e429 设备节点，但没有一个应答状态请求",
     "found %1 USB 1a86:e429 node(s), but none answers the status request"},
    {"CommandLineTool", "%1 没有应答状态请求",
     "%1 does not answer the status request"},
    {"CommandLineTool", "没有找到微欧计（USB 1a86:e429）",
     "no micro-ohmmeter (USB 1a86:e429) found"},
    {"CommandLineTool", "无法打开 %1：%2",
     "cannot open %1: %2"},
    {"CommandLineTool", "无法写入 %1：%2",
     "cannot write %1: %2"},
    {"CommandLineTool", "无法创建 %1：%2",
     "cannot create %1: %2"},
    {"CommandLineTool", "%1 行 · 已用 %2 · 最新 %3",
     "%1 rows · %2 elapsed · last %3"},
    {"CommandLineTool", "%1：应答，存储记录 %2 条",
     "%1: answers, %2 stored records"},
    {"CommandLineTool", "%1：无应答",
     "%1: does not answer"},
    {"CommandLineTool", "%1：正被另一个程序使用",
     "%1: in use by another program"},
    {"CommandLineTool", "%1 正被另一个程序使用",
     "%1 is in use by another program"},
    {"CommandLineTool", "%1：无法打开：%2",
     "%1: cannot be opened: %2"},
    {"CommandLineTool", "仪器停止应答（连接中断）",
     "the instrument stopped answering (link lost)"},
    {"CommandLineTool", "仪器的应答无效，没有读数",
     "the instrument's reply was not valid: no reading"},
    {"CommandLineTool", "仪器停止应答（连接中断），已写入 %1 行",
     "the instrument stopped answering (link lost) after %1 rows"},
    {"CommandLineTool", "仪器已断开：%1 已不存在（连接中断）",
     "the instrument was disconnected: %1 is gone (link lost)"},
    {"CommandLineTool", "仪器已断开：%1 已不存在（连接中断），已写入 %2 行",
     "the instrument was disconnected: %1 is gone (link lost) after %2 rows"},
    {"CommandLineTool", "上传存储记录时仪器已断开：%1 已不存在（连接中断）",
     "the instrument was disconnected during the upload: %1 is gone (link lost)"},
    {"CommandLineTool", "共写入 %1 行；%2 个样本应答无效，未写入",
     "%1 rows written; %2 samples with an invalid reply skipped"},
    {"CommandLineTool", "仪器报告 %1 条存储记录，超过可上传的 %2 条",
     "the instrument reports %1 stored records, more than the %2 that can be uploaded"},
    {"CommandLineTool", "上传存储记录时仪器停止应答（连接中断）",
     "the instrument stopped answering during the upload (link lost)"},
    {"CommandLineTool", "存储记录上传失败：数据块未通过检查",
     "the upload of the stored records failed: the block did not pass its checks"},
    {"CommandLineTool", "--simulated 需要 %1，但它没有随本程序安装",
     "--simulated needs %1, which is not installed with this program"},
    {"CommandLineTool", "无法启动 %1：%2",
     "cannot start %1: %2"},
    {"CommandLineTool", "连接模拟仪器，而不是真实仪器。",
     "Talk to the simulated instrument instead of a real one."},
    {"CommandLineTool", "log：取 N 个样本后结束。",
     "log: stop after N samples."},
    {"CommandLineTool", "log：经过这么多秒后结束。",
     "log: stop after this many seconds."},
    {"CommandLineTool", "report：报告的标题。",
     "report: the report's title."},
    {"CommandLineTool", "report 需要 %1，但它没有随本程序安装",
     "report needs %1, which is not installed with this program"},
    {"CommandLineTool", "serve：TCP 端口，0 到 65535（默认 5025；0 表示任一空闲端口）。",
     "serve: the TCP port, 0 to 65535 (default 5025; 0 picks a free port)."},
    {"CommandLineTool", "serve：监听的 IP 地址（默认 127.0.0.1，只有本机可以连接）。",
     "serve: the IP address to listen on (default 127.0.0.1: only this computer can connect)."},
    {"CommandLineTool", "--port 必须是 0 到 65535 之间的整数，而不是 “%1”",
     "--port must be a whole number from 0 to 65535, not “%1”"},
    {"CommandLineTool", "--listen 需要一个 IP 地址，而不是 “%1”",
     "--listen needs an IP address, not “%1”"},
    {"CommandLineTool", "警告：在 %1 上提供服务，能访问这个地址的任何人都能读取仪器",
     "warning: serving on %1: anyone who can reach this address can read the meter"},
    {"CommandLineTool", "无法在 %1 端口 %2 上监听：%3",
     "cannot listen on %1 port %2: %3"},
    {"CommandLineTool", "正在监听 %1",
     "listening on %1"},
    {"CommandLineTool", "只能给出一个命令，多余的参数：%1",
     "one command at a time; extra arguments: %1"},
    {"CommandLineTool", "未知命令：%1",
     "unknown command: %1"},
    {"CommandLineTool", "选项 --%1 不适用于 %2 命令",
     "option --%1 does not apply to the %2 command"},
    {"CommandLineTool", "--device 需要一个设备节点路径",
     "--device needs the path of a device node"},
    {"CommandLineTool", "--interval 必须是 %1 到 %2 之间的整数毫秒数，而不是 “%3”",
     "--interval must be a whole number of milliseconds from %1 to %2, not “%3”"},
    {"CommandLineTool", "--count 和 --duration 不能同时使用",
     "--count and --duration cannot be used together"},
    {"CommandLineTool", "--count 必须是 1 到 %1 之间的整数，而不是 “%2”",
     "--count must be a whole number from 1 to %1, not “%2”"},
    {"CommandLineTool", "--duration 必须是大于 0、至多 %1 的秒数，而不是 “%2”",
     "--duration must be a number of seconds above 0 and at most %1, not “%2”"},
    {"CommandLineTool", "--output 需要一个文件名",
     "--output needs a file name"},
    {"CommandLineTool", "等待慢应答期间错过了 %1 个采样时刻",
     "%1 sample times passed while a slow reply was awaited and were skipped"},
    {"SingleInstance", "微欧计", "Micro Ohm Meter"},
    {"SingleInstance", "微欧计已经在运行" IDEOGRAPHIC_STOP "同一时间只能有一个程序与仪器通信" IDEOGRAPHIC_STOP,
     "Micro Ohm Meter is already running. Only one program at a time can talk to the instrument."},
    {"CommandLineTool", "log、capture：两个样本之间的毫秒数；serve：有客户端连接时两个样本之间的毫秒数。%1 到 %2（默认 %3）。",
     "log, capture: milliseconds between samples; serve: milliseconds between samples while a client is connected. %1 to %2 (default %3)."},
    {"CommandLineTool", "capture：被测件编号。",
     "capture: the part's id."},
    {"CommandLineTool", "capture：测试点（例如 J1）。",
     "capture: the test point (for example J1)."},
    {"CommandLineTool", "capture：操作员。",
     "capture: the operator."},
    {"CommandLineTool", "capture：下限，如 11.9m、45u、1.2k（欧姆；与 --high 一起给出）。",
     "capture: the low limit, such as 11.9m, 45u, 1.2k (ohms; given with --high)."},
    {"CommandLineTool", "capture：上限（与 --low 一起给出）。",
     "capture: the high limit (given with --low)."},
    {"CommandLineTool", "capture：稳定窗口的读数个数 N，%1 到 %2（默认 %3）。",
     "capture: the readings N of the stable window, %1 to %2 (default %3)."},
    {"CommandLineTool", "capture：N 个读数的极差不超过其平均值的这个百分比（默认 0.1）。",
     "capture: the N readings lie within this percentage of their mean (default 0.1)."},
    {"CommandLineTool", "capture：接触这么多秒仍不稳定即为 UNSTABLE；这么多秒没有接触也结束（默认 10）。",
     "capture: a contact this many seconds long without a stable window is UNSTABLE; so many seconds without contact end it too (default 10)."},
    {"CommandLineTool", "--low 和 --high 必须一起给出",
     "--low and --high must be given together"},
    {"CommandLineTool", "--%1 必须是电阻值，如 11.9m、45u、1.2k，而不是 “%2”：%3",
     "--%1 must be a resistance such as 11.9m, 45u, 1.2k, not “%2”: %3"},
    {"CommandLineTool", "--low %1 高于 --high %2：下限必须不高于上限（不会交换两个限值）",
     "--low %1 is above --high %2: the low limit must not be above the high limit (the limits are never swapped)"},
    {"TypedValue", "电阻值不能为负。", "A resistance cannot be negative."},
    {"RecordText", "不能以 =、+、- 或 @ 开头：电子表格会把它当作公式。",
     "It cannot start with =, +, - or @: a spreadsheet would read it as a formula."},
    {"CommandLineTool", "--samples 必须是 %1 到 %2 之间的整数，而不是 “%3”",
     "--samples must be a whole number from %1 to %2, not “%3”"},
    {"CommandLineTool", "--spread 必须是大于 0、不超过 %1 的百分比，而不是 “%2”",
     "--spread must be a percentage above 0 and at most %1, not “%2”"},
    {"CommandLineTool", "--timeout 必须是大于 0、不超过 %1 的秒数，而不是 “%2”",
     "--timeout must be seconds above 0 and at most %1, not “%2”"},
    {"CommandLineTool", "%1：探针仍在接触，请抬起探针，再接触被测件",
     "%1: the probes still touch: lift the probes, then touch the part"},
    {"CommandLineTool", "%1 秒内探针没有接触被测件：没有读数",
     "the probes touched no part within %1 s: no reading"},
    {"CommandLineTool", "%1 %2（N=%3）",
     "%1 %2 (N=%3)"},
    {"InspectionWindow", "检验",
     "Inspection"},
    {"InspectionWindow", "被测件编号",
     "Part id"},
    {"InspectionWindow", "扫描或输入编号，按回车",
     "Scan or type the id, then Return"},
    {"InspectionWindow", "测试点",
     "Point"},
    {"InspectionWindow", "操作员",
     "Operator"},
    {"InspectionWindow", "限值",
     "Limits"},
    {"InspectionWindow", "下限",
     "Low"},
    {"InspectionWindow", "上限",
     "High"},
    {"InspectionWindow", "捕获规则",
     "Capture rule"},
    {"InspectionWindow", "读数个数 N",
     "Readings N"},
    {"InspectionWindow", "极差",
     "Spread"},
    {"InspectionWindow", " %",
     " %"},
    {"InspectionWindow", "超时",
     "Timeout"},
    {"InspectionWindow", " 秒",
     " s"},
    {"InspectionWindow", "接触（读数有效且不是 OL）后，最近 %1 个读数的极差不超过其平均值的 %2 % 时，取这 %1 个读数的平均值。每次接触只取一次：抬起探针（OL）后才取下一次，扫描新编号时探针仍在接触的，先抬起探针；OL 清空读数窗口。接触 %3 秒仍不稳定，记为 UNSTABLE。",
     "On contact (a valid reading that is not OL), the mean of the last %1 readings is captured as soon as their spread (largest minus smallest) is at most %2 % of that mean. One capture per contact: the next comes after the probes are lifted (OL); a part scanned while the probes still touch waits for them to lift first; OL empties the window. A contact of %3 s without a stable window is recorded as UNSTABLE."},
    {"InspectionWindow", "%1：抬起探针：探针仍在接触，这次接触不计，抬起后再接触",
     "%1: lift the probes: they still touch, this contact does not count; lift them, then touch the part"},
    {"InspectionWindow", "请抬起探针",
     "Lift the probes"},
    {"InspectionTable", "序号",
     "Number"},
    {"InspectionTable", "时间",
     "Time"},
    {"InspectionTable", "读数",
     "Reading"},
    {"InspectionTable", "判定",
     "Verdict"},
    {"InspectionTable", "斜率",
     "Slope"},
    {"InspectionWindow", "复制",
     "Copy"},
    {"InspectionWindow", "保存...",
     "Save..."},
    {"InspectionTable", "复制所选行",
     "Copy the selected rows"},
    {"InspectionWindow", "无法写入结果文件：%1",
     "Cannot write the results file: %1"},
    {"InspectionWindow", "结果文件：%1",
     "Results file: %1"},
    {"InspectionWindow", "已记录 %1：抬起探针，扫描下一个编号",
     "%1 recorded: lift the probes and scan the next part"},
    {"InspectionWindow", "采样未运行：请在主窗口中开始采样",
     "Sampling is not running: start it in the main window"},
    {"InspectionWindow", "没有被测件编号：请先扫描编号，没有编号不捕获读数",
     "No part id: scan one first; nothing is captured without it"},
    {"InspectionWindow", "%1：接触中，等待稳定（%2/%3）",
     "%1: in contact, settling (%2/%3)"},
    {"InspectionWindow", "%1：等待接触",
     "%1: waiting for contact"},
    {"InspectionWindow", "注意",
     "Note"},
    {"InspectionWindow", "无数据！",
     "No data!"},
    {"InspectionWindow", "保存Excel文件",
     "Save Excel file"},
    {"InspectionWindow", "错误",
     "Error"},
    {"InspectionWindow", "原因：%1",
     "Reason: %1"},
    {"MainWindow", "检验",
     "Inspection"},
    // Tools → Temperature rise (heatRunAct).
    {"MainWindow", "温升",
     "Temperature rise"},
    // Reaching the instrument: on Linux (hidraw nodes, the udev rule) ...
    {"PlatformTexts", "无权打开 %1" FW_COLON "请按 %2 的说明安装 udev 规则",
     "Permission denied on %1: install the udev rule as %2 explains"},
    {"PlatformTexts", "%1" FW_COLON "无法打开" FW_COLON "权限不足（见 %2 中的 udev 规则 70-micro-ohm-meter.rules）",
     "%1: cannot be opened: permission denied (see the udev rule 70-micro-ohm-meter.rules in %2)"},
    {"PlatformTexts", "%1 拒绝访问（权限不足）" FW_COLON "请安装 udev 规则 70-micro-ohm-meter.rules（见 %2）后重新插入仪器",
     "permission denied on %1: install the udev rule 70-micro-ohm-meter.rules (see %2) and replug the instrument"},
    {"PlatformTexts", "%1 不是 hidraw 设备节点" FW_COLON "%2",
     "%1 is not a hidraw device node: %2"},
    {"PlatformTexts", "hidraw 设备节点",
     "a hidraw node"},
    {"PlatformTexts", "使用这个 hidraw 节点，不自动查找仪器。",
     "Use this hidraw node instead of searching for the instrument."},
    {"PlatformTexts", "每隔 --interval 毫秒取一个样本，直到 --count 个样本、--duration 秒，\n或收到 SIGINT/SIGTERM 为止",
     "a live sample every --interval ms until --count samples or\n--duration seconds, or until SIGINT/SIGTERM"},
    {"PlatformTexts", "在 TCP 端口上以 SCPI 命令提供仪器（默认 127.0.0.1:5025），\n直到收到 SIGINT/SIGTERM 为止",
     "the instrument as a SCPI instrument on a TCP port (default\n127.0.0.1:5025) until SIGINT/SIGTERM"},
    // ... and on Windows (HID device interface paths, Windows's own driver).
    {"PlatformTexts", "每隔 --interval 毫秒取一个样本，直到 --count 个样本、--duration 秒，\n或按下 Ctrl+C、Ctrl+Break、关闭控制台窗口为止",
     "a live sample every --interval ms until --count samples or\n--duration seconds, or until Ctrl+C, Ctrl+Break or the console is closed"},
    {"PlatformTexts", "在 TCP 端口上以 SCPI 命令提供仪器（默认 127.0.0.1:5025），\n直到按下 Ctrl+C、Ctrl+Break 或关闭控制台窗口为止",
     "the instrument as a SCPI instrument on a TCP port (default\n127.0.0.1:5025) until Ctrl+C, Ctrl+Break or the console is closed"},
    {"PlatformTexts", "无权打开 %1" FW_COLON "Windows 拒绝访问，请看 %2 中“Windows”一节",
     "Permission denied on %1: Windows refused access, see the “Windows” section of %2"},
    {"PlatformTexts", "%1" FW_COLON "无法打开" FW_COLON "Windows 拒绝访问（见 %2 中“Windows”一节）",
     "%1: cannot be opened: Windows refused access (see the “Windows” section of %2)"},
    {"PlatformTexts", "%1 不是 HID 设备路径" FW_COLON "%2",
     "%1 is not a HID device path: %2"},
    {"PlatformTexts", "HID 设备路径",
     "a HID device path"},
    {"PlatformTexts", "log" FW_COLON "连接中断后等待仪器重新连接（每秒检查一次），最多 SECONDS 秒（不给数字" FW_COLON
                      "只要记录还在进行就一直等待），然后在同一个文件中继续写入，行号接着编" IDEOGRAPHIC_STOP,
     "log: after the link is lost, wait for the instrument to come back (checked every second), up to SECONDS "
     "seconds (without a number: as long as the log runs), then go on in the same file with the numbering continued."},
};

// Decodes the table's narrow literals explicitly as UTF-8, which the Chinese texts and the symbols
// above need; a Latin-1 conversion would turn each of their bytes into a character of its own.
QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// The messages of a catalogue file in Qt Linguist's XML form, keyed "context|source".
// Comments and plural forms are recorded as keys of their own, so that any of them
// makes the comparison fail.
QMap<QString, QString> readLinguistMessages(const QString &path, QString *error)
{
    // Filled as the messages close. The caller has to look at *error before using the map, because
    // a file that breaks off half-way still returns what was read up to there.
    QMap<QString, QString> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        // An empty map together with a filled *error means that the file could not be opened. On
        // success *error is left untouched, so the caller must pass in an empty string.
        return messages;
    }
    QXmlStreamReader xml(&file);
    // These three hold the parser's state between elements: the context lasts for a whole group of
    // messages, source and translation for a single message.
    QString context;
    QString source;
    QString translation;
    // atEnd() also turns true after a parse error, so malformed XML ends the loop instead of
    // spinning in it; hasError() below tells the two endings apart.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // The reference points into the reader's own buffer and goes stale once the reader
            // moves on. The chain below therefore finishes comparing it before a branch calls
            // readElementText().
            const QStringRef name = xml.name();
            if (name == QLatin1String("name")) {
                // In the Linguist format a context gives its name ahead of its messages, so this
                // value applies to the messages that follow until the next name element replaces
                // it.
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                // Cleared at the opening tag so that a message without a source or translation
                // element does not inherit the text of the message before it.
                source.clear();
                translation.clear();
                if (xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes"))
                    messages.insert(QStringLiteral("plural form in ") + context, QString());
            } else if (name == QLatin1String("source")) {
                // readElementText() stops on the closing tag of source, so the loop still meets
                // the closing tag of the surrounding message, where the entry is stored.
                source = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                // A translation element may contain child elements. With the default behaviour
                // readElementText() raises an error at the first child; this mode joins the
                // children's text into the result instead.
                translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            } else if (name == QLatin1String("comment") || name == QLatin1String("extracomment")) {
                messages.insert(QStringLiteral("comment in ") + context, xml.readElementText());
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // Stored at the closing tag, when both parts have been read whatever their order. For
            // the exit entry of the main window the key is "MainWindow|退出" and the value "exit". A
            // repeated key would overwrite the earlier value.
            messages.insert(context + QLatin1Char('|') + source, translation);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    // Returned even after a parse error, then holding the messages that were complete before the
    // error.
    return messages;
}

// Looks for Qt's lconvert tool, first in the binaries directory of the Qt this test runs with,
// then on the PATH. The result is an empty string when neither search finds it, which the caller
// checks.
QString findLconvert()
{
    const QString qtBin = QLibraryInfo::location(QLibraryInfo::BinariesPath);
    // Giving a directory list restricts the search to those directories, so a tool of another Qt
    // earlier on the PATH is not taken in preference to this one.
    QString path = QStandardPaths::findExecutable(QStringLiteral("lconvert"), {qtBin});
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("lconvert"));
    return path;
}

// --- The window's texts -----------------------------------------------------------

// One text (or look) of the window with its value in either language.
struct TextProbe {
    // A label for the failure output; it takes no part in the comparison.
    const char *what;
    // Takes the window as an argument instead of capturing one: the probe table is built once and
    // outlives the windows, which are made anew for the window tests.
    std::function<QString(MainWindow &)> read;
    QString chinese;
    QString english;
};

// T has to be written at the call, as in child<QSpinBox>(window, "spinBox"), because it appears
// only in the return type and cannot be deduced.
template <typename T>
T *child(MainWindow &window, const char *name)
{
    return testsupport::widget<T>(window, name);
}

// Finds an action by object name among the window's descendants. The window keeps ownership, so
// the pointer is good only while that window exists.
QAction *action(MainWindow &window, const char *name)
{
    QAction *a = window.findChild<QAction *>(QString::fromLatin1(name));
    // qFatal() ends the whole test program, not just the current test, so callers may use the
    // result without a null check.
    if (!a)
        qFatal("no action named %s", name);
    return a;
}

// Joins the column titles of a table with "|", for example "Number|Resistance value" for the
// stored records. One string comparison then covers the number, the order and the wording of the
// columns.
QString headers(MainWindow &window, const char *viewName)
{
    // The model is fetched from the view at the time of the call, so the titles are those of
    // whatever model the view shows at that moment.
    QAbstractItemModel *model = child<QTableView>(window, viewName)->model();
    QStringList texts;
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return texts.join(QLatin1Char('|'));
}

// Joins the entries of a menu or toolbar in their order, for example "clear|close|exit". An added,
// removed or moved entry changes the string just as a wrong text does.
QString actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (QAction *a : actions)
        texts << a->text();
    return texts.join(QLatin1Char('|'));
}

// Everything the start state shows, in both languages.
const QVector<TextProbe> &startStateProbes()
{
    // Built by the lambda on the first call and then shared by later calls. The expected texts of
    // both languages are written out here and do not come from the translator under test, so a
    // wrong catalogue entry cannot confirm itself.
    static const QVector<TextProbe> probes = [] {
        // A factory: it returns the function that reads the named line edit. The inner lambda
        // copies just the pointer to the name, which is enough because the callers below pass
        // string literals.
        auto lineEdit = [](const char *name) {
            return [name](MainWindow &w) { return child<QLineEdit>(w, name)->text(); };
        };
        // Same pattern for an action's text; a wrong name ends the run inside action() when the
        // probe is read, not when the table is built.
        auto actionText = [](const char *name) {
            return [name](MainWindow &w) { return action(w, name)->text(); };
        };
        // Same pattern for an action's tool tip, which has a text of its own: clearAct reads
        // "clear" but its tip is "Clear data".
        auto actionTip = [](const char *name) {
            return [name](MainWindow &w) { return action(w, name)->toolTip(); };
        };
        // Index 0 is the Chinese text and index 1 the English one. Both count fields show this
        // same caption in the start state, so the pair serves two probes.
        const QString dataTotal[] = {utf8("数据总数"), QStringLiteral("Data total")};
        return QVector<TextProbe>{
            {"window title", [](MainWindow &w) { return w.windowTitle(); }, utf8("微欧计"),
             QStringLiteral("Micro Ohm Meter")},
            {"status line", lineEdit("connectEdit"), utf8("等待连接" MIDDLE_DOT MIDDLE_DOT MIDDLE_DOT),
             QStringLiteral("Waiting to connect...")},
            {"status line colour",
             [](MainWindow &w) { return child<QLineEdit>(w, "connectEdit")->styleSheet(); },
             QStringLiteral("color:black;"), QStringLiteral("color:black;")},
            {"interval caption", lineEdit("sampleEdit"), utf8("采样间隔" FW_COLON),
             QStringLiteral("Sample interval:")},
            {"mode field", lineEdit("modeEdit"), utf8("测量模式"), QStringLiteral("Measurement mode")},
            {"upload caption", lineEdit("backEdit"), utf8("读取本地数据"), QStringLiteral("Read local data")},
            {"real-time caption", lineEdit("realEdit"), utf8("读取实时数据"),
             QStringLiteral("Read real-time data")},
            {"real-time count", lineEdit("numEdit"), dataTotal[0], dataTotal[1]},
            {"stored count", lineEdit("numSavedEdit"), dataTotal[0], dataTotal[1]},
            {"menu title", [](MainWindow &w) { return child<QMenu>(w, "menu")->title(); }, utf8("语言"),
             QStringLiteral("Language")},
            {"menu entries", [](MainWindow &w) { return actionTexts(child<QMenu>(w, "menu")->actions()); },
             utf8("中文|英文"), QStringLiteral("Chinese|English")},
            {"toolbar entries",
             [](MainWindow &w) { return actionTexts(child<QToolBar>(w, "toolBar")->actions()); },
             utf8("清除|关闭|退出"), QStringLiteral("clear|close|exit")},
            {"toolbar title", [](MainWindow &w) { return child<QToolBar>(w, "toolBar")->windowTitle(); },
             QStringLiteral("toolBar"), QStringLiteral("toolBar")},
            {"clearAct text", actionText("clearAct"), utf8("清除"), QStringLiteral("clear")},
            {"clearAct tip", actionTip("clearAct"), utf8("清除数据"), QStringLiteral("Clear data")},
            {"closeAct tip", actionTip("closeAct"), utf8("断开设备连接"), QStringLiteral("Disconnect device")},
            {"exitAct tip", actionTip("exitAct"), utf8("退出程序"), QStringLiteral("Exit program")},
            {"ChineseAct tip", actionTip("ChineseAct"), utf8("中文界面"), QStringLiteral("Chinese interface")},
            {"EnglishAct tip", actionTip("EnglishAct"), utf8("英文界面"), QStringLiteral("English interface")},
            // The icon-only buttons' tips (ours, beside the window's own texts).
            {"start button tip", [](MainWindow &w) { return child<QPushButton>(w, "readbackBtn")->toolTip(); },
             utf8("开始：连接仪器并采样"), QStringLiteral("Start: connect to the instrument and sample")},
            {"stop button tip", [](MainWindow &w) { return child<QPushButton>(w, "pushButton")->toolTip(); },
             utf8("停止采样"), QStringLiteral("Stop sampling")},
            {"save real-time tip", [](MainWindow &w) { return child<QPushButton>(w, "saveRealBtn")->toolTip(); },
             utf8("把实时数据表保存为 .xlsx 工作簿"), QStringLiteral("Save the real-time table as an .xlsx workbook")},
            {"save stored tip", [](MainWindow &w) { return child<QPushButton>(w, "saveBackBtn")->toolTip(); },
             utf8("把存储记录表保存为 .xlsx 工作簿"), QStringLiteral("Save the stored-records table as an .xlsx workbook")},
            {"spin box suffix", [](MainWindow &w) { return child<QSpinBox>(w, "spinBox")->suffix(); },
             QStringLiteral("ms"), QStringLiteral("ms")},
            {"spin box value",
             [](MainWindow &w) { return QString::number(child<QSpinBox>(w, "spinBox")->value()); },
             QStringLiteral("500"), QStringLiteral("500")},
            {"real-time headers", [](MainWindow &w) { return headers(w, "tableView"); },
             utf8("序号|时间|模式|量程|电阻值"), QStringLiteral("Number|Time|Mode|Range|Resistance value")},
            {"stored headers", [](MainWindow &w) { return headers(w, "backTableView"); }, utf8("序号|电阻值"),
             QStringLiteral("Number|Resistance value")},
            {"real-time rows",
             [](MainWindow &w) { return QString::number(testsupport::tableModel(w, "tableView")->rowCount()); },
             QStringLiteral("0"), QStringLiteral("0")},
            {"stored rows",
             [](MainWindow &w) {
                 // The row counts, like the spin box value and the progress, are the same in both
                 // languages. They are probed because a switch has to bring back the empty start
                 // state as well as new texts.
                 return QString::number(testsupport::tableModel(w, "backTableView")->rowCount());
             },
             QStringLiteral("0"), QStringLiteral("0")},
            {"progress", [](MainWindow &w) { return QString::number(child<QProgressBar>(w, "progressBar")->value()); },
             QStringLiteral("0"), QStringLiteral("0")},
            {"start button look", [](MainWindow &w) { return child<QPushButton>(w, "readbackBtn")->styleSheet(); },
             testsupport::StartIdleStyle,
             testsupport::StartIdleStyle},
            {"stop button look", [](MainWindow &w) { return child<QPushButton>(w, "pushButton")->styleSheet(); },
             testsupport::StopIdleStyle,
             testsupport::StopIdleStyle},
            {"status bar message", [](MainWindow &w) { return w.statusBar()->currentMessage(); }, QString(),
             QString()},
        };
    }();
    // A reference to the static table, valid until the program ends.
    return probes;
}

// Names the two languages a test row can start from and end in; startStateMismatches() uses it to
// pick the column of expected texts.
enum class Language { Chinese, English };

// The probes that do not show the start state in `language`, one line each.
QStringList startStateMismatches(MainWindow &window, Language language)
{
    // Differences are collected rather than reported at the first one, so that one failed run
    // names the whole set of wrong fields. An empty list means that the window matches the start
    // state.
    QStringList mismatches;
    for (const TextProbe &probe : startStateProbes()) {
        // Language-neutral probes hold the same value in both columns, so this choice needs no
        // special case for them.
        const QString expected = language == Language::Chinese ? probe.chinese : probe.english;
        const QString actual = probe.read(window);
        // The three values go into the message through one arg() call, which replaces %1 to %3 in
        // a single pass. A percent sign inside a window text is therefore not taken for a
        // placeholder, as it could be with chained calls.
        if (actual != expected)
            mismatches << QStringLiteral("%1: \"%2\", expected \"%3\"")
                              .arg(QLatin1String(probe.what), actual, expected);
    }
    // The callers join these lines with newlines to make the failure message.
    return mismatches;
}

// Triggers a language action the way the menu does and lets the window handle the
// language change it posts (and nothing else that may be queued meanwhile, such as a
// live result on its way).
void switchLanguage(MainWindow &window, const char *actionName)
{
    // trigger() emits the same signal as a click on the menu entry, so the code connected to the
    // action runs without the menu being opened.
    action(window, actionName)->trigger();
    // The null receiver stands for all objects with such an event pending, so windows and their
    // children are both served. Without this call the texts would still be the old ones when the
    // caller reads them right afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

} // namespace

// Lets a QVariant carry the enum, which addColumn<Language>() and QFETCH rely on. The macro
// specialises a template of Qt's and so has to stand at global scope, after the unnamed namespace
// is closed.
Q_DECLARE_METATYPE(Language)

class TestLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the private slots through the meta-object and gives these three special roles:
    // initTestCase() runs once before the tests, init() and cleanup() run around each test
    // function and, for data-driven tests, around each row.
    void initTestCase();
    // Because it runs per row, the language switch test starts every one of its combinations with
    // a fresh window and a reset simulator.
    void init();
    // Also runs after a failed check, so a broken test does not leave its window and connection to
    // the next one.
    void cleanup();

    // The compiled catalogue
    void catalogueTranslatesEveryMessage_data();
    // Runs once per row supplied by the _data slot of the same name; the pairing is by that name
    // suffix.
    void catalogueTranslatesEveryMessage();
    // The opposite direction of the test above: that one asks whether each listed message is in
    // the catalogue, this one whether the catalogue's window contexts contain something that is
    // not listed.
    void catalogueHoldsNothingElse();

    // The window
    void startsInEnglish();
    // Supplies the rows for the slot below: the language before, the action to trigger, the
    // language after, whether sampling runs at the switch, and the interval.
    void switchShowsStartStateInNewLanguage_data();
    void switchShowsStartStateInNewLanguage();
    // The one switch that must leave a running session alone, in contrast to English while
    // English, which the rows above expect to reset the window.
    void chineseWhileChineseChangesNothing();
    // Works with a separate link and parser so that it can decide exactly when a reading is
    // decoded and when it reaches the window.
    void readingKeepsLanguageItWasDecodedIn();
    // Covers texts that come from Qt's own catalogue and not from the program's.
    void qtOwnTextsFollowTheLanguage();

private:
    // Dereferences the pointer without a check, so it may be used only between init() and
    // cleanup() and not in the catalogue tests, for which init() makes no window.
    MainWindow &window() { return *mainWindow; }
    // Connects through the start button and waits for the three stored records and
    // for live rows to arrive.
    void startSampling(int liveRows);

    // Owns the window of the current test. It is null during the catalogue tests and between
    // tests.
    std::unique_ptr<MainWindow> mainWindow;
};

void TestLanguage::initTestCase()
{
    // Placed here so that it has run before init() constructs the first window.
    testsupport::configureOnce();
}

// Prepares the simulator and a visible window. The decision to skip this rests on the test's name:
// a new test that uses the window must not have a name beginning with "catalogue", or window()
// would dereference a null pointer.
void TestLanguage::init()
{
    // The catalogue's checks (one row per message) need no window.
    if (QByteArray(QTest::currentTestFunction()).startsWith("catalogue"))
        return;
    // The simulator is one shared instance for the whole run, so its state has to be reset between
    // tests; otherwise the stored records or readings of one test could show up in the next.
    SimInstrument &sim = SimInstrument::instance();
    sim.reset();
    sim.setTimeScale(0.02);
    // Constructed after the simulator has been reset, so that the window does not meet leftovers
    // of an earlier test.
    mainWindow = std::make_unique<MainWindow>();
    mainWindow->show();
    // Waits until the window system has shown the window, up to a time limit. If that fails, Qt
    // Test does not run the test function that belongs to this init().
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
    // The language change posted by the constructor's switch to English.
    QCoreApplication::processEvents();
}

// After a catalogue test the pointer is already null, and resetting it again does nothing.
void TestLanguage::cleanup()
{
    // The window's link closes its handle when the window goes.
    mainWindow.reset();
}

// A failed QVERIFY or QTRY check in here returns from this helper alone, not from the test that
// called it. Callers therefore have to test QTest::currentTestFailed() straight after the call and
// return themselves.
void TestLanguage::startSampling(int liveRows)
{
    SimInstrument &sim = SimInstrument::instance();
    // Set before the click because connecting also uploads the stored records; the wait below
    // expects exactly these three rows.
    sim.setStoredRecords({SimInstrument::encodeReading(1234, 4, 3, 1),
                          SimInstrument::encodeReading(5678, 2, 2, 2),
                          SimInstrument::encodeReading(42, 0, 1, 0)});
    // With the mode flag and range code set below, this reading decodes to "12.345Ω" in range "1Ω"
    // and manual mode, the values that readingKeepsLanguageItWasDecodedIn() checks for the same
    // settings. The tests here look at the mode column, since its text differs between the
    // languages.
    sim.setReading(SimInstrument::encodeReading(12345, 4, 3, 2));
    sim.setModeFlag(0);
    sim.setRangeCode(6);
    // Goes through the real button, so the window's own connect path runs.
    QTest::mouseClick(child<QPushButton>(window(), "readbackBtn"), Qt::LeftButton);
    // Checked without waiting: the window has to be connected and sampling by the time the click
    // returns.
    QVERIFY(window().isConnected());
    QVERIFY(window().isSampling());
    // The rows arrive through the event loop, so the check is repeated while events are processed,
    // for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(testsupport::tableModel(window(), "backTableView")->rowCount(), 3, 5000);
    // At least, not exactly: sampling goes on, and the count may pass the wanted number between
    // two polls. An equality check could miss it and wait in vain.
    QTRY_VERIFY_WITH_TIMEOUT(testsupport::tableModel(window(), "tableView")->rowCount() >= liveRows, 10000);
}

// --- The compiled catalogue ---------------------------------------------------------

void TestLanguage::catalogueTranslatesEveryMessage_data()
{
    // Context and source stay as bytes because QTranslator::translate() takes them as const char
    // *; the English text is a QString, the type of its result.
    QTest::addColumn<QByteArray>("context");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("english");
    // Needed beside the text because a null pointer and an empty string both end up as an empty
    // QString. The flag keeps "no translation expected" apart from "an empty translation
    // expected".
    QTest::addColumn<bool>("translated");
    // One data row per message, tagged with context and source so that a failure names the entry.
    // "退出" gives "exit" and true; "保存Excel文件", whose English is nullptr, gives an empty text and
    // false.
    for (const Message &m : Catalogue)
        QTest::addRow("%s: %s", m.context, m.source)
            << QByteArray(m.context) << QByteArray(m.source) << utf8(m.english ? m.english : "")
            << (m.english != nullptr);
}

void TestLanguage::catalogueTranslatesEveryMessage()
{
    QFETCH(QByteArray, context);
    QFETCH(QByteArray, source);
    QFETCH(QString, english);
    QFETCH(bool, translated);

    // A local translator that is not installed in the application, so the lookups leave the
    // interface language as it is and need no window.
    QTranslator translator;
    // The path starting with ":/" is a Qt resource, so this reads the catalogue built into the
    // program and does not depend on files beside it.
    QVERIFY(translator.load(QStringLiteral(":/lang_en.qm")));
    // A lookup that finds nothing returns a null string, not the source text. Falling back to the
    // source is done by tr(), which is why an untranslated message appears in Chinese.
    const QString found = translator.translate(context.constData(), source.constData());
    // For a message listed with nullptr the test demands that nothing is found, so adding a
    // translation for it to the catalogue requires a change to the list as well.
    if (translated)
        QCOMPARE(found, english);
    else
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("has a translation: ") + found));

    // The same source in an unknown context finds nothing: the context is part of the key.
    QVERIFY(translator.translate("NoSuchContext", source.constData()).isEmpty());
}

// Turns the binary catalogue back into XML with Qt's lconvert, reads that into a map and compares
// it with the list. A QTranslator can only be asked for keys one already knows, so entries nobody
// listed have to be found this way.
void TestLanguage::catalogueHoldsNothingElse()
{
#ifdef Q_OS_WIN
    // QSKIP returns from the function, so none of the steps below run on Windows.
    QSKIP("lconvert (Qt's Linguist tools) is not built for Windows here; the Linux build checks the same catalogue");
#endif
    const QString lconvert = findLconvert();
    QVERIFY2(!lconvert.isEmpty(), "lconvert (Qt Linguist tools) not found");

    // The directory and both files in it are removed when this object goes out of scope, also when
    // a check fails and returns early.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString qmPath = dir.filePath(QStringLiteral("lang_en.qm"));
    const QString tsPath = dir.filePath(QStringLiteral("lang_en.ts"));
    // lconvert is a separate process and cannot open this program's resources, so the catalogue
    // has to be copied to a real file first.
    QVERIFY(QFile::copy(QStringLiteral(":/lang_en.qm"), qmPath));

    QProcess process;
    // The formats follow from the file suffixes, .qm in and .ts out. The arguments are passed as a
    // list, without a shell, so a path with spaces needs no quoting.
    process.start(lconvert, {QStringLiteral("-i"), qmPath, QStringLiteral("-o"), tsPath});
    // Gives false after 30 seconds, and also when the process could not be started at all.
    QVERIFY(process.waitForFinished(30000));
    // An exit code has meaning only after a normal exit, so both are checked. On failure the
    // tool's own error output becomes the message.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());

    QString error;
    const QMap<QString, QString> compiled = readLinguistMessages(tsPath, &error);
    // Has to come before the comparison: a map from a file that could not be read to its end would
    // otherwise show up as a puzzling list of absent translations.
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // lrelease leaves the message without a translation out; everything else is there.
    // The contexts of the main window and its two workers hold exactly the list above;
    // the texts of the windows and tools beside it (the Tools menu's windows, the logger)
    // are checked against the sources by check_catalogue.
    const auto windowContext = [](const QString &key) {
        // The prefix includes the separator, so the whole context name has to match; a context
        // whose name merely begins with "MainWindow" is not picked up.
        return key.startsWith(QLatin1String("MainWindow|")) || key.startsWith(QLatin1String("ParseRealTimeData|"))
            || key.startsWith(QLatin1String("ParseReadBackData|"));
    };
    // Keyed in the same "context|source" form that readLinguistMessages() produces, which is what
    // makes the two maps comparable.
    QMap<QString, QString> expected;
    for (const Message &m : Catalogue) {
        const QString key = utf8(m.context) + QLatin1Char('|') + utf8(m.source);
        // Two kinds of entry stay out: messages without a translation and messages of other
        // contexts, such as CommandLineTool. A message listed twice, as "工具" is, becomes a single
        // entry because it has a single key.
        if (m.english && windowContext(key))
            expected.insert(key, utf8(m.english));
    }
    QMap<QString, QString> windowMessages;
    for (auto it = compiled.cbegin(); it != compiled.cend(); ++it) {
        // The same filter as for the expected side; applying it to one side alone would make the
        // maps differ by all the other contexts.
        if (windowContext(it.key()))
            windowMessages.insert(it.key(), it.value());
    }
    // Map equality works in both directions: it fails for an unlisted message in the catalogue,
    // for a listed one that is not there and for a differing English text.
    QCOMPARE(windowMessages, expected);
}

// --- The window -----------------------------------------------------------------------

void TestLanguage::startsInEnglish()
{
    // init() has shown the window and let it handle its first language change.
    const QStringList mismatches = startStateMismatches(window(), Language::English);
    // The mismatches are put into the failure message one per line, so that a failed run shows
    // which fields are wrong and what they contain.
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
}

void TestLanguage::switchShowsStartStateInNewLanguage_data()
{
    // Since init() leaves the window in English, a row starting from Chinese makes the test switch
    // and check once before the part it is really about.
    QTest::addColumn<Language>("from");
    QTest::addColumn<QByteArray>("actionName");
    QTest::addColumn<Language>("to");
    // True leaves sampling running at the moment of the switch; false has the test press the stop
    // button first.
    QTest::addColumn<bool>("sampling");
    // Milliseconds. 500 is also the start state's value, so only the row with 100 shows that the
    // switch puts the spin box back.
    QTest::addColumn<int>("interval");

    // Not sampling: connected, then stopped with the stop button (green stop button,
    // "停止" in the status bar, both tables filled).
    QTest::newRow("English to Chinese, stopped")
        << Language::English << QByteArray("ChineseAct") << Language::Chinese << false << 500;
    // The way back: the Chinese start state is checked first, then the session runs with Chinese
    // readings before English is chosen.
    QTest::newRow("Chinese to English, stopped")
        << Language::Chinese << QByteArray("EnglishAct") << Language::English << false << 500;
    // Choosing English while English is shown still has to clear the tables and disconnect;
    // compare chineseWhileChineseChangesNothing().
    QTest::newRow("English to English, stopped")
        << Language::English << QByteArray("EnglishAct") << Language::English << false << 500;
    // Here the switch itself has to end the session, possibly with a sample still under way.
    QTest::newRow("English to Chinese while sampling")
        << Language::English << QByteArray("ChineseAct") << Language::Chinese << true << 500;
    // Combines both conditions: the language stays the same and a running session must
    // nevertheless be ended.
    QTest::newRow("English to English while sampling")
        << Language::English << QByteArray("EnglishAct") << Language::English << true << 500;
    // The reset's return to 500 ms reopens the instrument and restarts sampling first,
    // inside the disconnect; the disconnect then ends it.
    QTest::newRow("Chinese to English while sampling at 100 ms")
        << Language::Chinese << QByteArray("EnglishAct") << Language::English << true << 100;
}

void TestLanguage::switchShowsStartStateInNewLanguage()
{
    QFETCH(Language, from);
    QFETCH(QByteArray, actionName);
    QFETCH(Language, to);
    QFETCH(bool, sampling);
    QFETCH(int, interval);

    SimInstrument &sim = SimInstrument::instance();
    if (from == Language::Chinese) {
        // This switch happens before a connection exists, so it tests the change of texts by
        // itself; the session comes later.
        switchLanguage(window(), "ChineseAct");
        const QStringList mismatches = startStateMismatches(window(), Language::Chinese);
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
    }
    // Set before sampling begins. For 500 the value does not change and the spin box sends no
    // signal; for 100 the window takes on the new interval while still disconnected.
    child<QSpinBox>(window(), "spinBox")->setValue(interval);

    // Two live rows are enough to prove that sampling repeats and is not a single reading.
    startSampling(2);
    if (QTest::currentTestFailed())
        return;
    // Live readings are decoded in the language shown.
    QCOMPARE(testsupport::tableModel(window(), "tableView")->index(0, 2).data().toString(),
             from == Language::Chinese ? utf8("手动") : QStringLiteral("Manual"));
    if (!sampling) {
        // The object named "pushButton" is the stop button, as its tool tip in the probe table
        // shows.
        QTest::mouseClick(child<QPushButton>(window(), "pushButton"), Qt::LeftButton);
        QVERIFY(!window().isSampling());
        // Makes sure there is a message to clear. The start state expects an empty status bar, and
        // without this check that probe could pass without having tested anything.
        QVERIFY(!window().statusBar()->currentMessage().isEmpty());
    }

    // The step under test. What follows reads the window without further waiting, so the texts,
    // tables and button looks must be back as soon as this returns.
    switchLanguage(window(), actionName.constData());

    // Compares the full start state, so it also proves that both filled tables are empty again and
    // that the buttons have their idle look.
    const QStringList mismatches = startStateMismatches(window(), to);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
    QVERIFY(!window().isSampling());
    // Closed at once, or as soon as a sample in flight has finished its exchange.
    QTRY_COMPARE(sim.openHandleCount(), 0);
    // Besides the total of zero open handles, the handle the window itself reports must not be one
    // that the simulator counts as open.
    QVERIFY(!sim.isOpen(window().instrumentHandle()));

    // Nothing talks to the instrument any more: three sampling intervals of 500 ms pass
    // on purpose, without a request.
    const std::size_t writes = sim.writes().size();
    // qWait() keeps the event loop running, so a timer left active would get its chance to fire
    // and send a request; a plain sleep would hide it.
    QTest::qWait(3 * 500);
    QVERIFY(!window().isSampling());
    // An unchanged number of writes shows that no request went out during the 1500 ms.
    QCOMPARE(sim.writes().size(), writes);
    QCOMPARE(sim.openHandleCount(), 0);
}

void TestLanguage::chineseWhileChineseChangesNothing()
{
    // From English to Chinese, before connecting. This first switch does reset the window; the
    // second one further down is the one being tested.
    switchLanguage(window(), "ChineseAct");
    startSampling(1);
    if (QTest::currentTestFailed())
        return;

    // These pointers are kept so that the later checks can compare identity: a model that was
    // replaced by one with equal contents would still be noticed.
    QStandardItemModel *live = testsupport::tableModel(window(), "tableView");
    QStandardItemModel *stored = testsupport::tableModel(window(), "backTableView");
    QLineEdit *status = child<QLineEdit>(window(), "connectEdit");
    // A lower bound, since rows may be added between this line and the checks.
    const int liveRows = live->rowCount();
    // Taken from the running session, so the later comparison is with the button's look while
    // sampling and not with its idle look.
    const QString startLook = child<QPushButton>(window(), "readbackBtn")->styleSheet();

    // Triggered directly and followed by processEvents() instead of going through
    // switchLanguage(), so that every kind of queued event is handled, including a disconnect or
    // reset that the action might have posted.
    action(window(), "ChineseAct")->trigger();
    QCoreApplication::processEvents();

    // Same models, rows kept, still connected and sampling.
    QCOMPARE(testsupport::tableModel(window(), "tableView"), live);
    // The stored records arrive only with a connect, so a replaced or emptied model here would
    // mean that the data was lost.
    QCOMPARE(testsupport::tableModel(window(), "backTableView"), stored);
    QVERIFY(live->rowCount() >= liveRows);
    QCOMPARE(stored->rowCount(), 3);
    // The connected text in Chinese; the start state would show the waiting text in black instead.
    QCOMPARE(status->text(), utf8("已连接"));
    QCOMPARE(status->styleSheet(), QStringLiteral("color:green;"));
    QCOMPARE(child<QPushButton>(window(), "readbackBtn")->styleSheet(), startLook);
    QCOMPARE(window().windowTitle(), utf8("微欧计"));
    QVERIFY(window().isSampling());
    // Exactly one handle: zero would mean a disconnect, two a second connect that left the first
    // one open.
    QCOMPARE(SimInstrument::instance().openHandleCount(), 1);
    // Strictly more rows than before proves that sampling really continues and that the earlier
    // checks did not just see a frozen window.
    QTRY_VERIFY_WITH_TIMEOUT(live->rowCount() > liveRows, 5000);
    // The newest row is checked, which was added after the second trigger; column 2 is the mode.
    QCOMPARE(live->index(live->rowCount() - 1, 2).data().toString(), utf8("手动"));
}

// The readings are made without the start button, so the window stays disconnected and its table
// receives just the rows that this test hands over.
void TestLanguage::readingKeepsLanguageItWasDecodedIn()
{
    // The worker's lookups happen when it decodes; a result that reaches the window
    // after a switch keeps its language.
    SimInstrument &sim = SimInstrument::instance();
    // Together with flag 0 and range code 6 this gives the texts expected below: "12.345Ω", manual
    // mode and range "1Ω".
    sim.setReading(SimInstrument::encodeReading(12345, 4, 3, 2));
    sim.setModeFlag(0);
    sim.setRangeCode(6);

    // Takes one sample from start to finish and returns the arguments of the finish signal. An
    // empty list stands for a failed connect or for a signal that did not come exactly once; the
    // size checks of the callers catch both.
    auto decodeOneSample = [] {
        // Declared before the parser, which is constructed with a reference to it. Locals are
        // destroyed in reverse order, so the link outlives its user.
        InstrumentLink link;
        ParseRealTimeData parser(link);
        // The spy has to exist before the work starts, because the signal is emitted during the
        // call below and a later spy would record nothing.
        QSignalSpy finished(&parser, &ParseRealTimeData::finish);
        hid_device *handle = link.connect().handle;
        if (!handle)
            return QList<QVariant>();
        // The request goes out before the parser works on the handle; the parser is then called
        // directly in this thread, so the sample is decoded when the call returns.
        link.issueLiveRequest(handle);
        parser.doRealTimeWork(handle);
        // Closed within the sample so that the second call can connect again from a clean start.
        link.close(handle);
        // takeFirst() removes the first recorded emission and returns its arguments in the order
        // of the signal's parameters.
        return finished.count() == 1 ? finished.takeFirst() : QList<QVariant>();
    };

    // Must come before the sample, since the mode text is looked up in the language in force at
    // decoding.
    switchLanguage(window(), "ChineseAct");
    QCOMPARE(window().windowTitle(), utf8("微欧计"));
    const QList<QVariant> decodedInChinese = decodeOneSample();
    // finish(session, modeTexts, rangeTexts, valueTexts, reading)
    QCOMPARE(decodedInChinese.size(), 5);
    // The text that differs between the languages. Range and value are checked too, but they read
    // the same in Chinese and English.
    QCOMPARE(decodedInChinese.at(1).toStringList(), QStringList{utf8("手动")});
    QCOMPARE(decodedInChinese.at(2).toStringList(), QStringList{utf8("1" OHM)});
    QCOMPARE(decodedInChinese.at(3).toStringList(), QStringList{utf8("12.345" OHM)});

    // Switching resets the window, so both results are handed over only after this point; rows
    // added earlier would be gone.
    switchLanguage(window(), "EnglishAct");
    QCOMPARE(window().windowTitle(), QStringLiteral("Micro Ohm Meter"));
    const QList<QVariant> decodedInEnglish = decodeOneSample();
    // A guard for the at() calls below, which require a valid index.
    QCOMPARE(decodedInEnglish.size(), 5);
    QCOMPARE(decodedInEnglish.at(1).toStringList(), QStringList{QStringLiteral("Manual")});

    // Delivered in the order decoded, both after the switch.
    for (const QList<QVariant> &result : {decodedInChinese, decodedInEnglish})
        window().appendRealTimeRow(result.at(1).toStringList(), result.at(2).toStringList(),
                                   result.at(3).toStringList(), result.at(4).value<LiveReading>());
    QStandardItemModel *live = testsupport::tableModel(window(), "tableView");
    // Exactly two, the rows just added: nothing else feeds the table here.
    QCOMPARE(live->rowCount(), 2);
    // The first row was decoded before the switch and must still read Chinese in the English
    // window: the window takes over the text as given and does not translate it again.
    QCOMPARE(live->index(0, 2).data().toString(), utf8("手动"));
    QCOMPARE(live->index(1, 2).data().toString(), QStringLiteral("Manual"));
    // The mode field follows the row appended last, which is the English one.
    QCOMPARE(child<QLineEdit>(window(), "modeEdit")->text(), QStringLiteral("Manual"));
}

// Supplies main(), which creates the application object and runs the slots of the class. The test
// body that follows is known through its declaration in the class, so it may stand after this
// macro.
QTEST_MAIN(TestLanguage)
// Qt's own buttons and dialogs speak the interface's language: Chinese from Debian's
// qttranslations5-l10n (scripts/install-deps.sh installs it), English without it.
void TestLanguage::qtOwnTextsFollowTheLanguage()
{
    // Builds a new button box per call and reads its two captions. The box is created after the
    // switch under test, so the captions come from the translators installed at that moment and no
    // event has to be handled first.
    const auto buttonTexts = [] {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The texts are copied into the list before the box and its buttons are destroyed at the
        // end of the lambda.
        return QStringList{box.button(QDialogButtonBox::Ok)->text(), box.button(QDialogButtonBox::Cancel)->text()};
    };
    // The window starts in English, so this is the baseline before the first switch.
    QCOMPARE(buttonTexts(), (QStringList{"OK", "Cancel"}));
    switchLanguage(window(), "ChineseAct");
    // Depends on Qt's Chinese translation files being installed on the machine; the program's own
    // catalogue does not contain these captions.
    QCOMPARE(buttonTexts(), (QStringList{utf8("确定"), utf8("取消")}));
    switchLanguage(window(), "EnglishAct");
    // Returning to English has to take Qt's Chinese texts out of use again as well; if they stayed
    // installed, the captions would remain Chinese.
    QCOMPARE(buttonTexts(), (QStringList{"OK", "Cancel"}));
}

#include "tst_language.moc"
