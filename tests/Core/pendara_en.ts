<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Pendara</name>
    <message>
        <source>控制器断开连接</source>
        <translation>Controller disconnected</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>System settings</translation>
    </message>
    <message>
        <source>IO监控</source>
        <translation>IO monitor</translation>
    </message>
    <message>
        <source>视觉标定</source>
        <translation>Vision calibration</translation>
    </message>
</context>
</TS>
