<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="es">
<context>
    <name>WindowProgram</name>
    <message>
        <source>Quenvar abre un nivel a la vez. Se tomó el primero de los archivos dados, %1; quedaron sin abrir: %2.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
