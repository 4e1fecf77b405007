<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>微欧计</source>
        <translation>Micro Ohm Meter</translation>
    </message>
</context>
</TS>
