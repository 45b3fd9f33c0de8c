<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="es">
<context>
    <name>BackgroundSoundPlayer</name>
    <message>
        <source>el reproductor falló</source>
        <translation>the player failed</translation>
    </message>
    <message>
        <source>no se pudo crear el hilo que reproduce el sonido</source>
        <translation>the thread that plays the sound could not be started</translation>
    </message>
</context>
<context>
    <name>LevelStep</name>
    <message>
        <source>volumen</source>
        <translation>volume</translation>
    </message>
    <message>
        <source>chance</source>
        <translation>chance</translation>
    </message>
    <message>
        <source>radio</source>
        <translation>radius</translation>
    </message>
    <message>
        <source>pitch</source>
        <translation>pitch</translation>
    </message>
    <message>
        <source>flag Loop Sound</source>
        <translation>Loop Sound flag</translation>
    </message>
    <message>
        <source>flag Radio</source>
        <translation>Radio flag</translation>
    </message>
    <message>
        <source>flag Variable</source>
        <translation>Variable flag</translation>
    </message>
    <message>
        <source>flag Pitch</source>
        <translation>Pitch flag</translation>
    </message>
    <message>
        <source>cambios</source>
        <translation>changes</translation>
    </message>
    <message>
        <source>%1 del slot %2</source>
        <translation>%1 of slot %2</translation>
    </message>
    <message>
        <source>%1 de %2 slots</source>
        <translation>%1 of %2 slots</translation>
    </message>
    <message>
        <source>flag sin paneo</source>
        <translation>flag no panning</translation>
    </message>
    <message>
        <source>modo</source>
        <translation>mode</translation>
    </message>
</context>
<context>
    <name>Meaning</name>
    <message>
        <source>ninguno</source>
        <translation>neither</translation>
    </message>
    <message>
        <source>solo Loop Sound</source>
        <translation>Loop Sound only</translation>
    </message>
    <message>
        <source>solo Radio</source>
        <translation>Radio only</translation>
    </message>
    <message>
        <source>los dos</source>
        <translation>both</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Esperar</source>
        <translation>Wait</translation>
    </message>
    <message>
        <source>Reiniciar</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>Bucle</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>Sin uso</source>
        <translation>Unused</translation>
    </message>
    <message>
        <source>Cada vez suena de nuevo, junto al que ya suena</source>
        <translation>Each time it sounds anew, beside the one already sounding</translation>
    </message>
    <message>
        <source>No vuelve a sonar mientras suena</source>
        <translation>It does not sound again while it sounds</translation>
    </message>
    <message>
        <source>Si ya suena, vuelve a empezar desde el principio</source>
        <translation>If it already sounds, it starts again from the beginning</translation>
    </message>
    <message>
        <source>Suena una y otra vez hasta que el juego lo detiene</source>
        <translation>It sounds again and again until the game stops it</translation>
    </message>
    <message>
        <source>El juego no lo toca nunca</source>
        <translation>The game never plays it</translation>
    </message>
    <message>
        <source>siempre</source>
        <translation>always</translation>
    </message>
    <message>
        <source>1 bloque</source>
        <translation>1 block</translation>
    </message>
    <message>
        <source>%1 bloques</source>
        <translation>%1 blocks</translation>
    </message>
    <message>
        <source>Loop Sound y Radio forman juntos el modo de reproducción:</source>
        <translation>Loop Sound and Radio together make the playing mode:</translation>
    </message>
    <message>
        <source>Volumen aleatorio: cada vez suena hasta un %1 del máximo del motor más bajo</source>
        <translation>Random volume: each time it sounds up to %1 of the engine&apos;s maximum quieter</translation>
    </message>
    <message>
        <source>Tono aleatorio: cada vez la velocidad varía hasta un ±%1</source>
        <translation>Random pitch: each time the speed varies by up to ±%1</translation>
    </message>
    <message>
        <source>Sin paneo: se oye en el centro, venga de donde venga</source>
        <translation>No panning: it is heard in the middle, wherever it comes from</translation>
    </message>
</context>
<context>
    <name>QtMessageBox</name>
    <message>
        <source>Sí</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SoundTableModel</name>
    <message>
        <source>La muestra %1 no existe</source>
        <translation>Sample %1 does not exist</translation>
    </message>
    <message>
        <source>La muestra %1 no es un archivo WAV que se pueda reproducir (%2)</source>
        <translation>Sample %1 is not a WAV file that can be played (%2)</translation>
    </message>
    <message>
        <source>La muestra %1 es %2; las del nivel son %3</source>
        <translation>Sample %1 is %2; the level&apos;s are %3</translation>
    </message>
    <message>
        <source>%1 [usuario]</source>
        <translation>%1 [user]</translation>
    </message>
    <message>
        <source>Registro creado con este programa (definido por el usuario)</source>
        <translation>Record made with this program (user-defined)</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Slot</translation>
    </message>
    <message>
        <source>Nombre</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Volumen %</source>
        <translation>Volume %</translation>
    </message>
    <message>
        <source>Chance %</source>
        <translation>Chance %</translation>
    </message>
    <message>
        <source>Radio</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>Radio (flag)</source>
        <translation>Radio (flag)</translation>
    </message>
    <message>
        <source>Muestras</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Número del slot</source>
        <translation>The slot&apos;s number</translation>
    </message>
    <message>
        <source>Nombre del slot en este tipo de nivel</source>
        <translation>The slot&apos;s name in this kind of level</translation>
    </message>
    <message>
        <source>Flag Loop Sound</source>
        <translation>Loop Sound flag</translation>
    </message>
    <message>
        <source>Flag Radio</source>
        <translation>Radio flag</translation>
    </message>
    <message>
        <source>Número de muestras del slot</source>
        <translation>Number of samples of the slot</translation>
    </message>
    <message>
        <source>Muestras en otro formato que el del nivel, o que no son audio</source>
        <translation>Samples in another format than the level&apos;s, or that are not audio</translation>
    </message>
    <message>
        <source>En el juego: %1 del máximo del motor</source>
        <translation>In the game: %1 of the engine&apos;s maximum</translation>
    </message>
    <message>
        <source>siempre</source>
        <translation>always</translation>
    </message>
    <message>
        <source>En el juego</source>
        <translation>In the game</translation>
    </message>
    <message>
        <source>Alcance</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>Velocidad</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>Modo</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Vol. aleatorio</source>
        <translation>Random vol.</translation>
    </message>
    <message>
        <source>Tono aleatorio</source>
        <translation>Random pitch</translation>
    </message>
    <message>
        <source>Sin paneo</source>
        <translation>No panning</translation>
    </message>
    <message>
        <source>Volumen en porcentaje del mayor valor que guarda el nivel</source>
        <translation>Volume in percent of the largest value the level stores</translation>
    </message>
    <message>
        <source>Volumen en el juego, en porcentaje del máximo del motor</source>
        <translation>Volume in the game, in percent of the engine&apos;s maximum</translation>
    </message>
    <message>
        <source>Probabilidad de sonar cada vez, como la lee el juego: 100 es siempre</source>
        <translation>Chance of sounding each time, as the game reads it: 100 is always</translation>
    </message>
    <message>
        <source>Radio en que se oye (TR3 a TR5)</source>
        <translation>Radius within which it is heard (TR3 to TR5)</translation>
    </message>
    <message>
        <source>Hasta cuántos bloques se oye en el juego</source>
        <translation>How many blocks away it is heard in the game</translation>
    </message>
    <message>
        <source>Tono, con signo (TR3 a TR5)</source>
        <translation>Pitch, signed (TR3 to TR5)</translation>
    </message>
    <message>
        <source>Velocidad a la que el juego toca las muestras: 1 + pitch / 128</source>
        <translation>Speed at which the game plays the samples: 1 + pitch / 128</translation>
    </message>
    <message>
        <source>Modo de reproducción: qué hace si vuelve a sonar mientras suena</source>
        <translation>Playing mode: what it does when triggered again while it plays</translation>
    </message>
    <message>
        <source>Flag Variable. </source>
        <translation>Variable flag. </translation>
    </message>
    <message>
        <source>Flag Pitch. </source>
        <translation>Pitch flag. </translation>
    </message>
    <message>
        <source>Flag 0x1000. </source>
        <translation>Flag 0x1000. </translation>
    </message>
