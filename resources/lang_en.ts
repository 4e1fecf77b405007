<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
        <source>趋势与统计</source>
        <translation>Trend and statistics</translation>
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
        <source>100kΩ</source>
        <translation>100kΩ</translation>
    </message>
    <message>
        <source>100mΩ</source>
        <translation>100mΩ</translation>
    </message>
    <message>
        <source>100Ω</source>
        <translation>100Ω</translation>
    </message>
    <message>
        <source>100μΩ</source>
        <translation>100μΩ</translation>
    </message>
    <message>
        <source>10kΩ</source>
        <translation>10kΩ</translation>
    </message>
    <message>
        <source>10mΩ</source>
        <translation>10mΩ</translation>
    </message>
    <message>
        <source>10Ω</source>
        <translation>10Ω</translation>
    </message>
    <message>
        <source>1kΩ</source>
        <translation>1kΩ</translation>
    </message>
    <message>
        <source>1mΩ</source>
        <translation>1mΩ</translation>
    </message>
    <message>
        <source>1Ω</source>
        <translation>1Ω</translation>
    </message>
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
    <name>TrendPane</name>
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
</context>
<context>
    <name>TrendWindow</name>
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
</context>
</TS>
