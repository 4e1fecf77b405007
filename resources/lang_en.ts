<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>CommandLineTool</name>
    <message>
        <source>未判定</source>
        <translation>not judged</translation>
    </message>
    <message>
        <source>在命令行中读取 USB 微欧计（1a86:e429），输出 CSV。</source>
        <translation>Reads the USB micro-ohmmeter (1a86:e429) from a shell and writes CSV.</translation>
    </message>
    <message>
        <source>命令：</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>每个仪器节点一行：应答（及存储记录数）、无应答，或无法打开及原因</source>
        <translation>one line per instrument node: answers (with its stored records),
does not answer, or cannot be opened and why</translation>
    </message>
    <message>
        <source>取一个实时样本：输出 CSV 表头和一行</source>
        <translation>one live sample: the CSV header and one row</translation>
    </message>
    <message>
        <source>每隔 --interval 毫秒取一个样本，直到 --count 个样本、--duration 秒，
或收到 SIGINT/SIGTERM 为止</source>
        <translation>a live sample every --interval ms until --count samples or
--duration seconds, or until SIGINT/SIGTERM</translation>
    </message>
    <message>
        <source>上传仪器中的存储记录</source>
        <translation>the records stored in the instrument</translation>
    </message>
    <message>
        <source>在 TCP 端口上以 SCPI 命令提供仪器（默认 127.0.0.1:5025），
直到收到 SIGINT/SIGTERM 为止</source>
        <translation>the instrument as a SCPI instrument on a TCP port (default
127.0.0.1:5025) until SIGINT/SIGTERM</translation>
    </message>
    <message>
        <source>由结果文件生成 PDF 报告：report RESULTS.csv --output REPORT.pdf [--title TEXT]</source>
        <translation>the PDF report of a results file: report RESULTS.csv --output REPORT.pdf [--title TEXT]</translation>
    </message>
    <message>
        <source>按捕获规则取一个被测件的稳定读数并判定：输出结果表头和一行</source>
        <translation>the stable reading of one part by the capture rule, judged: the
results header and one row</translation>
    </message>
    <message>
        <source>验证结果文件：verify FILE...，每个完好的文件输出行数和链头</source>
        <translation>checks results files: verify FILE..., the rows and the chain head
of every intact file</translation>
    </message>
    <message>
        <source>退出状态：0 成功（capture：合格或未设限值），1 其他错误，2 用法错误，
3 没有找到仪器或没有仪器应答（或 --device 不是 %1），4 权限不足，
5 运行中连接中断（包括连续 10 个样本失败），6 仪器正被另一个程序使用，
7 capture 判定不合格（FAIL-LO、FAIL-HI），8 capture 超时前没有稳定读数（UNSTABLE），
9 verify、report：结果文件中有一行未通过验证（被改动、删除、插入或调换的行），已指出该行。</source>
        <translation>Exit status: 0 success (capture: PASS or no limits), 1 other failure, 2 usage
error, 3 no instrument found, none answers or --device is not %1,
4 permission denied, 5 link lost during the run (ten failed samples in a row
included), 6 the instrument is in use by another program, 7 capture judged
FAIL-LO or FAIL-HI, 8 capture found no stable reading before the timeout
(UNSTABLE), 9 verify, report: a row of the results file does not verify (a
row edited, removed, inserted or reordered); the line is named.</translation>
    </message>
    <message>
        <source>测试计划：</source>
        <translation>Test plans:</translation>
    </message>
    <message>
        <source>检查测试计划文件（JSON）：可用时退出 0，否则退出 2 并给出文件、测试点和原因</source>
        <translation>checks a test plan file (JSON): exit 0 when it can be used,