</context>
<context>
    <name>TCompareDialog</name>
    <message>
        <source>valor del mapa</source>
        <translation>map value</translation>
    </message>
    <message>
        <source>volumen</source>
        <translation>volume</translation>
    </message>
    <message>
        <source>chance</source>
        <translation>chance</translation>
    </message>
    <message>
        <source>alcance en bloques</source>
        <translation>range in blocks</translation>
    </message>
    <message>
        <source>velocidad (pitch)</source>
        <translation>speed (pitch)</translation>
    </message>
    <message>
        <source>modo</source>
        <translation>mode</translation>
    </message>
    <message>
        <source>volumen al azar (Variable)</source>
        <translation>random volume (Variable)</translation>
    </message>
    <message>
        <source>pitch al azar (Pitch)</source>
        <translation>random pitch (Pitch)</translation>
    </message>
    <message>
        <source>sin paneo</source>
        <translation>no panning</translation>
    </message>
    <message>
        <source>otros bits de flags</source>
        <translation>other flag bits</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Esperar</source>
        <translation>Wait</translation>
    </message>
    <message>
        <source>Reiniciar</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>Bucle</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>sin uso</source>
        <translation>unused</translation>
    </message>
    <message>
        <source>sí</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>no</source>
        <translation>no</translation>
    </message>
    <message>
        <source>la muestra %1 (%2 bytes)</source>
        <translation>sample %1 (%2 bytes)</translation>
    </message>
    <message>
        <source>muestra agregada en el lugar %1: %2</source>
        <translation>sample added at place %1: %2</translation>
    </message>
    <message>
        <source>muestra quitada del lugar %1: %2</source>
        <translation>sample removed from place %1: %2</translation>
    </message>
    <message>
        <source>muestra del lugar %1: los mismos bytes, tamaño decodificado %2 → %3</source>
        <translation>sample at place %1: the same bytes, decoded size %2 → %3</translation>
    </message>
    <message>
        <source>muestra del lugar %1 cambiada: %2 → %3</source>
        <translation>sample at place %1 changed: %2 → %3</translation>
    </message>
    <message>
        <source>el slot %1</source>
        <translation>slot %1</translation>
    </message>
    <message>
        <source>los slots %1</source>
        <translation>slots %1</translation>
    </message>
    <message>
        <source>%1 (%2, %3 slots)</source>
        <translation>%1 (%2, %3 slots)</translation>
    </message>
    <message>
        <source>agregado</source>
        <translation>added</translation>
    </message>
    <message>
        <source>quitado</source>
        <translation>removed</translation>
    </message>
    <message>
        <source>cambiado</source>
        <translation>changed</translation>
    </message>
    <message>
        <source>ahora comparte su registro con %1</source>
        <translation>now shares its record with %1</translation>
    </message>
    <message>
        <source>ya no comparte su registro con %1</source>
        <translation>no longer shares its record with %1</translation>
    </message>
    <message>
        <source>Registros que ningún slot usa: %1 → %2; muestras que ningún registro usa: %3 → %4; son distintos</source>
        <translation>Records no slot uses: %1 → %2; samples no record uses: %3 → %4; they differ</translation>
    </message>
    <message>
        <source>Comparar con %1</source>
        <translation>Compare with %1</translation>
    </message>
    <message>
        <source>Nivel abierto: %1
Otro nivel: %2</source>
        <translation>Open level: %1
Other level: %2</translation>
    </message>
    <message>
        <source>Los niveles son de versiones distintas (%1, %2): los valores se comparan por lo que significan y las muestras por su contenido.</source>
        <translation>The levels are of different versions (%1, %2): values are compared by what they mean and samples by their contents.</translation>
    </message>
    <message>
        <source>Las muestras de %1 no se pueden leer (%2): se comparan por los números que guardan los niveles.</source>
        <translation>The samples of %1 cannot be read (%2): they are compared by the numbers the levels store.</translation>
    </message>
    <message>
        <source>Doble clic: seleccionar el slot %1</source>
        <translation>Double click: select slot %1</translation>
    </message>
    <message>
        <source>Fuera de los sonidos: idéntico byte a byte (las partes comprimidas se comparan descomprimidas).</source>
        <translation>Outside the sounds: identical byte for byte (compressed parts are compared uncompressed).</translation>
    </message>
    <message>
        <source>Fuera de los sonidos: distinto (las partes comprimidas se comparan descomprimidas).</source>
        <translation>Outside the sounds: different (compressed parts are compared uncompressed).</translation>
    </message>
    <message>
        <source>Fuera de los sonidos: no se compara (otra versión).</source>
        <translation>Outside the sounds: not compared (another version).</translation>
    </message>
    <message>
        <source>Los sonidos son iguales.</source>
        <translation>The sounds are the same.</translation>
    </message>
    <message>
        <source>Los mapas tienen longitudes distintas.</source>
        <translation>The maps have different lengths.</translation>
    </message>
    <message>
        <source>Cerrar</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>1 slot distinto.</source>
        <translation>1 differing slot.</translation>
    </message>
    <message>
        <source>%1 slots distintos.</source>
        <translation>%1 differing slots.</translation>
    </message>
