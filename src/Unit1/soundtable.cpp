/*
 * Shows each listed sound slot of a level as a table row, with one column per field of the slot's
 * sound entry, for a Qt view. ReadRows caches, for each slot, its entry index, its user-defined
 * mark and its name. Refresh, Reset and Retranslate bring the view up to date after the level or
 * the language changes. Warnings about samples are worked out lazily, only after a zero-delay
 * timer has let the rows be drawn. SoundTableFilter sits between the model and the view: it sorts
 * by SortRole and keeps rows by slot number, by name or by having a sound.
 */
#include "Unit1/soundtable.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <QTimer>
#include <algorithm>

#include "Unit1/meaningtexts.h"
#include "audio/wavformat.h"
#include "platform/text.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Sorts empty slots before every value.
constexpr int NoValue = -100000;

}  // namespace

// Zero for a level with FormatKind 0. Otherwise the file's slot count, raised to at least 0 and
// capped at the SoundMap size, so that indexing SoundMap by row stays in range. For example, 370
// slots in the file with a 256-entry map gives 256 rows.
int ListedSlots(const TR2_Nivel& level) {
    if (level.FormatKind == 0) return 0;
    return int(
        std::min<std::size_t>(std::size_t(std::max(SlotsInFile(level), 0)), level.SoundMap.size()));
}

// Gives the flag bit behind each checkbox column. A result of 0 marks a column that is not a flag,
// and data() uses that to choose its value path.
std::uint16_t ColumnFlag(int column) {
    switch (column) {
        case ColLoop:
            return FlagLoop;
        case ColRadio:
            return FlagRadio;
        case ColVariable:
            return FlagVariable;
        case ColPitchFlag:
            return FlagPitch;
        case ColNoPanning:
            return FlagNoPanning;
        default:
            return 0;
    }
}

// What the samples of the level hold, inspected once.
struct SoundTableModel::SampleLook {
    // Indexed by sample number. Any valid sample index reaches its WavInfo.
    std::vector<audio::WavInfo> Infos;  // by sample; empty when they cannot be read
    audio::WavFormat Level;
};

// The rows are read at once, so rowCount is right from the first query.
SoundTableModel::SoundTableModel(const TR2_Nivel& level, const std::vector<std::string>& names,
                                 const TMainSfx& sfx, QObject* parent)
    : QAbstractTableModel(parent), level_(level), names_(names), sfx_(sfx) {
    ReadRows();
}

// A full model reset, because the number of rows may have changed. The warning marks are then
// hidden again until the next idle pass.
void SoundTableModel::Reset() {
    beginResetModel();
    ReadRows();
    endResetModel();
    LookAtSamplesSoon();
}

void SoundTableModel::LookAtSamplesSoon() {
    // Looking inside every sample takes a while on a large level: the rows are drawn
    // first, and the marks follow as soon as the window is idle.
    looksReady_ = false;
    // Because `this` is the context object, the timer does nothing once the model is gone. When
    // repeated resets queue several timers, only the first one to run finds looksReady_ false and
    // emits.
    QTimer::singleShot(0, this, [this] {
        if (looksReady_) return;
        looksReady_ = true;
        // Repainting the warning column makes the view call data() again; Warning() now computes
        // the marks instead of returning empty.
        if (!rows_.empty())
            emit dataChanged(index(0, ColWarning), index(int(rows_.size()) - 1, ColWarning));
    });
}

void SoundTableModel::Refresh() {
    // When the slot count has changed, the rows cannot be updated in place, so a full reset
    // follows. Otherwise the rows are reread and every cell is marked changed, while looksReady_
    // keeps its value.
    if (rows_.size() != std::size_t(ListedSlots(level_))) {
        Reset();
        return;
    }
    ReadRows();
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, SoundColumnCount - 1));
}

void SoundTableModel::Retranslate() {
    // The cached warnings hold text in the old language, so clearing them makes the next paint
    // rebuild them. samples_ is kept, so the samples are not inspected again.
    for (auto& w : warnings_) w.reset();
    emit headerDataChanged(Qt::Horizontal, 0, SoundColumnCount - 1);
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, SoundColumnCount - 1));
}

void SoundTableModel::ReadRows() {
    const auto n = std::size_t(ListedSlots(level_));
    // A slot whose map value is negative, or points past the usable entries, keeps Row's defaults.
    rows_.assign(n, Row{});
    // This bound is the smaller of the level's declared count and the vector's real size, so a
    // count that is too large cannot index past SoundDetails.
    const std::size_t entries =
        std::min<std::size_t>(level_.NumSoundDetails, level_.SoundDetails.size());
    for (std::size_t i = 0; i < n; ++i) {
        Row& r = rows_[i];
        const std::int16_t e = level_.SoundMap[i];
        if (e >= 0 && std::size_t(e) < entries) {
            r.Entry = e;
            r.UserDefined = (level_.SoundDetails[std::size_t(e)].Flags & FlagUserDefined) != 0;
        }
        // A slot past the end of the name list keeps Row's default name.
        if (i < names_.size()) r.Name = Utf8(Cp1252ToUtf8(names_[i]));  // Windows-1252 names
    }
    // The rows may now point at other entries, so the cached warnings and sample inspection are
    // dropped; both are rebuilt on demand.
    warnings_.assign(n, std::nullopt);
    samples_.reset();
}

