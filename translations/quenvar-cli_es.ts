<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>cli</name>
    <message>
        <source>Language of the messages: es or en (default: from LC_ALL, LC_MESSAGES or LANG)</source>
        <translation>Idioma de los mensajes: es o en (por omisión: según LC_ALL, LC_MESSAGES o LANG)</translation>
    </message>
    <message>
        <source>%1 %2: %1 must name an existing folder</source>
        <translation>%1 %2: %1 debe nombrar una carpeta que exista</translation>
    </message>
    <message>
        <source>%1 %2: with several levels, %1 must name an existing folder</source>
        <translation>%1 %2: con varios niveles, %1 debe nombrar una carpeta que exista</translation>
    </message>
    <message>
        <source>%1 is not a file name</source>
        <translation>%1 no es un nombre de archivo</translation>
    </message>
    <message>
        <source>two levels named %1 would both be written to %2</source>
        <translation>dos niveles llamados %1 se escribirían los dos en %2</translation>
    </message>
    <message>
        <source>%1: refused: the file goes on after its last sample</source>
        <translation>%1: rechazado: el archivo sigue después de su última muestra</translation>
    </message>
    <message>
        <source>%1: refused: not a level file it can read</source>
        <translation>%1: rechazado: no es un archivo de nivel que se pueda leer</translation>
    </message>
    <message>
        <source>--sfx is not used: %1 levels keep their samples inside the level</source>
        <translation>--sfx no se usa: los niveles %1 guardan sus muestras dentro del nivel</translation>
    </message>
    <message>
        <source>cannot read the slot names file %1 or %2 (%3); the names stay empty</source>
        <translation>no se puede leer el archivo de nombres de slots %1 ni %2 (%3); los nombres quedan vacíos</translation>
    </message>
    <message>
        <source>cannot read the slot names file %1 (%2); the names stay empty</source>
        <translation>no se puede leer el archivo de nombres de slots %1 (%2); los nombres quedan vacíos</translation>
    </message>
    <message>
        <source>--volume must be a percentage from 0 to 100</source>
        <translation>--volume debe ser un porcentaje de 0 a 100</translation>
    </message>
    <message>
        <source>--chance must be a percentage from 0 to 100</source>
        <translation>--chance debe ser un porcentaje de 0 a 100</translation>
    </message>
    <message>
        <source>--radius must lie from 0 to 255</source>
        <translation>--radius debe estar entre 0 y 255</translation>
    </message>
    <message>
        <source>--radius: %1 levels have no radius (their volume and chance are 16-bit)</source>
        <translation>--radius: los niveles %1 no tienen radio (su volumen y su chance son de 16 bits)</translation>
    </message>
    <message>
        <source>slot %1 is empty (vacio): add a sample first</source>
        <translation>el slot %1 está vacío (vacio): agregue antes una muestra</translation>
    </message>
    <message>
        <source>slot %1 is empty (vacio)</source>
        <translation>el slot %1 está vacío (vacio)</translation>
    </message>
    <message>
        <source>slot %1 has no samples</source>
        <translation>el slot %1 no tiene muestras</translation>
    </message>
    <message>
        <source>no slot</source>
        <translation>ningún slot</translation>
    </message>
    <message>
        <source>slot %1</source>
        <translation>slot %1</translation>
    </message>
    <message>
        <source>slots %1</source>
        <translation>slots %1</translation>
    </message>
    <message>
        <source>not audio (%1)</source>
        <translation>no es audio (%1)</translation>
    </message>
    <message>
        <source>level format: %1</source>
        <translation>formato del nivel: %1</translation>
    </message>
    <message>
        <source>(the %1 default: no sample is audio)</source>
        <translation>(el de %1 por omisión: ninguna muestra es audio)</translation>
    </message>
    <message>
        <source>%1 of %2 samples differ</source>
        <translation>%1 de %2 muestras difieren</translation>
    </message>
    <message>
        <source>(%1 not audio)</source>
        <translation>(%1 no son audio)</translation>
    </message>
    <message>
        <source>%1 is not a WAV file that can be played (%2) and cannot be converted; with --as-is it is stored anyway</source>
        <translation>%1 no es un archivo WAV que se pueda reproducir (%2) ni se puede convertir; con --as-is se guarda igualmente</translation>
    </message>
    <message>
        <source>%1 is not a WAV file that can be played (%2); with --as-is it is stored anyway</source>
        <translation>%1 no es un archivo WAV que se pueda reproducir (%2); con --as-is se guarda igualmente</translation>
    </message>
    <message>
        <source>%1 is %2; the samples of this level are %3 (--convert converts it, --as-is stores it as it is)</source>
        <translation>%1 es %2; las muestras de este nivel son %3 (con --convert se convierte, con --as-is se guarda tal como es)</translation>
    </message>
    <message>
        <source>Could not convert %1 (%2) to %3: %4</source>
        <translation>No se pudo convertir %1 (%2) a %3: %4</translation>
    </message>
    <message>
        <source>converted from %1 to %2</source>
        <translation>se convirtió de %1 a %2</translation>
    </message>
    <message>
        <source>Convert WAV files in another format to the level&apos;s format</source>
        <translation>Convertir los archivos WAV en otro formato al formato del nivel</translation>
    </message>
    <message>
        <source>Store WAV files byte for byte, whatever they hold</source>
        <translation>Guardar los archivos WAV byte a byte, tengan lo que tengan</translation>
    </message>
    <message>
        <source>TR2/TR3: the MAIN.SFX to read the sounds from (default: the one in the level&apos;s folder)</source>
        <translation>TR2/TR3: el MAIN.SFX del que se leen los sonidos (por omisión: el de la carpeta del nivel)</translation>
    </message>
    <message>
        <source>sample %1 could not be played: %2</source>
        <translation>no se pudo reproducir la muestra %1: %2</translation>
    </message>
    <message>
        <source>not a sound it can decode</source>
        <translation>no es un sonido que se pueda decodificar</translation>
    </message>
    <message>
        <source>no audio device could be opened</source>
        <translation>no se pudo abrir ningún dispositivo de sonido</translation>
    </message>
    <message>
        <source>playback was stopped</source>
        <translation>se detuvo la reproducción</translation>
    </message>
    <message>
        <source>the audio device stopped</source>
        <translation>el dispositivo de sonido se detuvo</translation>
    </message>
    <message>
        <source>Lists and edits the sound set of level files (TR1 to TR5).</source>
        <translation>Lista y edita los sonidos de archivos de nivel (TR1 a TR5).</translation>
    </message>
    <message>
        <source>Print this help message and exit</source>
        <translation>Mostrar esta ayuda y terminar</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Opciones</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>Uso</translation>
    </message>
    <message>
        <source>Positionals</source>
        <translation>Argumentos</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>OPCIONES</translation>
    </message>
    <message>
        <source>REQUIRED</source>
        <translation>OBLIGATORIO</translation>
    </message>
    <message>
        <source>Excludes</source>
        <translation>Excluye</translation>
    </message>
    <message>
        <source>Needs</source>
        <translation>Necesita</translation>
    </message>
    <message>
        <source>Write the changed level here instead of over LEVEL; with several levels an existing folder (each under its own name)</source>
        <translation>Escribir aquí el nivel cambiado en lugar de sobre LEVEL; con varios niveles, una carpeta que exista (cada uno con su propio nombre)</translation>
    </message>
    <message>
        <source>Write the changed level here instead of over LEVEL</source>
        <translation>Escribir aquí el nivel cambiado en lugar de sobre LEVEL</translation>
    </message>
    <message>
        <source>Show the levels&apos; sections, sound map and samples</source>
        <translation>Mostrar las secciones, el mapa de sonidos y las muestras de los niveles</translation>
    </message>
    <message>
        <source>Level files</source>
        <translation>Archivos de nivel</translation>
    </message>
    <message>
        <source>Print JSON (several levels: an array of {file, dump or error})</source>
        <translation>Escribir JSON (varios niveles: una lista de {file, dump o error})</translation>
    </message>
    <message>
        <source>Load levels and save them in their own layout</source>
        <translation>Cargar niveles y guardarlos en su propio formato</translation>
    </message>
    <message>
        <source>LEVEL OUT: the level and the file to write; with --into, the levels</source>
        <translation>LEVEL OUT: el nivel y el archivo que se escribe; con --into, los niveles</translation>
    </message>
    <message>
        <source>Write every level given into this existing folder, under its own name</source>
        <translation>Escribir cada nivel dado en esta carpeta, que debe existir, con su propio nombre</translation>
    </message>
    <message>
        <source>resave: give LEVEL OUT, or LEVEL... --into DIR</source>
        <translation>resave: indique LEVEL OUT, o LEVEL... --into DIR</translation>
    </message>
    <message>
        <source>wrote %1</source>
        <translation>se escribió %1</translation>
    </message>
    <message>
        <source>List the sound slots</source>
        <translation>Listar los slots de sonido</translation>
    </message>
    <message>
        <source>Level file</source>
        <translation>Archivo de nivel</translation>
    </message>
    <message>
        <source>Print JSON</source>
        <translation>Escribir JSON</translation>
    </message>
    <message>
        <source>List the samples: bytes, format, duration and the slots that use them</source>
        <translation>Listar las muestras: bytes, formato, duración y los slots que las usan</translation>
    </message>
    <message>
        <source>Print JSON (several levels: an array of {file, samples or error})</source>
        <translation>Escribir JSON (varios niveles: una lista de {file, samples o error})</translation>
    </message>
    <message>
        <source>Write samples out as WAV files</source>
        <translation>Escribir muestras como archivos WAV</translation>
    </message>
    <message>
        <source>What to extract (one of them)</source>
        <translation>Qué se extrae (una de estas)</translation>
    </message>
    <message>
        <source>One sample, by index</source>
        <translation>Una muestra, por su número</translation>
    </message>
    <message>
        <source>Every sample of a slot</source>
        <translation>Todas las muestras de un slot</translation>
    </message>
    <message>
        <source>Every sample of the level</source>
        <translation>Todas las muestras del nivel</translation>
    </message>
    <message>
        <source>File for one sample (&quot;.wav&quot; added when it has no extension), otherwise a folder; files in a folder are named sample_NNNN.wav</source>
        <translation>Archivo para una muestra (se agrega &quot;.wav&quot; si no tiene extensión); si no, una carpeta, en la que los archivos se llaman sample_NNNN.wav</translation>
    </message>
    <message>
        <source>Add a WAV file to a slot as one more sample (byte for byte when it fits)</source>
        <translation>Agregar un archivo WAV a un slot como una muestra más (byte a byte si encaja)</translation>
    </message>
    <message>
        <source>Slot number</source>
        <translation>Número de slot</translation>
    </message>
    <message>
        <source>WAV file</source>
        <translation>Archivo WAV</translation>
    </message>
    <message>
        <source>Put a WAV file in place of a sample (byte for byte when it fits)</source>
        <translation>Poner un archivo WAV en lugar de una muestra (byte a byte si encaja)</translation>
    </message>
    <message>
        <source>Sample index</source>
        <translation>Número de muestra</translation>
    </message>
    <message>
        <source>Set the %1 flag</source>
        <translation>Activar el flag %1</translation>
    </message>
    <message>
        <source>Clear the %1 flag</source>
        <translation>Desactivar el flag %1</translation>
    </message>
    <message>
        <source>set: nothing to change (see set --help)</source>
        <translation>set: no hay nada que cambiar (véase set --help)</translation>
    </message>
    <message>
        <source>Set the volume of every sound to zero</source>
        <translation>Poner a cero el volumen de todos los sonidos</translation>
    </message>
    <message>
        <source>%1: no sample of slot %2 could be played</source>
        <translation>%1: no se pudo reproducir ninguna muestra del slot %2</translation>
    </message>
    <message>
        <source>Subcommands</source>
        <translation>Órdenes</translation>
    </message>
    <message>
        <source>Several levels: each is handled on its own; the exit status is 1 if any failed.</source>
        <translation>Varios niveles: cada uno se trata por separado; el estado de salida es 1 si alguno falló.</translation>
    </message>
    <message>
        <source>Changed levels are written over themselves, or into the existing folder -o names.</source>
        <translation>Los niveles cambiados se escriben sobre sí mismos, o en la carpeta que nombra -o, que debe existir.</translation>
    </message>
    <message>
        <source>resave LEVEL OUT writes LEVEL to OUT (into OUT when it is a folder); resave LEVEL... --into DIR writes each into DIR.</source>
        <translation>resave LEVEL OUT escribe LEVEL en OUT (dentro de OUT si es una carpeta); resave LEVEL... --into DIR escribe cada uno dentro de DIR.</translation>
    </message>
    <message>
        <source>dump, samples, set, mute and resave take several levels (see their --help).</source>
        <translation>dump, samples, set, mute y resave aceptan varios niveles (véase su --help).</translation>
    </message>
    <message>
        <source>Exit status: 0 done; 1 an error (with several levels: any of them failed); 2 a command line it cannot use.</source>
        <translation>Estado de salida: 0 hecho; 1 un error (con varios niveles: alguno falló); 2 una línea de órdenes que no se puede usar.</translation>
    </message>
    <message>
        <source>Print the version (and commit) and exit</source>
        <translation>Mostrar la versión (y el commit) y terminar</translation>
    </message>
    <message>
        <source>the output could not be written (standard output)</source>
        <translation>no se pudo escribir la salida (salida estándar)</translation>
    </message>
    <message>
        <source>(required)</source>
        <translation>(obligatoria)</translation>
    </message>
    <message>
        <source>(not with %1)</source>
        <translation>(no junto con %1)</translation>
    </message>
    <message>
        <source>exactly %1 of these</source>
        <translation>exactamente %1 de estas</translation>
    </message>
    <message>
        <source>at least %1 of these</source>
        <translation>al menos %1 de estas</translation>
    </message>
    <message>
        <source>at most %1 of these</source>
        <translation>como mucho %1 de estas</translation>
    </message>
    <message>
        <source>COMMAND</source>
        <translation>ORDEN</translation>
    </message>
    <message>
        <source>User Commands</source>
        <translation>Órdenes de usuario</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NOMBRE</translation>
    </message>
    <message>
        <source>SYNOPSIS</source>
        <translation>SINOPSIS</translation>
    </message>
    <message>
        <source>ARGUMENTS</source>
        <translation>ARGUMENTOS</translation>
    </message>
    <message>
        <source>DESCRIPTION</source>
        <translation>DESCRIPCIÓN</translation>
    </message>
    <message>
        <source>COMMANDS</source>
        <translation>ÓRDENES</translation>
    </message>
    <message>
        <source>After a command: that command&apos;s options and arguments.</source>
        <translation>Después de una orden: las opciones y argumentos de esa orden.</translation>
    </message>
    <message>
        <source>no samples</source>
        <translation>ninguna muestra</translation>
    </message>
    <message>
        <source>sample %1 added</source>
        <translation>se agregó la muestra %1</translation>
    </message>
    <message>
        <source>samples %1-%2 added</source>
        <translation>se agregaron las muestras %1-%2</translation>
    </message>
    <message>
        <source>slot %1 keeps record %2 as it was</source>
        <translation>el slot %1 conserva el registro %2 como estaba</translation>
    </message>
    <message>
        <source>slots %1 keep record %2 as it was</source>
        <translation>los slots %1 conservan el registro %2 como estaba</translation>
    </message>
    <message>
        <source>slot %1 of %2 -&gt; slot %3 of %4: </source>
        <translation>slot %1 de %2 -&gt; slot %3 de %4: </translation>
    </message>
    <message>
        <source>new record %1</source>
        <translation>registro nuevo %1</translation>
    </message>
    <message>
        <source>record %1 replaced in place</source>
        <translation>registro %1 reemplazado en su lugar</translation>
    </message>
    <message>
        <source>%1 old sample removed (later samples renumbered)</source>
        <translation>se quitó %1 muestra antigua (las siguientes se renumeraron)</translation>
    </message>
    <message>
        <source>%1 old samples removed (later samples renumbered)</source>
        <translation>se quitaron %1 muestras antiguas (las siguientes se renumeraron)</translation>
    </message>
    <message>
        <source>%1 old sample kept (other records use them)</source>
        <translation>se conservó %1 muestra antigua (la usan otros registros)</translation>
    </message>
    <message>
        <source>%1 old samples kept (other records use them)</source>
        <translation>se conservaron %1 muestras antiguas (las usan otros registros)</translation>
    </message>
    <message>
        <source>new record</source>
        <translation>registro nuevo</translation>
    </message>
    <message>
        <source>replaced by %1</source>
        <translation>reemplazado por %1</translation>
    </message>
    <message>
        <source>added %1</source>
        <translation>se agregó %1</translation>
    </message>
    <message>
        <source>dropped its last %1 sample (%2 removed from the level)</source>
        <translation>perdió su última muestra (%2 quitadas del nivel)</translation>
    </message>
    <message>
        <source>dropped its last %1 samples (%2 removed from the level)</source>
        <translation>perdió sus últimas %1 muestras (%2 quitadas del nivel)</translation>
    </message>
    <message>
        <source>slot %1 shares it and changes too</source>
        <translation>el slot %1 lo comparte y también cambia</translation>
    </message>
    <message>
        <source>slots %1 share it and change too</source>
        <translation>los slots %1 lo comparten y también cambian</translation>
    </message>
    <message>
        <source>slot %1: </source>
        <translation>slot %1: </translation>
    </message>
    <message>
        <source>%1 slot changed</source>
        <translation>%1 slot cambiado</translation>
    </message>
    <message>
        <source>%1 slots changed</source>
        <translation>%1 slots cambiados</translation>
    </message>
    <message>
        <source>%1 listed slot unchanged</source>
        <translation>%1 slot de la lista sin cambios</translation>
    </message>
    <message>
        <source>%1 listed slots unchanged</source>
        <translation>%1 slots de la lista sin cambios</translation>
    </message>
    <message>
        <source>not in sounds.json, left as they are: slots %1</source>
        <translation>no están en sounds.json y quedan como están: slots %1</translation>
    </message>
    <message>
        <source>Write the changed level here instead of over %1</source>
        <translation>Escribir aquí el nivel cambiado en lugar de sobre %1</translation>
    </message>
    <message>
        <source>Level to copy from</source>
        <translation>Nivel del que se copia</translation>
    </message>
    <message>
        <source>Level to copy into</source>
        <translation>Nivel al que se copia</translation>
    </message>
    <message>
        <source>Write a level&apos;s sounds to a folder: sounds.json and one WAV file per sample</source>
        <translation>Escribir los sonidos de un nivel en una carpeta: sounds.json y un archivo WAV por muestra</translation>
    </message>
    <message>
        <source>Folder to write (created when missing)</source>
        <translation>Carpeta que se escribe (se crea si no existe)</translation>
    </message>
    <message>
        <source>exported %1 slots with sound and %2 WAV files to %3</source>
        <translation>se exportaron %1 slots con sonido y %2 archivos WAV a %3</translation>
    </message>
    <message>
        <source>(%1 of them samples that other slots share; see &quot;shared&quot;)</source>
        <translation>(%1 de ellos, muestras que comparten otros slots; véase &quot;shared&quot;)</translation>
    </message>
    <message>
        <source>Make a level&apos;s sounds what an exported folder describes (edited or not)</source>
        <translation>Hacer que los sonidos de un nivel sean los que describe una carpeta exportada (editada o no)</translation>
    </message>
    <message>
        <source>Folder with sounds.json</source>
        <translation>Carpeta con sounds.json</translation>
    </message>
    <message>
        <source>SUBCOMMAND</source>
        <translation>ORDEN</translation>
    </message>
    <message>
        <source>would write %1 (dry run: nothing written)</source>
        <translation>se escribiría %1 (prueba: no se escribió nada)</translation>
    </message>
    <message>
        <source>slot %1 does not exist in this level (0 to %2)</source>
        <translation>el slot %1 no existe en este nivel (0 a %2)</translation>
    </message>
    <message>
        <source>(in %1)</source>
        <translation>(en %1)</translation>
    </message>
    <message>
        <source>an empty item is no slot number</source>
        <translation>un elemento vacío no es un número de slot</translation>
    </message>
    <message>
        <source>%1 is not a slot number</source>
        <translation>%1 no es un número de slot</translation>
    </message>
    <message>
        <source>%1 is not a slot (0 to %2)</source>
        <translation>%1 no es un slot (0 a %2)</translation>
    </message>
    <message>
        <source>the range %1 runs backwards</source>
        <translation>el rango %1 va hacia atrás</translation>
    </message>
    <message>
        <source>slot %1 is listed twice</source>
        <translation>el slot %1 está dos veces en la lista</translation>
    </message>
    <message>
        <source>none of the listed slots has sound (all are empty, vacio): nothing to change</source>
        <translation>ninguno de los slots de la lista tiene sonido (todos están vacíos, vacio): nada que cambiar</translation>
    </message>
    <message>
        <source>slot %1 is empty (vacio): no sample to remove</source>
        <translation>el slot %1 está vacío (vacio): no hay muestra que quitar</translation>
    </message>
    <message>
        <source>slot %1: added sample %2 (%3 bytes)</source>
        <translation>slot %1: se agregó la muestra %2 (%3 bytes)</translation>
    </message>
    <message>
        <source>replaced sample %1 (%2 bytes)</source>
        <translation>se reemplazó la muestra %1 (%2 bytes)</translation>
    </message>
    <message>
        <source>Take a sample out of a slot (not its last one); other slots that share the slot&apos;s record keep it</source>
        <translation>Quitar una muestra de un slot (no la última); los otros slots que comparten el registro del slot la conservan</translation>
    </message>
    <message>
        <source>Sample index, as slots lists it: one of the slot&apos;s</source>
        <translation>Número de muestra, como lo lista slots: una de las del slot</translation>
    </message>
    <message>
        <source>Level files, then the slot or a list of slots (LEVEL... SLOTS), such as 8 or 10-20,35,40</source>
        <translation>Archivos de nivel, y después el slot o una lista de slots (LEVEL... SLOTS), como 8 o 10-20,35,40</translation>
    </message>
    <message>
        <source>The pitch byte, -128 to 127: the sample plays at 1 + N/128 of its speed (TR3 to TR5)</source>
        <translation>El byte de pitch, de -128 a 127: la muestra suena a 1 + N/128 de su velocidad (TR3 a TR5)</translation>
    </message>
    <message>
        <source>set: give LEVEL... SLOTS (see set --help)</source>
        <translation>set: indique LEVEL... SLOTS (vea set --help)</translation>
    </message>
    <message>
        <source>slot %1 is empty (vacio) and left as it is</source>
        <translation>el slot %1 está vacío (vacio) y queda como está</translation>
    </message>
    <message>
        <source>slots %1 are empty (vacio) and left as they are</source>
        <translation>los slots %1 están vacíos (vacio) y quedan como están</translation>
    </message>
    <message>
        <source>slot %1 shares a changed record and changes too</source>
        <translation>el slot %1 comparte un registro cambiado y también cambia</translation>
    </message>
    <message>
        <source>slots %1 share a changed record and change too</source>
        <translation>los slots %1 comparten un registro cambiado y también cambian</translation>
    </message>
    <message>
        <source>muted %1 sound entries</source>
        <translation>se silenciaron %1 registros de sonido</translation>
    </message>
    <message>
        <source>diff: 0 the same, 1 different, 2 an error.</source>
        <translation>diff: 0 iguales, 1 distintos, 2 un error.</translation>
    </message>
    <message>
        <source>Copy the sound of slots (their details and samples) into slots of another level, in one save; refused as a whole when any slot is refused</source>
        <translation>Copiar el sonido de slots (sus detalles y muestras) a slots de otro nivel, en un solo guardado; se rechaza entero si se rechaza algún slot</translation>
    </message>
    <message>
        <source>Slot of SRC, or a list of them such as 1,5,9 or 10-20</source>
        <translation>Slot de SRC, o una lista de ellos como 1,5,9 o 10-20</translation>
    </message>
    <message>
        <source>Slots of DST, as many as SLOTS, in the same order (default: the same numbers)</source>
        <translation>Slots de DST, tantos como SLOTS, en el mismo orden (por omisión: los mismos números)</translation>
    </message>
    <message>
        <source>map value</source>
        <translation>valor del mapa</translation>
    </message>
    <message>
        <source>volume</source>
        <translation>volumen</translation>
    </message>
    <message>
        <source>chance</source>
        <translation>chance</translation>
    </message>
    <message>
        <source>range in blocks</source>
        <translation>alcance en bloques</translation>
    </message>
    <message>
        <source>speed (pitch)</source>
        <translation>velocidad (pitch)</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>modo</translation>
    </message>
    <message>
        <source>random volume (Variable)</source>
        <translation>volumen al azar (Variable)</translation>
    </message>
    <message>
        <source>random pitch (Pitch)</source>
        <translation>pitch al azar (Pitch)</translation>
    </message>
    <message>
        <source>no panning</source>
        <translation>sin paneo</translation>
    </message>
    <message>
        <source>other flag bits</source>
        <translation>otros bits de flags</translation>
    </message>
    <message>
        <source>on</source>
        <translation>sí</translation>
    </message>
    <message>
        <source>off</source>
        <translation>no</translation>
    </message>
    <message>
        <source>sample %1 (%2 bytes)</source>
        <translation>la muestra %1 (%2 bytes)</translation>
    </message>
    <message>
        <source>place %1</source>
        <translation>lugar %1</translation>
    </message>
    <message>
        <source>place %1 → %2</source>
        <translation>lugar %1 → %2</translation>
    </message>
    <message>
        <source>sample added at %1: %2</source>
        <translation>muestra agregada en el %1: %2</translation>
    </message>
    <message>
        <source>sample removed from %1: %2</source>
        <translation>muestra quitada del %1: %2</translation>
    </message>
    <message>
        <source>sample at %1: the same bytes, decoded size %2 → %3 (%4 → %5)</source>
        <translation>muestra del %1: los mismos bytes, tamaño decodificado %2 → %3 (%4 → %5)</translation>
    </message>
    <message>
        <source>sample at %1 changed: %2 → %3</source>
        <translation>muestra del %1 cambiada: %2 → %3</translation>
    </message>
    <message>
        <source>the levels have different layouts (%1, %2): fields are compared by what they mean, samples by content</source>
        <translation>los niveles son de versiones distintas (%1, %2): los valores se comparan por lo que significan y las muestras por su contenido</translation>
    </message>
    <message>
        <source>the samples of %1 cannot be read (%2): samples are compared by the numbers the levels store</source>
        <translation>las muestras de %1 no se pueden leer (%2): se comparan por los números que guardan los niveles</translation>
    </message>
    <message>
        <source>%1 (%2, %3 slots)</source>
        <translation>%1 (%2, %3 slots)</translation>
    </message>
    <message>
        <source>added</source>
        <translation>agregado</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>quitado</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>cambiado</translation>
    </message>
    <message>
        <source>now shares its record with %1</source>
        <translation>ahora comparte su registro con %1</translation>
    </message>
    <message>
        <source>no longer shares its record with %1</source>
        <translation>ya no comparte su registro con %1</translation>
    </message>
    <message>
        <source>records no slot uses: %1 → %2; samples no record uses: %3 → %4; they differ</source>
        <translation>registros que ningún slot usa: %1 → %2; muestras que ningún registro usa: %3 → %4; son distintos</translation>
    </message>
    <message>
        <source>outside the sound set: byte-identical (compressed parts compared decompressed)</source>
        <translation>fuera de los sonidos: idéntico byte a byte (las partes comprimidas se comparan descomprimidas)</translation>
    </message>
    <message>
        <source>outside the sound set: different (compressed parts compared decompressed)</source>
        <translation>fuera de los sonidos: distinto (las partes comprimidas se comparan descomprimidas)</translation>
    </message>
    <message>
        <source>outside the sound set: not compared (other layout)</source>
        <translation>fuera de los sonidos: no se compara (otra versión)</translation>
    </message>
    <message>
        <source>the sound sets are the same</source>
        <translation>los sonidos son iguales</translation>
    </message>
    <message>
        <source>%1 slot differs</source>
        <translation>%1 slot distinto</translation>
    </message>
    <message>
        <source>%1 slots differ</source>
        <translation>%1 slots distintos</translation>
    </message>
    <message>
        <source>the maps have different lengths</source>
        <translation>los mapas tienen longitudes distintas</translation>
    </message>
    <message>
        <source>%1: %2; nothing was written</source>
        <translation>%1: %2; no se escribió nada</translation>
    </message>
    <message>
        <source>--pitch-shift must lie from -128 to 127</source>
        <translation>--pitch-shift debe estar entre -128 y 127</translation>
    </message>
    <message>
        <source>--pitch-shift: %1 levels have no pitch byte (their volume and chance are 16-bit)</source>
        <translation>--pitch-shift: los niveles %1 no tienen byte de pitch (su volumen y su chance son de 16 bits)</translation>
    </message>
    <message>
        <source>--chance must be a percentage from 1 to 100 (100 is always): 0% is no chance the game has; the smallest a %1 level stores is %2%</source>
        <translation>--chance debe ser un porcentaje de 1 a 100 (100 es siempre): 0 % no es una probabilidad que tenga el juego; la más pequeña que guarda un nivel %1 es %2 %</translation>
    </message>
    <message>
        <source>--mode %1: %2 levels have no such mode; theirs are %3</source>
        <translation>--mode %1: los niveles %2 no tienen ese modo; los suyos son %3</translation>
    </message>
    <message>
        <source>sample %1 is not one of slot %2&apos;s samples (it has none)</source>
        <translation>la muestra %1 no es una de las muestras del slot %2 (no tiene ninguna)</translation>
    </message>
    <message>
        <source>sample %1 is not one of slot %2&apos;s samples (%3-%4)</source>
        <translation>la muestra %1 no es una de las muestras del slot %2 (%3-%4)</translation>
    </message>
    <message>
        <source>slot %1: sample %2 removed (it left the level; the samples behind it are renumbered)</source>
        <translation>slot %1: muestra %2 quitada (salió del nivel; las muestras detrás de ella se renumeran)</translation>
    </message>
    <message>
        <source>slot %1: sample %2 removed from the slot (it stays in the level for the records that use it)</source>
        <translation>slot %1: muestra %2 quitada del slot (sigue en el nivel para los registros que la usan)</translation>
    </message>
    <message>
        <source>slot %1 keeps the shared record, slot %2 has record %3 of its own</source>
        <translation>el slot %1 conserva el registro compartido, el slot %2 tiene su propio registro %3</translation>
    </message>
    <message>
        <source>slots %1 keep the shared record, slot %2 has record %3 of its own</source>
        <translation>los slots %1 conservan el registro compartido, el slot %2 tiene su propio registro %3</translation>
    </message>
    <message>
        <source>%1 sample copied so that the slot&apos;s samples stay one run</source>
        <translation>%1 muestra copiada para que las muestras del slot sigan seguidas</translation>
    </message>
    <message>
        <source>%1 samples copied so that the slot&apos;s samples stay one run</source>
        <translation>%1 muestras copiadas para que las muestras del slot sigan seguidas</translation>
    </message>
    <message>
        <source>%1 is %2: extract writes only inside %3</source>
        <translation>%1 es %2: extract solo escribe dentro de %3</translation>
    </message>
    <message>
        <source>%1 is %2: extract writes only folders and regular files</source>
        <translation>%1 es %2: extract solo escribe carpetas y archivos normales</translation>
    </message>
    <message>
        <source>Change the volume, chance, radius, pitch, playing mode and flags of a slot or a list of slots</source>
        <translation>Cambia el volumen, la chance, el radio, el pitch, el modo de reproducción y los flags de un slot o de una lista de slots</translation>
    </message>
    <message>
        <source>Volume in percent of the layout&apos;s loudest value</source>
        <translation>Volumen en porcentaje del mayor valor del tipo de nivel</translation>
    </message>
    <message>
        <source>Chance in percent as the game reads it, 1 to 100 (100: always)</source>
        <translation>Chance en porcentaje como la lee el juego, de 1 a 100 (100: siempre)</translation>
    </message>
    <message>
        <source>Radius byte (TR3: blocks; TR4, TR5: blocks - 1)</source>
        <translation>Byte del radio (TR3: bloques; TR4, TR5: bloques - 1)</translation>
    </message>
    <message>
        <source>Playing mode: normal, wait (not again while playing), rewind (start again) or loop (TR1: no normal)</source>
        <translation>Modo de reproducción: normal, wait (no otra vez mientras suena), rewind (vuelve a empezar) o loop (TR1: sin normal)</translation>
    </message>
    <message>
        <source>Heard in the middle whatever its direction (flag 0x1000)</source>
        <translation>Se oye en el centro venga de donde venga (flag 0x1000)</translation>
    </message>
    <message>
        <source>Clear the no panning flag</source>
        <translation>Quita el flag de sin paneo</translation>
    </message>
    <message>
        <source>Loop Sound (bit 0 of the playing mode)</source>
        <translation>Loop Sound (bit 0 del modo de reproducción)</translation>
    </message>
    <message>
        <source>Radio (bit 1 of the playing mode)</source>
        <translation>Radio (bit 1 del modo de reproducción)</translation>
    </message>
    <message>
        <source>Variable (random volume)</source>
        <translation>Variable (volumen al azar)</translation>
    </message>
    <message>
        <source>Pitch (random pitch)</source>
        <translation>Pitch (pitch al azar)</translation>
    </message>
    <message>
        <source>Play a slot&apos;s samples one after the other, or as the game plays it (--as-game)</source>
        <translation>Reproduce las muestras de un slot una tras otra, o como lo toca el juego (--as-game)</translation>
    </message>
    <message>
        <source>trigger %1 at %2 s: </source>
        <translation>disparo %1 a los %2 s: </translation>
    </message>
    <message>
        <source>sample %1, speed %2, gain %3</source>
        <translation>muestra %1, velocidad %2, ganancia %3</translation>
    </message>
    <message>
        <source>sample %1, speed %2, gain %3 (restarted)</source>
        <translation>muestra %1, velocidad %2, ganancia %3 (vuelve a empezar)</translation>
    </message>
    <message>
        <source>ignored (the sound still plays)</source>
        <translation>ignorado (el sonido sigue sonando)</translation>
    </message>
    <message>
        <source>skipped (chance)</source>
        <translation>saltado (chance)</translation>
    </message>
    <message>
        <source>not heard (beyond the range, or no loudness left)</source>
        <translation>no se oye (fuera del alcance, o sin volumen)</translation>
    </message>
    <message>
        <source>sample %1 is not a sound it can decode</source>
        <translation>la muestra %1 no es un sonido que pueda decodificar</translation>
    </message>
    <message>
        <source>Play as the game does: each trigger draws one of the slot&apos;s samples at random, at the record&apos;s volume and pitch, with its chance, random pitch and volume, playing mode and fall-off over distance</source>
        <translation>Reproduce como el juego: cada disparo toma al azar una de las muestras del slot, con el volumen y el pitch del registro, su chance, su pitch y volumen al azar, su modo de reproducción y la caída con la distancia</translation>
    </message>
    <message>
        <source>Triggers (default 1)</source>
        <translation>Disparos (por defecto 1)</translation>
    </message>
    <message>
        <source>Milliseconds between triggers (default 1000)</source>
        <translation>Milisegundos entre disparos (por defecto 1000)</translation>
    </message>
    <message>
        <source>Blocks between the sound and the listener (default 0)</source>
        <translation>Bloques entre el sonido y quien escucha (por defecto 0)</translation>
    </message>
    <message>
        <source>Seed of the random draws, to hear the same again (default: a new one, printed)</source>
        <translation>Semilla de los sorteos, para oír lo mismo otra vez (por defecto: una nueva, que se muestra)</translation>
    </message>
    <message>
        <source>Seconds to play or write; a looped sound plays until stopped without it</source>
        <translation>Segundos que reproducir o escribir; sin esto, un sonido en bucle suena hasta que se detiene</translation>
    </message>
    <message>
        <source>Write the preview to this WAV file (16-bit mono, 44100 Hz) instead of playing it</source>
        <translation>Escribe la vista previa en este archivo WAV (16 bits mono, 44100 Hz) en vez de reproducirla</translation>
    </message>
    <message>
        <source>play: slot %1 loops and never ends; give --length SECONDS to write it to a file</source>
        <translation>play: el slot %1 suena en bucle y no termina; da --length SEGUNDOS para escribirlo en un archivo</translation>
    </message>
    <message>
        <source>%1: slot %2 could not be played: %3</source>
        <translation>%1: no se pudo reproducir el slot %2: %3</translation>
    </message>
    <message>
        <source>slot %1: %2 of %3 triggers sounded (seed %4)</source>
        <translation>slot %1: sonaron %2 de %3 disparos (semilla %4)</translation>
    </message>
    <message>
        <source>TR2/TR3: the MAIN.SFX of DST, to which the copied samples are appended (default: the one in DST&apos;s folder)</source>
        <translation>TR2/TR3: el MAIN.SFX de DST, al que se agregan las muestras copiadas (por defecto: el de la carpeta de DST)</translation>
    </message>
    <message>
        <source>--to has %1 slot and SLOTS %2: give as many, in the same order</source>
        <translation>--to tiene %1 slot y SLOTS %2: da tantos como ellos, en el mismo orden</translation>
    </message>
    <message>
        <source>--to has %1 slots and SLOTS %2: give as many, in the same order</source>
        <translation>--to tiene %1 slots y SLOTS %2: da tantos como ellos, en el mismo orden</translation>
    </message>
</context>
</TS>
