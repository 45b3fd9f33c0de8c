// The window's commands that move sounds between the open level, another level and a
// folder: "Copiar sonidos de otro nivel...", "Exportar sonidos..." and "Importar sonidos...".
// The work is the core's (transfer/transfer.h), as on the command line; here the window
// asks and shows, and every change to the level is one step of undo.
#include <QCoreApplication>
#include <QListWidget>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "Unit1/Unit1.h"
#include "Unit1/copydialog.h"
#include "audio/wavformat.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/soundnames.h"

namespace {

// A text marked with QT_TRANSLATE_NOOP("TForm1", ...), in the window's language.
QString Translated(const char* text) {
    // The context "TForm1" is the one TForm1::tr uses, so texts marked with QT_TRANSLATE_NOOP
    // under it find their translations.
    return QCoreApplication::translate("TForm1", text);
}

// A text of the window as the platform's boxes and the core take it.
std::string S(const QString& text) {
    // toStdString gives UTF-8.
    return text.toStdString();
}

// The text is read as UTF-8.
QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

std::string FileNameOnly(const std::string& name) {
    // Example: "C:/levels/a.tr2" gives "a.tr2".
    return std::filesystem::path(name).filename().string();
}

// "1 sonido", "3 sonidos": one and many are translated texts with %1 for the number.
QString Plural(std::size_t n, const char* one, const char* many) {
    // Example: n = 3 takes the many text and puts 3 in place of %1.
    return Translated(n == 1 ? one : many).arg(n);
}

// One line of the copy's summary.
QString CopyLine(int from, int to, const CopyResult& r) {
    // Example: slot 5 copied to slot 12 as new record 40, with 2 samples, gives "Slot 5 -> slot
    // 12: registro nuevo 40, 2 muestras agregadas".
    QString line = TForm1::tr("Slot %1 -> slot %2: ").arg(from).arg(to);
    line += r.NewRecord ? TForm1::tr("registro nuevo %1").arg(r.Entry)
                        : TForm1::tr("registro %1 reemplazado").arg(r.Entry);
    line += QStringLiteral(", ") + Plural(r.SampleCount,
                                          QT_TRANSLATE_NOOP("TForm1", "%1 muestra agregada"),
                                          QT_TRANSLATE_NOOP("TForm1", "%1 muestras agregadas"));
    // Removed and kept counts are added only when non-zero.
    if (r.Removed)
        line += QStringLiteral(", ") +
                Plural(r.Removed, QT_TRANSLATE_NOOP("TForm1", "%1 muestra antigua quitada"),
                       QT_TRANSLATE_NOOP("TForm1", "%1 muestras antiguas quitadas"));
    if (r.Kept)
        line += QStringLiteral(", ") +
                Plural(r.Kept,
                       QT_TRANSLATE_NOOP("TForm1",
                                         "%1 muestra antigua conservada (la usan otros "
                                         "registros)"),
                       QT_TRANSLATE_NOOP("TForm1",
                                         "%1 muestras antiguas conservadas (las usan otros "
                                         "registros)"));
    // The slots that keep the old record are written as ranges by NumberRanges; the text is
    // singular or plural by how many slots there are.
    if (!r.KeptBy.empty())
        line += (r.KeptBy.size() == 1
                     ? TForm1::tr("; el slot %1 conserva el registro %2 como estaba")
                     : TForm1::tr("; los slots %1 conservan el registro %2 como estaba"))
                    .arg(Utf8(NumberRanges(r.KeptBy)))
                    .arg(r.OldEntry);
    return line;
}

// The format of a slot's first sample, for the copy dialog; or why it cannot be read.
QString FirstSampleFormat(const SampleStore& store, const TR2_SoundDetail& d) {
    // A store that cannot be read puts its reason in the format column instead.
    if (!store.Readable()) return QString::fromUtf8(store.WhyNotReadable());
    // A negative sample index, or one past the store's end, is reported rather than read.
    if (d.Sample < 0 || std::uint64_t(d.Sample) >= store.Count())
        return TForm1::tr("la muestra %1 no existe").arg(d.Sample);
    try {
        // Only the slot's first sample, d.Sample, is inspected.
        const audio::WavInfo info = audio::InspectWav(store.Read(std::size_t(d.Sample)));
        if (!info.Audio) return TForm1::tr("no es audio (%1)").arg(Utf8(info.Reason));
        return QString::fromUtf8(audio::DescribeFormat(info.Format));
    } catch (const std::exception& e) {
        // A read or inspect failure becomes the cell's text, and the dialog still opens.
        return QString::fromUtf8(e.what());
    }
}

}  // namespace