// slot must be a valid row index, because this method does not check bounds.
const TR2_SoundDetail* SoundTableModel::Entry(int slot) const {
    const int e = rows_[std::size_t(slot)].Entry;
    return e < 0 ? nullptr : &level_.SoundDetails[std::size_t(e)];
}

// Accepts any int: an index outside the rows gives false.
bool SoundTableModel::HasSound(int slot) const {
    return slot >= 0 && std::size_t(slot) < rows_.size() && rows_[std::size_t(slot)].Entry >= 0;
}

// Radius exists only where the layout has it, and Pitch and Speed only where the layout has pitch.
// Every other column always exists.
bool SoundTableModel::ColumnExists(int column) const {
    const SoundLayout& layout = SoundLayoutOf(level_);
    if (column == ColRadius) return layout.HasRadius;
    if (column == ColPitch || column == ColSpeed) return layout.HasPitch;
    return true;
}

// Lists the other slots mapped to the same entry; they share one sound detail, so an edit to it
// changes them too. For example, if slots 3 and 7 both map to entry 12, SharingSlots(3) returns
// {7}.
std::vector<int> SoundTableModel::SharingSlots(int slot) const {
    std::vector<int> others;
    if (!HasSound(slot)) return others;
    const int e = rows_[std::size_t(slot)].Entry;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Entry == e && int(i) != slot) others.push_back(int(i));
    return others;
}

// Returns an empty string until the idle pass has set looksReady_. After that, each slot's text is
// computed once and cached. The first slot that needs it inspects every sample of the level, and
// that result serves all slots until ReadRows drops it.
const QString& SoundTableModel::Warning(int slot) const {
    static const QString none;
    if (!looksReady_) return none;
    std::optional<QString>& w = warnings_[std::size_t(slot)];
    if (w) return *w;
    w = QString();
    const TR2_SoundDetail* d = Entry(slot);
    if (d == nullptr) return *w;
    if (!samples_) {
        samples_ = std::make_shared<std::vector<SampleLook>>(1);
        SampleLook& look = samples_->front();
        const auto store = SamplesOf(level_, &sfx_);
        look.Infos = audio::InspectSamples(*store);
        // The level's expected format is taken from the inspected samples, with a default chosen
        // by FormatKind.
        look.Level = audio::LevelFormat(look.Infos, audio::DefaultLevelFormat(level_.FormatKind));
        levelFormat_ = audio::DescribeFormat(look.Level);
    }
    const SampleLook& look = samples_->front();
    if (look.Infos.empty()) return *w;  // samples that cannot be read: the panel says why
    QStringList lines;
    // Checks each of the entry's samples in turn, starting at d->Sample. The sum is taken in 64
    // bits, so it cannot overflow. For example, Sample 40 with 3 samples checks 40, 41 and 42; if
    // Infos holds 41 samples, 41 and 42 are reported as missing.
    for (int k = 0; k < SampleCount(*d); ++k) {
        const std::int64_t i = std::int64_t{d->Sample} + k;
        if (i < 0 || std::uint64_t(i) >= look.Infos.size()) {
            lines << tr("La muestra %1 no existe").arg(i);
            continue;
        }
        const audio::WavInfo& info = look.Infos[std::size_t(i)];
        // A format mismatch is reported only for a sample that is playable audio.
        if (!info.Audio)
            lines << tr("La muestra %1 no es un archivo WAV que se pueda reproducir (%2)")
                         .arg(i)
                         .arg(Utf8(info.Reason));
        else if (!(info.Format == look.Level))
            lines << tr("La muestra %1 es %2; las del nivel son %3")
                         .arg(i)
                         .arg(Utf8(audio::DescribeFormat(info.Format)), Utf8(levelFormat_));
    }
    *w = lines.join(QLatin1Char('\n'));
    return *w;
}

int SoundTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int SoundTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : SoundColumnCount;
}

