// The window's commands that move sounds between the open level, another level and a
// folder: "Copiar sonidos de otro nivel...", "Exportar sonidos..." and "Importar sonidos...".
// The work is the core's (transfer/transfer.h), as on the command line; here the window
// asks and shows, and every change to the level is one step of undo.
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

std::string FileNameOnly(const std::string& name) {
    return std::filesystem::path(name).filename().string();
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One line of the copy's summary.
std::string CopyLine(int from, int to, const CopyResult& r) {
    std::string line = "Slot " + std::to_string(from) + " -> slot " + std::to_string(to) + ": ";
    if (r.DetailsOnly) {
        line +=
            "se copiaron los detalles (volumen, chance, radio, pitch, flags); sus muestras "
            "siguen siendo las de MAIN.SFX";
    } else {
        line += r.NewRecord ? "registro nuevo " + std::to_string(r.Entry)
                            : "registro " + std::to_string(r.Entry) + " reemplazado";
        line += ", " + Plural(r.SampleCount, "muestra agregada", "muestras agregadas");
        if (r.Removed)
            line +=
                ", " + Plural(r.Removed, "muestra antigua quitada", "muestras antiguas quitadas");
        if (r.Kept)
            line += ", " + Plural(r.Kept, "muestra antigua conservada (la usan otros registros)",
                                  "muestras antiguas conservadas (las usan otros registros)");
    }
    if (!r.KeptBy.empty())
        line += "; " + std::string(r.KeptBy.size() == 1 ? "el slot " : "los slots ") +
                NumberRanges(r.KeptBy) + (r.KeptBy.size() == 1 ? " conserva" : " conservan") +
                " el registro " + std::to_string(r.OldEntry) + " como estaba";
    return line;
}

// The format of a slot's first sample, for the copy dialog; or why it cannot be read.
QString FirstSampleFormat(const SampleStore& store, const TR2_SoundDetail& d) {
    if (!store.Readable()) return QString::fromUtf8(store.WhyNotReadable());
    if (d.Sample < 0 || std::uint64_t(d.Sample) >= store.Count())
        return QStringLiteral("la muestra ") + QString::number(d.Sample) +
               QStringLiteral(" no existe");
    try {
        const audio::WavInfo info = audio::InspectWav(store.Read(std::size_t(d.Sample)));
        if (!info.Audio)
            return QStringLiteral("no es audio (") + QString::fromUtf8(info.Reason) + ')';
        return QString::fromUtf8(audio::DescribeFormat(info.Format));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace

bool TForm1::ReadOtherLevel(const std::string& file, TR2_Nivel& level, TMainSfx& sfx) {
    try {
        LoadLevelWithSfx(level, sfx, file);
    } catch (const std::exception& e) {
        throw Exception("No se pudo abrir \"" + file + "\": " + e.what());
    }
    return level.FormatKind != 0;  // a refused file has been said why
}

std::vector<std::string> TForm1::NamesOfLayout(const TR2_Nivel& level) {
    std::vector<std::string> names(std::size_t(SoundNamesHighest) + 1);
    try {
        LoadSoundNames(names, SoundNamesHighest, ExecutablePath(), SoundLayoutOf(level).NamesFile);
    } catch (const std::exception&) {
        names.assign(names.size(), std::string());  // lists show numbers alone
    }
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
    auto answer = std::make_shared<Answer>(Answer::None);
    auto format = std::make_shared<std::optional<audio::WavFormat>>();
    return [this, caption, answer, format](Block image, const std::string& what) -> Block {
        // The format of the level's own samples, worked out once, when a file first needs
        // a look (the core asks before it changes the level).
        if (!*format)
            *format = audio::LevelSampleFormat(*SamplesOf(std::as_const(Level)), Level.FormatKind);
        const audio::WavFormat& level = **format;
        if (*answer == Answer::AsIs) return image;
        const audio::WavDecision d = audio::DecideWav(image.span(), level);
        if (d.Fit == audio::WavFit::Fits) return image;
        const std::string all = " (la respuesta vale para todas las que no lo sean)";
        if (d.Fit == audio::WavFit::NotAudio) {
            if (*answer == Answer::Convert)
                throw Exception(what + " no es un archivo WAV que se pueda reproducir (" +
                                d.File.Reason + ") ni se puede convertir");
            if (MessageBoxA(what + " no es un archivo WAV que se pueda reproducir (" +
                                d.File.Reason + "). ¿Agregarlo igualmente?" + all,
                            caption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
                throw CommandCancelled();
            *answer = Answer::AsIs;
            return image;
        }
        const std::string formats = what + " es " + audio::DescribeFormat(d.File.Format) +
                                    "; las muestras de este nivel son " +
                                    audio::DescribeFormat(level);
        if (*answer == Answer::None) {
            if (!audio::CanConvertTo(level)) {
                if (MessageBoxA(formats +
                                    ", un formato al que no se puede convertir. "
                                    "¿Agregarlo sin convertir?" +
                                    all,
                                caption, MB_YESNO | MB_DEFBUTTON2) != IDYES)
                    throw CommandCancelled();
                *answer = Answer::AsIs;
                return image;
            }
            const int a = MessageBoxA(formats + ". ¿Convertirlo?" + all, caption, MB_YESNOCANCEL);
            if (a == IDNO) {
                *answer = Answer::AsIs;
                return image;
            }
            if (a != IDYES) throw CommandCancelled();
            *answer = Answer::Convert;
        }
        try {
            const std::vector<std::uint8_t> converted = audio::ConvertWav(image.span(), level);
            return Block(converted.data(), converted.size());
        } catch (const std::exception& e) {
            throw Exception("No se pudo convertir " + what + ": " + e.what());
        }
    };
}

void TForm1::Copiar1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA("No hay ningún nivel abierto.", "Quenvar", MB_ICONWARNING | MB_OK);
        return;
    }
    SourceDialog.Title = "Copiar sonidos de otro nivel";
    SourceDialog.Filter = LevelFileFilter;
    if (!ExecuteDialog(SourceDialog, "Copiar") || SourceDialog.FileName.empty()) return;
    const std::string file = SourceDialog.FileName;
    TR2_Nivel src;
    TMainSfx srcSfx;
    if (!ReadOtherLevel(file, src, srcSfx)) return;
    const std::vector<std::string> names = NamesOfLayout(src);
    std::vector<CopySourceSlot> rows;
    const auto store = SamplesOf(std::as_const(src), &srcSfx);
    const std::size_t count =
        std::min(src.SoundMap.size(), static_cast<std::size_t>(SlotsInFile(src)));
    for (std::size_t s = 0; s < count; ++s) {
        const TR2_SoundDetail* d = nullptr;
        try {
            d = SlotEntry(src, std::int32_t(s));
        } catch (const std::exception&) {
            continue;  // a map value that names no record: nothing to copy
        }
        if (d == nullptr) continue;
        CopySourceSlot row;
        row.Slot = int(s);
        if (s < names.size()) row.Name = QString::fromStdString(names[s]);
        row.Samples = SampleCount(*d);
        row.Format = FirstSampleFormat(*store, *d);
        rows.push_back(row);
    }
    if (rows.empty()) {
        MessageBoxA(FileNameOnly(file) + " no tiene ningún slot con sonido.", "Quenvar",
                    MB_ICONWARNING | MB_OK);
        return;
    }
    const int targets = int(std::min(Level.SoundMap.size(), std::size_t(SlotsInFile(Level))));
    TCopySoundsDialog dialog(QString::fromStdString(FileNameOnly(file)), rows, targets, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::vector<std::pair<int, int>> chosen = dialog.Chosen();
    if (chosen.empty()) return;

    const WavRule rule = AskingWavRule("Copiar sonidos");
    std::vector<CopyResult> results;
    try {
        ChangeLevel(
            QStringLiteral("copiar ") + QString::number(chosen.size()) +
                (chosen.size() == 1 ? QStringLiteral(" sonido de ")
                                    : QStringLiteral(" sonidos de ")) +
                QString::fromStdString(FileNameOnly(file)),
            [&](TR2_Nivel& level) {
                results.clear();
                for (const auto& [from, to] : chosen)
                    results.push_back(CopySlot(src, from, level, to, rule));
            },
            chosen.size() == 1 ? chosen.front().second : -1);
    } catch (const CommandCancelled&) {
        return;  // the level is as it was
    }
    ShowLevelChanged(chosen.size() == 1 ? chosen.front().second : ListBox2->ItemIndex());
    std::string summary = "Se copiaron " + Plural(chosen.size(), "sonido", "sonidos") + " de " +
                          FileNameOnly(file) + ":";
    for (std::size_t i = 0; i < results.size(); ++i)
        summary += "\n" + CopyLine(chosen[i].first, chosen[i].second, results[i]);
    MessageBoxA(summary, "Copiar sonidos", MB_OK);
}

void TForm1::Exportar1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA("No hay ningún nivel abierto.", "Quenvar", MB_ICONWARNING | MB_OK);
        return;
    }
    FolderDialog.Title = "Exportar sonidos a la carpeta";
    FolderDialog.Filter.clear();
    FolderDialog.FileName.clear();
    if (!ExecuteDialog(FolderDialog, "Exportar", FileDialogMode::Folder) ||
        FolderDialog.FileName.empty())
        return;
    const std::string dir = FolderDialog.FileName;
    ExportResult r;
    try {
        r = ExportSounds(Level, SlotNamesUtf8(), dir, &LevelSfx);
    } catch (const std::exception& e) {
        throw Exception("No se pudo exportar a \"" + dir + "\": " + e.what());
    }
    std::string text = "Se exportaron " + Plural(r.Slots, "slot", "slots") + " con sonido y " +
                       Plural(r.Files, "archivo WAV", "archivos WAV") + " a " + dir;
    if (r.SharedFiles)
        text += " (" + Plural(r.SharedFiles, "es una muestra", "son muestras") +
                " que otros slots comparten; véase \"shared\")";
    MessageBoxA(text + "; se escribió sounds.json.", "Exportar sonidos", MB_OK);
}

void TForm1::Importar1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA("No hay ningún nivel abierto.", "Quenvar", MB_ICONWARNING | MB_OK);
        return;
    }
    FolderDialog.Title = "Importar sonidos de la carpeta";
    FolderDialog.Filter.clear();
    FolderDialog.FileName.clear();
    if (!ExecuteDialog(FolderDialog, "Importar", FileDialogMode::Folder) ||
        FolderDialog.FileName.empty())
        return;
    const std::string dir = FolderDialog.FileName;
    const WavRule rule = AskingWavRule("Importar sonidos");
    // A file an earlier import converted is known for the sample it became.
    auto format = std::make_shared<std::optional<audio::WavFormat>>();
    const WavConversion conversion = [this, format](const Block& file) -> std::optional<Block> {
        if (!*format)
            *format = audio::LevelSampleFormat(*SamplesOf(std::as_const(Level)), Level.FormatKind);
        if (audio::DecideWav(file.span(), **format).Fit != audio::WavFit::Differs ||
            !audio::CanConvertTo(**format))
            return std::nullopt;
        try {
            const std::vector<std::uint8_t> converted = audio::ConvertWav(file.span(), **format);
            return Block(converted.data(), converted.size());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    ImportResult r;
    try {
        ChangeLevel(
            QStringLiteral("importar sonidos de ") + QString::fromStdString(FileNameOnly(dir)),
            [&](TR2_Nivel& level) { r = ImportSounds(level, dir, rule, &LevelSfx, conversion); });
    } catch (const CommandCancelled&) {
        return;
    }
    ShowLevelChanged(ListBox2->ItemIndex());
    std::string text = Plural(r.Changed.size(), "slot cambiado", "slots cambiados") + ", " +
                       Plural(r.Unchanged.size(), "slot sin cambios", "slots sin cambios");
    if (!r.Changed.empty()) {
        std::vector<std::int32_t> changed;
        for (const SlotImport& s : r.Changed) changed.push_back(s.Slot);
        text += "\nCambiaron: " + NumberRanges(changed);
    }
    if (!r.NotListed.empty())
        text += "\nNo están en sounds.json y quedan como estaban: " + NumberRanges(r.NotListed);
    MessageBoxA(text, "Importar sonidos", MB_OK);
}
