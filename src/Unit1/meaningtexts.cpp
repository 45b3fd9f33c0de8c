/*
 * Turns the core's playing modes and sound values into short texts and tooltips for the details
 * panel and the sound table. Every text goes through QCoreApplication::translate in the "Meaning"
 * context, so it follows whichever translator UseLanguage installed. Numbers with decimals go
 * through DecimalText and take the current language's decimal mark. ModeBitsToolTip is built from
 * ModeText and ModeToolTip, so changing a mode's name or tooltip changes the flag boxes' tooltip
 * too.
 */
#include "Unit1/meaningtexts.h"

#include <QCoreApplication>
#include <cmath>

#include "Unit1/language.h"

// Unused leaves the switch and reaches the shared "Sin uso" return below, which also serves any
// value of the enum not listed here.
QString ModeText(PlayMode mode) {
    switch (mode) {
        case PlayMode::Normal:
            return QCoreApplication::translate("Meaning", "Normal");
        case PlayMode::Wait:
            return QCoreApplication::translate("Meaning", "Esperar");
        case PlayMode::Rewind:
            return QCoreApplication::translate("Meaning", "Reiniciar");
        case PlayMode::Loop:
            return QCoreApplication::translate("Meaning", "Bucle");
        case PlayMode::Unused:
            break;
    }
    return QCoreApplication::translate("Meaning", "Sin uso");
}

QString ModeToolTip(PlayMode mode) {
    switch (mode) {
        case PlayMode::Normal:
            return QCoreApplication::translate("Meaning",
                                               "Cada vez suena de nuevo, junto al que ya suena");
        case PlayMode::Wait:
            return QCoreApplication::translate("Meaning", "No vuelve a sonar mientras suena");
        case PlayMode::Rewind:
            return QCoreApplication::translate("Meaning",
                                               "Si ya suena, vuelve a empezar desde el principio");
        case PlayMode::Loop:
            return QCoreApplication::translate(
                "Meaning", "Suena una y otra vez hasta que el juego lo detiene");
        case PlayMode::Unused:
            break;
    }
    return QCoreApplication::translate("Meaning", "El juego no lo toca nunca");
}

// The gain is a fraction of the engine's loudest: 0.498 becomes 49.8, shown as "49,8 %" in Spanish
// and "49.8 %" in English.
QString GameVolumeText(double gain) {
    return DecimalText(gain * 100, 1) + QStringLiteral(" %");
}

QString GameChanceText(const SoundLayout& layout, const TR2_SoundDetail& d) {
    // "siempre" is checked first, so a record that always plays never shows a percent.
    if (ChanceIsAlways(layout, d)) return QCoreApplication::translate("Meaning", "siempre");
    return QString::number(GameChancePercent(layout, d)) + QStringLiteral(" %");
}

QString RangeText(int blocks) {
    // Only exactly 1 takes the singular; 0 gives "0 bloques".
    return blocks == 1 ? QCoreApplication::translate("Meaning", "1 bloque")
                       : QCoreApplication::translate("Meaning", "%1 bloques").arg(blocks);
}

// The speed keeps two places: 1.5 becomes "×1,50".
QString SpeedText(double speed) {
    return QStringLiteral("×") + DecimalText(speed, 2);
}

QString ModeBitsToolTip(const SoundLayout& layout) {
    // QT_TRANSLATE_NOOP only marks the four names for the translation tools; they are translated
    // in the loop below. The index is the same two-bit value that indexes layout.Modes.
    const char* const pairs[] = {
        QT_TRANSLATE_NOOP("Meaning", "ninguno"), QT_TRANSLATE_NOOP("Meaning", "solo Loop Sound"),
        QT_TRANSLATE_NOOP("Meaning", "solo Radio"), QT_TRANSLATE_NOOP("Meaning", "los dos")};
    QString text = QCoreApplication::translate(
        "Meaning", "Loop Sound y Radio forman juntos el modo de reproducción:");
    // One line per value, 0 to 3, for example "ninguno: Normal (cada vez suena de nuevo, ...)"
    // when layout.Modes[0] is Normal.
    for (int bits = 0; bits < 4; ++bits)
        text += QLatin1Char('\n') + QCoreApplication::translate("Meaning", pairs[bits]) +
                QStringLiteral(": ") + ModeText(layout.Modes[bits]) + QStringLiteral(" (") +
                ModeToolTip(layout.Modes[bits]).toLower() + QLatin1Char(')');
    return text;
}

// VolumeDrop is a fraction shown with one decimal: 0.25 gives "25,0 %".
QString RandomVolumeToolTip(const SoundLayout& layout) {
    return QCoreApplication::translate(
               "Meaning",
               "Volumen aleatorio: cada vez suena hasta un %1 del máximo del motor más bajo")
        .arg(DecimalText(layout.VolumeDrop * 100, 1) + QStringLiteral(" %"));
}

// PitchSpread is rounded to a whole percent: 0.1 gives "±10 %", and 0.125 gives "±13 %".
QString RandomPitchToolTip(const SoundLayout& layout) {
    return QCoreApplication::translate("Meaning",
                                       "Tono aleatorio: cada vez la velocidad varía hasta un ±%1")
        .arg(QString::number(std::lround(layout.PitchSpread * 100)) + QStringLiteral(" %"));
}

QString NoPanningToolTip() {
    return QCoreApplication::translate("Meaning",
                                       "Sin paneo: se oye en el centro, venga de donde venga");
}