</context>
<context>
    <name>TCopySoundsDialog</name>
    <message>
        <source>Copiar sonidos de %1</source>
        <translation>Copy sounds from %1</translation>
    </message>
    <message>
        <source>Elija los slots que se copian (Ctrl o Mayús para varios); en &quot;Destino&quot;, el slot del nivel abierto que recibe cada uno.</source>
        <translation>Choose the slots to copy (Ctrl or Shift for several); in &quot;Target&quot;, the slot of the open level that receives each one.</translation>
    </message>
    <message>
        <source>Slot</source>
        <translation>Slot</translation>
    </message>
    <message>
        <source>Nombre</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Muestras</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>Formato</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Destino</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>Copiar</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>El destino del slot %1 (&quot;%2&quot;) no es un slot del nivel abierto (de 0 a %3)</source>
        <translation>The target of slot %1 (&quot;%2&quot;) is not a slot of the open level (0 to %3)</translation>
    </message>
    <message>
        <source>El slot %1 es el destino de más de un slot: cada destino recibe uno solo</source>
        <translation>Slot %1 is the target of more than one slot: each target receives only one</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Niveles TR1 a TR5|*.tr4;*.trc;*.tr2;*.phd;*.TR4;*.TRC;*.TR2;*.PHD|Tomb Raider 4 (*.tr4)|*.tr4|Tomb Raider 5 (*.trc)|*.trc</source>
        <translation>TR1 to TR5 levels|*.tr4;*.trc;*.tr2;*.phd;*.TR4;*.TRC;*.TR2;*.PHD|Tomb Raider 4 (*.tr4)|*.tr4|Tomb Raider 5 (*.trc)|*.trc</translation>
    </message>
    <message>
        <source>¿Reemplazar %1?</source>
        <translation>Replace %1?</translation>
    </message>
    <message>
        <source>Error desconocido</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>vacio</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>Sound ID #%1 </source>
        <translation>Sound ID #%1 </translation>
    </message>
    <message>
        <source>--DEFINIDO POR EL USUARIO</source>
        <translation>--USER DEFINED</translation>
    </message>
    <message>
        <source>Quenvar v.1.1</source>
        <translation>Quenvar v.1.1</translation>
    </message>
    <message>
        <source>Quenvar v.1.1 - %1</source>
        <translation>Quenvar v.1.1 - %1</translation>
    </message>
    <message>
        <source>Deshacer %1</source>
        <translation>Undo %1</translation>
    </message>
    <message>
        <source>Deshacer</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>Rehacer %1</source>
        <translation>Redo %1</translation>
    </message>
    <message>
        <source>Rehacer</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>Wav samples usados: -</source>
        <translation>WAV samples used: -</translation>
    </message>
    <message>
        <source>Wav samples usados = %1</source>
        <translation>WAV samples used = %1</translation>
    </message>
    <message>
        <source>&amp;Archivo</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Abrir</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Guardar</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Copiar sonidos de otro nivel...</source>
        <translation>&amp;Copy sounds from another level...</translation>
    </message>
    <message>
        <source>&amp;Exportar sonidos...</source>
        <translation>&amp;Export sounds...</translation>
    </message>
    <message>
        <source>&amp;Importar sonidos...</source>
        <translation>&amp;Import sounds...</translation>
    </message>
    <message>
        <source>&amp;Salir</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Edición</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Ver</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Tabla de sonidos</source>
        <translation>Sound &amp;table</translation>
    </message>
    <message>
        <source>Vista &amp;clásica</source>
        <translation>&amp;Classic view</translation>
    </message>
    <message>
        <source>&amp;Idioma</source>
        <translation>&amp;Language</translation>
    </message>
    <message>
        <source>Español</source>
        <translation>Español</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>A&amp;yuda</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Acerca</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>solo usados</source>
        <translation>used only</translation>
    </message>
    <message>
        <source>Sonidos Disponibles</source>
        <translation>Available Sounds</translation>
    </message>
    <message>
        <source>Silenciar sonidos</source>
        <translation>Mute sounds</translation>
    </message>
    <message>
        <source>Sound Info</source>
        <translation>Sound Info</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Radio</source>
        <comment>the label of the radius field</comment>
        <translation>Radius</translation>
    </message>
    <message>
        <source>Chance</source>
        <translation>Chance</translation>
    </message>
    <message>
        <source>Bit Flags</source>
        <translation>Bit Flags</translation>
    </message>
    <message>
        <source>Loop Sound</source>
        <translation>Loop Sound</translation>
    </message>
    <message>
        <source>Radio</source>
        <comment>the flag</comment>
        <translation>Radio</translation>
    </message>
    <message>
        <source>Variable</source>
        <translation>Variable</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>Aplicar cambios</source>
        <translation>Apply changes</translation>
    </message>
    <message>
        <source>Sample Wavs usados</source>
        <translation>Sample WAVs used</translation>
    </message>
    <message>
        <source>Agregar Wav</source>
        <translation>Add WAV</translation>
    </message>
    <message>
        <source>Extraer Wav</source>
        <translation>Extract WAV</translation>
    </message>
    <message>
        <source>Reemplazar Wav</source>
        <translation>Replace WAV</translation>
    </message>
    <message>
        <source>Quitar Wav</source>
        <translation>Remove WAV</translation>
    </message>
    <message>
        <source>Detener</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Play &gt;</source>
        <translation>Play &gt;</translation>
    </message>
    <message>
        <source>No se pudo abrir &quot;%1&quot;</source>
        <translation>Could not open &quot;%1&quot;</translation>
    </message>
    <message>
        <source>No se pudo guardar &quot;%1&quot;</source>
        <translation>Could not save &quot;%1&quot;</translation>
    </message>
    <message>
        <source>¿Guardar los cambios en %1?</source>
        <translation>Save the changes to %1?</translation>
    </message>
    <message>
        <source>No se pudo leer &quot;%1&quot;</source>
        <translation>Could not read &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Abrir Archivo Tr</source>
        <translation>Open Tr File</translation>
    </message>
    <message>
        <source>No hay ningún nivel abierto.</source>
        <translation>No level is open.</translation>
    </message>
    <message>
        <source>Guardar archivo Tr como...</source>
        <translation>Save Tr file as...</translation>
    </message>
    <message>
        <source>Guardado</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>Quenvar v.1.1: editor de los sonidos de niveles TR1 a TR5</source>
        <translation>Quenvar v.1.1: sound editor for TR1 to TR5 levels</translation>
    </message>
    <message>
        <source>Acerca de</source>
        <translation>About</translation>
    </message>
    <message>
        <source>La muestra %1 no existe</source>
        <translation>Sample %1 does not exist</translation>
    </message>
    <message>
        <source>Tamaño: %1 bytes</source>
        <translation>Size: %1 bytes</translation>
    </message>
    <message>
        <source>No es un archivo WAV que se pueda reproducir (%1)</source>
        <translation>Not a WAV file that can be played (%1)</translation>
    </message>
    <message>
        <source>Formato: %1</source>
        <translation>Format: %1</translation>
    </message>
    <message>
        <source>Duración: %1 s</source>
        <translation>Duration: %1 s</translation>
    </message>
    <message>
        <source>Slot vacio sin sonido, si quiere usar este Slot, agregue un Wav</source>
        <translation>Empty slot without sound; to use this slot, add a WAV</translation>
    </message>
    <message>
        <source>Advertencia</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>¿Desea silenciar todos los sonidos? ADVERTENCIA: Los valores tendrán que ser restaurados luego manualmente</source>
        <translation>Mute every sound? WARNING: the values will have to be restored by hand afterwards</translation>
    </message>
    <message>
        <source>SILENCIAR</source>
        <translation>MUTE</translation>
    </message>
    <message>
        <source>silenciar sonidos</source>
        <translation>mute sounds</translation>
    </message>
    <message>
        <source>Sonidos silenciados</source>
        <translation>Sounds muted</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Slot vacio sin sonido</source>
        <translation>Empty slot without sound</translation>
    </message>
    <message>
        <source>No se pudo reproducir ningún sonido: %1.</source>
        <translation>No sound could be played: %1.</translation>
    </message>
    <message>
        <source>*.ADPCM Wav File|*.wav</source>
        <translation>*.ADPCM Wav File|*.wav</translation>
    </message>
    <message>
        <source>No se agregó &quot;%1&quot;: solo se agregan archivos .wav.</source>
        <translation>&quot;%1&quot; was not added: only .wav files are added.</translation>
    </message>
    <message>
        <source>agregar %1 al slot %2</source>
        <translation>add %1 to slot %2</translation>
    </message>
    <message>
        <source>%1 no es un archivo WAV que se pueda reproducir (%2). ¿Agregarlo igualmente?</source>
        <translation>%1 is not a WAV file that can be played (%2). Add it anyway?</translation>
    </message>
    <message>
        <source>%1 no es un archivo WAV que se pueda reproducir (%2). ¿Usarlo igualmente?</source>
        <translation>%1 is not a WAV file that can be played (%2). Use it anyway?</translation>
    </message>
    <message>
        <source>%1 es %2; las muestras de este nivel son %3, un formato al que no se puede convertir. ¿Agregarlo sin convertir?</source>
        <translation>%1 is %2; the samples of this level are %3, a format it cannot be converted to. Add it without converting?</translation>
    </message>
    <message>
        <source>%1 es %2; las muestras de este nivel son %3, un formato al que no se puede convertir. ¿Usarlo sin convertir?</source>
        <translation>%1 is %2; the samples of this level are %3, a format it cannot be converted to. Use it without converting?</translation>
    </message>
    <message>
        <source>%1 es %2; las muestras de este nivel son %3. ¿Convertirlo?</source>
        <translation>%1 is %2; the samples of this level are %3. Convert it?</translation>
    </message>
    <message>
        <source>No se pudo convertir &quot;%1&quot;</source>
        <translation>Could not convert &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Wav Files(*.wav)|*.wav</source>
        <translation>Wav Files(*.wav)|*.wav</translation>
    </message>
    <message>
        <source>Guardar Como...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>abrir archivo..</source>
        <translation>open file..</translation>
    </message>
    <message>
        <source>WAV files(*.wav)|*.wav</source>
        <translation>WAV files(*.wav)|*.wav</translation>
    </message>
    <message>
        <source>reemplazar la muestra %1</source>
        <translation>replace sample %1</translation>
    </message>
    <message>
        <source>quitar la muestra %1 del slot %2</source>
        <translation>remove sample %1 from slot %2</translation>
    </message>
    <message>
        <source>Slot %1 -&gt; slot %2: </source>
        <translation>Slot %1 -&gt; slot %2: </translation>
    </message>
    <message>
        <source>registro nuevo %1</source>
        <translation>new record %1</translation>
    </message>
    <message>
        <source>registro %1 reemplazado</source>
        <translation>record %1 replaced</translation>
    </message>
    <message>
        <source>%1 muestra agregada</source>
        <translation>%1 sample added</translation>
    </message>
    <message>
        <source>%1 muestras agregadas</source>
        <translation>%1 samples added</translation>
    </message>
    <message>
        <source>%1 muestra antigua quitada</source>
        <translation>%1 old sample removed</translation>
    </message>
    <message>
        <source>%1 muestras antiguas quitadas</source>
        <translation>%1 old samples removed</translation>
    </message>
    <message>
        <source>%1 muestra antigua conservada (la usan otros registros)</source>
        <translation>%1 old sample kept (other records use it)</translation>
    </message>
    <message>
        <source>%1 muestras antiguas conservadas (las usan otros registros)</source>
        <translation>%1 old samples kept (other records use them)</translation>
    </message>
    <message>
        <source>; el slot %1 conserva el registro %2 como estaba</source>
        <translation>; slot %1 keeps record %2 as it was</translation>
    </message>
    <message>
        <source>; los slots %1 conservan el registro %2 como estaba</source>
        <translation>; slots %1 keep record %2 as it was</translation>
    </message>
    <message>
        <source>la muestra %1 no existe</source>
        <translation>sample %1 does not exist</translation>
    </message>
    <message>
        <source>no es audio (%1)</source>
        <translation>not audio (%1)</translation>
    </message>
    <message>
        <source> (la respuesta vale para todas las que no lo sean)</source>
        <translation> (the answer holds for all that are not)</translation>
    </message>
    <message>
        <source>%1 no es un archivo WAV que se pueda reproducir (%2) ni se puede convertir</source>
        <translation>%1 is not a WAV file that can be played (%2) and cannot be converted</translation>
    </message>
    <message>
        <source>No se pudo convertir %1</source>
        <translation>Could not convert %1</translation>
    </message>
    <message>
        <source>Copiar sonidos de otro nivel</source>
        <translation>Copy sounds from another level</translation>
    </message>
    <message>
        <source>%1 no tiene ningún slot con sonido.</source>
        <translation>%1 has no slot with sound.</translation>
    </message>
    <message>
        <source>Copiar sonidos</source>
        <translation>Copy sounds</translation>
    </message>
    <message>
        <source>copiar %1 sonido de %2</source>
        <translation>copy %1 sound from %2</translation>
    </message>
    <message>
        <source>copiar %1 sonidos de %2</source>
        <translation>copy %1 sounds from %2</translation>
    </message>
    <message>
        <source>Se copió %1 sonido de %2:</source>
        <translation>Copied %1 sound from %2:</translation>
    </message>
    <message>
        <source>Se copiaron %1 sonidos de %2:</source>
        <translation>Copied %1 sounds from %2:</translation>
    </message>
    <message>
        <source>Exportar sonidos a la carpeta</source>
        <translation>Export sounds to the folder</translation>
    </message>
    <message>
        <source>No se pudo exportar a &quot;%1&quot;</source>
        <translation>Could not export to &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Se exportaron %1 con sonido y %2 a %3</source>
        <translation>Exported %1 with sound and %2 to %3</translation>
    </message>
    <message>
        <source>%1 slot</source>
        <translation>%1 slot</translation>
    </message>
    <message>
        <source>%1 slots</source>
        <translation>%1 slots</translation>
    </message>
    <message>
        <source>%1 archivo WAV</source>
        <translation>%1 WAV file</translation>
    </message>
    <message>
        <source>%1 archivos WAV</source>
        <translation>%1 WAV files</translation>
    </message>
    <message>
        <source> (%1 es una muestra que otros slots comparten; véase &quot;shared&quot;)</source>
        <translation> (%1 is a sample that other slots share; see &quot;shared&quot;)</translation>
    </message>
    <message>
        <source> (%1 son muestras que otros slots comparten; véase &quot;shared&quot;)</source>
        <translation> (%1 are samples that other slots share; see &quot;shared&quot;)</translation>
    </message>
    <message>
        <source>; se escribió sounds.json.</source>
        <translation>; sounds.json was written.</translation>
    </message>
    <message>
        <source>Exportar sonidos</source>
        <translation>Export sounds</translation>
    </message>
    <message>
        <source>Importar sonidos de la carpeta</source>
        <translation>Import sounds from the folder</translation>
    </message>
    <message>
        <source>Importar sonidos</source>
        <translation>Import sounds</translation>
    </message>
    <message>
        <source>importar sonidos de %1</source>
        <translation>import sounds from %1</translation>
    </message>
    <message>
        <source>%1 slot cambiado</source>
        <translation>%1 slot changed</translation>
    </message>
    <message>
        <source>%1 slots cambiados</source>
        <translation>%1 slots changed</translation>
    </message>
    <message>
        <source>%1 slot sin cambios</source>
        <translation>%1 slot unchanged</translation>
    </message>
    <message>
        <source>%1 slots sin cambios</source>
        <translation>%1 slots unchanged</translation>
    </message>
    <message>
        <source>Cambiaron: %1</source>
        <translation>Changed: %1</translation>
    </message>
    <message>
        <source>No están en sounds.json y quedan como estaban: %1</source>
        <translation>Not in sounds.json, left as they were: %1</translation>
    </message>
    <message>
        <source>También cambió el slot %1, que comparte el registro.</source>
        <translation>Slot %1 changed too: it shares the record.</translation>
    </message>
    <message>
        <source>También cambiaron los slots %1 y %2, que comparten los registros cambiados.</source>
        <translation>Slots %1 and %2 changed too: they share the changed records.</translation>
    </message>
    <message>
        <source>Co&amp;mparar con otro nivel...</source>
        <translation>Co&amp;mpare with another level...</translation>
    </message>
    <message>
        <source>%1 cambió en el disco después de que se abrió o se guardó aquí. ¿Reemplazarlo con el nivel de esta ventana?</source>
        <translation>%1 changed on disk after it was opened or saved here. Replace it with the level in this window?</translation>
    </message>
    <message>
        <source>Comparar con otro nivel</source>
        <translation>Compare with another level</translation>
    </message>
    <message>
        <source>Escuchar como en el juego</source>
        <translation>Play as in the game</translation>
    </message>
    <message>
        <source>Es&amp;cuchar</source>
        <translation>&amp;Listen</translation>
    </message>
    <message>
        <source>Modo de reproducción: lo mismo que «Loop Sound» y «Radio»</source>
        <translation>Playing mode: the same as “Loop Sound” and “Radio”</translation>
    </message>
    <message>
        <source>No se pudo abrir &quot;%1&quot;: </source>
        <translation>Could not open &quot;%1&quot;: </translation>
    </message>
    <message>
        <source>juego %1 %</source>
        <translation>game %1 %</translation>
    </message>
    <message>
        <source>Volumen en el juego: %1 del máximo del motor</source>
        <translation>Volume in the game: %1 of the engine&apos;s maximum</translation>
    </message>
    <message>
        <source>Hasta dónde se oye en el juego</source>
        <translation>How far it is heard in the game</translation>
    </message>
    <message>
        <source>Alcance fijo de los niveles %1</source>
        <translation>Fixed range of %1 levels</translation>
    </message>
    <message>
        <source>siempre</source>
        <translation>always</translation>
    </message>
    <message>
        <source>Probabilidad de que suene cada vez, como la lee el juego: 100 es siempre</source>
        <translation>Chance that it sounds each time, as the game reads it: 100 is always</translation>
    </message>
    <message>
        <source>No se pudo reproducir ningún sonido: la muestra no es audio que se pueda decodificar.</source>
        <translation>No sound could be played: the sample is not audio that can be decoded.</translation>
    </message>
    <message>
        <source>Ningún disparo sonó: el juego no lo reproduce con este volumen a esta distancia.</source>
        <translation>No trigger sounded: the game does not play it at this volume at this distance.</translation>
    </message>
    <message>
        <source>Ningún disparo sonó: cada disparo suena con una probabilidad del %1 %.</source>
        <translation>No trigger sounded: each trigger sounds with a chance of %1 %.</translation>
    </message>
