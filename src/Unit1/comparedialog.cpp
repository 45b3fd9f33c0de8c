// "Comparar con otro nivel...": the dialog and the window's command. The comparison is the
// core's (compare/leveldiff.h), as for quenvar-cli diff; here the lines are put in the
// window's words, and a double click selects a slot.
#include "Unit1/comparedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "Unit1/Unit1.h"
#include "Unit1/tableview.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "tr_sonidos/soundmeaning.h"

namespace {

// Gives each DiffField its label; OtherFlags breaks out of the switch to the final return, so it
// gets "otros bits de flags", as does any value the switch does not list.
QString FieldName(DiffField f) {
    switch (f) {
        case DiffField::Record:
            return TCompareDialog::tr("valor del mapa");
        case DiffField::Volume:
            return TCompareDialog::tr("volumen");
        case DiffField::Chance:
            return TCompareDialog::tr("chance");
        case DiffField::Radius:
            return TCompareDialog::tr("alcance en bloques");
        case DiffField::Pitch:
            return TCompareDialog::tr("velocidad (pitch)");
        case DiffField::Mode:
            return TCompareDialog::tr("modo");
        case DiffField::RandomVolume:
            return TCompareDialog::tr("volumen al azar (Variable)");
        case DiffField::RandomPitch:
            return TCompareDialog::tr("pitch al azar (Pitch)");
        case DiffField::NoPanning:
            return TCompareDialog::tr("sin paneo");
        case DiffField::OtherFlags:
            break;
    }
    return TCompareDialog::tr("otros bits de flags");
}

// A playing mode in the window's words.
QString ModeText(const std::string& word) {
    // Matches the core's mode word against the four known words; any other word reads "sin uso".
    if (word == "normal") return TCompareDialog::tr("Normal");
    if (word == "wait") return TCompareDialog::tr("Esperar");
    if (word == "rewind") return TCompareDialog::tr("Reiniciar");
    if (word == "loop") return TCompareDialog::tr("Bucle");
    return TCompareDialog::tr("sin uso");
}

// Puts one side of a field into words. With no stored value it writes "-". A flag bit reads "sí"
// when its stored value is nonzero and "no" otherwise. Mode goes through ModeText. Any other field
// uses the core's shown text, or the bare stored number when that text is empty; for example,
// stored 200 with shown "78 %" gives "78 %".
QString Shown(DiffField f, const std::optional<std::int64_t>& stored, const std::string& shown) {
    if (!stored) return QStringLiteral("-");
    if (IsFlagBit(f)) return *stored ? TCompareDialog::tr("sí") : TCompareDialog::tr("no");
    if (f == DiffField::Mode) return ModeText(shown);
    return shown.empty() ? QString::number(*stored) : QString::fromStdString(shown);
}

// "volumen 78 % → 50 % (200 → 128)"; one side alone for a slot added or removed.
QString Change(const FieldDifference& d) {
    // When only one side has a value, no arrow is written, so the line holds just that side's
    // value.
    QString text = FieldName(d.Field) + QLatin1Char(' ');
    const bool both = d.OldStored && d.NewStored;
    const QString arrow = QStringLiteral(" → ");
    if (d.OldStored) text += Shown(d.Field, d.OldStored, d.OldShown);
    if (both) text += arrow;
    if (d.NewStored) text += Shown(d.Field, d.NewStored, d.NewShown);
    // The raw stored numbers are added only when the core's StoredSaysMore holds, and they follow
    // the same one-side-or-arrow rule as the values before them.
    if (d.StoredSaysMore()) {
        text += QStringLiteral(" (");
        if (d.OldStored) text += QString::number(*d.OldStored);
        if (both) text += arrow;
        if (d.NewStored) text += QString::number(*d.NewStored);
        text += QLatin1Char(')');
    }
    return text;
}

// For example, Sample(3, 1024) gives "la muestra 3 (1024 bytes)".
QString Sample(std::int64_t index, std::size_t bytes) {
    return TCompareDialog::tr("la muestra %1 (%2 bytes)").arg(index).arg(bytes);
}

// A negative place stands for a side that has none. Place(-1, 5) gives "5", Place(4, 4) gives "4",
// and Place(4, 6) gives "4 → 6".
QString Place(int oldPlace, int newPlace) {
    if (oldPlace < 0) return QString::number(newPlace);
    if (newPlace < 0 || newPlace == oldPlace) return QString::number(oldPlace);
    return QStringLiteral("%1 → %2").arg(oldPlace).arg(newPlace);
}

// Added and Removed return from inside the switch. Changed breaks out and is worded by the code
// below.
QString SampleLine(const SampleDifference& s) {
    using K = SampleDifference::Kind;
    switch (s.Change) {
        case K::Added:
            return TCompareDialog::tr("muestra agregada en el lugar %1: %2")
                .arg(Place(-1, s.NewPlace), Sample(s.NewIndex, s.NewBytes));
        case K::Removed:
            return TCompareDialog::tr("muestra quitada del lugar %1: %2")
                .arg(Place(s.OldPlace, -1), Sample(s.OldIndex, s.OldBytes));
        case K::Changed:
            break;
    }
    // A decoded size missing on one side is shown as "-".
    const auto decoded = [](const std::optional<std::uint32_t>& v) {
        return v ? QString::number(*v) : QStringLiteral("-");
    };
    // A Changed sample with a decoded size on either side gets the "los mismos bytes" wording.
    // Otherwise both samples are given with their index and byte count.
    if (s.OldDecoded || s.NewDecoded)
        return TCompareDialog::tr(
                   "muestra del lugar %1: los mismos bytes, tamaño decodificado %2 → %3")
            .arg(Place(s.OldPlace, s.NewPlace), decoded(s.OldDecoded), decoded(s.NewDecoded));
    return TCompareDialog::tr("muestra del lugar %1 cambiada: %2 → %3")
        .arg(Place(s.OldPlace, s.NewPlace), Sample(s.OldIndex, s.OldBytes),
             Sample(s.NewIndex, s.NewBytes));
}

// The core's NumberRanges writes the list as text. The singular wording is used only when exactly
// one slot is listed.
QString SlotsText(const std::vector<std::int32_t>& numbers) {
    const QString list = QString::fromStdString(NumberRanges(numbers));
    return numbers.size() == 1 ? TCompareDialog::tr("el slot %1").arg(list)
                               : TCompareDialog::tr("los slots %1").arg(list);
}

// The layout is dereferenced, so it must not be null.
QString LevelText(const QString& name, const SoundLayout* layout, std::int32_t count) {
    return TCompareDialog::tr("%1 (%2, %3 slots)")
        .arg(name, QString::fromLatin1(layout->Name))
        .arg(count);
}

}  // namespace