bool TForm1::ReadOtherLevel(const std::string& file, TR2_Nivel& level, TMainSfx& sfx) {
    try {
        const platform::MessagePrefix naming(
            tr("No se pudo abrir \"%1\": ").arg(QString::fromStdString(file)).toStdString());
        LoadLevelWithSfx(level, sfx, file);
    } catch (const std::exception& e) {
        // Any failure is rethrown as Exception, with the file's name in front of the reason.
        throw Exception(S(TForm1::tr("No se pudo abrir \"%1\"").arg(Utf8(file))) + ": " + e.what());
    }
    return level.FormatKind != 0;  // a refused file has been said why
}

std::vector<std::string> TForm1::NamesOfLayout(const TR2_Nivel& level) {
    // One entry for each slot number from 0 to SoundNamesHighest, so a name can be looked up by
    // slot.
    std::vector<std::string> names(std::size_t(SoundNamesHighest) + 1);
    try {
        LoadSoundNames(names, SoundNamesHighest, ExecutablePath(), SoundLayoutOf(level).NamesFile);
    } catch (const std::exception&) {
        // The size is kept, so lookups by slot still work and give empty names.
        names.assign(names.size(), std::string());  // lists show numbers alone
    }
    // Names come in CP1252 and are converted for the Qt side.
    for (std::string& n : names) n = Cp1252ToUtf8(n);
    return names;
}

std::vector<std::string> TForm1::SlotNamesUtf8() const {
    std::vector<std::string> names;
    names.reserve(SoundNames.size());
    for (const std::string& n : SoundNames) names.push_back(Cp1252ToUtf8(n));
    return names;
}