</context>
<context>
    <name>TPreviewControls</name>
    <message>
        <source>alcance: %1 bloques</source>
        <translation>range: %1 blocks</translation>
    </message>
    <message>
        <source> bloques</source>
        <translation> blocks</translation>
    </message>
    <message>
        <source>Cuántas veces se dispara el sonido</source>
        <translation>How many times the sound is triggered</translation>
    </message>
    <message>
        <source>Tiempo entre un disparo y el siguiente</source>
        <translation>Time from one trigger to the next</translation>
    </message>
    <message>
        <source>Distancia entre el sonido y quien escucha: a un bloque o menos se oye entero, al borde del alcance casi nada</source>
        <translation>Distance between the sound and the listener: at one block or less it is heard in full, at the edge of the range hardly at all</translation>
    </message>
    <message>
        <source>Veces:</source>
        <translation>Times:</translation>
    </message>
    <message>
        <source>Cada:</source>
        <translation>Every:</translation>
    </message>
    <message>
        <source>Distancia:</source>
        <translation>Distance:</translation>
    </message>
</context>
<context>
    <name>TSoundTablePage</name>
    <message>
        <source>Filtrar por nombre o número de slot</source>
        <translation>Filter by name or slot number</translation>
    </message>
    <message>
        <source>solo usados</source>
        <translation>used only</translation>
    </message>
    <message>
        <source>Sample Wavs usados</source>
        <translation>Sample WAVs used</translation>
    </message>
    <message>
        <source>Agregar Wav</source>
        <translation>Add WAV</translation>
    </message>
    <message>
        <source>Extraer Wav</source>
        <translation>Extract WAV</translation>
    </message>
    <message>
        <source>Reemplazar Wav</source>
        <translation>Replace WAV</translation>
    </message>
    <message>
        <source>Quitar Wav</source>
        <translation>Remove WAV</translation>
    </message>
    <message>
        <source>Escuchar como en el juego</source>
        <translation>Play as in the game</translation>
    </message>
    <message>
        <source>Como en el juego</source>
        <translation>As in the game</translation>
    </message>
    <message>
        <source>Mayús+Espacio</source>
        <translation>Shift+Space</translation>
    </message>