// Answers each role per column. SortRole carries the value the filter sorts by, which is often the
// raw number behind formatted text.
QVariant SoundTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int slot = index.row();
    const int column = index.column();
    const Row& r = rows_[std::size_t(slot)];
    const TR2_SoundDetail* d = Entry(slot);

    // An empty slot is greyed out in every column.
    if (role == Qt::ForegroundRole && d == nullptr)
        return QBrush(QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    if (role == Qt::TextAlignmentRole && column != ColName)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);

    if (column == ColSlot) {
        // The slot number is shown even for an empty slot.
        if (role == Qt::DisplayRole || role == SortRole) return slot;
        return {};
    }
    if (column == ColName) {
        if (role == Qt::DisplayRole) return r.UserDefined ? tr("%1 [usuario]").arg(r.Name) : r.Name;
        if (role == SortRole) return r.Name;
        if (role == Qt::ToolTipRole && r.UserDefined)
            return tr("Registro creado con este programa (definido por el usuario)");
        return {};
    }
    const std::uint16_t bit = ColumnFlag(column);
    // An empty slot, or a column this level lacks, shows blank. It sorts as NoValue, so it comes
    // before every real value.
    if (d == nullptr || !ColumnExists(column)) {
        if (role == SortRole) return NoValue;
        return {};
    }
    // A flag column gives only a check state, and it sorts as 0 or 1.
    if (bit != 0) {
        const bool on = (d->Flags & bit) != 0;
        if (role == Qt::CheckStateRole) return on ? Qt::Checked : Qt::Unchecked;
        if (role == SortRole) return on ? 1 : 0;
        return {};
    }
    const SoundLayout& layout = SoundLayoutOf(level_);
    int value = 0;
    switch (column) {
        case ColVolume:
            value = VolumePercent(layout, *d);
            break;
        case ColGameVolume: {
            const double gain = GameGain(layout, *d);
            if (role == Qt::DisplayRole) return GameVolumeText(gain);
            if (role == Qt::ToolTipRole)
                return tr("En el juego: %1 del máximo del motor").arg(GameVolumeText(gain));
            // The gain is scaled to an int so that sorting keeps fine differences: a gain of
            // 0.123456 sorts as 12345.
            if (role == SortRole) return int(gain * 100000);
            return {};
        }
        case ColChance:
            // The chance as the game reads it; "siempre" for one that plays every time.
            value = GameChancePercent(layout, *d);
            // Only the displayed text becomes "siempre". Editing and sorting still use the
            // percentage.
            if (role == Qt::DisplayRole && ChanceIsAlways(layout, *d)) return tr("siempre");
            break;
        case ColRange:
            value = RangeBlocks(layout, *d);
            if (role == Qt::DisplayRole || role == SortRole) return value;
            return {};
        case ColSpeed:
            if (role == Qt::DisplayRole) return SpeedText(PitchFactor(layout, *d));
            if (role == SortRole) return PitchOf(*d);
            return {};
        case ColMode: {
            const PlayMode mode = ModeOf(layout, *d);
            if (role == Qt::DisplayRole) return ModeText(mode);
            // The editor receives the mode word and matches it against the ChoicesRole pairs of
            // word and display text, built from the modes this layout allows.
            if (role == Qt::EditRole) return QString::fromLatin1(ModeWord(mode));
            if (role == Qt::ToolTipRole) return ModeToolTip(mode);
            if (role == SortRole) return d->Flags & FlagModeMask;
            if (role == ChoicesRole) {
                QVariantList choices;
                for (PlayMode m : ModesOf(layout))
                    choices << QVariant(QStringList{QString::fromLatin1(ModeWord(m)), ModeText(m)});
                return choices;
            }
            return {};
        }
        case ColRadius:
            value = d->Radius;
            break;
        case ColPitch:
            value = PitchOf(*d);
            break;
        case ColSamples:
            value = SampleCount(*d);
            break;
        case ColWarning: {
            const QString& w = Warning(slot);
            if (role == Qt::DisplayRole) return w.isEmpty() ? QString() : QStringLiteral("⚠");
            if (role == Qt::ToolTipRole && !w.isEmpty()) return w;
            if (role == Qt::TextAlignmentRole) return Qt::AlignCenter;
            if (role == SortRole) return w.isEmpty() ? 0 : 1;
            return {};
        }
        default:
            return {};
    }
    // The plain numeric columns give the same int for display, editing and sorting.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == SortRole) return value;
    return {};
}

// The titles must follow the order of the column constants. An out-of-range column gives an empty
// string.
QString SoundTableModel::ColumnTitle(int column) {
    static const char* const titles[SoundColumnCount] = {
        QT_TR_NOOP("Slot"),           QT_TR_NOOP("Nombre"),         QT_TR_NOOP("Volumen %"),
        QT_TR_NOOP("En el juego"),    QT_TR_NOOP("Chance %"),       QT_TR_NOOP("Radio"),
        QT_TR_NOOP("Alcance"),        QT_TR_NOOP("Pitch"),          QT_TR_NOOP("Velocidad"),
        QT_TR_NOOP("Modo"),           QT_TR_NOOP("Loop"),           QT_TR_NOOP("Radio (flag)"),
        QT_TR_NOOP("Vol. aleatorio"), QT_TR_NOOP("Tono aleatorio"), QT_TR_NOOP("Sin paneo"),
        QT_TR_NOOP("Muestras"),       QT_TR_NOOP("Aviso")};
    return column >= 0 && column < SoundColumnCount ? tr(titles[column]) : QString();
}