WavRule TForm1::AskingWavRule(const std::string& caption) {
    enum class Answer { None, Convert, AsIs };
    // The answer and the level's format are held in shared_ptrs, so every call of the returned
    // rule, and every copy of it, sees them. One answer given for one file holds for the rest of
    // the command.
    auto answer = std::make_shared<Answer>(Answer::None);
    auto format = std::make_shared<std::optional<audio::WavFormat>>();
    return [this, caption, answer, format](Block image, const std::string& what) -> Block {
        // The format of the level's own samples, worked out once, when a file first needs
        // a look (the core asks before it changes the level).
        if (!*format)
            *format = audio::LevelSampleFormat(*SamplesOf(std::as_const(Level), &LevelSfx),
                                               Level.FormatKind);
        const audio::WavFormat& level = **format;
        // Once "as is" has been chosen, later files skip every check.
        if (*answer == Answer::AsIs) return image;
        const audio::WavDecision d = audio::DecideWav(image.span(), level);
        // A file already in the level's format passes unchanged.
        if (d.Fit == audio::WavFit::Fits) return image;
        const QString all = TForm1::tr(" (la respuesta vale para todas las que no lo sean)");
        if (d.Fit == audio::WavFit::NotAudio) {
            // After "convert" has been chosen, a file that is not audio cannot follow that answer,
            // so the command stops with an error.
            if (*answer == Answer::Convert)
                throw Exception(
                    S(TForm1::tr("%1 no es un archivo WAV que se pueda reproducir (%2) ni se puede "
                                 "convertir")
                          .arg(Utf8(what), Utf8(d.File.Reason))));
            // No is the default button. Any answer but Yes throws CommandCancelled, which the
            // commands catch to return.
            if (MessageBoxA(S(TForm1::tr("%1 no es un archivo WAV que se pueda reproducir (%2). "
                                         "¿Agregarlo igualmente?")
                                  .arg(Utf8(what), Utf8(d.File.Reason)) +
                              all),
                            caption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
                throw CommandCancelled();
            *answer = Answer::AsIs;
            return image;
        }
        const QString fileFormat = Utf8(audio::DescribeFormat(d.File.Format));
        const QString levelFormat = Utf8(audio::DescribeFormat(level));
        // The question is asked only while nothing has been answered; after Convert, the code goes
        // straight to the conversion.
        if (*answer == Answer::None) {
            if (!audio::CanConvertTo(level)) {
                if (MessageBoxA(
                        S(TForm1::tr("%1 es %2; las muestras de este nivel son %3, un formato al "
                                     "que no se puede convertir. ¿Agregarlo sin convertir?")
                              .arg(Utf8(what), fileFormat, levelFormat) +
                          all),
                        caption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
                    throw CommandCancelled();
                *answer = Answer::AsIs;
                return image;
            }
            // Yes converts, No adds the file as is, and Cancel or closing the box stops the
            // command.
            const int a = MessageBoxA(
                S(TForm1::tr("%1 es %2; las muestras de este nivel son %3. ¿Convertirlo?")
                      .arg(Utf8(what), fileFormat, levelFormat) +
                  all),
                caption, MB_YESNOCANCEL);
            if (a == IDNO) {
                *answer = Answer::AsIs;
                return image;
            }
            if (a != IDYES) throw CommandCancelled();
            *answer = Answer::Convert;
        }
        try {
            // The converted bytes are copied into the Block that is returned.
            const std::vector<std::uint8_t> converted = audio::ConvertWav(image.span(), level);
            return Block(converted.data(), converted.size());
        } catch (const std::exception& e) {
            // A failed conversion is an error carrying the file's name, not a cancel.
            throw Exception(S(TForm1::tr("No se pudo convertir %1").arg(Utf8(what))) + ": " +
                            e.what());
        }
    };
}

void TForm1::Copiar1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA(S(TForm1::tr("No hay ningún nivel abierto.")), "Quenvar",
                    MB_ICONWARNING | MB_OK);
        return;
    }
    SourceDialog.Title = S(TForm1::tr("Copiar sonidos de otro nivel"));
    SourceDialog.Filter = LevelFileFilter();
    // A cancelled dialog or an empty name stops the command before anything is read.
    if (!ExecuteDialog(SourceDialog, "Copiar") || SourceDialog.FileName.empty()) return;
    const std::string file = SourceDialog.FileName;
    TR2_Nivel src;
    TMainSfx srcSfx;
    // On false the file was refused, and the reason has been shown already.
    if (!ReadOtherLevel(file, src, srcSfx)) return;
    const std::vector<std::string> names = NamesOfLayout(src);
    std::vector<CopySourceSlot> rows;
    // The source level's samples, used for the format column of each row.
    const auto store = SamplesOf(std::as_const(src), &srcSfx);
    const std::size_t count =
        std::min(src.SoundMap.size(), static_cast<std::size_t>(SlotsInFile(src)));
    for (std::size_t s = 0; s < count; ++s) {
        const TR2_SoundDetail* d = nullptr;
        try {
            // SlotEntry can throw for a map value that names no record; that slot is skipped.
            d = SlotEntry(src, std::int32_t(s));
        } catch (const std::exception&) {
            continue;  // a map value that names no record: nothing to copy
        }
        // A null entry is an empty slot, so it is not offered.
        if (d == nullptr) continue;
        CopySourceSlot row;
        row.Slot = int(s);
        // Slots beyond the names list keep an empty name.
        if (s < names.size()) row.Name = QString::fromStdString(names[s]);
        row.Samples = SampleCount(*d);
        row.Format = FirstSampleFormat(*store, *d);
        rows.push_back(row);
    }
    if (rows.empty()) {
        MessageBoxA(
            S(TForm1::tr("%1 no tiene ningún slot con sonido.").arg(Utf8(FileNameOnly(file)))),
            "Quenvar", MB_ICONWARNING | MB_OK);
        return;
    }
    // The number of target slots the dialog may offer in the open level, limited the same way as
    // the source.
    const int targets = int(std::min(Level.SoundMap.size(), std::size_t(SlotsInFile(Level))));
    TCopySoundsDialog dialog(QString::fromStdString(FileNameOnly(file)), rows, targets, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Each pair is a source slot and its target slot.
    const std::vector<std::pair<int, int>> chosen = dialog.Chosen();
    if (chosen.empty()) return;

    // One rule serves the whole copy, so one answer about formats covers every file copied.
    const WavRule rule = AskingWavRule(S(TForm1::tr("Copiar sonidos")));
    std::vector<CopyResult> results;
    try {
        const QString source = Utf8(FileNameOnly(file));
        const std::size_t n = chosen.size();
        ChangeLevel(
            [n, source] {
                // The label for the undo step: the count and the source file.
                return (n == 1 ? TForm1::tr("copiar %1 sonido de %2")
                               : TForm1::tr("copiar %1 sonidos de %2"))
                    .arg(n)
                    .arg(source);
            },
            [&](TR2_Nivel& level) {
                // Cleared at the start of the change, so that results[i] pairs with chosen[i] when
                // the summary is written.
                results.clear();
                for (const auto& [from, to] : chosen)
                    results.push_back(CopySlot(src, from, level, to, rule, &srcSfx, &LevelSfx));
            },
            chosen.size() == 1 ? chosen.front().second : -1);
    } catch (const CommandCancelled&) {
        return;  // the level is as it was
    }
    // With one pair the target slot is shown; otherwise the list's current item stays.
    ShowLevelChanged(chosen.size() == 1 ? chosen.front().second : ListBox2->ItemIndex());
    QString summary = (chosen.size() == 1 ? TForm1::tr("Se copió %1 sonido de %2:")
                                          : TForm1::tr("Se copiaron %1 sonidos de %2:"))
                          .arg(chosen.size())
                          .arg(Utf8(FileNameOnly(file)));
    // results and chosen are walked in parallel, one line for each pair.
    for (std::size_t i = 0; i < results.size(); ++i)
        summary += QLatin1Char('\n') + CopyLine(chosen[i].first, chosen[i].second, results[i]);
    MessageBoxA(S(summary), S(TForm1::tr("Copiar sonidos")), MB_OK);
}

void TForm1::Exportar1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA(S(TForm1::tr("No hay ningún nivel abierto.")), "Quenvar",
                    MB_ICONWARNING | MB_OK);
        return;
    }
    FolderDialog.Title = S(TForm1::tr("Exportar sonidos a la carpeta"));
    // Filter and name are cleared, so the folder dialog does not start from an earlier command's
    // values.
    FolderDialog.Filter.clear();
    FolderDialog.FileName.clear();
    if (!ExecuteDialog(FolderDialog, "Exportar", FileDialogMode::Folder) ||
        FolderDialog.FileName.empty())
        return;
    const std::string dir = FolderDialog.FileName;
    ExportResult r;
    try {
        // The slot names are passed as UTF-8, the form SlotNamesUtf8 gives.
        r = ExportSounds(Level, SlotNamesUtf8(), dir, &LevelSfx);
    } catch (const std::exception& e) {
        // Rethrown with the folder's name in front of the reason.
        throw Exception(S(TForm1::tr("No se pudo exportar a \"%1\"").arg(Utf8(dir))) + ": " +
                        e.what());
    }
    // Example: 10 slots and 14 files give "10 slots" and "14 archivos WAV" in the sentence.
    QString text = TForm1::tr("Se exportaron %1 con sonido y %2 a %3")
                       .arg(Plural(r.Slots, QT_TRANSLATE_NOOP("TForm1", "%1 slot"),
                                   QT_TRANSLATE_NOOP("TForm1", "%1 slots")),
                            Plural(r.Files, QT_TRANSLATE_NOOP("TForm1", "%1 archivo WAV"),
                                   QT_TRANSLATE_NOOP("TForm1", "%1 archivos WAV")),
                            Utf8(dir));
    // The note about shared samples is added only when some exported file is shared.
    if (r.SharedFiles)
        text +=
            (r.SharedFiles == 1
                 ? TForm1::tr(" (%1 es una muestra que otros slots comparten; véase \"shared\")")
                 : TForm1::tr(" (%1 son muestras que otros slots comparten; véase \"shared\")"))
                .arg(r.SharedFiles);
    MessageBoxA(S(text + TForm1::tr("; se escribió sounds.json.")),
                S(TForm1::tr("Exportar sonidos")), MB_OK);
}

void TForm1::Importar1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA(S(TForm1::tr("No hay ningún nivel abierto.")), "Quenvar",
                    MB_ICONWARNING | MB_OK);
        return;
    }
    FolderDialog.Title = S(TForm1::tr("Importar sonidos de la carpeta"));
    FolderDialog.Filter.clear();
    FolderDialog.FileName.clear();
    if (!ExecuteDialog(FolderDialog, "Importar", FileDialogMode::Folder) ||
        FolderDialog.FileName.empty())
        return;
    const std::string dir = FolderDialog.FileName;
    const WavRule rule = AskingWavRule(S(TForm1::tr("Importar sonidos")));
    // A file an earlier import converted is known for the sample it became.
    auto format = std::make_shared<std::optional<audio::WavFormat>>();
    // Unlike the rule, this callback never asks: it gives a converted copy or nothing.
    const WavConversion conversion = [this, format](const Block& file) -> std::optional<Block> {
        if (!*format)
            *format = audio::LevelSampleFormat(*SamplesOf(std::as_const(Level), &LevelSfx),
                                               Level.FormatKind);
        // A file that fits, or is not audio, gets nothing; so does any file when the level's
        // format cannot be converted to.
        if (audio::DecideWav(file.span(), **format).Fit != audio::WavFit::Differs ||
            !audio::CanConvertTo(**format))
            return std::nullopt;
        try {
            const std::vector<std::uint8_t> converted = audio::ConvertWav(file.span(), **format);
            return Block(converted.data(), converted.size());
        } catch (const std::exception&) {
            // A failed conversion gives nothing here instead of an error.
            return std::nullopt;
        }
    };
    ImportResult r;
    try {
        const QString folder = Utf8(FileNameOnly(dir));
        // The import runs inside one ChangeLevel call, with the folder's name in the step's label.
        ChangeLevel(
            [folder] { return TForm1::tr("importar sonidos de %1").arg(folder); },
            [&](TR2_Nivel& level) { r = ImportSounds(level, dir, rule, &LevelSfx, conversion); });
    } catch (const CommandCancelled&) {
        return;
    }
    // The list's current slot stays shown after the import.
    ShowLevelChanged(ListBox2->ItemIndex());
    // Changed and unchanged counts, each singular or plural by its own number.
    QString text = Plural(r.Changed.size(), QT_TRANSLATE_NOOP("TForm1", "%1 slot cambiado"),
                          QT_TRANSLATE_NOOP("TForm1", "%1 slots cambiados")) +
                   QStringLiteral(", ") +
                   Plural(r.Unchanged.size(), QT_TRANSLATE_NOOP("TForm1", "%1 slot sin cambios"),
                          QT_TRANSLATE_NOOP("TForm1", "%1 slots sin cambios"));
    if (!r.Changed.empty()) {
        std::vector<std::int32_t> changed;
        // The changed slots' numbers are collected so NumberRanges can write them as ranges.
        for (const SlotImport& s : r.Changed) changed.push_back(s.Slot);
        text += QLatin1Char('\n') + TForm1::tr("Cambiaron: %1").arg(Utf8(NumberRanges(changed)));
    }
    // The line about slots missing from sounds.json is added only when there are such slots.
    if (!r.NotListed.empty())
        text += QLatin1Char('\n') + TForm1::tr("No están en sounds.json y quedan como estaban: %1")
                                        .arg(Utf8(NumberRanges(r.NotListed)));
    MessageBoxA(S(text), S(TForm1::tr("Importar sonidos")), MB_OK);
}