</context>
<context>
    <name>WindowProgram</name>
    <message>
        <source>Quenvar abre un nivel a la vez. Se tomó el primero de los archivos dados, %1; quedaron sin abrir: %2.</source>
        <translation>Quenvar opens one level at a time. It took the first of the files given, %1; not opened: %2.</translation>
    </message>
</context>
<context>
    <name>audio</name>
    <message>
        <source>la muestra no es audio que se pueda decodificar</source>
        <translation>the sample is not audio that can be decoded</translation>
    </message>
    <message>
        <source>el dispositivo de sonido dejó de responder</source>
        <translation>the sound device stopped responding</translation>
    </message>
    <message>
        <source>no hay ningún dispositivo de sonido</source>
        <translation>there is no sound device</translation>
    </message>
    <message>
        <source>no hay ningún dispositivo de sonido (%1)</source>
        <translation>there is no sound device (%1)</translation>
    </message>
    <message>
        <source>formato %1</source>
        <translation>format %1</translation>
    </message>
    <message>
        <source>no se pudo cambiar la frecuencia: %1</source>
        <translation>the rate could not be changed: %1</translation>
    </message>
    <message>
        <source>no se pudo codificar el sonido (%1)</source>
        <translation>the sound could not be encoded (%1)</translation>
    </message>
    <message>
        <source>no se pudo codificar el sonido</source>
        <translation>the sound could not be encoded</translation>
    </message>
    <message>
        <source>el sonido dura %1, más que el límite de %2 minutos</source>
        <translation>the sound lasts %1, more than the limit of %2 minutes</translation>
    </message>
    <message>
        <source>el sonido dura %1 y convertido ocuparía %2, más que el límite de %3</source>
        <translation>the sound lasts %1 and converted would take %2, more than the limit of %3</translation>
    </message>
    <message>
        <source>el sonido dura %1 en %2 canales a %3 Hz, más valores que decodificar (%4) que el límite de %5</source>
        <translation>the sound lasts %1 in %2 channels at %3 Hz, more values to decode (%4) than the limit of %5</translation>
    </message>
    <message>
        <source>archivo vacío</source>
        <translation>empty file</translation>
    </message>
    <message>
        <source>cabecera sin frecuencia o sin canales</source>
        <translation>header without a rate or without channels</translation>
    </message>
    <message>
        <source>archivo cortado: faltan %1 de los %2 bytes de sonido</source>
        <translation>cut file: %1 of the %2 bytes of sound are missing</translation>
    </message>
    <message>
        <source>WAV extensible</source>
        <translation>WAV extensible</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>mono</translation>
    </message>
    <message>
        <source>estéreo</source>
        <translation>stereo</translation>
    </message>
    <message>
        <source>%1 canales</source>
        <translation>%1 channels</translation>
    </message>
    <message>
        <source>8 bits</source>
        <translation>8-bit</translation>
    </message>
    <message>
        <source>16 bits</source>
        <translation>16-bit</translation>
    </message>
    <message>
        <source>24 bits</source>
        <translation>24-bit</translation>
    </message>
    <message>
        <source>32 bits</source>
        <translation>32-bit</translation>
    </message>
    <message>
        <source>32 bits coma flotante</source>
        <translation>32-bit float</translation>
    </message>
    <message>
        <source>no se puede convertir a %1</source>
        <translation>it cannot be converted to %1</translation>
    </message>
    <message>
        <source>no es un archivo WAV que se pueda reproducir (%1)</source>
        <translation>not a WAV file that can be played (%1)</translation>
    </message>
    <message>
        <source>no se pudo decodificar el sonido</source>
        <translation>the sound could not be decoded</translation>
    </message>
    <message>
        <source>el sonido es demasiado largo para convertirlo</source>
        <translation>the sound is too long to convert</translation>
    </message>
    <message>
        <source>no se puede convertir de %1 Hz a %2 Hz</source>
        <translation>it cannot be converted from %1 Hz to %2 Hz</translation>
    </message>
    <message>
        <source>la conversión a %1 falló</source>
        <translation>the conversion to %1 failed</translation>
    </message>
    <message>
        <source>no se pudo preparar el cambio de frecuencia: %1</source>
        <translation>the rate conversion could not be set up: %1</translation>
    </message>
    <message>
        <source>un sonido en bucle no termina: hace falta una duración para grabarlo</source>
        <translation>a looped sound never ends: a length is needed to record it</translation>
    </message>
    <message>
        <source>la vista previa es demasiado larga para grabarla</source>
        <translation>the preview is too long to record</translation>
    </message>
    <message>
        <source>no se puede codificar como %1</source>
        <translation>cannot encode as %1</translation>
    </message>
