<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>cli</name>
    <message>
        <source>Language of the messages: es or en (default: from LC_ALL, LC_MESSAGES or LANG)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
