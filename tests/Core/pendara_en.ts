<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Pendara</name>
    <message>
        <source>控制器断开连接</source>
        <translation>Controller disconnected</translation>
    </message>
</context>
</TS>