</context>
<context>
    <name>platform</name>
    <message>
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>File access denied</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Read beyond end of file</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>I/O error %1</translation>
    </message>
    <message>
        <source>el archivo no existe</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>no hay permiso para usar el archivo</source>
        <translation>File access denied</translation>
    </message>
    <message>
        <source>el archivo termina antes de lo esperado</source>
        <translation>Read beyond end of file</translation>
    </message>
    <message>
        <source>el disco está lleno</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>error de entrada y salida %1</source>
        <translation>I/O error %1</translation>
    </message>
    <message>
        <source>no se puede buscar el módulo %1: no se conoce la ruta del propio programa</source>
        <translation>the module %1 cannot be looked for: the program&apos;s own path is unknown</translation>
    </message>
    <message>
        <source>falta el módulo %1 (se buscó en %2)</source>
        <translation>the module %1 is missing (looked for %2)</translation>
    </message>
    <message>
        <source>no se puede cargar el módulo %1: %2</source>
        <translation>the module %1 cannot be loaded: %2</translation>
    </message>
    <message>
        <source>no se puede cargar el módulo %1</source>
        <translation>the module %1 cannot be loaded</translation>
    </message>
    <message>
        <source>el módulo %1 no ofrece %2 (es de otra compilación del programa)</source>
        <translation>the module %1 does not provide %2 (it belongs to another build of the program)</translation>
    </message>
    <message>
        <source>no hay ningún reproductor de sonido</source>
        <translation>there is no sound player</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>,</source>
        <translation>.</translation>
    </message>
</context>
<context>
    <name>soundmeaning</name>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Esperar</source>
        <translation>Wait</translation>
    </message>
    <message>
        <source>Reiniciar</source>
        <translation>Rewind</translation>
    </message>
    <message>
        <source>Bucle</source>
        <translation>Loop</translation>
    </message>
    <message>
        <source>Sin uso</source>
        <translation>Unused</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Chance</source>
        <translation>Chance</translation>
    </message>
    <message>
        <source>Pitch</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>Radio</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>Los niveles %1 no tienen %2: su volumen y su chance son de 16 bits</source>
        <translation>%1 levels have no %2: their volume and chance are 16-bit</translation>
    </message>
    <message>
        <source>%1 debe estar entre 1 y 100 % (100 es siempre): 0 % no existe en el juego, y la más pequeña que guarda un nivel %2 es %3</source>
        <translation>%1 must lie from 1 to 100 % (100 is always): 0 % does not exist in the game, and the smallest a %2 level stores is %3</translation>
    </message>
    <message>
        <source>La chance</source>
        <translation>The chance</translation>
    </message>
    <message>
        <source>El valor de %1 debe estar entre %2 y %3</source>
        <translation>The value of %1 must lie from %2 to %3</translation>
    </message>
    <message>
        <source> y </source>
        <translation> and </translation>
    </message>
    <message>
        <source>Los niveles %1 no tienen el modo %2: sus modos son %3</source>
        <translation>%1 levels have no %2 mode: their modes are %3</translation>
    </message>
</context>
<context>
    <name>soundsjson</name>
    <message>
        <source>esta clave ya estaba en el mismo objeto</source>
        <translation>this key was already in the same object</translation>
    </message>
    <message>
        <source>hay más de %1 claves en un mismo objeto</source>
        <translation>there are more than %1 keys in one object</translation>
    </message>
    <message>
        <source>no es JSON válido: %1</source>
        <translation>not valid JSON: %1</translation>
    </message>
    <message>
        <source>hay más de %1 listas u objetos uno dentro de otro</source>
        <translation>there are more than %1 lists or objects one inside another</translation>
    </message>
    <message>
        <source>debe ser un objeto ({...})</source>
        <translation>must be an object ({...})</translation>
    </message>
    <message>
        <source>debe ser una lista ([...])</source>
        <translation>must be a list ([...])</translation>
    </message>
    <message>
        <source>clave desconocida (aquí solo valen: %1)</source>
        <translation>unknown key (only these are allowed here: %1)</translation>
    </message>
    <message>
        <source>falta esta clave</source>
        <translation>this key is missing</translation>
    </message>
    <message>
        <source>debe ser un número entero</source>
        <translation>must be a whole number</translation>
    </message>
    <message>
        <source>el número es demasiado grande</source>
        <translation>the number is too large</translation>
    </message>
    <message>
        <source>debe ser true o false</source>
        <translation>must be true or false</translation>
    </message>
    <message>
        <source>debe ser un texto entre comillas</source>
        <translation>must be a text in quotes</translation>
    </message>
    <message>
        <source>%1, línea %2: %3</source>
        <translation>%1, line %2: %3</translation>
    </message>
    <message>
        <source>%1, línea %2, clave &quot;%3&quot;: %4</source>
        <translation>%1, line %2, key &quot;%3&quot;: %4</translation>
    </message>
    <message>
        <source>%1: el archivo pasa de %2 MiB, mucho más de lo que ocupa la descripción de un nivel</source>
        <translation>%1: the file is over %2 MiB, far more than a level&apos;s description takes</translation>
    </message>
    <message>
        <source>debe ser un número</source>
        <translation>must be a number</translation>
    </message>
    <message>
        <source>las listas &quot;files&quot; nombran más de %1 archivos entre todas</source>
        <translation>the &quot;files&quot; lists name more than %1 files in all</translation>
    </message>
    <message>
        <source>hay más de %1 slots, más de los que tiene cualquier nivel</source>
        <translation>there are more than %1 slots, more than any level has</translation>
    </message>