// Builds (slot, text) pairs in the order of d.Slots. Every line of a slot, head or indented,
// carries that slot's number, so a double click on any of them selects it. Only the closing line
// about unused records carries -1.
std::vector<std::pair<int, QString>> TCompareDialog::Lines(const LevelDifference& d,
                                                           const std::vector<std::string>& names) {
    std::vector<std::pair<int, QString>> lines;
    const QString indent = QStringLiteral("    ");
    for (const SlotDifference& s : d.Slots) {
        // A slot beyond the names, or a negative one (which converts to a huge size), gets no
        // name, and its head is just "Slot N".
        const std::string name =
            std::size_t(s.Slot) < names.size() ? names[std::size_t(s.Slot)] : "";
        const QString what = s.Change == SlotDifference::Kind::Added     ? tr("agregado")
                             : s.Change == SlotDifference::Kind::Removed ? tr("quitado")
                                                                         : tr("cambiado");
        QString head = QStringLiteral("Slot %1").arg(s.Slot);
        if (!name.empty()) head += QLatin1Char(' ') + QString::fromStdString(name);
        lines.emplace_back(s.Slot, head + QStringLiteral(": ") + what);
        // A changed slot gets one indented line per field. An added or removed slot gets all its
        // fields joined with commas on a single indented line.
        if (s.Change == SlotDifference::Kind::Changed) {
            for (const FieldDifference& f : s.Fields)
                lines.emplace_back(s.Slot, indent + Change(f));
        } else if (!s.Fields.empty()) {
            QStringList all;
            for (const FieldDifference& f : s.Fields) all << Change(f);
            lines.emplace_back(s.Slot, indent + all.join(QStringLiteral(", ")));
        }
        // Sample changes, then the sharing that was gained or lost, each go on their own indented
        // line under the slot's head.
        for (const SampleDifference& x : s.Samples)
            lines.emplace_back(s.Slot, indent + SampleLine(x));
        if (!s.NowSharedWith.empty())
            lines.emplace_back(
                s.Slot,
                indent + tr("ahora comparte su registro con %1").arg(SlotsText(s.NowSharedWith)));
        if (!s.NoLongerSharedWith.empty())
            lines.emplace_back(
                s.Slot,
                indent +
                    tr("ya no comparte su registro con %1").arg(SlotsText(s.NoLongerSharedWith)));
    }
    // The line on unused records and samples carries slot -1, so it gets no tooltip and a double
    // click on it does nothing.
    if (d.UnusedDiffer)
        lines.emplace_back(
            -1, tr("Registros que ningún slot usa: %1 → %2; muestras que ningún registro usa: "
                   "%3 → %4; son distintos")
                    .arg(d.UnusedRecordsA)
                    .arg(d.UnusedRecordsB)
                    .arg(d.UnusedSamplesA)
                    .arg(d.UnusedSamplesB));
    return lines;
}

