// How the window says what the game makes of a sound record: the names of the playing
// modes, the loudness, chance, range and speed as short texts, and the tooltips that
// explain the classic panel's flag boxes by what they do. The details panel and the sound
// table both show them; the meanings themselves come from the core's table.
#pragma once

#include <QString>

#include "tr_sonidos/soundmeaning.h"

// "Normal", "Esperar", "Reiniciar", "Bucle"; "Sin uso" for TR1's fourth value.
QString ModeText(PlayMode mode);
// What the mode does when the sound is triggered again while it plays.
QString ModeToolTip(PlayMode mode);
// The loudness in the game, in percent of the engine's loudest: "49,8 %".
QString GameVolumeText(double gain);
// "siempre" when the record plays on every trigger, else its chance: "39 %".
QString GameChanceText(const SoundLayout& layout, const TR2_SoundDetail& d);
// "10 bloques", "1 bloque".
QString RangeText(int blocks);
// The pitch byte as a speed: "×1,50".
QString SpeedText(double speed);
// The tooltips of the flag boxes "Loop Sound" and "Radio" (the two bits of the playing
// mode, with what each pair means in the layout), "Variable" (random volume) and "Pitch"
// (random pitch), and of the no panning flag.
QString ModeBitsToolTip(const SoundLayout& layout);
QString RandomVolumeToolTip(const SoundLayout& layout);
QString RandomPitchToolTip(const SoundLayout& layout);
QString NoPanningToolTip();