</context>
<context>
    <name>tr_sonidos</name>
    <message>
        <source>Los sonidos de este nivel están en MAIN.SFX, que no se encontró junto a él</source>
        <translation>The sounds of this level are in MAIN.SFX, which was not found beside it</translation>
    </message>
    <message>
        <source>El archivo %1 está dañado: %2</source>
        <translation>The file %1 is damaged: %2</translation>
    </message>
    <message>
        <source>El archivo %1 es demasiado grande para ser un MAIN.SFX (más de %2 bytes)</source>
        <translation>The file %1 is too large to be a MAIN.SFX (more than %2 bytes)</translation>
    </message>
    <message>
        <source>El archivo %1 es demasiado grande para ser un MAIN.SFX (%2 bytes; como mucho %3)</source>
        <translation>The file %1 is too large to be a MAIN.SFX (%2 bytes; at most %3)</translation>
    </message>
    <message>
        <source>en el byte %1 no empieza una imagen WAV (falta &quot;RIFF&quot;)</source>
        <translation>no WAV image starts at byte %1 (&quot;RIFF&quot; is missing)</translation>
    </message>
    <message>
        <source>en el byte %1 hay un bloque RIFF que no es una imagen WAV</source>
        <translation>at byte %1 there is a RIFF block that is not a WAV image</translation>
    </message>
    <message>
        <source>la imagen WAV %1 (en el byte %2) sigue más allá del final del archivo</source>
        <translation>WAV image %1 (at byte %2) goes on past the end of the file</translation>
    </message>
    <message>
        <source>no contiene ninguna imagen WAV</source>
        <translation>it holds no WAV image</translation>
    </message>
    <message>
        <source>%1 (en %2)</source>
        <translation>%1 (in %2)</translation>
    </message>
    <message>
        <source>No se pudo leer %1: %2</source>
        <translation>Could not read %1: %2</translation>
    </message>
    <message>
        <source>El nivel pasaría de %1 muestras</source>
        <translation>The level would have more than %1 samples</translation>
    </message>
    <message>
        <source>No se pueden poner muestras en el lugar %1: partiría las muestras de la entrada %2 (de la %3 a la %4)</source>
        <translation>Samples cannot be put at place %1: it would split the samples of record %2 (%3 to %4)</translation>
    </message>
    <message>
        <source>%1 ya tiene el máximo de entradas de sonido</source>
        <translation>%1 already has the most sound records it can</translation>
    </message>
    <message>
        <source>El nivel</source>
        <translation>The level</translation>
    </message>
    <message>
        <source>La muestra %1 no existe (el nivel tiene %2)</source>
        <translation>Sample %1 does not exist (the level has %2)</translation>
    </message>
    <message>
        <source>No hay ningún nivel abierto</source>
        <translation>No level is open</translation>
    </message>
    <message>
        <source>El nivel en memoria no es coherente: tiene %1 muestras y NumSamples dice %2</source>
        <translation>The level in memory is inconsistent: it has %1 samples and NumSamples says %2</translation>
    </message>
    <message>
        <source>El nivel ya tiene el máximo de muestras</source>
        <translation>The level already has the most samples it can</translation>
    </message>
    <message>
        <source>El archivo Wav es demasiado grande para el nivel</source>
        <translation>The WAV file is too large for the level</translation>
    </message>
    <message>
        <source>El nivel en memoria no es coherente: los tamaños de sus muestras no cuadran</source>
        <translation>The level in memory is inconsistent: the sizes of its samples do not add up</translation>
    </message>
    <message>
        <source>la muestra %1 empieza en el byte %2, más allá del final del bloque de muestras (%3 bytes)</source>
        <translation>sample %1 starts at byte %2, past the end of the sample block (%3 bytes)</translation>
    </message>
    <message>
        <source>la muestra %1 empieza en el byte %2, antes que la muestra %3 (byte %4)</source>
        <translation>sample %1 starts at byte %2, before sample %3 (byte %4)</translation>
    </message>
    <message>
        <source>Las muestras de este nivel TR1 no se pueden usar: %1</source>
        <translation>The samples of this TR1 level cannot be used: %1</translation>
    </message>
    <message>
        <source>El bloque de muestras del nivel no puede pasar de 4 GiB</source>
        <translation>The level&apos;s sample block cannot go past 4 GiB</translation>
    </message>
    <message>
        <source>El nivel en memoria no es coherente: NumSampleIndices no cuadra</source>
        <translation>The level in memory is inconsistent: NumSampleIndices does not add up</translation>
    </message>
    <message>
        <source>La muestra %1 es la imagen Wav %2 de %3, que solo tiene %4</source>
        <translation>Sample %1 is WAV image %2 of %3, which has only %4</translation>
    </message>
    <message>
        <source>El slot %1 no existe en este nivel (0 a %2)</source>
        <translation>Slot %1 does not exist in this level (0 to %2)</translation>
    </message>
    <message>
        <source>El slot %1 no existe en un nivel %2 (sus slots van de 0 a %3)</source>
        <translation>Slot %1 does not exist in a %2 level (its slots go from 0 to %3)</translation>
    </message>
    <message>
        <source>El slot %1 usa muestras que el nivel no tiene</source>
        <translation>Slot %1 uses samples the level does not have</translation>
    </message>
    <message>
        <source>El slot %1 no existe (0 a %2)</source>
        <translation>Slot %1 does not exist (0 to %2)</translation>
    </message>
    <message>
        <source>El slot %1 apunta a la entrada de sonido %2, que no existe</source>
        <translation>Slot %1 points to sound record %2, which does not exist</translation>
    </message>
    <message>
        <source>Slot vacio sin sonido</source>
        <translation>Empty slot without sound</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>El slot %1 no tiene una muestra %2 (tiene %3)</source>
        <translation>Slot %1 has no sample %2 (it has %3)</translation>
    </message>
    <message>
        <source>El slot %1 ya tiene %2 muestras, el máximo</source>
        <translation>Slot %1 already has %2 samples, the most it can</translation>
    </message>
    <message>
        <source>El nivel ya tiene el máximo de entradas de sonido</source>
        <translation>The level already has the most sound records it can</translation>
    </message>
    <message>
        <source>El slot %1 está vacío: no tiene muestras que quitar</source>
        <translation>Slot %1 is empty: it has no samples to remove</translation>
    </message>
    <message>
        <source>El slot %1 no tiene muestras que quitar</source>
        <translation>Slot %1 has no samples to remove</translation>
    </message>
    <message>
        <source>El slot %1 no tiene muestra %2 (las suyas van de la 0 a la %3)</source>
        <translation>Slot %1 has no sample %2 (its own go from 0 to %3)</translation>
    </message>
    <message>
        <source>No se puede quitar la única muestra del slot %1: un slot con sonido tiene al menos una muestra</source>
        <translation>The only sample of slot %1 cannot be removed: a slot with sound has at least one sample</translation>
    </message>
    <message>
        <source>Los niveles %1 no guardan registros de muestras TR4</source>
        <translation>%1 levels keep no TR4 sample records</translation>
    </message>
    <message>
        <source>La muestra es demasiado grande para escribirla de una vez</source>
        <translation>The sample is too large to write in one go</translation>
    </message>
    <message>
        <source>Los sonidos de este nivel están en %1, que no se puede escribir: %2</source>
        <translation>The sounds of this level are in %1, which cannot be written: %2</translation>
    </message>
    <message>
        <source>El archivo %1 pasaría de %2 bytes</source>
        <translation>The file %1 would pass %2 bytes</translation>
    </message>
    <message>
        <source>No se puede agregar a %1 una imagen que no es WAV: </source>
        <translation>An image that is not WAV cannot be added to %1: </translation>
    </message>
    <message>
        <source>no empieza por &quot;RIFF&quot; y &quot;WAVE&quot;</source>
        <translation>it does not begin with &quot;RIFF&quot; and &quot;WAVE&quot;</translation>
    </message>
    <message>
        <source>su cabecera RIFF dice %1 bytes y tiene %2</source>
        <translation>its RIFF header says %1 bytes and it has %2</translation>
    </message>
    <message>
        <source>El archivo %1 ya tiene el máximo de imágenes WAV</source>
        <translation>The file %1 already has the most WAV images it can hold</translation>
    </message>
    <message>
        <source>El archivo %1 cambió desde que se leyó y ya no empieza por las imágenes WAV que nombran los niveles: no se escribe en él (vuelve a abrir el nivel)</source>
        <translation>The file %1 changed since it was read and no longer begins with the WAV images the levels name: nothing is written to it (open the level again)</translation>
    </message>