// Builds the heading, the list of Lines, the summary and the Cerrar button, stacked in a vertical
// layout where only the list stretches.
TCompareDialog::TCompareDialog(const LevelDifference& d, const QString& openName,
                               const QString& otherName, const std::vector<std::string>& names,
                               QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(tr("Comparar con %1").arg(otherName));

    QString heading = tr("Nivel abierto: %1\nOtro nivel: %2")
                          .arg(LevelText(openName, d.LayoutA, d.SlotsA),
                               LevelText(otherName, d.LayoutB, d.SlotsB));
    // The heading notes differing layouts only when the two levels' layouts are not the same.
    if (!d.SameLayout())
        heading +=
            QLatin1Char('\n') +
            tr("Los niveles son de versiones distintas (%1, %2): los valores se comparan "
               "por lo que significan y las muestras por su contenido.")
                .arg(QString::fromLatin1(d.LayoutA->Name), QString::fromLatin1(d.LayoutB->Name));
    // Looks at both sides in turn. A non-empty reason why a level's samples cannot be read adds a
    // note naming that level and the reason.
    for (const auto& [level, why] :
         {std::pair{openName, d.SamplesUnreadableA}, {otherName, d.SamplesUnreadableB}})
        if (!why.empty())
            heading += QLatin1Char('\n') +
                       tr("Las muestras de %1 no se pueden leer (%2): se comparan por los números "
                          "que guardan los niveles.")
                           .arg(level, QString::fromStdString(why));
    Heading = new QLabel(heading, this);
    Heading->setObjectName(QStringLiteral("CompareHeading"));
    Heading->setWordWrap(true);

    Differences = new QListWidget(this);
    Differences->setObjectName(QStringLiteral("CompareList"));
    Differences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Differences->setSelectionMode(QAbstractItemView::SingleSelection);
    // Each line's slot is stored under SlotRole. The flags leave out ItemIsEditable, so lines can
    // be selected but not edited.
    for (const auto& [slot, text] : Lines(d, names)) {
        auto* item = new QListWidgetItem(text, Differences);
        item->setData(SlotRole, slot);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (slot >= 0) item->setToolTip(tr("Doble clic: seleccionar el slot %1").arg(slot));
    }
    // The slot is read back from SlotRole. Only a slot of 0 or more is emitted as SlotChosen.
    connect(Differences, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int slot = item->data(SlotRole).toInt();
        if (slot >= 0) emit SlotChosen(slot);
    });

    // Identical and Different each have their wording; any other Outside value reads as not
    // compared.
    const QString outside =
        d.Outside == OutsideSoundSet::Identical
            ? tr("Fuera de los sonidos: idéntico byte a byte (las partes comprimidas se "
                 "comparan descomprimidas).")
        : d.Outside == OutsideSoundSet::Different
            ? tr("Fuera de los sonidos: distinto (las partes comprimidas se comparan "
                 "descomprimidas).")
            : tr("Fuera de los sonidos: no se compara (otra versión).");
    // When the sound sets are not equal, the count of differing slots is given, e.g. "3 slots
    // distintos.". The note on map lengths is added only when the slot counts differ and the
    // layouts are the same.
    const QString verdict =
        d.SoundSetsEqual() ? tr("Los sonidos son iguales.")
                           : (d.Slots.size() == 1 ? tr("1 slot distinto.")
                                                  : tr("%1 slots distintos.").arg(d.Slots.size())) +
                                 (d.SlotsA != d.SlotsB && d.SameLayout()
                                      ? QLatin1Char(' ') + tr("Los mapas tienen longitudes "
                                                              "distintas.")
                                      : QString());
    Summary = new QLabel(outside + QLatin1Char('\n') + verdict, this);
    Summary->setObjectName(QStringLiteral("CompareSummary"));
    Summary->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(this);
    CloseButton = buttons->addButton(tr("Cerrar"), QDialogButtonBox::RejectRole);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addWidget(Differences, 1);
    layout->addWidget(Summary);
    layout->addWidget(buttons);
    resize(620, 440);
}