else 2 with the file, the point and the reason</translation>
    </message>
    <message>
        <source>%1、%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1 或 %2</source>
        <translation>%1 or %2</translation>
    </message>
    <message>
        <source>缺少命令（%1）</source>
        <translation>no command given (%1)</translation>
    </message>
    <message>
        <source>log、download、capture：在 --output 文件已有的行之后继续写入，行号接着编。</source>
        <translation>log, download, capture: add rows after those of the --output file, numbered on from its last row.</translation>
    </message>
    <message>
        <source>%1 秒内探针没有接触被测件：没有读数</source>
        <translation>the probes touched no part within %1 s: no reading</translation>
    </message>
    <message>
        <source>%1 %2（N=%3）</source>
        <translation>%1 %2 (N=%3)</translation>
    </message>
    <message>
        <source>log、capture：两个样本之间的毫秒数；serve：有客户端连接时两个样本之间的毫秒数。%1 到 %2（默认 %3）。</source>
        <translation>log, capture: milliseconds between samples; serve: milliseconds between samples while a client is connected. %1 to %2 (default %3).</translation>
    </message>
    <message>
        <source>capture：被测件编号。</source>
        <translation>capture: the part&apos;s id.</translation>
    </message>
    <message>
        <source>capture：测试点（例如 J1）。</source>
        <translation>capture: the test point (for example J1).</translation>
    </message>
    <message>
        <source>capture：操作员。</source>
        <translation>capture: the operator.</translation>
    </message>
    <message>
        <source>capture：下限，如 11.9m、45u、1.2k（欧姆；与 --high 一起给出）。</source>
        <translation>capture: the low limit, such as 11.9m, 45u, 1.2k (ohms; given with --high).</translation>
    </message>
    <message>
        <source>capture：上限（与 --low 一起给出）。</source>
        <translation>capture: the high limit (given with --low).</translation>
    </message>
    <message>
        <source>capture：稳定窗口的读数个数 N，%1 到 %2（默认 %3）。</source>
        <translation>capture: the readings N of the stable window, %1 to %2 (default %3).</translation>
    </message>
    <message>
        <source>capture：N 个读数的极差不超过其平均值的这个百分比（默认 0.1）。</source>
        <translation>capture: the N readings lie within this percentage of their mean (default 0.1).</translation>
    </message>
    <message>
        <source>capture：接触这么多秒仍不稳定即为 UNSTABLE；这么多秒没有接触也结束（默认 10）。</source>
        <translation>capture: a contact this many seconds long without a stable window is UNSTABLE; so many seconds without contact end it too (default 10).</translation>
    </message>
    <message>
        <source>--low 和 --high 必须一起给出</source>
        <translation>--low and --high must be given together</translation>
    </message>
    <message>
        <source>--%1 必须是电阻值，如 11.9m、45u、1.2k，而不是 “%2”：%3</source>
        <translation>--%1 must be a resistance such as 11.9m, 45u, 1.2k, not “%2”: %3</translation>
    </message>
    <message>
        <source>--low %1 高于 --high %2：下限必须不高于上限（不会交换两个限值）</source>
        <translation>--low %1 is above --high %2: the low limit must not be above the high limit (the limits are never swapped)</translation>
    </message>
    <message>
        <source>--%1 “%2” 无法记录：%3</source>
        <translation>--%1 “%2” cannot be recorded: %3</translation>
    </message>
    <message>
        <source>--samples 必须是 %1 到 %2 之间的整数，而不是 “%3”</source>
        <translation>--samples must be a whole number from %1 to %2, not “%3”</translation>
    </message>
    <message>
        <source>--spread 必须是大于 0、不超过 %1 的百分比，而不是 “%2”</source>
        <translation>--spread must be a percentage above 0 and at most %1, not “%2”</translation>
    </message>
    <message>
        <source>--timeout 必须是大于 0、不超过 %1 的秒数，而不是 “%2”</source>
        <translation>--timeout must be seconds above 0 and at most %1, not “%2”</translation>
    </message>
    <message>
        <source>log、download、capture：把 CSV 写入新文件 FILE，而不是标准输出；report：把 PDF 写入新文件 FILE。已有的文件不会被覆盖。</source>
        <translation>log, download, capture: write the CSV to the new file FILE instead of standard output; report: write the PDF to the new file FILE. An existing file is never replaced.</translation>
    </message>
    <message>
        <source>用 “%1 --help” 查看用法。</source>
        <translation>Try “%1 --help” for the usage.</translation>
    </message>
    <message>
        <source>标准输出</source>
        <translation>standard output</translation>
    </message>
    <message>
        <source>找到 %1 个 USB 1a86:e429 设备节点，但没有一个应答状态请求</source>
        <translation>found %1 USB 1a86:e429 node(s), but none answers the status request</translation>
    </message>
    <message>
        <source>%1 没有应答状态请求</source>
        <translation>%1 does not answer the status request</translation>
    </message>
    <message>
        <source>没有找到微欧计（USB 1a86:e429）</source>
        <translation>no micro-ohmmeter (USB 1a86:e429) found</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法创建 %1：%2</source>
        <translation>cannot create %1: %2</translation>
    </message>
    <message>
        <source>%1 行 · 已用 %2 · 最新 %3</source>
        <translation>%1 rows · %2 elapsed · last %3</translation>
    </message>
    <message>
        <source>%1：应答，存储记录 %2 条</source>
        <translation>%1: answers, %2 stored records</translation>
    </message>
    <message>
        <source>%1：无应答</source>
        <translation>%1: does not answer</translation>
    </message>
    <message>
        <source>%1：正被另一个程序使用</source>
        <translation>%1: in use by another program</translation>
    </message>
    <message>
        <source>%1 正被另一个程序使用</source>
        <translation>%1 is in use by another program</translation>
    </message>
    <message>
        <source>%1：无法打开：%2</source>
        <translation>%1: cannot be opened: %2</translation>
    </message>
    <message>
        <source>仪器停止应答（连接中断）</source>
        <translation>the instrument stopped answering (link lost)</translation>
    </message>
    <message>
        <source>仪器的应答无效，没有读数</source>
        <translation>the instrument&apos;s reply was not valid: no reading</translation>
    </message>
    <message>
        <source>仪器停止应答（连接中断），已写入 %1 行</source>
        <translation>the instrument stopped answering (link lost) after %1 rows</translation>
    </message>
    <message>
        <source>仪器已断开：%1 已不存在（连接中断）</source>
        <translation>the instrument was disconnected: %1 is gone (link lost)</translation>
    </message>
    <message>
        <source>仪器已断开：%1 已不存在（连接中断），已写入 %2 行</source>
        <translation>the instrument was disconnected: %1 is gone (link lost) after %2 rows</translation>
    </message>
    <message>
        <source>上传存储记录时仪器已断开：%1 已不存在（连接中断）</source>
        <translation>the instrument was disconnected during the upload: %1 is gone (link lost)</translation>
    </message>
    <message>
        <source>共写入 %1 行；%2 个样本应答无效，未写入</source>
        <translation>%1 rows written; %2 samples with an invalid reply skipped</translation>
    </message>
    <message>
        <source>仪器报告 %1 条存储记录，超过可上传的 %2 条</source>
        <translation>the instrument reports %1 stored records, more than the %2 that can be uploaded</translation>
    </message>
    <message>
        <source>上传存储记录时仪器停止应答（连接中断）</source>
        <translation>the instrument stopped answering during the upload (link lost)</translation>
    </message>
    <message>
        <source>存储记录上传失败：数据块未通过检查</source>
        <translation>the upload of the stored records failed: the block did not pass its checks</translation>
    </message>
    <message>
        <source>--simulated 需要 %1，但它没有随本程序安装</source>
        <translation>--simulated needs %1, which is not installed with this program</translation>
    </message>
    <message>
        <source>无法启动 %1：%2</source>
        <translation>cannot start %1: %2</translation>
    </message>
    <message>
        <source>连接模拟仪器，而不是真实仪器。</source>
        <translation>Talk to the simulated instrument instead of a real one.</translation>
    </message>
    <message>
        <source>log：取 N 个样本后结束。</source>
        <translation>log: stop after N samples.</translation>
    </message>
    <message>
        <source>log：经过这么多秒后结束。</source>
        <translation>log: stop after this many seconds.</translation>
    </message>
    <message>
        <source>report：报告的标题。</source>
        <translation>report: the report's title.</translation>
    </message>
    <message>
        <source>report：编制人的姓名和职务，印在其签字线旁（如 "Wang Fang, QA engineer"）。</source>
        <translation>report: the name and role of who prepared the report ("Wang Fang, QA engineer"), printed beside the line they sign.</translation>
    </message>
    <message>
        <source>report：批准人的姓名和职务，印在其签字线旁。</source>
        <translation>report: the name and role of who approves the report, printed beside their line.</translation>
    </message>
    <message>
        <source>report 需要 %1，但它没有随本程序安装</source>
        <translation>report needs %1, which is not installed with this program</translation>
    </message>
    <message>
        <source>只能给出一个命令，多余的参数：%1</source>
        <translation>one command at a time; extra arguments: %1</translation>
    </message>
    <message>
        <source>未知命令：%1</source>
        <translation>unknown command: %1</translation>
    </message>
    <message>
        <source>选项 --%1 不适用于 %2 命令</source>
        <translation>option --%1 does not apply to the %2 command</translation>
    </message>
    <message>
        <source>用法：plan check FILE</source>
        <translation>usage: plan check FILE</translation>
    </message>
    <message>
        <source>%1：“%2”，%3 个测试点，SHA-256 %4</source>
        <translation>%1: “%2”, %3 points, SHA-256 %4</translation>
    </message>
    <message>
        <source>  %1  %2 到 %3 Ω，零点 %4 Ω</source>
        <translation>  %1  %2 to %3 Ω, zero %4 Ω</translation>
    </message>
    <message>
        <source>capture --plan 需要 --dut ID：被测件编号</source>
        <translation>capture --plan needs --dut ID: the part's id</translation>
    </message>
    <message>
        <source>编号“%1”不符合计划“%2”的编号格式 %3</source>
        <translation>the id “%1” does not match the id pattern of the plan “%2”: %3</translation>
    </message>
    <message>
        <source>计划“%1”按温度修正：需要 --temperature C（被测件的温度，摄氏度）</source>
        <translation>the plan “%1” corrects for temperature: --temperature C is needed (the part's temperature in °C)</translation>
    </message>
    <message>
        <source>--temperature 必须是摄氏温度，如 23.5、-10，而不是 “%1”</source>
        <translation>--temperature must be a temperature in °C such as 23.5 or -10, not “%1”</translation>
    </message>
    <message>
        <source>计划“%1”不按温度修正：不接受 --temperature</source>
        <translation>the plan “%1” does not correct for temperature: --temperature is not taken</translation>
    </message>
    <message>
        <source>温度 %1 °C 不可用于计划“%2”的修正</source>
        <translation>the temperature %1 °C cannot be used for the correction of the plan “%2”</translation>
    </message>
    <message>
        <source>请测 %1（第 %2 个，共 %3 个）</source>
        <translation>touch %1 (%2 of %3)</translation>
    </message>
    <message>
        <source>%1：%2 %3</source>
        <translation>%1: %2 %3</translation>
    </message>
    <message>
        <source>%1 %2：%3/%4 个测试点合格</source>
        <translation>%1 %2: %3 of %4 points passed</translation>
    </message>
    <message>
        <source>%1：%2/%3 个测试点合格，但零件的结论没有记录到结果文件中</source>
        <translation>%1: %2 of %3 points passed, but the part’s verdict was not recorded in the results file</translation>
    </message>
    <message>
        <source>capture：按这个测试计划（JSON）测一个被测件：依次提示接触每个测试点（在标准错误上），写出每个测试点的结果行和被测件的结果行。测试点和限值取自计划，不能与 --point、--low、--high 一起使用；计划有 capture 设置时取代 --samples、--spread、--timeout。</source>
        <translation>capture: tests one part under this test plan (JSON): says on standard error which point to touch, one after the other, and writes a results row for each point and one for the part. The points and their limits come from the plan and cannot be given with --point, --low or --high; the plan's capture settings replace --samples, --spread and --timeout.</translation>
    </message>
    <message>
        <source>capture --plan：被测件的温度（摄氏度，如 23.5）。计划按温度修正时必须给出，否则不接受。</source>
        <translation>capture --plan: the part's temperature in °C, such as 23.5. Needed when the plan corrects for temperature, refused otherwise.</translation>
    </message>
    <message>
        <source>
  capture --plan FILE --dut ID [--temperature C]
                   按计划测一个被测件：在标准错误上依次提示接触每个测试点，写出各测试点的
                   结果行和被测件的结果行；退出 0 合格（PASS），7 不合格（FAIL），
                   8 未完成（INCOMPLETE：某个测试点超时前没有稳定读数，其后的测试点不再测）</source>
        <translation>
  capture --plan FILE --dut ID [--temperature C]
                   tests one part under the plan: says on standard error
                   which point to touch, one after the other, and writes a
                   row for each point and one for the part; exit 0 PASS,
                   7 FAIL, 8 INCOMPLETE (a point gave no stable reading
                   before the timeout; the points after it are not touched)</translation>
    </message>
    <message>
        <source>--plan 需要一个测试计划文件</source>
        <translation>--plan needs a test plan file</translation>
    </message>
    <message>
        <source>--%1 不能与 --plan 一起使用：测试点和限值取自计划</source>
        <translation>--%1 cannot be used with --plan: the points and their limits come from the plan</translation>
    </message>
    <message>
        <source>--temperature 需要 --plan</source>
        <translation>--temperature needs --plan</translation>
    </message>
    <message>
        <source>--device 需要一个设备节点路径</source>
        <translation>--device needs the path of a device node</translation>
    </message>
    <message>
        <source>--interval 必须是 %1 到 %2 之间的整数毫秒数，而不是 “%3”</source>
        <translation>--interval must be a whole number of milliseconds from %1 to %2, not “%3”</translation>
    </message>
    <message>
        <source>--count 和 --duration 不能同时使用</source>
        <translation>--count and --duration cannot be used together</translation>
    </message>
    <message>
        <source>--count 必须是 1 到 %1 之间的整数，而不是 “%2”</source>
        <translation>--count must be a whole number from 1 to %1, not “%2”</translation>
    </message>
    <message>
        <source>--duration 必须是大于 0、至多 %1 的秒数，而不是 “%2”</source>
        <translation>--duration must be a number of seconds above 0 and at most %1, not “%2”</translation>
    </message>
    <message>
        <source>--output 需要一个文件名</source>
        <translation>--output needs a file name</translation>
    </message>
    <message>
        <source>等待慢应答期间错过了 %1 个采样时刻</source>
        <translation>%1 sample times passed while a slow reply was awaited and were skipped</translation>
    </message>
    <message>
        <source>--cafile 需要 --publish</source>
        <translation>--cafile needs --publish</translation>
    </message>
    <message>
        <source>--publish：%1</source>
        <translation>--publish: %1</translation>
    </message>
    <message>
        <source>--cafile 只适用于 mqtts:// 地址</source>
        <translation>--cafile is for mqtts:// addresses only</translation>
    </message>
    <message>
        <source>无法读取 --cafile 给出的文件 %1</source>
        <translation>cannot read the --cafile file %1</translation>
    </message>
    <message>
        <source>%1 中的密码超过 %2 字节</source>
        <translation>the password in %1 is longer than %2 bytes</translation>
    </message>
    <message>
        <source>MQTT：设置了 %1，但地址中没有用户名，密码不会使用</source>
        <translation>MQTT: %1 is set but the URL names no user; the password is not used</translation>
    </message>
    <message>
        <source>MQTT：已连接 %1</source>
        <translation>MQTT: connected to %1</translation>
    </message>
    <message>
        <source>MQTT：%1；%2 行待发送，稍后重试</source>
        <translation>MQTT: %1; %2 rows queued, retrying</translation>
    </message>
    <message>
        <source>MQTT：%1 行已发布到 %2</source>
        <translation>MQTT: %1 rows published to %2</translation>
    </message>
    <message>
        <source>MQTT：%1 行未送达（它们在 %2 中，下次使用 --publish 写入这个文件时补发）</source>
        <translation>MQTT: %1 rows not delivered (they are in %2 and go out first with the next --publish run on that file)</translation>
    </message>
    <message>
        <source>log、capture：把每一行（读数或结果）也发布到 MQTT 服务器，URL 为 mqtt://[用户@]主机[:端口]/主题 或 mqtts://...（TLS）；密码取自环境变量 MICRO_OHM_METER_MQTT_PASSWORD。需要 --output（文件是重发的依据）。</source>
        <translation>log, capture: publish every row (reading or result) to an MQTT broker too, URL mqtt://[user@]host[:port]/TOPIC or mqtts://... (TLS); the password comes from the environment variable MICRO_OHM_METER_MQTT_PASSWORD. Needs --output (rows are sent again from the file).</translation>
    </message>
    <message>
        <source>mqtts：用这个 PEM 文件中的 CA 证书验证服务器（默认用系统的证书）。</source>
        <translation>mqtts: verify the broker with the CA certificates in this PEM file (default: the system's).</translation>
    </message>
    <message>
        <source>--publish：结束时最多等待这么多秒，让服务器收完剩余的行（0 到 3600，默认 10）。</source>
        <translation>--publish: at the end, wait up to this many seconds for the broker to take the remaining rows (0 to 3600, default 10).</translation>
    </message>
    <message>
        <source>--publish 需要一个 mqtt:// 或 mqtts:// 地址</source>
        <translation>--publish needs an mqtt:// or mqtts:// address</translation>
    </message>
    <message>
        <source>--publish 需要 --output FILE：服务器没有确认的行要从这个文件重发</source>
        <translation>--publish needs --output FILE: rows the broker has not acknowledged are sent again from it</translation>
    </message>
    <message>
        <source>--cafile 需要一个文件名</source>
        <translation>--cafile needs a file name</translation>
    </message>
    <message>
        <source>--publish-drain 需要 --publish</source>
        <translation>--publish-drain needs --publish</translation>
    </message>
    <message>
        <source>MQTT：警告：密码将以明文经网络发送给 %1（mqtt:// 不加密）；请用 mqtts://</source>
        <translation>MQTT: warning: the password goes to %1 over the network in the clear (mqtt:// is not encrypted); use mqtts://</translation>
    </message>
    <message>
        <source>--publish-from 需要 --publish</source>
        <translation>--publish-from needs --publish</translation>
    </message>
    <message>
        <source>--publish-from 必须是 1 到 %1 之间的行号，而不是 “%2”</source>
        <translation>--publish-from must be a row number from 1 to %1, not “%2”</translation>
    </message>
    <message>
        <source>--publish：先发送 --output 文件中从第 N 行起的行，不论 FILE.published 记录到哪一行（例如它被删除之后）。</source>
        <translation>--publish: send first the rows of the --output file from row N on, whatever FILE.published says (for example after it was deleted).</translation>
    </message>
    <message>
        <source>MQTT：%1 旁没有 %2：文件中已有的 %3 行视为已送达，不会发送；要从第 N 行起发送，请用 --publish-from N</source>
        <translation>MQTT: there is no %2 beside %1: its %3 rows already there are taken as delivered and not sent; --publish-from N sends them from row N on</translation>
    </message>
    <message>
        <source>--publish-drain 必须是 0 到 3600 之间的秒数，而不是 “%1”</source>
        <translation>--publish-drain must be a number of seconds from 0 to 3600, not “%1”</translation>
    </message>
    <message>
        <source>%1 已存在，不会被覆盖；要在其中的行之后继续写入，请使用 --append</source>
        <translation>%1 already exists and is never replaced; use --append to add rows after its own</translation>
    </message>
    <message>
        <source>--append 需要 --output 文件</source>
        <translation>--append needs an --output file</translation>
    </message>
    <message>
        <source>也显示设备层的诊断消息（每次打开、写入、读取失败）。</source>
        <translation>also show the device layer's diagnostics (every failed open, write and read).</translation>
    </message>
    <message>
        <source>无法追加到 %1：%2</source>
        <translation>cannot append to %1: %2</translation>
    </message>
    <message>
        <source>无法追加到 %1：最后一行不以行号开头</source>
        <translation>cannot append to %1: its last line does not start with a row number</translation>
    </message>
    <message>
        <source>读取仪器的应答时出错，没有读数</source>
        <translation>reading the instrument's reply failed, no reading</translation>
    </message>
    <message>
        <source>连续 %1 个样本失败：%2 次读取出错，%3 个应答无效（连接中断），已写入 %4 行</source>
        <translation>%1 samples in a row failed: %2 read errors, %3 invalid replies (link lost) after %4 rows</translation>
    </message>
    <message>
        <source>（上一条消息又重复了 %1 次）</source>
        <translation>(the last message came %1 more times)</translation>
    </message>
    <message>
        <source>serve：TCP 端口，0 到 65535（默认 5025；0 表示任一空闲端口）。</source>
        <translation>serve: the TCP port, 0 to 65535 (default 5025; 0 picks a free port).</translation>
    </message>
    <message>
        <source>serve：监听的 IP 地址（默认 127.0.0.1，只有本机可以连接）。</source>
        <translation>serve: the IP address to listen on (default 127.0.0.1: only this computer can connect).</translation>
    </message>
    <message>
        <source>--port 必须是 0 到 65535 之间的整数，而不是 “%1”</source>
        <translation>--port must be a whole number from 0 to 65535, not “%1”</translation>
    </message>
    <message>
        <source>--listen 需要一个 IP 地址，而不是 “%1”</source>
        <translation>--listen needs an IP address, not “%1”</translation>
    </message>
    <message>
        <source>警告：在 %1 上提供服务，能访问这个地址的任何人都能读取仪器</source>
        <translation>warning: serving on %1: anyone who can reach this address can read the meter</translation>
    </message>
    <message>
        <source>无法在 %1 端口 %2 上监听：%3</source>
        <translation>cannot listen on %1 port %2: %3</translation>
    </message>
    <message>
        <source>正在监听 %1</source>
        <translation>listening on %1</translation>
    </message>
    <message>
        <source>1024 以下的端口（如 Modbus 的 502）需要 root 权限：请以 root 运行，或选用 1024 以上的端口（如 1502）</source>
        <translation>ports below 1024 (such as 502 of Modbus) need root: run as root, or choose a port above 1023 (such as 1502)</translation>
    </message>
    <message>
        <source>Modbus TCP：正在监听 %1</source>
        <translation>Modbus TCP: listening on %1</translation>
    </message>
    <message>
        <source>serve：同时在这个 TCP 端口上提供 Modbus TCP 服务器，0 到 65535（0 表示任一空闲端口；502 需要 root 权限）。有客户端连接时每隔 --interval 毫秒取一个样本。</source>
        <translation>serve: also run a Modbus TCP server on this TCP port, 0 to 65535 (0 means any free port; 502 needs root). While a client is connected it takes a sample every --interval milliseconds.</translation>
    </message>
    <message>
        <source>serve：每个服务器最多同时连接的客户端数，1 到 1000（默认 16）。</source>
        <translation>serve: the most clients connected at once to each server, 1 to 1000 (default 16).</translation>
    </message>
    <message>
        <source>--modbus-port 必须是 0 到 65535 之间的整数，而不是 “%1”</source>
        <translation>--modbus-port must be a whole number from 0 to 65535, not “%1”</translation>
    </message>
    <message>
        <source>--max-clients 必须是 1 到 1000 之间的整数，而不是 “%1”</source>
        <translation>--max-clients must be a whole number from 1 to 1000, not “%1”</translation>
    </message>
    <message>
        <source>MQTT：%1；以前的运行未送达的行不会补发</source>
        <translation>MQTT: %1; rows that earlier runs left undelivered are not sent</translation>
    </message>
    <message>
        <source>MQTT：先发送以前的运行未送达的 %1 行</source>
        <translation>MQTT: sending first the %1 rows that earlier runs left undelivered</translation>
    </message>
    <message>
        <source>MQTT：等待服务器的过程被信号结束</source>
        <translation>MQTT: the wait for the broker was ended by a signal</translation>
    </message>
    <message>
        <source>%1 行 · 已用 %2 · 等待仪器重新连接（自 %3 起）</source>
        <translation>%1 rows · %2 elapsed · waiting for the instrument since %3</translation>
    </message>
    <message>
        <source>%1 开始等待仪器重新连接，最多 %2 秒</source>
        <translation>%1 waiting for the instrument to come back, at most %2 s</translation>
    </message>
    <message>
        <source>%1 开始等待仪器重新连接</source>
        <translation>%1 waiting for the instrument to come back, as long as the log runs</translation>
    </message>
    <message>
        <source>%1 仪器已重新连接（%2），等待了 %3 秒；记录继续</source>
        <translation>%1 the instrument is back (%2) after %3 s; the log goes on</translation>
    </message>
    <message>
        <source>%1 等待了 %2 秒，仪器没有重新连接</source>
        <translation>%1 the instrument did not come back within %2 s</translation>
    </message>
    <message>
        <source>%1 等待仪器时收到结束信号</source>
        <translation>%1 a signal ended the log while it waited for the instrument</translation>
    </message>
    <message>
        <source>--reconnect 的秒数必须大于 0、至多 %1，而不是 “%2”</source>
        <translation>--reconnect must be a number of seconds greater than 0 and at most %1, not “%2”</translation>
    </message>
    <message>
        <source>%1 条记录已在 %2 中（上次下载的）；追加 %3 条新记录</source>
        <translation>%1 records are in %2 already (its last download); %3 new records appended</translation>
    </message>
    <message>
        <source>这是假定：仪器的前 %1 条记录读数相同、顺序相同，就是上次下载的那些记录；若仪器的存储在此期间清除过，请用 --all 追加全部 %2 条记录</source>
        <translation>this assumes that the instrument’s first %1 records, with the same readings in the same order, are the ones of the last download; if its memory was cleared since, --all appends all %2 records</translation>
    </message>
    <message>
        <source>--all：追加全部 %1 条记录，不与 %2 上次下载的记录比较</source>
        <translation>--all: all %1 records appended, without comparing them with the last download in %2</translation>
    </message>
    <message>
        <source>download --append：追加仪器中的全部记录，不与文件上次下载的记录比较（仪器的存储清除过，又存入了相同的读数时）。</source>
        <translation>download --append: append all the instrument’s records without comparing them with the file’s last download (when its memory was cleared and filled again with the same readings).</translation>
    </message>
    <message>
        <source>--all 需要 --append</source>
        <translation>--all needs --append</translation>
    </message>
    <message>
        <source>仪器的存储中已没有 %1 上次下载的 %2 条记录；追加全部 %3 条记录</source>
        <translation>the instrument&apos;s memory no longer holds the %2 records of the last download in %1; all %3 records appended</translation>
    </message>
    <message>
        <source>无法追加到 %1：第 %2 行未通过验证：%3</source>
        <translation>cannot append to %1: line %2 does not verify: %3</translation>
    </message>
    <message>
        <source>无法追加到 %1：这是格式 1 的结果文件（行未链接），请把新结果写入新文件</source>
        <translation>cannot append to %1: it is a format-1 results file (rows not chained); write new results to a new file</translation>
    </message>
    <message>
        <source>%1 是格式 2 的结果文件，不再续写；新结果写入 %2</source>
        <translation>%1 is a results file of format 2 and is not continued; the new results go to %2</translation>
    </message>
    <message>
        <source>--%1 不能与 --plan 一起使用：准确度和判定规则取自计划</source>
        <translation>--%1 cannot be used with --plan: the accuracy and the decision rule come from the plan</translation>
    </message>
    <message>
        <source>--accuracy 必须是“读数的百分比%+末位字数”，如 0.1%+3（0 到 %1 %，0 到 %2 个字，不能都为 0），而不是 “%3”</source>
        <translation>--accuracy must be “percent of reading%+counts”, such as 0.1%+3 (0 to %1 %, 0 to %2 counts, not both 0), not “%3”</translation>
    </message>
    <message>
        <source>--decision-rule %1 需要 --accuracy：没有不确定度就无法按此规则判定</source>
        <translation>--decision-rule %1 needs --accuracy: without an uncertainty nothing can be judged by that rule</translation>
    </message>
    <message>
        <source>--decision-rule 必须是 simple、guarded 或 non-binary，而不是 “%1”</source>
        <translation>--decision-rule must be simple, guarded or non-binary, not “%1”</translation>
    </message>
    <message>
        <source>capture：仪器的准确度 ±(读数的 P% + N 个末位字)，如 0.1%+3；给出时每个结果带扩展不确定度 U（k=2）。</source>
        <translation>capture: the instrument's accuracy ±(P % of reading + N counts of the last digit), such as 0.1%+3; with it every result carries its expanded uncertainty U (k=2).</translation>
    </message>
    <message>
        <source>capture：判定规则 simple（默认，只比较测量值）、guarded（限值各向内收窄 U）或 non-binary（R ± U 跨过限值时为 CONDITIONAL-…）；后两者需要 --accuracy。</source>
        <translation>capture: the decision rule: simple (the default, the measured value alone), guarded (the limits narrowed by U on each side) or non-binary (CONDITIONAL-… when R ± U crosses a limit); the last two need --accuracy.</translation>
    </message>
    <message>
        <source>SCPI 客户端只能更改它自己连接的设置（限值、采样数、触发源）</source>
        <translation>a SCPI client can change only its own connection&apos;s settings (limits, sample count, trigger source)</translation>
    </message>
    <message>
        <source>警告：任何 Modbus 客户端都能更改限值、开关限值测试并写入确认计数；--modbus-read-only 拒绝一切写入</source>
        <translation>warning: any Modbus client can change the limits, switch the limit test and write the acknowledged counter; --modbus-read-only refuses every write</translation>
    </message>
    <message>
        <source>%1：进程已用完可打开的文件数，暂时无法接受新连接；每 %2 毫秒再试一次</source>
        <translation>%1: the process has run out of file descriptors and cannot take new connections for now; trying again every %2 ms</translation>
    </message>
    <message>
        <source>--modbus-read-only 只能与 --modbus-port 一起使用</source>
        <translation>--modbus-read-only applies only with --modbus-port</translation>
    </message>
    <message>
        <source>serve：Modbus 服务器拒绝一切写入（异常 01）：客户端只能读取，不能更改限值、开关限值测试或写入确认计数。</source>
        <translation>serve: the Modbus server refuses every write (exception 01): clients can only read, not change the limits, switch the limit test or write the acknowledged counter.</translation>
    </message>
    <message>
        <source>%1：%2 个结果</source>
        <translation>%1: %2 results</translation>
    </message>
    <message>
        <source>，固定的中心线和 σ 不可用</source>
        <translation>, the fixed centre and σ cannot be used</translation>
    </message>
    <message>
        <source>，基线收集中（需要 %1 个）</source>
        <translation>, collecting the baseline (%1 needed)</translation>
    </message>
    <message>
        <source>，基线的 %1 个结果全都相同：没有 σ，不判定</source>
        <translation>, the baseline&apos;s %1 results are all equal: no σ, nothing judged</translation>
    </message>
    <message>
        <source>，固定限值（以前的研究）</source>
        <translation>, fixed limits (an earlier study)</translation>
    </message>
    <message>
        <source>，基线：前 %1 个结果（%2 第 %3 行到 %4 第 %5 行）</source>
        <translation>, baseline: the first %1 results (%2 row %3 to %4 row %5)</translation>
    </message>
    <message>
        <source>  中心线 %1 Ω，σ %2 Ω，UCL %3 Ω，LCL %4 Ω；MR 平均 %5 Ω，MR UCL %6 Ω；规则 %7</source>
        <translation>  centre %1 Ω, σ %2 Ω, UCL %3 Ω, LCL %4 Ω; mean MR %5 Ω, MR UCL %6 Ω; rules %7</translation>
    </message>
    <message>
        <source>%1：%2，第 %3 行，被测件 %4：%5</source>
        <translation>%1: %2, row %3, part %4: %5</translation>
    </message>
    <message>
        <source>%1：%2，第 %3 行，各被测件 %4：%5</source>
        <translation>%1: %2, row %3, parts %4: %5</translation>
    </message>
    <message>
        <source>没有可以画控制图的结果</source>
        <translation>no results to chart</translation>
    </message>
    <message>
        <source>测试点 %1 没有可以画控制图的结果</source>
        <translation>point %1 has no results to chart</translation>
    </message>
    <message>
        <source>%1：第 %2 行未通过验证：%3</source>
        <translation>%1: line %2 does not verify: %3</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>控制图：无法读回 %1：%2</source>
        <translation>control chart: cannot read %1 back: %2</translation>
    </message>
    <message>
        <source>控制图信号：%1</source>
        <translation>control chart signal: %1</translation>
    </message>
    <message>
        <source>结果文件的控制图：spc FILE... 输出每个测试点的单值-移动极差图的数值和历史中的每个信号；没有信号时退出 0，有信号时退出 10</source>
        <translation>control charts of results files: spc FILE... prints the individuals and moving-range chart of every point and every signal of the files&apos; history; exits 0 without a signal, 10 with one</translation>
    </message>
    <message>
        <source>spc：只看这个测试点。</source>
        <translation>spc: this point only.</translation>
    </message>
    <message>
        <source>spc：判异规则，western-electric（默认）或 nelson。</source>
        <translation>spc: the run rules, western-electric (the default) or nelson.</translation>
    </message>
    <message>
        <source>spc：控制限取自每个测试点的前 N 个结果，%1 到 %2（默认 %3 或计划的设置）。</source>
        <translation>spc: the control limits come from the first N results of each point, %1 to %2 (default %3, or the plan&apos;s).</translation>
    </message>
    <message>
        <source>spc：结果所用的测试计划（JSON），取其 spc 设置。</source>
        <translation>spc: the test plan (JSON) the results were made under, for its spc settings.</translation>
    </message>
    <message>
        <source>spc：每个信号输出一行 JSON（point、rule、number、plan、centre、ucl、lcl ...）。</source>
        <translation>spc: one JSON line per signal (point, rule, number, plan, centre, ucl, lcl ...).</translation>
    </message>
    <message>
        <source>10 spc：有判异规则发出信号；11 capture 判定 CONDITIONAL-PASS，
12 capture 判定 CONDITIONAL-FAIL-LO 或 CONDITIONAL-FAIL-HI（non-binary 判定规则）。</source>
        <translation>10 spc: a run rule signals; 11 capture judged CONDITIONAL-PASS,
12 capture judged CONDITIONAL-FAIL-LO or CONDITIONAL-FAIL-HI (the non-binary decision rule).</translation>
    </message>
    <message>
        <source>%1 与 %2 是同一个文件或它的副本：每个文件只能计入一次</source>
        <translation>%1 is the same file as %2, or a copy of it: each file is counted once</translation>
    </message>
    <message>
        <source>用法：spc FILE... [--point P] [--rules R] [--baseline N] [--json]</source>
        <translation>usage: spc FILE... [--point P] [--rules R] [--baseline N] [--json]</translation>
    </message>
    <message>
        <source>--point 需要一个测试点名称</source>
        <translation>--point needs the name of a point</translation>
    </message>
    <message>
        <source>--rules 必须是 western-electric 或 nelson，而不是 “%1”</source>
        <translation>--rules must be western-electric or nelson, not “%1”</translation>
    </message>
    <message>
        <source>--baseline 必须是 %1 到 %2 之间的整数，而不是 “%3”</source>
        <translation>--baseline must be a whole number from %1 to %2, not “%3”</translation>
    </message>
    <message>
        <source>无法写入报警记录 %1：%2</source>
        <translation>cannot write the alarm journal %1: %2</translation>
    </message>
    <message>
        <source>%1：探针仍在接触，请抬起探针，再接触被测件</source>
        <translation>%1: the probes still touch: lift the probes, then touch the part</translation>
    </message>
    <message>
        <source>capture：批号或工单，记录在每一行。</source>
        <translation>capture: the lot or work order, recorded in every row.</translation>
    </message>
    <message>
        <source>%1 中没有测试点 %2 的结果</source>
        <translation>%1 has no results of point %2</translation>
    </message>
    <message>
        <source>%1：新基线记录为第 %2 行，操作员 %3；控制限由此后的结果重新计算</source>
        <translation>%1: new baseline recorded as row %2, operator %3; the control limits are computed again from the results after it</translation>
    </message>
    <message>
        <source>spc --new-baseline：记录的操作员名字。</source>
        <translation>spc --new-baseline: the operator’s name it is recorded under.</translation>
    </message>
    <message>
        <source>spc：为这个测试点开始新基线：在 FILE 末尾记录一行 baseline（需要 --operator），控制限由此后的结果重新计算。</source>
        <translation>spc: start a new baseline for this point: a baseline row recorded at the end of FILE (needs --operator); the control limits are computed again from the results after it.</translation>
    </message>
    <message>
        <source>无法追加到 %1：格式 %2 的结果文件不能记录新基线</source>
        <translation>cannot append to %1: a results file of format %2 cannot record a new baseline</translation>
    </message>
    <message>
        <source>用法：spc FILE --new-baseline POINT --operator NAME</source>
        <translation>usage: spc FILE --new-baseline POINT --operator NAME</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Excel文件(*.xlsx)</source>
        <translation>Excel file(*.xlsx)</translation>
    </message>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>中文界面</source>
        <translation>Chinese interface</translation>
    </message>
    <message>
        <source>保存Excel文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>停止</source>
        <translation>stop</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>close</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>微欧计</source>
        <translation>Micro Ohm Meter</translation>
    </message>
    <message>
        <source>您想现在打开已保存的文件吗？</source>
        <translation>Do you want to open the saved file now?</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>接收实时数据</source>
        <translation>Receive real-time data</translation>
    </message>
    <message>
        <source>接收本地数据</source>
        <translation>Receive local data</translation>
    </message>
    <message>
        <source>数据传输失败</source>
        <translation>Data transfer failure</translation>
    </message>
    <message>
        <source>数据传输失败！请重新点击开始按钮。</source>
        <translation>Data transfer failed! Please click the Start button again.</translation>
    </message>
    <message>
        <source>数据总数</source>
        <translation>Data total</translation>
    </message>
    <message>
        <source>断开设备连接</source>
        <translation>Disconnect device</translation>
    </message>
    <message>
        <source>无数据！</source>
        <translation>No data!</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>未打开设备</source>
        <translation>Not open</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>注意</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>测量模式</source>
        <translation>Measurement mode</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>clear</translation>
    </message>
    <message>
        <source>清除数据</source>
        <translation>Clear data</translation>
    </message>
    <message>
        <source>电阻值</source>
        <translation>Resistance value</translation>
    </message>
    <message>
        <source>等待连接···</source>
        <translation>Waiting to connect...</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>英文界面</source>
        <translation>English interface</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>读取实时数据</source>
        <translation>Read real-time data</translation>
    </message>
    <message>
        <source>读取本地数据</source>
        <translation>Read local data</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>exit</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Exit program</translation>
    </message>
    <message>
        <source>采样间隔：</source>
        <translation>Sample interval:</translation>
    </message>
    <message>
        <source>量程</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>无法保存文件：%1</source>
        <translation>Could not save the file: %1</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>保存会话记录</source>
        <translation>Keep a session log</translation>
    </message>
    <message>
        <source>打开记录文件夹</source>
        <translation>Open session log folder</translation>
    </message>
    <message>
        <source>会话记录已停止：无法写入记录文件</source>
        <translation>Session log stopped: the log file could not be written</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>未找到仪器：没有插入 USB 设备 1a86:e429</source>
        <translation>No instrument found: no USB device 1a86:e429 is plugged in</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>仪器 %1 正被另一个程序使用</source>
        <translation>The instrument %1 is in use by another program</translation>
    </message>
    <message>
        <source>趋势与统计</source>
        <translation>Trend and statistics</translation>
    </message>
    <message>
        <source>检验</source>
        <translation>Inspection</translation>
    </message>
    <message>
        <source>温升</source>
        <translation>Temperature rise</translation>
    </message>
</context>
<context>
    <name>ParseReadBackData</name>
    <message>
        <source>OL</source>
        <translation>OL</translation>
    </message>
    <message>
        <source>kΩ</source>
        <translation>kΩ</translation>
    </message>
    <message>
        <source>mΩ</source>
        <translation>mΩ</translation>
    </message>
    <message>
        <source>Ω</source>
        <translation>Ω</translation>
    </message>
    <message>
        <source>μΩ</source>
        <translation>μΩ</translation>
    </message>
</context>
<context>
    <name>ParseRealTimeData</name>
    <message>
        <source>OL</source>
        <translation>OL</translation>
    </message>
    <message>
        <source>100kΩ</source>
        <translation>100kΩ</translation>
    </message>
    <message>
        <source>10kΩ</source>
        <translation>10kΩ</translation>
    </message>
    <message>
        <source>1kΩ</source>
        <translation>1kΩ</translation>
    </message>
    <message>
        <source>100Ω</source>
        <translation>100Ω</translation>
    </message>
    <message>
        <source>10Ω</source>
        <translation>10Ω</translation>
    </message>
    <message>
        <source>1Ω</source>
        <translation>1Ω</translation>
    </message>
    <message>
        <source>100mΩ</source>
        <translation>100mΩ</translation>
    </message>
    <message>
        <source>10mΩ</source>
        <translation>10mΩ</translation>
    </message>
    <message>
        <source>1mΩ</source>
        <translation>1mΩ</translation>
    </message>
    <message>
        <source>100μΩ</source>
        <translation>100μΩ</translation>
    </message>
    <message>
        <source>μΩ</source>
        <translation>μΩ</translation>
    </message>
    <message>
        <source>mΩ</source>
        <translation>mΩ</translation>
    </message>
    <message>
        <source>Ω</source>
        <translation>Ω</translation>
    </message>
    <message>
        <source>kΩ</source>
        <translation>kΩ</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>SingleInstance</name>
    <message>
        <source>微欧计</source>
        <translation>Micro Ohm Meter</translation>
    </message>
    <message>
        <source>微欧计已经在运行。同一时间只能有一个程序与仪器通信。</source>
        <translation>Micro Ohm Meter is already running. Only one program at a time can talk to the instrument.</translation>
    </message>
</context>
<context>
    <name>TrendPane</name>
    <message>
        <source>Cp = (上限 - 下限) / 6σ，σ 取组内值（相邻读数移动极差的平均值 / 1.128）</source>
        <translation>Cp = (high - low) / 6σ, σ within (the mean moving range of consecutive readings / 1.128)</translation>
    </message>
    <message>
        <source>Cpk = min(上限 - 平均值, 平均值 - 下限) / 3σ，σ 取组内值（移动极差平均值 / 1.128）</source>
        <translation>Cpk = min(high - mean, mean - low) / 3σ, σ within (mean moving range / 1.128)</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>Whole tab</translation>
    </message>
    <message>
        <source>可见范围</source>
        <translation>Visible range</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Readings</translation>
    </message>
    <message>
        <source>OL 次数</source>
        <translation>OL count</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>标准差</source>
        <translation>Std. deviation</translation>
    </message>
    <message>
        <source>跨度</source>
        <translation>Span</translation>
    </message>
    <message>
        <source>斜率</source>
        <translation>Slope</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>PASS</translation>
    </message>
    <message>
        <source>偏低</source>
        <translation>FAIL-LO</translation>
    </message>
    <message>
        <source>偏高</source>
        <translation>FAIL-HI</translation>
    </message>
    <message>
        <source>合格率</source>
        <translation>Yield</translation>
    </message>
    <message>
        <source>电阻</source>
        <translation>Resistance</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>记录号</source>
        <translation>Record number</translation>
    </message>
    <message>
        <source>超出限值</source>
        <translation>Outside limits</translation>
    </message>
    <message>
        <source>OL</source>
        <translation>OL</translation>
    </message>
    <message>
        <source>Pp = (上限 - 下限) / 6σ，σ 取全部有值读数的总体标准差</source>
        <translation>Pp = (high - low) / 6σ, σ overall: the standard deviation of every reading with a value</translation>
    </message>
    <message>
        <source>Ppk = min(上限 - 平均值, 平均值 - 下限) / 3σ，σ 取总体标准差</source>
        <translation>Ppk = min(high - mean, mean - low) / 3σ, σ overall</translation>
    </message>
</context>
<context>
    <name>TrendWindow</name>
    <message>
        <source>对数坐标</source>
        <translation>Logarithmic axis</translation>
    </message>
    <message>
        <source>电阻轴按对数刻度，适合跨越几个数量级的读数</source>
        <translation>A logarithmic resistance axis, for readings that span decades</translation>
    </message>
    <message>
        <source>没有读数</source>
        <translation>No readings</translation>
    </message>
    <message>
        <source>%1 至 %2，%3 个读数</source>
        <translation>%1 to %2, %3 readings</translation>
    </message>
    <message>
        <source>记录 %1 至 %2</source>
        <translation>Records %1 to %2</translation>
    </message>
    <message>
        <source>仪器：%1</source>
        <translation>Instrument: %1</translation>
    </message>
    <message>
        <source>仍使用上一个有效值。</source>
        <translation>The last valid value stays in force.</translation>
    </message>
    <message>
        <source>趋势与统计</source>
        <translation>Trend and statistics</translation>
    </message>
    <message>
        <source>实时数据</source>
        <translation>Live readings</translation>
    </message>
    <message>
        <source>本地数据</source>
        <translation>Stored records</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>不判定</source>
        <translation>No verdict</translation>
    </message>
    <message>
        <source>下限和上限</source>
        <translation>Low and high</translation>
    </message>
    <message>
        <source>标称值 ± 百分比</source>
        <translation>Nominal ± percent</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>标称值</source>
        <translation>Nominal</translation>
    </message>
    <message>
        <source>± %</source>
        <translation>± %</translation>
    </message>
    <message>
        <source>引线归零</source>
        <translation>Lead zero</translation>
    </message>
    <message>
        <source>归零</source>
        <translation>Zero</translation>
    </message>
    <message>
        <source>取最近 10 个读数的平均值作为零点</source>
        <translation>Takes the mean of the last 10 readings as the zero</translation>
    </message>
    <message>
        <source>取消归零</source>
        <translation>No zero</translation>
    </message>
    <message>
        <source>温度修正</source>
        <translation>Temperature correction</translation>
    </message>
    <message>
        <source>材料</source>
        <translation>Material</translation>
    </message>
    <message>
        <source>铜</source>
        <translation>Copper</translation>
    </message>
    <message>
        <source>铝</source>
        <translation>Aluminium</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>α</source>
        <translation>α</translation>
    </message>
    <message>
        <source> /°C</source>
        <translation> /°C</translation>
    </message>
    <message>
        <source>导体温度</source>
        <translation>Conductor</translation>
    </message>
    <message>
        <source>参考温度</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source> °C</source>
        <translation> °C</translation>
    </message>
    <message>
        <source>保存图表…</source>
        <translation>Save chart...</translation>
    </message>
    <message>
        <source>复制统计</source>
        <translation>Copy statistics</translation>
    </message>
    <message>
        <source>归零和温度修正只作用于本窗口；表格、导出和记录保留原始读数。</source>
        <translation>Zero and temperature correction apply in this window only; the tables, exports and logs keep the raw readings.</translation>
    </message>
    <message>
        <source>PNG 图像 (*.png)</source>
        <translation>PNG image (*.png)</translation>
    </message>
    <message>
        <source>PDF 文档 (*.pdf)</source>
        <translation>PDF document (*.pdf)</translation>
    </message>
    <message>
        <source>保存图表</source>
        <translation>Save chart</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>图表未能保存。</source>
        <translation>The chart could not be saved.</translation>
    </message>
    <message>
        <source>控制图</source>
        <translation>Control chart</translation>
    </message>
    <message>
        <source>实时读数的单值-移动极差控制图：控制限取自前 25 个读数</source>
        <translation>The individuals and moving-range chart of the live readings: the control limits come from the first 25 readings</translation>
    </message>
    <message>
        <source>α 对应温度</source>
        <translation>α stated at</translation>
    </message>
    <message>
        <source>α 所对应的温度（铜、铝的 α 为 20 °C 时的值）；k = 1/α − 该温度</source>
        <translation>The temperature α is stated at (copper's and aluminium's α are those at 20 °C); k = 1/α − that temperature</translation>
    </message>
</context>
<context>
    <name>PublishDialog</name>
    <message>
        <source>发布到 MQTT 服务器</source>
        <translation>Publish to an MQTT broker</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>CA 证书文件</source>
        <translation>CA certificate file</translation>
    </message>
    <message>
        <source>地址：</source>
        <translation>URL:</translation>
    </message>
    <message>
        <source>CA 证书（mqtts）：</source>
        <translation>CA certificates (mqtts):</translation>
    </message>
    <message>
        <source>地址无效：%1</source>
        <translation>Invalid URL: %1</translation>
    </message>
    <message>
        <source>地址无效：%1。密码请填在“密码”一栏</source>
        <translation>Invalid URL: %1. Enter the password in the “Password” field</translation>
    </message>
    <message>
        <source>CA 证书只用于 mqtts:// 地址</source>
        <translation>CA certificates are for mqtts:// addresses only</translation>
    </message>
    <message>
        <source>无法读取 %1</source>
        <translation>Cannot read %1</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>发送到：%1/reading（会话记录的每一行，QoS 1），%1/result（检验结果，QoS 1），%1/status（状态，保留）。留空则不发布。</source>
        <translation>Sends to: %1/reading (every session log row, QoS 1), %1/result (inspection results, QoS 1), %1/status (the state, retained). Leave it empty to publish nothing.</translation>
    </message>
    <message>
        <source>正在查看桌面密钥环...</source>
        <translation>Looking for the desktop keyring: checking...</translation>
    </message>
    <message>
        <source>密码保存在桌面密钥环中，不写入设置文件。</source>
        <translation>The password is kept in the desktop keyring, never in the settings file.</translation>
    </message>
    <message>
        <source>没有可用的桌面密钥环：密码只用于本次运行，不会保存。</source>
        <translation>No desktop keyring is available: the password is used for this run only and is not kept.</translation>
    </message>
    <message>
        <source>有密码时地址中需要用户名（mqtt://用户名@服务器/主题）</source>
        <translation>A password needs a user name in the URL (mqtt://user@broker/topic)</translation>
    </message>
    <message>
        <source>密码过长（最多 %1 字节）</source>
        <translation>The password is too long (at most %1 bytes)</translation>
    </message>
    <message>
        <source>警告：密码将以明文经网络发送给 %1（mqtt:// 不加密）；请用 mqtts://</source>
        <translation>Warning: the password goes to %1 over the network in the clear (mqtt:// is not encrypted); use mqtts://</translation>
    </message>
</context>
<context>
    <name>WindowPublisher</name>
    <message>
        <source>MQTT：失败：%1</source>
        <translation>MQTT: failed: %1</translation>
    </message>
    <message>
        <source>MQTT：%1 行待发送</source>
        <translation>MQTT: %1 queued</translation>
    </message>
    <message>
        <source>MQTT：已连接</source>
        <translation>MQTT: connected</translation>
    </message>
    <message>
        <source>发布...</source>
        <translation>Publish...</translation>
    </message>
    <message>
        <source>密码未能存入桌面密钥环（%1）：只用于本次运行</source>
        <translation>The password could not be kept in the desktop keyring (%1): it is used for this run only</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>由结果文件生成 PDF 检验报告，不需要仪器。</source>
        <translation>Makes the PDF inspection report of a results file; no instrument needed.</translation>
    </message>
    <message>
        <source>结果文件（CSV）</source>
        <translation>the results file (CSV)</translation>
    </message>
    <message>
        <source>把报告写入 FILE（不覆盖已有文件）。</source>
        <translation>Write the report to FILE (an existing file is not replaced).</translation>
    </message>
    <message>
        <source>报告的标题（默认：检验报告）。</source>
        <translation>The report's title (default: Inspection report).</translation>
    </message>
    <message>
        <source>report 需要一个结果文件</source>
        <translation>report needs one results file</translation>
    </message>
    <message>
        <source>report 需要 --output FILE</source>
        <translation>report needs --output FILE</translation>
    </message>
    <message>
        <source>%1 个值，%2 组（Freedman-Diaconis）</source>
        <translation>%1 values, %2 bins (Freedman-Diaconis)</translation>
    </message>
    <message>
        <source>%1 已存在，不覆盖</source>
        <translation>%1 exists; not replaced</translation>
    </message>
    <message>
        <source>%1 第 %2 行：%3</source>
        <translation>%1, line %2: %3</translation>
    </message>
    <message>
        <source>N = %1（范围百分比和超时不记录在结果文件中）</source>
        <translation>N = %1 (the spread in percent and the timeout are not recorded in the results file)</translation>
    </message>
    <message>
        <source>α = %1 /°C，%2 °C 折算到 %3 °C</source>
        <translation>α = %1 /°C, %2 °C referred to %3 °C</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>仪器</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>全部结果</source>
        <translation>All results</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>判定规则</source>
        <translation>Decision rule</translation>
    </message>
    <message>
        <source>合格率</source>
        <translation>Yield</translation>
    </message>
    <message>
        <source>结果数 = PASS + FAIL-LO + FAIL-HI + UNSTABLE + 未判定（NONE，无限值）。合格率 = PASS / 已判定的结果（不含未判定）。统计值取自按规则采集到的 %1 个值（OL 没有值；UNSTABLE 不是采集到的值）。</source>
        <translation>Results = PASS + FAIL-LO + FAIL-HI + UNSTABLE + Not judged (NONE: no limits). Yield = PASS / judged results (the not judged left out). The statistics are over the %1 values captured by the rule (OL has no value; UNSTABLE is no captured value).</translation>
    </message>
    <message>
        <source>平均值</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>引线归零</source>
        <translation>Lead zero</translation>
    </message>
    <message>
        <source>报告程序</source>
        <translation>Report made by</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operators</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法创建 %1：%2</source>
        <translation>cannot create %1: %2</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>无（不判定）</source>
        <translation>none (not judged)</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>最大值</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>最小值</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>标准差 (n-1)</source>
        <translation>Std. deviation (n-1)</translation>
    </message>
    <message>
        <source>检验报告</source>
        <translation>Inspection report</translation>
    </message>
    <message>
        <source>汇总</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>没有值</source>
        <translation>no values</translation>
    </message>
    <message>
        <source>测点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>温度修正</source>
        <translation>Temperature correction</translation>
    </message>
    <message>
        <source>直方图</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>第 %1 页，共 %2 页</source>
        <translation>page %1 of %2</translation>
    </message>
    <message>
        <source>结果与编号</source>
        <translation>Results by number</translation>
    </message>
    <message>
        <source>结果数</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>结果文件</source>
        <translation>Results file</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>落在限值上的值为合格（PASS）；OL 为 FAIL-HI；UNSTABLE 从不合格。</source>
        <translation>a value on a limit passes (PASS); OL is FAIL-HI; UNSTABLE is never a pass.</translation>
    </message>
    <message>
        <source>记录程序</source>
        <translation>Recorded by</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>读数有效且不是 OL（探针接触）；最近 N 个读数都在其平均值的给定百分比范围内时，取这 N 个读数的平均值；每次接触只采集一次（OL 表示探针抬起）；接触超时仍不稳定时记为 UNSTABLE。</source>
        <translation>a valid reading that is not OL (the probes touch); when the last N readings lie within the given percentage of their mean, their mean is captured; one capture per contact (OL: the probes are lifted); a contact that is still not stable at the timeout is recorded as UNSTABLE.</translation>
    </message>
    <message>
        <source>运行中更改过：%1（Cp、Cpk、Pp 和 Ppk 不计算）</source>
        <translation>changed during the run: %1 (no Cp, Cpk, Pp and Ppk)</translation>
    </message>
    <message>
        <source>采集规则</source>
        <translation>Capture rule</translation>
    </message>
    <message>
        <source>采集设置</source>
        <translation>Capture settings</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>限值与规则</source>
        <translation>Limits and rules</translation>
    </message>
    <message>
        <source>零件</source>
        <translation>Part</translation>
    </message>
    <message>
        <source>零件数</source>
        <translation>Parts</translation>
    </message>
    <message>
        <source>%1 个：PASS %2，FAIL %3，INCOMPLETE %4</source>
        <translation>%1: PASS %2, FAIL %3, INCOMPLETE %4</translation>
    </message>
    <message>
        <source>%1：%2 行，已验证，链头 %3</source>
        <translation>%1: %2 rows verified, chain head %3</translation>
    </message>
    <message>
        <source>%1：格式 1，%2 行，没有链值，无法验证</source>
        <translation>%1: format 1, %2 rows: no chain, cannot be verified</translation>
    </message>
    <message>
        <source>verify 只接受结果文件，不接受选项</source>
        <translation>verify takes results files only, no options</translation>
    </message>
    <message>
        <source>verify 需要至少一个结果文件</source>
        <translation>verify needs at least one results file</translation>
    </message>
    <message>
        <source>或：%1 verify RESULTS.csv...</source>
        <translation>or: %1 verify RESULTS.csv...</translation>
    </message>
    <message>
        <source>批准人</source>
        <translation>Approved by</translation>
    </message>
    <message>
        <source>编制人</source>
        <translation>Prepared by</translation>
    </message>
    <message>
        <source>签字</source>
        <translation>Signatures</translation>
    </message>
    <message>
        <source>未判定</source>
        <translation>Not judged</translation>
    </message>
    <message>
        <source>格式 1：行未链接，无法验证</source>
        <translation>format 1: rows not chained, cannot be verified</translation>
    </message>
    <message>
        <source>模拟仪器 — 不是测量结果</source>
        <translation>SIMULATED INSTRUMENT — NOT A MEASUREMENT</translation>
    </message>
    <message>
        <source>链头</source>
        <translation>Chain head</translation>
    </message>
    <message>
        <source>零件与测点</source>
        <translation>Parts and points</translation>
    </message>
    <message>
        <source>%1（%2 / %3 个已判定零件）</source>
        <translation>%1 (%2 of %3 judged parts)</translation>
    </message>
    <message>
        <source>零件合格率</source>
        <translation>Part yield</translation>
    </message>
    <message>
        <source>一次合格率</source>
        <translation>First-pass yield</translation>
    </message>
    <message>
        <source>零件合格率 = PASS / 已判定的零件（PASS + FAIL；INCOMPLETE 的零件未判定，与结果的合格率同一规则）。一次合格率 = 没有重测任何测点就合格的零件 / 已判定的零件。零件的测点按各自最近一次采集计。</source>
        <translation>Part yield = PASS / judged parts (PASS + FAIL; an INCOMPLETE part was not judged, the same rule as the results’ yield). First-pass yield = parts that passed without a point captured again / judged parts. A part’s points count by their latest captures.</translation>
    </message>
    <message>
        <source>测试方案</source>
        <translation>Test plans</translation>
    </message>
    <message>
        <source>不合格零件</source>
        <translation>Failing parts</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>各测点统计</source>
        <translation>Figures per point</translation>
    </message>
    <message>
        <source>n = 测点有值的采集次数（含重测；OL 和 UNSTABLE 没有值）。统计值取自判定所用的值，即读数减去引线归零并经温度修正后的值；σ 为样本标准差 (n-1)；Cp = (上限 - 下限) / 6σ，Cpk = min(上限 - 平均值, 平均值 - 下限) / 3σ，σ 取组内值（相邻采集值移动极差的平均值 / 1.128）；Pp、Ppk 同式，σ 取总体样本标准差；少于两个值、σ 为 0 或缺少限值时为“—”。</source>
        <translation>n = the captures of the point with a value (redone ones included; OL and UNSTABLE have none). The figures are over the values judged: the reading less the lead zero, after the temperature referral; σ is the sample standard deviation (n-1); Cp = (high - low) / 6σ, Cpk = min(high - mean, mean - low) / 3σ with the within σ (the mean moving range of consecutive captures / 1.128); Pp, Ppk the same with the overall sample σ; “—” with fewer than two values, σ 0 or a limit missing.</translation>
    </message>
    <message>
        <source>* 运行中更改过限值：显示最近一次采集的限值，Cp、Cpk、Pp 和 Ppk 不计算。</source>
        <translation>* Limits changed during the run: those of the latest capture shown; Cp, Cpk, Pp and Ppk not computed.</translation>
    </message>
    <message>
        <source>guarded（保护带接受）：只有在限值各向内收窄 U 的范围内为 PASS，其余为 FAIL-LO 或 FAIL-HI</source>
        <translation>guarded (guarded acceptance): PASS only inside the limits narrowed by U on each side, FAIL-LO or FAIL-HI otherwise</translation>
    </message>
    <message>
        <source>k = %1 °C，%2 °C 折算到 %3 °C：R × (k + %3) / (k + %2)</source>
        <translation>k = %1 °C, %2 °C referred to %3 °C: R × (k + %3) / (k + %2)</translation>
    </message>
    <message>
        <source>non-binary（非二元）：R ± U 全在限值内为 PASS、全在限值外为 FAIL-LO 或 FAIL-HI，跨过限值为 CONDITIONAL-PASS、CONDITIONAL-FAIL-LO 或 CONDITIONAL-FAIL-HI</source>
        <translation>non-binary (non-binary statements): PASS when R ± U lies wholly inside the limits, FAIL-LO or FAIL-HI wholly outside, CONDITIONAL-PASS, CONDITIONAL-FAIL-LO or CONDITIONAL-FAIL-HI when it crosses a limit</translation>
    </message>
    <message>
        <source>simple（简单接受）：只比较测量值与限值，U 只作说明</source>
        <translation>simple (simple acceptance): the measured value against the limits, U stated only</translation>
    </message>
    <message>
        <source>±(%1)（读数的百分比 + 末位字数）；每个结果的扩展不确定度 U（k=2）按 GUM：准确度作矩形分布 /√3，采集窗口的标准差 /√N，引线归零与温度计的不确定度经换算传递，方和根</source>
        <translation>±(%1) (percent of reading + counts of the last digit); each result's expanded uncertainty U (k=2) by the GUM: the accuracy as a rectangular limit / √3, the capture window's standard deviation / √N, the lead zero's and the thermometer's uncertainty through the referral, root sum of squares</translation>
    </message>
    <message>
        <source>准确度</source>
        <translation>Accuracy</translation>
    </message>
    <message>
        <source>有条件的判定也计入结果数；CONDITIONAL-PASS 的测量值在限值内，计入合格率，CONDITIONAL-FAIL-LO/-HI 不计入。</source>
        <translation>The conditional verdicts count among the results; a CONDITIONAL-PASS value lies inside the limits and counts in the yield, CONDITIONAL-FAIL-LO/-HI do not.</translation>
    </message>
    <message>
        <source>注意：此文件（格式 2）有结果按旧的近似式 R / (1 + α (T - T参考)) 折算到 20 °C 以外的参考温度，α 为 20 °C 时的系数；这只在参考温度为 20 °C 时准确（铜从 25 °C 折算到 75 °C 约高 4.3 %）。判定按写入时的规则复核，未重新折算。</source>
        <translation>Note: results of this file (format 2) were referred to a reference other than 20 °C by the old approximation R / (1 + α (T - T_ref)) with the coefficient at 20 °C, which holds only for a 20 °C reference (copper referred from 25 °C to 75 °C comes out about 4.3 % high). Their verdicts are checked by the rule they were written under, not referred again.</translation>
    </message>
    <message>
        <source>控制图：%1（%2）</source>
        <translation>Control chart: %1 (%2)</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>基线</source>
        <translation>Baseline</translation>
    </message>
    <message>
        <source>收集中：%1 个结果，需要 %2 个</source>
        <translation>collecting: %1 results, %2 needed</translation>
    </message>
    <message>
        <source>前 %1 个结果全都相同：没有 σ，不判定</source>
        <translation>the first %1 results are all equal: no σ, nothing judged</translation>
    </message>
    <message>
        <source>前 %1 个结果（第 %2 行到第 %3 行），之后不再改变</source>
        <translation>the first %1 results (rows %2 to %3), not changed after</translation>
    </message>
    <message>
        <source>控制限</source>
        <translation>Control limits</translation>
    </message>
    <message>
        <source>中心线 %1，UCL %2，LCL %3；σ = MR̄/1.128 = %4</source>
        <translation>centre %1, UCL %2, LCL %3; σ = MR̄/1.128 = %4</translation>
    </message>
    <message>
        <source>移动极差</source>
        <translation>Moving range</translation>
    </message>
    <message>
        <source>MR̄ %1，UCL %2</source>
        <translation>MR̄ %1, UCL %2</translation>
    </message>
    <message>
        <source>能力</source>
        <translation>Capability</translation>
    </message>
    <message>
        <source>Cp %1，Cpk %2（组内 σ %3）；Pp %4，Ppk %5（整体 σ %6）</source>
        <translation>Cp %1, Cpk %2 (within σ %3); Pp %4, Ppk %5 (overall σ %6)</translation>
    </message>
    <message>
        <source>规则</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>Nelson 1-8 和 MR</source>
        <translation>Nelson 1-8 and MR</translation>
    </message>
    <message>
        <source>Western Electric 1-4 和 MR</source>
        <translation>Western Electric 1-4 and MR</translation>
    </message>
    <message>
        <source>基线收集中：%1/%2</source>
        <translation>collecting the baseline: %1 of %2</translation>
    </message>
    <message>
        <source>基线的结果全都相同：没有 σ</source>
        <translation>the baseline&apos;s results are all equal: no σ</translation>
    </message>
    <message>
        <source>信号（%1 个）</source>
        <translation>Signals (%1)</translation>
    </message>
    <message>
        <source>没有规则发出信号。</source>
        <translation>No rule signalled.</translation>
    </message>
    <message>
        <source>第 %1 行</source>
        <translation>row %1</translation>
    </message>
    <message>
        <source>……以及另外 %1 个信号（micro-ohm-meter-cli spc 列出全部）</source>
        <translation>… and %1 more signals (micro-ohm-meter-cli spc lists them all)</translation>
    </message>
    <message>
        <source>用法：%1 report RESULTS.csv --output REPORT.pdf [--title TEXT] [--prepared-by TEXT] [--approved-by TEXT]</source>
        <translation>usage: %1 report RESULTS.csv --output REPORT.pdf [--title TEXT] [--prepared-by TEXT] [--approved-by TEXT]</translation>
    </message>
    <message>
        <source>编制人的姓名和职务，印在其签字线旁（如 "Wang Fang, QA"）。</source>
        <translation>Name and role of who prepared the report, printed beside their signature line (such as "Wang Fang, QA").</translation>
    </message>
    <message>
        <source>批准人的姓名和职务，印在其签字线旁。</source>
        <translation>Name and role of who approves the report, printed beside their signature line.</translation>
    </message>
    <message>
        <source>--%1 无法印在报告上：%2</source>
        <translation>--%1 cannot be printed on the report: %2</translation>
    </message>
    <message>
        <source>%1 个：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>（FAIL-LO %1，FAIL-HI %2）</source>
        <translation> (FAIL-LO %1, FAIL-HI %2)</translation>
    </message>
    <message>
        <source>测试点合格率</source>
        <translation>Point yield</translation>
    </message>
    <message>
        <source>%1（PASS %2 / 已判定 %3：PASS、FAIL、UNSTABLE）</source>
        <translation>%1 (PASS %2 / judged %3: PASS, FAIL, UNSTABLE)</translation>
    </message>
    <message>
        <source>%1（PASS %2 / 已判定 %3：PASS、FAIL；INCOMPLETE 未判定）</source>
        <translation>%1 (PASS %2 / judged %3: PASS, FAIL; INCOMPLETE is not judged)</translation>
    </message>
    <message>
        <source>每个测试点</source>
        <translation>Per point</translation>
    </message>
    <message>
        <source>运行中改变</source>
        <translation>changed during the run</translation>
    </message>
    <message>
        <source>Cp、Cpk 取自组内 σ（相邻结果的移动极差），Pp、Ppk 取自每个测试点全部值的标准差 (n-1)；限值不同的测试点不合并统计。</source>
        <translation>Cp and Cpk are from the within σ (the moving ranges of consecutive results), Pp and Ppk from the standard deviation (n-1) of all of a point's values; points with different limits are never pooled.</translation>
    </message>
    <message>
        <source>其余 %1 个测试点的数值见零件页。</source>
        <translation>The figures of the other %1 points are on the parts pages.</translation>
    </message>
    <message>
        <source>测试点</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>其余 %1 个测试点的直方图未画出。</source>
        <translation>The histograms of the other %1 points are not drawn.</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>批号/工单</source>
        <translation>Lot / work order</translation>
    </message>
    <message>
        <source>不平衡 %1 %（允许 %2 %）</source>
        <translation>imbalance %1 % (%2 % allowed)</translation>
    </message>
    <message>
        <source>%1 不平衡 %2 %，超过允许的 %3 %</source>
        <translation>%1 imbalance %2 %, above the %3 % allowed</translation>
    </message>
</context>
<context>
    <name>PlanFile</name>
    <message>
        <source>“%1”必须是数值或文本（如 "11.9m"）</source>
        <translation>“%1” must be a number or text (such as "11.9m")</translation>
    </message>
    <message>
        <source>“%1”的值“%2”：%3</source>
        <translation>“%1” is “%2”: %3</translation>
    </message>
    <message>
        <source>下限高于上限</source>
        <translation>low is above high</translation>
    </message>
    <message>
        <source>未知的键“%1”</source>
        <translation>unknown key “%1”</translation>
    </message>
    <message>
        <source>“%1”中未知的键“%2”</source>
        <translation>unknown key “%2” in “%1”</translation>
    </message>
    <message>
        <source>缺少“%1”</source>
        <translation>“%1” is missing</translation>
    </message>
    <message>
        <source>“%1”必须是文本</source>
        <translation>“%1” must be text</translation>
    </message>
    <message>
        <source>“%1”必须是 1 到 %2 个字符，前后没有空白</source>
        <translation>“%1” must be 1 to %2 characters without blanks around them</translation>
    </message>
    <message>
        <source>“%1”必须是数值</source>
        <translation>“%1” must be a number</translation>
    </message>
    <message>
        <source>大于 %1、不超过 %2</source>
        <translation>above %1 and at most %2</translation>
    </message>
    <message>
        <source>%1 到 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>“%1”必须为 %2，而不是 %3</source>
        <translation>“%1” must be %2, not %3</translation>
    </message>
    <message>
        <source>“samples”必须是整数</source>
        <translation>“samples” must be a whole number</translation>
    </message>
    <message>
        <source>“capture”必须是对象</source>
        <translation>“capture” must be an object</translation>
    </message>
    <message>
        <source>“temperature”必须是对象</source>
        <translation>“temperature” must be an object</translation>
    </message>
    <message>
        <source>“temperature”需要“material”、“alpha”或“k”，只能有其中一个</source>
        <translation>“temperature” needs one of “material”, “alpha” and “k”, only one</translation>
    </message>
    <message>
        <source>未知的材料“%1”（copper 或 aluminium；其他材料用“alpha”）</source>
        <translation>unknown material “%1” (copper or aluminium; give “alpha” for another)</translation>
    </message>
    <message>
        <source>测试点必须是对象</source>
        <translation>a point must be an object</translation>
    </message>
    <message>
        <source>“low”/“high”和“nominal”/“percent”只能用一种</source>
        <translation>either “low”/“high” or “nominal”/“percent”, not both</translation>
    </message>
    <message>
        <source>不是 JSON：%1（第 %2 个字节）</source>
        <translation>not JSON: %1 (at byte %2)</translation>
    </message>
    <message>
        <source>计划必须是 JSON 对象</source>
        <translation>a plan must be a JSON object</translation>
    </message>
    <message>
        <source>“id_pattern”不是有效的正则表达式：%1（第 %2 个字符）</source>
        <translation>“id_pattern” is no valid regular expression: %1 (at character %2)</translation>
    </message>
    <message>
        <source>“points”必须是数组</source>
        <translation>“points” must be an array</translation>
    </message>
    <message>
        <source>计划没有测试点</source>
        <translation>the plan has no points</translation>
    </message>
    <message>
        <source>测试点多于 %1 个</source>
        <translation>more than %1 points</translation>
    </message>
    <message>
        <source>测试点名称重复</source>
        <translation>a point of this name comes earlier</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1：测试点 %2：%3</source>
        <translation>%1: point %2: %3</translation>
    </message>
    <message>
        <source>文件大于 %1 字节</source>
        <translation>the file is larger than %1 bytes</translation>
    </message>
    <message>
        <source>无法读取：%1</source>
        <translation>cannot be read: %1</translation>
    </message>
    <message>
        <source>无法创建文件夹 %1</source>
        <translation>cannot create the folder %1</translation>
    </message>
    <message>
        <source>无法把 %1 复制到 %2：%3</source>
        <translation>cannot copy %1 to %2: %3</translation>
    </message>
    <message>
        <source>“balance”必须是数组</source>
        <translation>“balance” must be an array</translation>
    </message>
    <message>
        <source>“balance”的组多于 %1 个</source>
        <translation>“balance” has more than %1 groups</translation>
    </message>
    <message>
        <source>“%1”必须是对象</source>
        <translation>“%1” must be an object</translation>
    </message>
    <message>
        <source>“%1”需要“points”和“max_percent”</source>
        <translation>“%1” needs “points” and “max_percent”</translation>
    </message>
    <message>
        <source>“%1”的“points”必须是至少两个测试点名称的数组</source>
        <translation>“points” of “%1” must be an array of two or more point names</translation>
    </message>
    <message>
        <source>“%1”中的“%2”不是计划的测试点</source>
        <translation>“%2” in “%1” is not a point of the plan</translation>
    </message>
    <message>
        <source>（不是文本）</source>
        <translation>(not text)</translation>
    </message>
    <message>
        <source>“%1”中“%2”出现了两次</source>
        <translation>“%2” appears twice in “%1”</translation>
    </message>
    <message>
        <source>“%1”的“max_percent”必须是大于 0、不超过 100 的数值</source>
        <translation>“max_percent” of “%1” must be a number above 0 and at most 100</translation>
    </message>
    <message>
        <source>“alpha_at_c”只能与“alpha”一起给出</source>
        <translation>“alpha_at_c” is given only with “alpha”</translation>
    </message>
    <message>
        <source>“alpha”不能为 0</source>
        <translation>“alpha” cannot be 0</translation>
    </message>
    <message>
        <source>此导体不能换算到参考温度</source>
        <translation>this conductor cannot be referred to the reference temperature</translation>
    </message>
    <message>
        <source>“accuracy”必须是对象</source>
        <translation>“accuracy” must be an object</translation>
    </message>
    <message>
        <source>“counts”必须是整数</source>
        <translation>“counts” must be a whole number</translation>
    </message>
    <message>
        <source>“accuracy”需要“percent”或“counts”大于 0</source>
        <translation>“accuracy” needs “percent” or “counts” above 0</translation>
    </message>
    <message>
        <source>未知的判定规则“%1”（simple、guarded 或 non-binary）</source>
        <translation>unknown decision rule “%1” (simple, guarded or non-binary)</translation>
    </message>
    <message>
        <source>判定规则“%1”需要“accuracy”</source>
        <translation>the decision rule “%1” needs “accuracy”</translation>
    </message>
    <message>
        <source>“spc”必须是对象</source>
        <translation>“spc” must be an object</translation>
    </message>
    <message>
        <source>“baseline”必须是整数</source>
        <translation>“baseline” must be a whole number</translation>
    </message>
    <message>
        <source>“rules”必须是 &quot;western-electric&quot; 或 &quot;nelson&quot;</source>
        <translation>“rules” must be &quot;western-electric&quot; or &quot;nelson&quot;</translation>
    </message>
    <message>
        <source>“centre”和“sigma”必须一起给出</source>
        <translation>“centre” and “sigma” must be given together</translation>
    </message>
    <message>
        <source>“sigma”必须大于零</source>
        <translation>“sigma” must be above zero</translation>
    </message>
    <message>
        <source>“%1”：%2</source>
        <translation>“%1”: %2</translation>
    </message>
    <message>
        <source>键“%1”在同一个对象中出现了两次</source>
        <translation>the key “%1” appears twice in one object</translation>
    </message>
    <message>
        <source>不是普通文件（文件夹、管道或设备）</source>
        <translation>not a regular file (a folder, pipe or device)</translation>
    </message>
    <message>
        <source>%1 中的计划也叫“%2”：同名的计划都不能使用，请改名其中一个</source>
        <translation>the plan in %1 is also called “%2”: plans of the same name cannot be used, rename one of them</translation>
    </message>
</context>
<context>
    <name>PlanPanel</name>
    <message>
        <source>测试计划</source>
        <translation>Test plan</translation>
    </message>
    <message>
        <source>不用计划</source>
        <translation>No plan</translation>
    </message>
    <message>
        <source>温度 (°C)</source>
        <translation>Temperature (°C)</translation>
    </message>
    <message>
        <source>重测此点</source>
        <translation>Redo point</translation>
    </message>
    <message>
        <source>中止被测件</source>
        <translation>Abort part</translation>
    </message>
    <message>
        <source>测试点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>零点</source>
        <translation>Zero</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>无法使用的计划：</source>
        <translation>Plans that cannot be used:</translation>
    </message>
    <message>
        <source>没有被测件编号</source>
        <translation>No part id</translation>
    </message>
    <message>
        <source>计划“%1”按温度修正：请先输入温度</source>
        <translation>The plan “%1” corrects for temperature: type the temperature first</translation>
    </message>
    <message>
        <source>温度“%1”不可用于计划“%2”的修正</source>
        <translation>The temperature “%1” cannot be used for the correction of the plan “%2”</translation>
    </message>
    <message>
        <source>请测 %1 — 第 %2 个，共 %3 个</source>
        <translation>Touch %1 — %2 of %3</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>等待（重测）</source>
        <translation>waiting (redo)</translation>
    </message>
</context>
<context>
    <name>InspectionWindow</name>
    <message>
        <source>%1 的最后一行已不是写入的那一行，不再续写；新结果文件：%2</source>
        <translation>The last row of %1 is no longer the one written, so it is not continued; new results file: %2</translation>
    </message>
    <message>
        <source>已中止</source>
        <translation>aborted</translation>
    </message>
    <message>
        <source>扫描了新编号</source>
        <translation>a new id was scanned</translation>
    </message>
    <message>
        <source>%1 %2：%3。抬起探针。%4</source>
        <translation>%1 %2: %3. Lift the probes. %4</translation>
    </message>
    <message>
        <source>%1 结束：%2。扫描下一个编号</source>
        <translation>%1 ended: %2. Scan the next id</translation>
    </message>
    <message>
        <source>%1 结束：%2（%3）。扫描下一个编号</source>
        <translation>%1 ended: %2 (%3). Scan the next id</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>检验</source>
        <translation>Inspection</translation>
    </message>
    <message>
        <source>被测件编号</source>
        <translation>Part id</translation>
    </message>
    <message>
        <source>扫描或输入编号，按回车</source>
        <translation>Scan or type the id, then Return</translation>
    </message>
    <message>
        <source>测试点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limits</translation>
    </message>
    <message>
        <source>下限</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>上限</source>
        <translation>High</translation>
    </message>
    <message>
        <source>捕获规则</source>
        <translation>Capture rule</translation>
    </message>
    <message>
        <source>读数个数 N</source>
        <translation>Readings N</translation>
    </message>
    <message>
        <source>极差</source>
        <translation>Spread</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>超时</source>
        <translation>Timeout</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>接触（读数有效且不是 OL）后，最近 %1 个读数的极差不超过其平均值的 %2 % 时，取这 %1 个读数的平均值。每次接触只取一次：抬起探针（OL）后才取下一次，扫描新编号时探针仍在接触的，先抬起探针；OL 清空读数窗口。接触 %3 秒仍不稳定，记为 UNSTABLE。</source>
        <translation>On contact (a valid reading that is not OL), the mean of the last %1 readings is captured as soon as their spread (largest minus smallest) is at most %2 % of that mean. One capture per contact: the next comes after the probes are lifted (OL); a part scanned while the probes still touch waits for them to lift first; OL empties the window. A contact of %3 s without a stable window is recorded as UNSTABLE.</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>无法写入结果文件：%1</source>
        <translation>Cannot write the results file: %1</translation>
    </message>
    <message>
        <source>结果文件：%1</source>
        <translation>Results file: %1</translation>
    </message>
    <message>
        <source>已记录 %1：抬起探针，扫描下一个编号</source>
        <translation>%1 recorded: lift the probes and scan the next part</translation>
    </message>
    <message>
        <source>%1 未记录：结果文件无法写入。抬起探针，扫描下一个编号</source>
        <translation>%1 is not recorded: the results file cannot be written. Lift the probes and scan the next part</translation>
    </message>
    <message>
        <source>采样未运行：请在主窗口中开始采样</source>
        <translation>Sampling is not running: start it in the main window</translation>
    </message>
    <message>
        <source>没有被测件编号：请先扫描编号，没有编号不捕获读数</source>
        <translation>No part id: scan one first; nothing is captured without it</translation>
    </message>
    <message>
        <source>%1：接触中，等待稳定（%2/%3）</source>
        <translation>%1: in contact, settling (%2/%3)</translation>
    </message>
    <message>
        <source>%1：等待接触</source>
        <translation>%1: waiting for contact</translation>
    </message>
    <message>
        <source>注意</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>无数据！</source>
        <translation>No data!</translation>
    </message>
    <message>
        <source>保存Excel文件</source>
        <translation>Save Excel file</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>原因：%1</source>
        <translation>Reason: %1</translation>
    </message>
    <message>
        <source>报告...</source>
        <translation>Report...</translation>
    </message>
    <message>
        <source>保存PDF报告</source>
        <translation>Save PDF report</translation>
    </message>
    <message>
        <source>PDF文件(*.pdf)</source>
        <translation>PDF file(*.pdf)</translation>
    </message>
    <message>
        <source>无法生成报告：%1</source>
        <translation>Could not make the report: %1</translation>
    </message>
    <message>
        <source>测试点，例如 J1</source>
        <translation>test point, e.g. J1</translation>
    </message>
    <message>
        <source>下限，例如 11.9m</source>
        <translation>low limit, e.g. 11.9m</translation>
    </message>
    <message>
        <source>上限，例如 12.4m</source>
        <translation>high limit, e.g. 12.4m</translation>
    </message>
    <message>
        <source>不捕获读数：%1</source>
        <translation>Not capturing: %1</translation>
    </message>
    <message>
        <source>稳定中 %1/%2</source>
        <translation>settling %1/%2</translation>
    </message>
    <message>
        <source>请接触探针</source>
        <translation>touch the probes</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Decision</translation>
    </message>
    <message>
        <source>准确度</source>
        <translation>Accuracy</translation>
    </message>
    <message>
        <source>读数的 %+字数，例如 0.1%+3</source>
        <translation>% of reading+counts, e.g. 0.1%+3</translation>
    </message>
    <message>
        <source>仪器的准确度 ±(读数的 P% + N 个末位字)；给出时每个结果带扩展不确定度 U（k=2）。空：不给出不确定度</source>
        <translation>The instrument's accuracy ±(P % of reading + N counts of the last digit); with it every result carries its expanded uncertainty U (k=2). Empty: no uncertainty stated</translation>
    </message>
    <message>
        <source>判定规则</source>
        <translation>Decision rule</translation>
    </message>
    <message>
        <source>simple：只比较测量值</source>
        <translation>simple: the measured value alone</translation>
    </message>
    <message>
        <source>guarded：限值各向内收窄 U</source>
        <translation>guarded: limits narrowed by U</translation>
    </message>
    <message>
        <source>non-binary：R ± U 跨过限值时有条件</source>
        <translation>non-binary: conditional when R ± U crosses a limit</translation>
    </message>
    <message>
        <source>%1：确认之前不接受下一个被测件</source>
        <translation>%1: no next part until it is acknowledged</translation>
    </message>
    <message>
        <source>%1：%2 在确认后开始</source>
        <translation>%1: %2 starts once it is acknowledged</translation>
    </message>
    <message>
        <source>%1：抬起探针：探针仍在接触，这次接触不计，抬起后再接触</source>
        <translation>%1: lift the probes: they still touch, this contact does not count; lift them, then touch the part</translation>
    </message>
    <message>
        <source>请抬起探针</source>
        <translation>Lift the probes</translation>
    </message>
    <message>
        <source>更换操作员</source>
        <translation>Change operator</translation>
    </message>
    <message>
        <source>更换操作员“%1”？之后的结果记在新操作员名下。</source>
        <translation>Change the operator “%1”? The results after this are recorded under the new operator.</translation>
    </message>
    <message>
        <source>更换...</source>
        <translation>Change...</translation>
    </message>
    <message>
        <source>操作员在一个被测件开始后锁定；更换操作员需要确认</source>
        <translation>The operator is locked once a part has started; changing it asks for a confirmation</translation>
    </message>
    <message>
        <source>批号/工单</source>
        <translation>Lot / work order</translation>
    </message>
    <message>
        <source>报告签字人</source>
        <translation>Who signs the report</translation>
    </message>
    <message>
        <source>姓名，职务</source>
        <translation>Name, role</translation>
    </message>
    <message>
        <source>编制人</source>
        <translation>Prepared by</translation>
    </message>
    <message>
        <source>批准人</source>
        <translation>Approved by</translation>
    </message>
</context>
<context>
    <name>VerdictPanel</name>
    <message>
        <source>%1   %2/%3 个测试点合格</source>
        <translation>%1   %2/%3 points passed</translation>
    </message>
</context>
<context>
    <name>TallyBox</name>
    <message>
        <source>本次运行</source>
        <translation>This run</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>测试点</source>
        <translation>Points</translation>
    </message>
    <message>
        <source>零件</source>
        <translation>Parts</translation>
    </message>
    <message>
        <source>PASS 与 CONDITIONAL-PASS 占已判定测试点（PASS、CONDITIONAL-PASS、CONDITIONAL-FAIL、FAIL、UNSTABLE）的百分比</source>
        <translation>PASS and CONDITIONAL-PASS as a percentage of the judged points (PASS, CONDITIONAL-PASS, CONDITIONAL-FAIL, FAIL, UNSTABLE)</translation>
    </message>
    <message>
        <source>PASS 占已判定零件（PASS、FAIL；INCOMPLETE 未判定）的百分比</source>
        <translation>PASS as a percentage of the judged parts (PASS, FAIL; an INCOMPLETE part is not judged)</translation>
    </message>
</context>
<context>
    <name>InspectionTable</name>
    <message>
        <source>序号</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>测试点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>斜率</source>
        <translation>Slope</translation>
    </message>
    <message>
        <source>复制所选行</source>
        <translation>Copy the selected rows</translation>
    </message>
</context>
<context>
    <name>TypedValue</name>
    <message>
        <source>需要一个值。</source>
        <translation>A value is needed.</translation>
    </message>
    <message>
        <source>小数点请用“.”，不是“,”。</source>
        <translation>Use “.” as the decimal point, not “,”.</translation>
    </message>
    <message>
        <source>不是数值（例如 12.3m、45u、1.2k）。</source>
        <translation>This is not a number (for example 12.3m, 45u, 1.2k).</translation>
    </message>
    <message>
        <source>单位无法识别：词头可用 u、μ、m、k、M，单位可写 Ω 或 ohm（例如 12.3mΩ）。</source>
        <translation>Unknown unit: the prefixes are u, μ, m, k and M, and the unit may be written Ω or ohm (for example 12.3mΩ).</translation>
    </message>
    <message>
        <source>数值超出范围。</source>
        <translation>The number is out of range.</translation>
    </message>
    <message>
        <source>电阻值不能为负。</source>
        <translation>A resistance cannot be negative.</translation>
    </message>
    <message>
        <source>百分比必须大于 0 且小于 100。</source>
        <translation>The percentage must be above 0 and below 100.</translation>
    </message>
    <message>
        <source>下限 %1 高于上限 %2：两个限值不会被交换，请改正其中一个。</source>
        <translation>The low limit %1 is above the high limit %2: the limits are never swapped, correct one of them.</translation>
    </message>
</context>
<context>
    <name>RecordText</name>
    <message>
        <source>含有控制字符（如制表符或换行）。</source>
        <translation>It contains a control character (such as a tab or a line break).</translation>
    </message>
    <message>
        <source>含有改变文字显示顺序的双向格式字符（如 U+202E）。</source>
        <translation>It contains a bidirectional formatting character (such as U+202E) that changes the order in which text is shown.</translation>
    </message>
    <message>
        <source>不能以 =、+、- 或 @ 开头：电子表格会把它当作公式。</source>
        <translation>It cannot start with =, +, - or @: a spreadsheet would read it as a formula.</translation>
    </message>
</context>
<context>
    <name>RemoteDialog</name>
    <message>
        <source>远程控制</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <source>SCPI（TCP 套接字）</source>
        <translation>SCPI (TCP socket)</translation>
    </message>
    <message>
        <source>监听地址：</source>
        <translation>Listen address:</translation>
    </message>
    <message>
        <source>127.0.0.1 只允许本机连接；其他地址让能访问它的任何人读取仪器。1024 以下的端口（如 Modbus 的 502）需要 root 权限。</source>
        <translation>127.0.0.1 lets only this computer connect; any other address lets everyone who can reach it read the instrument. Ports below 1024 (such as 502 of Modbus) need root.</translation>
    </message>
    <message>
        <source>“%1” 不是 IP 地址</source>
        <translation>“%1” is not an IP address</translation>
    </message>
    <message>
        <source>Modbus 只读：拒绝一切写入（限值、限值测试、确认计数）</source>
        <translation>Modbus read-only: refuse every write (limits, limit test, acknowledgement)</translation>
    </message>
    <message>
        <source>PLC 确认上一个结果（保持寄存器 105-106）之前不接受下一个被测件</source>
        <translation>Hold the next part until the PLC has acknowledged the last result (holding registers 105-106)</translation>
    </message>
    <message>
        <source>不是只读时，任何能连接的 Modbus 客户端都能更改限值、开关限值测试并确认结果；SCPI 客户端只能更改它自己连接的设置。</source>
        <translation>Unless read-only, any Modbus client that can connect can change the limits, switch the limit test and acknowledge results; a SCPI client can change only its own connection&apos;s settings.</translation>
    </message>
</context>
<context>
    <name>WindowRemote</name>
    <message>
        <source>远程控制...</source>
        <translation>Remote control...</translation>
    </message>
    <message>
        <source>无法在 %1 端口 %2 上监听：%3</source>
        <translation>Cannot listen on %1 port %2: %3</translation>
    </message>
    <message>
        <source>（1024 以下的端口需要 root 权限）</source>
        <translation>(ports below 1024 need root)</translation>
    </message>
    <message>
        <source>%1：程序已用完可打开的文件数，暂时无法接受新连接</source>
        <translation>%1: the program has run out of file descriptors and cannot take new connections for now</translation>
    </message>
    <message>
        <source>等待 PLC 确认结果 %1（保持寄存器 105-106）</source>
        <translation>waiting for the PLC to acknowledge result %1 (holding registers 105-106)</translation>
    </message>
</context>
<context>
    <name>HelpMenu</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>手册</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>找不到手册：%1</source>
        <translation>The manual was not found: %1</translation>
    </message>
    <message>
        <source>无法打开手册：%1</source>
        <translation>Cannot open the manual: %1</translation>
    </message>
    <message>
        <source>微欧计</source>
        <translation>Micro Ohm Meter</translation>
    </message>
    <message>
        <source>许可证：%1</source>
        <translation>Licence: %1</translation>
    </message>
    <message>
        <source>模拟仪器版本：读数来自模拟的仪器，不是测量结果。</source>
        <translation>Simulated build: the readings come from a simulated instrument, not from a measurement.</translation>
    </message>
    <message>
        <source>使用的库：</source>
        <translation>Libraries:</translation>
    </message>
    <message>
        <source>库</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>许可证</source>
        <translation>Licence</translation>
    </message>
    <message>
        <source>关于微欧计</source>
        <translation>About Micro Ohm Meter</translation>
    </message>
</context>
<context>
    <name>HeatRunText</name>
    <message>
        <source>%1：在额定功率 %2 kW 的 %3 限值之内。</source>
        <translation>%1: within the %3 limit for %2 kW.</translation>
    </message>
    <message>
        <source>%1：未给出额定功率，未检查延迟。</source>
        <translation>%1: no rated power given, the delay is not checked.</translation>
    </message>
    <message>
        <source>%1：超过了额定功率 %2 kW 的 %3 限值（IEC 60034-1 表 5），结果须注明此延迟。</source>
        <translation>%1: beyond the %3 limit for %2 kW (IEC 60034-1, Table 5); the result must state this delay.</translation>
    </message>
    <message>
        <source>%1：额定功率 %2 kW 超过 5000 kW，延迟由双方商定。</source>
        <translation>%1: the rated power %2 kW is above 5000 kW, the delay is by agreement.</translation>
    </message>
    <message>
        <source>R2 = %1：%2 个读数（从 %3 起）的指数拟合外推到断电时刻</source>
        <translation>R2 = %1: the exponential fit of %2 readings (from %3) extrapolated to switch-off</translation>
    </message>
    <message>
        <source>R2 = %1：断电后读数先升高，取最高的读数（%2）</source>
        <translation>R2 = %1: the readings rose after switch-off, the highest counts (%2)</translation>
    </message>
    <message>
        <source>R∞ = %1</source>
        <translation>R∞ = %1</translation>
    </message>
    <message>
        <source>k = %1</source>
        <translation>k = %1</translation>
    </message>
    <message>
        <source>二次多项式外推（比较）：R2 = %1，Δθ = %2</source>
        <translation>Second-order polynomial (for comparison): R2 = %1, Δθ = %2</translation>
    </message>
    <message>
        <source>冷态数据不可用：R1 必须大于 0，θ1 和 θa 必须在 -60 到 300 °C 之间，k 必须给出，且 k + θ1、k + θa 大于 0。</source>
        <translation>The cold data cannot be used: R1 must be above 0, θ1 and θa from -60 to 300 °C, k must be given, and k + θ1 and k + θa above 0.</translation>
    </message>
    <message>
        <source>拟合残差（均方根）%1</source>
        <translation>Residual of the fit (RMS) %1</translation>
    </message>
    <message>
        <source>时间常数 τ = %1</source>
        <translation>Time constant τ = %1</translation>
    </message>
    <message>
        <source>有读数不高于 R∞：绕组并没有冷却到所给的环境电阻（请检查 R1、θ1、θa 和导体）。</source>
        <translation>A reading is not above R∞: the winding is not cooling towards the ambient resistance given (check R1, θ1, θa and the conductor).</translation>
    </message>
    <message>
        <source>没有读数</source>
        <translation>No reading</translation>
    </message>
    <message>
        <source>温升 Δθ = %1（绕组 θ2 = %2）</source>
        <translation>Temperature rise Δθ = %1 (winding θ2 = %2)</translation>
    </message>
    <message>
        <source>电阻法温升（IEC 60034-1，8.6.2.3；IEEE 112/118 的半对数外推）：R∞ = R1·(k + θa)/(k + θ1)；对保留的读数以最小二乘法拟合直线 ln(R − R∞) = a + b·t；R2 = R∞ + e^a（t = 0，断电时刻），τ = −1/b；Δθ = (R2 − R1)/R1·(k + θ1) + θ1 − θa。读数在断电后先升高时，取最高的读数。二次多项式外推仅作比较。</source>
        <translation>Temperature rise by resistance (IEC 60034-1, 8.6.2.3; the semi-log extrapolation of IEEE 112/118): R∞ = R1·(k + θa)/(k + θ1); a least-squares straight line ln(R − R∞) = a + b·t over the readings kept; R2 = R∞ + e^a (t = 0, switch-off), τ = −1/b; Δθ = (R2 − R1)/R1·(k + θ1) + θ1 − θa. When the readings rise after switch-off, the highest counts. The second-order polynomial is for comparison only.</translation>
    </message>
    <message>
        <source>第一个读数在断电后 %1</source>
        <translation>First reading %1 after switch-off</translation>
    </message>
    <message>
        <source>读数不可用：每个读数必须大于 0 Ω，时间不早于断电，并且逐个增加。</source>
        <translation>The readings cannot be used: every reading must be above 0 Ω, not before switch-off, and later than the one before.</translation>
    </message>
    <message>
        <source>读数太少，无法拟合冷却曲线：至少需要 %1 个（去掉开头的读数之后，若读数先升高则从最高的一个算起）。</source>
        <translation>Too few readings to fit the cooling curve: at least %1 are needed (after those dropped at the start, and from the highest when the readings rise).</translation>
    </message>
    <message>
        <source>读数没有下降：没有可外推的冷却曲线。</source>
        <translation>The readings do not fall: there is no cooling curve to extrapolate.</translation>
    </message>
    <message>
        <source>铜（k = %1）</source>
        <translation>copper (k = %1)</translation>
    </message>
    <message>
        <source>铝（k = %1）</source>
        <translation>aluminium (k = %1)</translation>
    </message>
</context>
<context>
    <name>HeatRunTool</name>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1 太大（超过 %2 字节），不是冷却读数的文件</source>
        <translation>%1 is too large (over %2 bytes) to be a file of cooling readings</translation>
    </message>
    <message>
        <source>%1 既不是 log 文件也不是 heatrun 文件（表头不对）</source>
        <translation>%1 is neither a log file nor a heatrun file (its header is not theirs)</translation>
    </message>
    <message>
        <source>%1 是 heatrun 文件，已有断电后的秒数：不能再给 --delay</source>
        <translation>%1 is a heatrun file with its own seconds since switch-off: --delay cannot be given</translation>
    </message>
    <message>
        <source>%1 第 %2 行：不是完整的 CSV 行</source>
        <translation>%1 line %2: not a whole CSV line</translation>
    </message>
    <message>
        <source>%1 第 %2 行：字段不全，或时间、秒数、电阻不是数字</source>
        <translation>%1 line %2: fields missing, or a time, seconds or ohms that is no number</translation>
    </message>
    <message>
        <source>--%1 必须是摄氏温度，例如 20 或 22.5，而不是 “%2”</source>
        <translation>--%1 must be a temperature in °C such as 20 or 22.5, not "%2"</translation>
    </message>
    <message>
        <source>--%1 的值不可用：“%2”</source>
        <translation>--%1 cannot be "%2"</translation>
    </message>
    <message>
        <source>--cold 必须是大于 0 的电阻，例如 12.000m，而不是 “%1”</source>
        <translation>--cold must be a resistance above 0 such as 12.000m, not "%1"</translation>
    </message>
    <message>
        <source>--drop 必须是 0 或更大的整数，而不是 “%1”</source>
        <translation>--drop must be a whole number, 0 or more, not "%1"</translation>
    </message>
    <message>
        <source>--from 分析已记录的读数，不能与 --%1 同用</source>
        <translation>--from analyses readings logged earlier and cannot be used with --%1</translation>
    </message>
    <message>
        <source>--from 需要文件名</source>
        <translation>--from needs a file name</translation>
    </message>
    <message>
        <source>--k 必须是 100 到 1000 之间的开尔文数（铜 234.5，铝 228.1），而不是 “%1”</source>
        <translation>--k must be kelvin from 100 to 1000 (copper 234.5, aluminium 228.1), not "%1"</translation>
    </message>
    <message>
        <source>--material 必须是 copper 或 aluminium，而不是 “%1”</source>
        <translation>--material must be copper or aluminium, not "%1"</translation>
    </message>
    <message>
        <source>13 heatrun：冷却曲线无法拟合（读数太少、读数不高于 R∞、读数不下降），或冷态数据不可用。</source>
        <translation>13 heatrun: the cooling curve cannot be fitted (too few readings, readings not
above R∞, no fall), or the cold data cannot be used.</translation>
    </message>
    <message>
        <source>heatrun 需要 --%1</source>
        <translation>heatrun needs --%1</translation>
    </message>
    <message>
        <source>heatrun 需要 --cold（冷态电阻，例如 12.000m）</source>
        <translation>heatrun needs --cold (the cold resistance, such as 12.000m)</translation>
    </message>
    <message>
        <source>heatrun 需要 --count 或 --duration（或 --from FILE）</source>
        <translation>heatrun needs --count or --duration (or --from FILE)</translation>
    </message>
    <message>
        <source>heatrun 需要 --material（copper 或 aluminium）或 --k</source>
        <translation>heatrun needs --material (copper or aluminium) or --k</translation>
    </message>
    <message>
        <source>heatrun：不读仪器，分析这个文件中已记录的读数（log 文件或 heatrun 文件）。</source>
        <translation>heatrun: analyse the readings logged earlier in this file (a log or heatrun file) instead of reading the instrument.</translation>
    </message>
    <message>
        <source>heatrun：冷态电阻 R1，例如 12.000m。</source>
        <translation>heatrun: the cold resistance R1, such as 12.000m.</translation>
    </message>
    <message>
        <source>heatrun：取 N 个样本后结束。</source>
        <translation>heatrun: stop after N samples.</translation>
    </message>
    <message>
        <source>heatrun：在标准输出上只给出一个 JSON 对象：r2_ohms、rise_k、tau_s、r_inf_ohms、points_used、delay_ok（没有数值时为 null）。</source>
        <translation>heatrun: print one JSON object alone on standard output: r2_ohms, rise_k, tau_s, r_inf_ohms, points_used, delay_ok (null where there is no figure).</translation>
    </message>
    <message>
        <source>heatrun：导体的常数 k = 1/α₂₀ − 20，代替材料的值（例如标准规定的 235）。</source>
        <translation>heatrun: the conductor's constant k = 1/α₂₀ − 20 in place of the material's (such as the 235 a standard names).</translation>
    </message>
    <message>
        <source>heatrun：导体，copper（k = 234.5）或 aluminium（k = 228.1）。</source>
        <translation>heatrun: the conductor, copper (k = 234.5) or aluminium (k = 228.1).</translation>
    </message>
    <message>
        <source>heatrun：拟合时去掉开头的 N 个读数（表笔还在稳定）。</source>
        <translation>heatrun: leave the first N readings out of the fit (probes settling).</translation>
    </message>
    <message>
        <source>heatrun：测冷态电阻时的绕组温度 θ1（°C）。</source>
        <translation>heatrun: the winding temperature θ1 (°C) at which the cold resistance was measured.</translation>
    </message>
    <message>
        <source>heatrun：电机的额定功率（kW），据此检查第一个读数的延迟（50 kW 以下 30 s，200 kW 以下 90 s，5000 kW 以下 120 s）。</source>
        <translation>heatrun: the machine's rated power (kW), by which the first reading's delay is checked (30 s up to 50 kW, 90 s up to 200 kW, 120 s up to 5000 kW).</translation>
    </message>
    <message>
        <source>heatrun：第一个读数在断电后多少秒（默认 0：现在就是断电时刻；log 文件同样）。</source>
        <translation>heatrun: seconds from switch-off to the first reading (default 0: switch-off is now; the same for a log file).</translation>
    </message>
    <message>
        <source>heatrun：经过这么多秒后结束。</source>
        <translation>heatrun: stop after this many seconds.</translation>
    </message>
    <message>
        <source>heatrun：试验结束时冷却介质（环境）的温度 θa（°C）。</source>
        <translation>heatrun: the coolant (ambient) temperature θa (°C) at the end of the test.</translation>
    </message>
    <message>
        <source>共写入 %1 个冷却读数</source>
        <translation>%1 cooling readings written</translation>
    </message>
    <message>
        <source>共取得 %1 个冷却读数，均未写出（--json 而没有 --output）</source>
        <translation>%1 cooling readings taken, none written (--json without --output)</translation>
    </message>
    <message>
        <source>冷态：R1 = %1，θ1 = %2；环境 θa = %3；%4</source>
        <translation>Cold: R1 = %1, θ1 = %2; ambient θa = %3; %4</translation>
    </message>
    <message>
        <source>温升试验后测量冷却中的绕组：写出每个读数及其断电后的秒数，最后把冷却曲线
外推到断电时刻，给出 R2、温升 Δθ、时间常数、拟合残差和延迟检查；
--from FILE 分析已记录的读数</source>
        <translation>after a heat run, sample the cooling winding: write every
reading with its seconds since switch-off, then extrapolate the
cooling curve to switch-off and give R2, the temperature rise Δθ,
the time constant, the fit's residual and the delay check;
--from FILE analyses readings logged earlier</translation>
    </message>
    <message>
        <source>  平衡 %1：不平衡至多 %2 %</source>
        <translation>  balance %1: imbalance at most %2 %</translation>
    </message>
</context>
<context>
    <name>HeatRunWindow</name>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>PDF 报告</source>
        <translation>PDF report</translation>
    </message>
    <message>
        <source>PDF 报告…</source>
        <translation>PDF report…</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>R2 = %1</source>
        <translation>R2 = %1</translation>
    </message>
    <message>
        <source>R2（断电时刻）</source>
        <translation>R2 (at switch-off)</translation>
    </message>
    <message>
        <source>k = 1/α₂₀ − 20</source>
        <translation>k = 1/α₂₀ − 20</translation>
    </message>
    <message>
        <source>k 是 100 到 1000 之间的开尔文数（铜 234.5，铝 228.1）。</source>
        <translation>k is kelvin from 100 to 1000 (copper 234.5, aluminium 228.1).</translation>
    </message>
    <message>
        <source>Δθ = %1</source>
        <translation>Δθ = %1</translation>
    </message>
    <message>
        <source>不检查延迟</source>
        <translation>delay not checked</translation>
    </message>
    <message>
        <source>例如 12.000m</source>
        <translation>such as 12.000m</translation>
    </message>
    <message>
        <source>保存读数和结果</source>
        <translation>Save readings and result</translation>
    </message>
    <message>
        <source>保存读数和结果…</source>
        <translation>Save readings and result…</translation>
    </message>
    <message>
        <source>其他 (k)</source>
        <translation>other (k)</translation>
    </message>
    <message>
        <source>冷却</source>
        <translation>Cooling</translation>
    </message>
    <message>
        <source>冷态数据</source>
        <translation>Cold data</translation>
    </message>
    <message>
        <source>冷态数据不完整或不可用（见标红的输入框）。</source>
        <translation>The cold data is incomplete or cannot be used (see the fields marked red).</translation>
    </message>
    <message>
        <source>冷态温度 θ1 (°C)</source>
        <translation>Cold temperature θ1 (°C)</translation>
    </message>
    <message>
        <source>冷态电阻 R1</source>
        <translation>Cold resistance R1</translation>
    </message>
    <message>
        <source>冷态电阻必须大于 0。</source>
        <translation>The cold resistance must be above 0.</translation>
    </message>
    <message>
        <source>去掉开头的读数</source>
        <translation>Readings dropped at the start</translation>
    </message>
    <message>
        <source>导体</source>
        <translation>Conductor</translation>
    </message>
    <message>
        <source>拟合并外推到断电时刻</source>
        <translation>fit, extrapolated to switch-off</translation>
    </message>
    <message>
        <source>断电于 %1；%2 个读数</source>
        <translation>Switched off at %1; %2 readings</translation>
    </message>
    <message>
        <source>断电后的时间 (s)</source>
        <translation>Time since switch-off (s)</translation>
    </message>
    <message>
        <source>断电已过 (s)</source>
        <translation>Since switch-off (s)</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>未用于拟合</source>
        <translation>not in the fit</translation>
    </message>
    <message>
        <source>标记断电</source>
        <translation>Mark switch-off</translation>
    </message>
    <message>
        <source>温升</source>
        <translation>Temperature rise</translation>
    </message>
    <message>
        <source>温度是一个普通的小数，例如 22.5。</source>
        <translation>A temperature is a plain decimal number, such as 22.5.</translation>
    </message>
    <message>
        <source>电阻 (%1)</source>
        <translation>Resistance (%1)</translation>
    </message>
    <message>
        <source>等待断电：断电时按“标记断电”（已过的秒数先填好），之后的读数画在冷却曲线上。</source>
        <translation>Waiting for switch-off: press "Mark switch-off" when the machine is switched off (set the seconds already passed first); the readings after it make the cooling curve.</translation>
    </message>
    <message>
        <source>试验结束时的环境温度 θa (°C)</source>
        <translation>Ambient at the end of the test θa (°C)</translation>
    </message>
    <message>
        <source>请输入温度。</source>
        <translation>Type a temperature.</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>readings</translation>
    </message>
    <message>
        <source>铜</source>
        <translation>copper</translation>
    </message>
    <message>
        <source>铝</source>
        <translation>aluminium</translation>
    </message>
    <message>
        <source>额定功率 (kW)</source>
        <translation>Rated power (kW)</translation>
    </message>
    <message>
        <source>额定功率是大于 0 的千瓦数。</source>
        <translation>The rated power is kilowatts above 0.</translation>
    </message>
</context>
<context>
    <name>PhaseBalanceText</name>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1：未判定不平衡（有测试点没有读数）</source>
        <translation>%1: imbalance not judged (a point without a reading)</translation>
    </message>
    <message>
        <source>%1：不平衡 %2 %，超过允许的 %3 %</source>
        <translation>%1: imbalance %2 %, above the %3 % allowed</translation>
    </message>
    <message>
        <source>%1：不平衡 %2 %（允许 %3 %）</source>
        <translation>%1: imbalance %2 % (%3 % allowed)</translation>
    </message>
</context>
<context>
    <name>SpcRule</name>
    <message>
        <source>1 个点超出 3σ</source>
        <translation>1 point beyond 3σ</translation>
    </message>
    <message>
        <source>连续 3 个点中有 2 个在同一侧超出 2σ</source>
        <translation>2 of 3 points in a row beyond 2σ on one side</translation>
    </message>
    <message>
        <source>连续 5 个点中有 4 个在同一侧超出 1σ</source>
        <translation>4 of 5 points in a row beyond 1σ on one side</translation>
    </message>
    <message>
        <source>连续 8 个点在中心线同一侧</source>
        <translation>8 points in a row on one side of the centre line</translation>
    </message>
    <message>
        <source>连续 9 个点在中心线同一侧</source>
        <translation>9 points in a row on one side of the centre line</translation>
    </message>
    <message>
        <source>连续 6 个点持续上升或下降</source>
        <translation>6 points in a row steadily rising or falling</translation>
    </message>
    <message>
        <source>连续 14 个点交替上下</source>
        <translation>14 points in a row alternating up and down</translation>
    </message>
    <message>
        <source>连续 15 个点都在 1σ 以内</source>
        <translation>15 points in a row within 1σ</translation>
    </message>
    <message>
        <source>连续 8 个点都在 1σ 以外，且两侧都有</source>
        <translation>8 points in a row beyond 1σ, on both sides</translation>
    </message>
    <message>
        <source>移动极差超出其上控制限</source>
        <translation>a moving range above its upper control limit</translation>
    </message>
</context>
<context>
    <name>AlarmBanner</name>
    <message>
        <source>确认人：</source>
        <translation>Acknowledged by:</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>姓名</source>
        <translation>name</translation>
    </message>
    <message>
        <source>%1 … %2（%3 个）</source>
        <translation>%1 … %2 (%3 parts)</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>控制图报警：测试点 %1：%2（%3）。被测件：%4</source>
        <translation>Control chart alarm: point %1: %2 (%3). Parts: %4</translation>
    </message>
    <message>
        <source>（共 %1 个未确认的信号）</source>
        <translation>(%1 signals not acknowledged)</translation>
    </message>
</context>
<context>
    <name>SpcPanel</name>
    <message>
        <source>控制图：还没有结果</source>
        <translation>Control chart: no results yet</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1：固定的中心线和 σ 不可用</source>
        <translation>%1: the fixed centre and σ cannot be used</translation>
    </message>
    <message>
        <source>%1：基线收集中，%2/%3 个结果</source>
        <translation>%1: collecting the baseline, %2 of %3 results</translation>
    </message>
    <message>
        <source>%1：基线的结果全都相同：没有 σ，不判定</source>
        <translation>%1: the baseline&apos;s results are all equal: no σ, nothing judged</translation>
    </message>
    <message>
        <source>%1：%2 个结果；中心线 %3，σ %4，UCL %5，LCL %6；%7；%8 个信号</source>
        <translation>%1: %2 results; centre %3, σ %4, UCL %5, LCL %6; %7; %8 signals</translation>
    </message>
    <message>
        <source>固定限值</source>
        <translation>fixed limits</translation>
    </message>
    <message>
        <source>基线为前 %1 个结果</source>
        <translation>baseline: the first %1 results</translation>
    </message>
    <message>
        <source>控制图（单值-移动极差）</source>
        <translation>Control chart (individuals and moving range)</translation>
    </message>
    <message>
        <source>%1：新基线未能写入结果文件</source>
        <translation>%1: the new baseline could not be written to the results file</translation>
    </message>
    <message>
        <source>%1：新基线需要操作员的名字</source>
        <translation>%1: a new baseline needs the operator’s name</translation>
    </message>
    <message>
        <source>为 %1 开始新基线？控制限将由此后的结果重新计算，记录在结果文件中，操作员：%2。</source>
        <translation>Start a new baseline for %1? The control limits will be computed again from the results after it; recorded in the results file, operator: %2.</translation>
    </message>
    <message>
        <source>新基线</source>
        <translation>New baseline</translation>
    </message>
</context>
<context>
    <name>ControlChartView</name>
    <message>
        <source>基线</source>
        <translation>baseline</translation>
    </message>
    <message>
        <source>基线收集中：%1/%2</source>
        <translation>collecting the baseline: %1 of %2</translation>
    </message>
    <message>
        <source>基线的结果全都相同：没有 σ</source>
        <translation>the baseline&apos;s results are all equal: no σ</translation>
    </message>
</context>
<context>
    <name>ResultsFileLock</name>
    <message>
        <source>另一个程序正在写这个结果文件</source>
        <translation>another program is writing this results file</translation>
    </message>
</context>
<context>
    <name>TrendControlChart</name>
    <message>
        <source>控制图：基线收集中，%1/%2 个读数</source>
        <translation>Control chart: collecting the baseline, %1 of %2 readings</translation>
    </message>
    <message>
        <source>控制图：基线的读数全都相同：没有 σ</source>
        <translation>Control chart: the baseline&apos;s readings are all equal: no σ</translation>
    </message>
    <message>
        <source>控制图：%1 个读数；中心线 %2 Ω，UCL %3 Ω，LCL %4 Ω（基线为前 %5 个读数）；%6 个信号</source>
        <translation>Control chart: %1 readings; centre %2 Ω, UCL %3 Ω, LCL %4 Ω (baseline: the first %5 readings); %6 signals</translation>
    </message>
    <message>
        <source>最新：%1（第 %2 个读数）</source>
        <translation>newest: %1 (reading %2)</translation>
    </message>
    <message>
        <source>另有 %1 个读数未画入</source>
        <translation>%1 more readings not charted</translation>
    </message>
</context>
<context>
    <name>MainWindowButtons</name>
    <message>
        <source>开始：连接仪器并采样</source>
        <translation>Start: connect to the instrument and sample</translation>
    </message>
    <message>
        <source>停止采样</source>
        <translation>Stop sampling</translation>
    </message>
    <message>
        <source>把实时数据表保存为 .xlsx 工作簿</source>
        <translation>Save the real-time table as an .xlsx workbook</translation>
    </message>
    <message>
        <source>把存储记录表保存为 .xlsx 工作簿</source>
        <translation>Save the stored-records table as an .xlsx workbook</translation>
    </message>
</context>
<context>
    <name>SessionLogActions</name>
    <message>
        <source>会话记录文件夹</source>
        <translation>Session log folder</translation>
    </message>
    <message>
        <source>无法打开文件夹。会话记录在：
%1</source>
        <translation>The folder cannot be opened. The session logs are in:
%1</translation>
    </message>
</context>
<context>
    <name>Tally</name>
    <message>
        <source>测试点合格率</source>
        <translation>Point yield</translation>
    </message>
    <message>
        <source>零件合格率</source>
        <translation>Part yield</translation>
    </message>
    <message>
        <source>未判定</source>
        <translation>not judged</translation>
    </message>
    <message>
        <source>测试点 %1</source>
        <translation>points %1</translation>
    </message>
    <message>
        <source>零件 %1</source>
        <translation>parts %1</translation>
    </message>
    <message>
        <source>%1：%2；%3 %4</source>
        <translation>%1: %2; %3 %4</translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>ResultsReader</name>
    <message>
        <source>上限“%1”不是数值</source>
        <translation>high limit “%1” is not a number</translation>
    </message>
    <message>
        <source>下限“%1”不是数值</source>
        <translation>low limit “%1” is not a number</translation>
    </message>
    <message>
        <source>不是 UTF-8 文字</source>
        <translation>not UTF-8 text</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>准确度“%1”不是“P%+N”</source>
        <translation>the accuracy “%1” is not “P%+N”</translation>
    </message>
    <message>
        <source>判定“%1”不是 PASS、FAIL-LO、FAIL-HI、UNSTABLE 或 NONE</source>
        <translation>verdict “%1” is not PASS, FAIL-LO, FAIL-HI, UNSTABLE or NONE</translation>
    </message>
    <message>
        <source>判定应为 %1，而不是 %2</source>
        <translation>the verdict should be %1, not %2</translation>
    </message>
    <message>
        <source>判定规则 %1 需要扩展不确定度</source>
        <translation>the decision rule %1 needs the expanded uncertainty</translation>
    </message>
    <message>
        <source>判定规则“%1”不是 simple、guarded 或 non-binary</source>
        <translation>the decision rule “%1” is not simple, guarded or non-binary</translation>
    </message>
    <message>
        <source>字段 %1（%2）“%3”不是数值</source>
        <translation>field %1 (%2) “%3” is not a number</translation>
    </message>
    <message>
        <source>字段中有引号或回车，但字段没有用引号括起</source>
        <translation>a quote or carriage return in a field that is not quoted</translation>
    </message>
    <message>
        <source>应有 %1 个字段，而不是 %2 个</source>
        <translation>%2 fields instead of %1</translation>
    </message>
    <message>
        <source>引号后还有文字</source>
        <translation>text after a closing quote</translation>
    </message>
    <message>
        <source>引号没有结束</source>
        <translation>a quote that never ends</translation>
    </message>
    <message>
        <source>扩展不确定度“%1”不是非负数值</source>
        <translation>the expanded uncertainty “%1” is not a number of at least 0</translation>
    </message>
    <message>
        <source>扩展不确定度与准确度不配套</source>
        <translation>the expanded uncertainty and the accuracy do not go together</translation>
    </message>
    <message>
        <source>换算常数 k“%1”不是数值</source>
        <translation>the referral constant k “%1” is not a number</translation>
    </message>
    <message>
        <source>换算常数 k“%1”不能换算此温度</source>
        <translation>the referral constant k “%1” cannot refer this temperature</translation>
    </message>
    <message>
        <source>文件以字节顺序标记（BOM）开头：它被别的程序另存过；结果文件是不带 BOM 的 UTF-8，其原样的字节才能验证</source>
        <translation>the file starts with a byte order mark (BOM): another program saved it again; a results file is UTF-8 without one, and only its bytes as written verify</translation>
    </message>
    <message>
        <source>行以 CRLF 结尾：文件被别的程序另存过；结果文件的行以 LF 结尾，其原样的字节才能验证</source>
        <translation>its lines end in CRLF: another program saved it again; the lines of a results file end in LF, and only its bytes as written verify</translation>
    </message>
    <message>
        <source>温度 %1 °C 不在 %2 到 %3 °C 之间</source>
        <translation>the temperature %1 °C is outside %2 to %3 °C</translation>
    </message>
    <message>
        <source>文件太大，不是结果文件</source>
        <translation>too large for a results file</translation>
    </message>
    <message>
        <source>方案“%1”与其 SHA-256“%2”不配套</source>
        <translation>plan “%1” and its SHA-256 “%2” do not go together</translation>
    </message>
    <message>
        <source>时间“%1”不是 ISO 8601 时间</source>
        <translation>time “%1” is not an ISO 8601 time</translation>
    </message>
    <message>
        <source>时间早于上一行</source>
        <translation>the time is earlier than the row before</translation>
    </message>
    <message>
        <source>最后一行没有换行符（行不完整）</source>
        <translation>the last line has no line end (a torn line)</translation>
    </message>
    <message>
        <source>有电阻值但没有读数</source>
        <translation>ohms without a reading</translation>
    </message>
    <message>
        <source>温度、参考温度与换算常数 k 不配套</source>
        <translation>temperature, reference temperature and referral constant k do not go together</translation>
    </message>
    <message>
        <source>温度系数 α 与换算常数 k 不符</source>
        <translation>the coefficient α does not agree with the referral constant k</translation>
    </message>
    <message>
        <source>电阻“%1”不是数值</source>
        <translation>ohms “%1” is not a number</translation>
    </message>
    <message>
        <source>类型“%1”不是 point 或 part</source>
        <translation>kind “%1” is not point or part</translation>
    </message>
    <message>
        <source>编号“%1”不是正整数</source>
        <translation>number “%1” is not a positive whole number</translation>
    </message>
    <message>
        <source>编号应为 %1，而不是 %2</source>
        <translation>the number should be %1, not %2</translation>
    </message>
    <message>
        <source>表头不是结果文件的表头</source>
        <translation>the header is not the header of a results file</translation>
    </message>
    <message>
        <source>读数“%1”不是仪器的读数</source>
        <translation>reading “%1” is not a reading of the instrument</translation>
    </message>
    <message>
        <source>读数“%1”与电阻“%2”不符</source>
        <translation>reading “%1” does not match ohms “%2”</translation>
    </message>
    <message>
        <source>读数个数“%1”不是正整数</source>
        <translation>samples “%1” is not a positive whole number</translation>
    </message>
    <message>
        <source>链值不符：此行或它之前的行被改动、删除、插入或调换过</source>
        <translation>the chain does not verify: this row or one before it was edited, removed, inserted or reordered</translation>
    </message>
    <message>
        <source>限值为负数或下限大于上限</source>
        <translation>a limit is negative or the low limit is above the high one</translation>
    </message>
    <message>
        <source>零件判定“%1”与它的 %2 个测点不符</source>
        <translation>part verdict %1 does not agree with its %2 points</translation>
    </message>
    <message>
        <source>零件的判定“%1”不是 PASS、FAIL 或 INCOMPLETE</source>
        <translation>part verdict “%1” is not PASS, FAIL or INCOMPLETE</translation>
    </message>
    <message>
        <source>零件结果不应有判定规则、不确定度或换算常数</source>
        <translation>a part result has no decision rule, uncertainty or referral constant</translation>
    </message>
    <message>
        <source>零件结果不应有读数</source>
        <translation>a part row with a reading</translation>
    </message>
    <message>
        <source>零件结果没有方案</source>
        <translation>a part row without a plan</translation>
    </message>
    <message>
        <source>不平衡度“%1”不是数值</source>
        <translation>imbalance “%1” is not a number</translation>
    </message>
    <message>
        <source>允许的不平衡度“%1”不是数值</source>
        <translation>largest imbalance allowed “%1” is not a number</translation>
    </message>
    <message>
        <source>不平衡度、允许的不平衡度与平衡组的测点不配套</source>
        <translation>the imbalance, the largest imbalance allowed and the balance group&apos;s points do not go together</translation>
    </message>
    <message>
        <source>不平衡度 %1 % 或允许的 %2 % 不可能</source>
        <translation>imbalance %1 % or %2 % allowed is impossible</translation>
    </message>
    <message>
        <source>平衡组的测点“%1”不是测点名称的 JSON 数组</source>
        <translation>balance group points “%1” are not a JSON array of point names</translation>
    </message>
    <message>
        <source>平衡组的测点“%1”在此零件中没有结果</source>
        <translation>balance group point “%1” has no result in this part</translation>
    </message>
    <message>
        <source>不平衡度 %1 % 与测点的值不符（应为 %2 %）</source>
        <translation>imbalance %1 % does not agree with the points&apos; values (should be %2 %)</translation>
    </message>
    <message>
        <source>控制图记录不应有判定“%1”</source>
        <translation>a control chart record carries no verdict, not “%1”</translation>
    </message>
    <message>
        <source>控制图记录只应有方案、测点、操作员和信号</source>
        <translation>a control chart record holds only the plan, the point, the operator and the signal</translation>
    </message>
    <message>
        <source>控制图记录没有操作员</source>
        <translation>a control chart record without an operator</translation>
    </message>
    <message>
        <source>控制图记录没有测点</source>
        <translation>a control chart record without a point</translation>
    </message>
    <message>
        <source>确认的信号“%1”不是“规则 行号…”</source>
        <translation>the acknowledged signal “%1” is not “RULE ROW…”</translation>
    </message>
    <message>
        <source>确认的信号“%1”含有不在此行之前的行</source>
        <translation>the acknowledged signal “%1” names a row that is not before this one</translation>
    </message>
    <message>
        <source>类型“%1”不是 point、part、ack 或 baseline</source>
        <translation>kind “%1” is not point, part, ack or baseline</translation>
    </message>
</context>
<context>
    <name>HeatRunReport</name>
    <message>
        <source>%1 个，去掉开头 %2 个</source>
        <translation>%1, the first %2 dropped</translation>
    </message>
    <message>
        <source>R2 = %1 在 t = 0；τ = %2</source>
        <translation>R2 = %1 at t = 0; τ = %2</translation>
    </message>
    <message>
        <source>仪器</source>
        <translation>Instrument</translation>
    </message>
    <message>
        <source>冷却曲线</source>
        <translation>Cooling curve</translation>
    </message>
    <message>
        <source>冷态电阻 R1</source>
        <translation>Cold resistance R1</translation>
    </message>
    <message>
        <source>导体</source>
        <translation>Conductor</translation>
    </message>
    <message>
        <source>断电后的时间 (s)</source>
        <translation>Time since switch-off (s)</translation>
    </message>
    <message>
        <source>断电时刻</source>
        <translation>Switch-off</translation>
    </message>
    <message>
        <source>方法</source>
        <translation>Method</translation>
    </message>
    <message>
        <source>无法写入 %1：%2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>无法创建 %1：%2</source>
        <translation>Cannot create %1: %2</translation>
    </message>
    <message>
        <source>未给出</source>
        <translation>not given</translation>
    </message>
    <message>
        <source>温升试验报告（电阻法）</source>
        <translation>Temperature rise report (resistance method)</translation>
    </message>
    <message>
        <source>环境温度 θa</source>
        <translation>Ambient temperature θa</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>读数</source>
        <translation>Readings</translation>
    </message>
    <message>
        <source>额定功率</source>
        <translation>Rated power</translation>
    </message>
    <message>
        <source>，θ1 = %1</source>
        <translation>, θ1 = %1</translation>
    </message>
</context>
<context>
    <name>InspectionController</name>
    <message>
        <source>下限：%1</source>
        <translation>Low limit: %1</translation>
    </message>
    <message>
        <source>上限：%1</source>
        <translation>High limit: %1</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>准确度“%1”不是“P%+N”（如 0.1%+3；0 到 %2 %，0 到 %3 个字，不能都为 0）</source>
        <translation>the accuracy “%1” is not “P%+N” (such as 0.1%+3; 0 to %2 %, 0 to %3 counts, not both 0)</translation>
    </message>
    <message>
        <source>判定规则 %1 需要准确度</source>
        <translation>the decision rule %1 needs an accuracy</translation>
    </message>
</context>
<context>
    <name>PlatformTexts</name>
    <message>
        <source>无权打开 %1：请按 %2 的说明安装 udev 规则</source>
        <translation>Permission denied on %1: install the udev rule as %2 explains</translation>
    </message>
    <message>
        <source>%1：无法打开：权限不足（见 %2 中的 udev 规则 70-micro-ohm-meter.rules）</source>
        <translation>%1: cannot be opened: permission denied (see the udev rule 70-micro-ohm-meter.rules in %2)</translation>
    </message>
    <message>
        <source>%1 拒绝访问（权限不足）：请安装 udev 规则 70-micro-ohm-meter.rules（见 %2）后重新插入仪器</source>
        <translation>permission denied on %1: install the udev rule 70-micro-ohm-meter.rules (see %2) and replug the instrument</translation>
    </message>
    <message>
        <source>%1 不是 hidraw 设备节点：%2</source>
        <translation>%1 is not a hidraw device node: %2</translation>
    </message>
    <message>
        <source>hidraw 设备节点</source>
        <translation>a hidraw node</translation>
    </message>
    <message>
        <source>使用这个 hidraw 节点，不自动查找仪器。</source>
        <translation>Use this hidraw node instead of searching for the instrument.</translation>
    </message>
    <message>
        <source>log：连接中断后等待仪器重新连接（udev 热插拔事件，以及每秒一次检查），最多 SECONDS 秒（不给数字：只要记录还在进行就一直等待），然后在同一个文件中继续写入，行号接着编。</source>
        <translation>log: after the link is lost, wait for the instrument to come back (udev hot-plug events, and a check every second), up to SECONDS seconds (without a number: as long as the log runs), then go on in the same file with the numbering continued.</translation>
    </message>
    <message>
        <source>无权打开 %1：Windows 拒绝访问，请看 %2 中“Windows”一节</source>
        <translation>Permission denied on %1: Windows refused access, see the “Windows” section of %2</translation>
    </message>
    <message>
        <source>%1：无法打开：Windows 拒绝访问（见 %2 中“Windows”一节）</source>
        <translation>%1: cannot be opened: Windows refused access (see the “Windows” section of %2)</translation>
    </message>
    <message>
        <source>%1 拒绝访问：Windows 不允许打开仪器（见 %2 中“Windows”一节），请关闭使用它的其他程序后重新插入仪器</source>
        <translation>permission denied on %1: Windows refused access (see the “Windows” section of %2); close any other program that uses the instrument and replug it</translation>
    </message>
    <message>
        <source>%1 不是 HID 设备路径：%2</source>
        <translation>%1 is not a HID device path: %2</translation>
    </message>
    <message>
        <source>HID 设备路径</source>
        <translation>a HID device path</translation>
    </message>
    <message>
        <source>使用这个 HID 设备路径（\\?\hid#...，list 列出的路径），不自动查找仪器。</source>
        <translation>Use this HID device path (\\?\hid#..., as list shows it) instead of searching for the instrument.</translation>
    </message>
    <message>
        <source>log：连接中断后等待仪器重新连接（每秒检查一次），最多 SECONDS 秒（不给数字：只要记录还在进行就一直等待），然后在同一个文件中继续写入，行号接着编。</source>
        <translation>log: after the link is lost, wait for the instrument to come back (checked every second), up to SECONDS seconds (without a number: as long as the log runs), then go on in the same file with the numbering continued.</translation>
    </message>
</context>
</TS>