</context>
<context>
    <name>transfer</name>
    <message>
        <source>%1 usa muestras que el nivel no tiene (de la %2 a la %3; el nivel tiene %4)</source>
        <translation>%1 uses samples the level does not have (%2 to %3; the level has %4)</translation>
    </message>
    <message>
        <source>El slot %1 no existe en el nivel de origen (sus slots van de 0 a %2)</source>
        <translation>Slot %1 does not exist in the source level (its slots go from 0 to %2)</translation>
    </message>
    <message>
        <source>El slot %1 no existe en el nivel de destino (sus slots van de 0 a %2)</source>
        <translation>Slot %1 does not exist in the target level (its slots go from 0 to %2)</translation>
    </message>
    <message>
        <source>Falta uno de los dos niveles</source>
        <translation>One of the two levels is missing</translation>
    </message>
    <message>
        <source>El nivel de origen es %1 y el de destino %2: solo se copian sonidos entre niveles de la misma versión, o entre TR4 y TR5</source>
        <translation>The source level is %1 and the target %2: sounds are copied only between levels of the same version, or between TR4 and TR5</translation>
    </message>
    <message>
        <source>El slot %1 del nivel de origen está vacío</source>
        <translation>Slot %1 of the source level is empty</translation>
    </message>
    <message>
        <source>El nivel de destino</source>
        <translation>The target level</translation>
    </message>
    <message>
        <source>Las muestras del nivel de origen no se pueden leer: %1</source>
        <translation>The samples of the source level cannot be read: %1</translation>
    </message>
    <message>
        <source>El slot %1 del nivel de origen</source>
        <translation>Slot %1 of the source level</translation>
    </message>
    <message>
        <source>la muestra %1 del slot %2 del nivel de origen</source>
        <translation>sample %1 of slot %2 of the source level</translation>
    </message>
    <message>
        <source>El slot %1 del nivel de destino</source>
        <translation>Slot %1 of the target level</translation>
    </message>
    <message>
        <source>No hay ningún nivel abierto</source>
        <translation>No level is open</translation>
    </message>
    <message>
        <source>El slot %1</source>
        <translation>Slot %1</translation>
    </message>
    <message>
        <source>No se puede exportar a %1: existe y no es una carpeta</source>
        <translation>Cannot export to %1: it exists and is not a folder</translation>
    </message>
    <message>
        <source>No se puede exportar a %1: la carpeta no está vacía y no tiene %2 (%3 no es de una exportación; elige una carpeta nueva o vacía)</source>
        <translation>Cannot export to %1: the folder is not empty and has no %2 (%3 is not from an export; choose a new or empty folder)</translation>
    </message>
    <message>
        <source>la ruta está vacía</source>
        <translation>the path is empty</translation>
    </message>
    <message>
        <source>la ruta tiene caracteres de control</source>
        <translation>the path has control characters</translation>
    </message>
    <message>
        <source>la ruta debe ser relativa a la carpeta, no absoluta</source>
        <translation>the path must be relative to the folder, not absolute</translation>
    </message>
    <message>
        <source>la ruta no puede salir de la carpeta (&quot;..&quot;)</source>
        <translation>the path may not leave the folder (&quot;..&quot;)</translation>
    </message>
    <message>
        <source>la ruta lleva fuera de la carpeta (por un enlace)</source>
        <translation>the path leads out of the folder (through a link)</translation>
    </message>
    <message>
        <source>Los niveles %1 no tienen byte de pitch: su volumen y su chance son de 16 bits</source>
        <translation>%1 levels have no pitch byte: their volume and chance are 16-bit</translation>
    </message>
    <message>
        <source>El valor de pitch debe estar entre 0 y 255</source>
        <translation>The value of pitch must lie from 0 to 255</translation>
    </message>
    <message>
        <source>la carpeta describe un nivel %1 y este nivel es %2</source>
        <translation>the folder describes a %1 level and this level is %2</translation>
    </message>
    <message>
        <source>el slot %1 no existe en este nivel (0 a %2)</source>
        <translation>slot %1 does not exist in this level (0 to %2)</translation>
    </message>
    <message>
        <source>el slot %1 ya figura antes en la lista</source>
        <translation>slot %1 is already listed earlier</translation>
    </message>
    <message>
        <source>un slot con sonido tiene al menos una muestra: &quot;files&quot; no puede estar vacío (sin &quot;files&quot;, las muestras del slot quedan como están)</source>
        <translation>a slot with sound has at least one sample: &quot;files&quot; cannot be empty (without &quot;files&quot;, the slot&apos;s samples stay as they are)</translation>
    </message>
    <message>
        <source>un slot tiene como mucho %1 muestras</source>
        <translation>a slot has at most %1 samples</translation>
    </message>
    <message>
        <source>el slot %1 está vacío en el nivel, y %2</source>
        <translation>slot %1 is empty in the level, and %2</translation>
    </message>
    <message>
        <source>el slot %1 está vacío en el nivel: para darle sonido, nombra sus archivos en &quot;files&quot;</source>
        <translation>slot %1 is empty in the level: to give it sound, name its files in &quot;files&quot;</translation>
    </message>
    <message>
        <source>los slots %1 y %2 usan la misma entrada de sonido, y la carpeta les da detalles o archivos distintos</source>
        <translation>slots %1 and %2 use the same sound record, and the folder gives them different details or files</translation>
    </message>
    <message>
        <source>los archivos deben ser las muestras del slot tal como están: %1; aquí solo se pueden cambiar los detalles</source>
        <translation>the files must be the slot&apos;s samples as they are: %1; here only the details can change</translation>
    </message>
    <message>
        <source>las muestras de este slot se solapan con las de la entrada %1 del nivel: no se pueden agregar muestras detrás de ellas</source>
        <translation>the samples of this slot overlap those of record %1 of the level: no samples can be added behind them</translation>
    </message>
    <message>
        <source>la muestra %1 la comparten los slots %2 y %3, y sus archivos %4 y %5 son distintos: cambia solo uno o ponles el mismo archivo</source>
        <translation>sample %1 is shared by slots %2 and %3, and their files %4 and %5 differ: change only one, or give them the same file</translation>
    </message>
    <message>
        <source>el nivel ya tiene el máximo de entradas de sonido</source>
        <translation>the level already has the most sound records it can</translation>
    </message>
    <message>
        <source>un archivo</source>
        <translation>a file</translation>
    </message>
    <message>
        <source>una carpeta</source>
        <translation>a folder</translation>
    </message>
    <message>
        <source>un enlace simbólico</source>
        <translation>a symbolic link</translation>
    </message>
    <message>
        <source>una FIFO (tubería con nombre)</source>
        <translation>a FIFO (named pipe)</translation>
    </message>
    <message>
        <source>un dispositivo de caracteres</source>
        <translation>a character device</translation>
    </message>
    <message>
        <source>un dispositivo de bloques</source>
        <translation>a block device</translation>
    </message>
    <message>
        <source>un socket</source>
        <translation>a socket</translation>
    </message>
    <message>
        <source>otra cosa</source>
        <translation>something else</translation>
    </message>
    <message>
        <source>El slot %1 del nivel de destino es el destino de más de un slot: cada destino recibe uno solo</source>
        <translation>Slot %1 of the target level is the target of more than one slot: each target takes only one</translation>
    </message>
    <message>
        <source>Copia del slot %1 al slot %2: %3</source>
        <translation>Copy of slot %1 to slot %2: %3</translation>
    </message>
    <message>
        <source>No se puede exportar a %1: %2 es %3, y la exportación solo escribe dentro de la carpeta</source>
        <translation>Cannot export to %1: %2 is %3, and the export writes only inside the folder</translation>
    </message>
    <message>
        <source>No se puede exportar a %1: %2 es %3, y la exportación solo escribe carpetas y archivos normales</source>
        <translation>Cannot export to %1: %2 is %3, and the export writes only folders and regular files</translation>
    </message>
    <message>
        <source>el modo debe ser &quot;normal&quot;, &quot;wait&quot;, &quot;rewind&quot; o &quot;loop&quot;</source>
        <translation>the mode must be &quot;normal&quot;, &quot;wait&quot;, &quot;rewind&quot; or &quot;loop&quot;</translation>
    </message>
</context>
<context>
    <name>trformato</name>
    <message>
        <source>Error Reading File</source>
        <translation>Error Reading File</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>This level only contains Textures</source>
        <translation>This level only contains Textures</translation>
    </message>
    <message>
        <source>Wrong File</source>
        <translation>Wrong File</translation>
    </message>
    <message>
        <source>Este nivel guarda sus sonidos fuera del archivo y no se puede abrir</source>
        <translation>This level keeps its sounds outside the file and cannot be opened</translation>
    </message>
    <message>
        <source>El nivel en memoria no es coherente: un bloque de texturas es más corto que su tamaño</source>
        <translation>The level in memory is inconsistent: a texture chunk is shorter than its size</translation>
    </message>
    <message>
        <source>El nivel en memoria no es coherente: tiene menos muestras que NumSamples</source>
        <translation>The level in memory is inconsistent: it has fewer samples than NumSamples</translation>
    </message>
    <message>
        <source>El nivel en memoria no es coherente: una muestra es más corta que su tamaño</source>
        <translation>The level in memory is inconsistent: a sample is shorter than its size</translation>
    </message>
</context>
</TS>
