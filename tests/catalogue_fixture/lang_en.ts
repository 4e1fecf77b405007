<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Report</name>
    <message>
        <source>表头不是结果文件的表头</source>
        <translation>the header is not a results file&apos;s header</translation>
    </message>
    <message>
        <source>检验报告</source>
        <translation>Inspection report</translation>
    </message>
    <message>
        <source>不再使用的文字</source>
        <translation>a text no longer used</translation>
    </message>
    <message>
        <source>日期</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>检验员</source>
        <translation type="obsolete">Inspector</translation>
    </message>
    <message>
        <source>%1 个值，%2 组</source>
        <translation>%1 values, bins</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>保存Excel文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开始</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HeatRunText</name>
    <message>
        <source>冷却曲线</source>
        <translation>Cooling curve</translation>
    </message>
</context>
</TS>