QVariant SoundTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // The three null entries belong to flag columns whose tips the switch below builds itself, so
    // those entries are never passed to tr.
    static const char* const tips[SoundColumnCount] = {
        QT_TR_NOOP("Número del slot"),
        QT_TR_NOOP("Nombre del slot en este tipo de nivel"),
        QT_TR_NOOP("Volumen en porcentaje del mayor valor que guarda el nivel"),
        QT_TR_NOOP("Volumen en el juego, en porcentaje del máximo del motor"),
        QT_TR_NOOP("Probabilidad de sonar cada vez, como la lee el juego: 100 es siempre"),
        QT_TR_NOOP("Radio en que se oye (TR3 a TR5)"),
        QT_TR_NOOP("Hasta cuántos bloques se oye en el juego"),
        QT_TR_NOOP("Tono, con signo (TR3 a TR5)"),
        QT_TR_NOOP("Velocidad a la que el juego toca las muestras: 1 + pitch / 128"),
        QT_TR_NOOP("Modo de reproducción: qué hace si vuelve a sonar mientras suena"),
        QT_TR_NOOP("Flag Loop Sound"),
        QT_TR_NOOP("Flag Radio"),
        nullptr,
        nullptr,
        nullptr,
        QT_TR_NOOP("Número de muestras del slot"),
        QT_TR_NOOP("Muestras en otro formato que el del nivel, o que no son audio")};
    if (section < 0 || section >= SoundColumnCount) return {};
    if (role == Qt::DisplayRole) return ColumnTitle(section);
    if (role != Qt::ToolTipRole) return {};
    const SoundLayout& layout = SoundLayoutOf(level_);
    switch (section) {
        case ColLoop:
        case ColRadio:
            return tr(tips[section]) + QStringLiteral("\n") + ModeBitsToolTip(layout);
        case ColVariable:
            return tr("Flag Variable. ") + RandomVolumeToolTip(layout);
        case ColPitchFlag:
            return tr("Flag Pitch. ") + RandomPitchToolTip(layout);
        case ColNoPanning:
            return tr("Flag 0x1000. ") + NoPanningToolTip();
        default:
            return tr(tips[section]);
    }
}

// Only a slot with a sound, in a column the level has, can be edited or checked. Slot, name, game
// volume, range, speed, samples and warning are never editable.
Qt::ItemFlags SoundTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.isValid() || !HasSound(index.row()) || !ColumnExists(index.column())) return f;
    switch (index.column()) {
        case ColVolume:
        case ColChance:
        case ColRadius:
        case ColPitch:
        case ColMode:
            return f | Qt::ItemIsEditable;
        case ColLoop:
        case ColRadio:
        case ColVariable:
        case ColPitchFlag:
        case ColNoPanning:
            return f | Qt::ItemIsUserCheckable;
        default:
            return f;
    }
}

// ---------------------------------------------------------------------------------------

SoundTableFilter::SoundTableFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    // Sorting by SortRole makes numbers sort as numbers and puts empty cells first.
    setSortRole(SoundTableModel::SortRole);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

// The text is trimmed, and unchanged text does not refilter. Text made only of digits selects by
// slot number: "12" and "0012" both keep only row 12. Digits too large for an int, such as
// "99999999999", become -1, which matches no row. Any other text matches names case-insensitively.
void SoundTableFilter::SetText(const QString& text) {
    const QString t = text.trimmed();
    if (t == text_) return;
    text_ = t;
    bool number = !t.isEmpty() &&
                  std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool ok = false;
    const int n = t.toInt(&ok);
    number_ = number && ok ? std::optional<int>(n) : std::nullopt;
    if (number && !ok) number_ = -1;  // a number past every slot
    invalidateRowsFilter();
}

void SoundTableFilter::SetOnlyUsed(bool onlyUsed) {
    if (onlyUsed == onlyUsed_) return;
    onlyUsed_ = onlyUsed;
    invalidateRowsFilter();
}

// The only-used test runs first, so a number or name can never bring back an empty slot while that
// option is on.
bool SoundTableFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* model = static_cast<const SoundTableModel*>(sourceModel());
    if (onlyUsed_ && !model->HasSound(sourceRow)) return false;
    if (text_.isEmpty()) return true;
    if (number_) return *number_ == sourceRow;
    return model->Name(sourceRow).contains(text_, Qt::CaseInsensitive);
}