// Needs an open level, else it warns and returns. It then asks for a file and returns when the
// dialog is cancelled or gives no name, or when ReadOtherLevel returns false. Only after that are
// the levels compared and the dialog shown.
void TForm1::Comparar1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA(tr("No hay ningún nivel abierto.").toStdString(), "Quenvar",
                    MB_ICONWARNING | MB_OK);
        return;
    }
    SourceDialog.Title = tr("Comparar con otro nivel").toStdString();
    SourceDialog.Filter = LevelFileFilter();
    if (!ExecuteDialog(SourceDialog, "Comparar") || SourceDialog.FileName.empty()) return;
    const std::string file = SourceDialog.FileName;
    TR2_Nivel other;
    TMainSfx otherSfx;
    if (!ReadOtherLevel(file, other, otherSfx)) return;

    // The open level as it is now (with changes not saved) is the first side.
    const LevelDifference d = DiffLevels(Level, &LevelSfx, other, &otherSfx);
    // Starts from the open level's slot names, indexed by slot.
    std::vector<std::string> names = SlotNamesUtf8();
    if (!d.SameLayout()) {
        // Slots the open level's layout has no name for take the other layout's names.
        const std::vector<std::string> otherNames = NamesOfLayout(other);
        // The list grows to the longer of the two. A slot at or beyond d.SlotsA, or one with an
        // empty name, takes the other layout's name. For example, with 10 open slots and 12 other
        // names, slots 10 and 11 take the other names.
        names.resize(std::max(names.size(), otherNames.size()));
        for (std::size_t s = 0; s < otherNames.size(); ++s)
            if (std::int64_t(s) >= d.SlotsA || names[s].empty()) names[s] = otherNames[s];
    }
    // Only the last component of each path is shown in the dialog.
    const auto fileName = [](const std::string& path) {
        return QString::fromStdString(std::filesystem::path(path).filename().string());
    };
    TCompareDialog dialog(d, fileName(LevelFileName()), fileName(file), names, this);
    // The connection lives as long as the local dialog. A double click selects the slot in the
    // window while the modal dialog stays open.
    connect(&dialog, &TCompareDialog::SlotChosen, this, [this](int slot) { SelectSlotLine(slot); });
    dialog.exec();
}

// Shows and selects a slot of the open level in the list, then in the table when the table is
// shown.
void TForm1::SelectSlotLine(int slot) {
    if (slot < 0 || slot >= ListBox2->count()) return;  // a slot the open level does not have
    // A slot that "solo usados" hides is shown again, so that it can be selected.
    if (ListBox2->item(slot)->isHidden()) SoloUsados1->setChecked(false);
    // After setting the index and scrolling to the item, ListBox2Click runs with no sender. Then
    // the table, when shown, selects the same slot, and SyncTableSide follows.
    ListBox2->SetItemIndex(slot);
    ListBox2->scrollToItem(ListBox2->item(slot));
    ListBox2Click(nullptr);
    if (TableShown()) TablePage->SelectSlot(slot);
    SyncTableSide();
}
