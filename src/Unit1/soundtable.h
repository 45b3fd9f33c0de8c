// The sound table: every slot of the open level in one row, with its values beside what the
// game makes of them, its playing mode, its flags as check boxes and its samples' count,
// sorted by any column and filtered by name or number.
// The model only reads the level; edits go to the window, which makes them steps of undo.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "trformato/trformato.h"

class TMainSfx;

// The columns, in order.
enum SoundColumn {
    ColSlot,
    ColName,
    ColVolume,
    ColGameVolume,  // the loudness in the game (read only)
    ColChance,      // as the game reads it: "siempre" or 1 to 99
    ColRadius,
    ColRange,  // the range in blocks (read only)
    ColPitch,
    ColSpeed,  // the pitch byte as a speed (read only)
    ColMode,   // the playing mode, chosen from the layout's modes
    ColLoop,
    ColRadio,
    ColVariable,
    ColPitchFlag,
    ColNoPanning,
    ColSamples,
    ColWarning,
    SoundColumnCount
};

// The slots the window's views list for the level: those its file has (256 for TR1, the
// sound map's length otherwise); none while no level has been read.
int ListedSlots(const TR2_Nivel& level);

// The flag bit a flag column shows; 0 for the other columns.
std::uint16_t ColumnFlag(int column);

class SoundTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The role that sorts: numbers as numbers, empty slots before every value.
    static constexpr int SortRole = Qt::UserRole;
    // The choices of a cell edited by choosing (the playing mode): a list of pairs of the
    // word handed to the edit ("loop") and the name shown ("Bucle").
    static constexpr int ChoicesRole = Qt::UserRole + 1;

    SoundTableModel(const TR2_Nivel& level, const std::vector<std::string>& names,
                    const TMainSfx& sfx, QObject* parent = nullptr);

    // Reads the level again. Reset: a level of its own (the rows may differ); Refresh: the
    // same level changed (the rows stay, their contents are read again).
    void Reset();
    void Refresh();
    // Shows its texts (headers, marks, tooltips) again in the language now installed.
    void Retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A column's title, as its header shows it in the language installed ("Volumen %").
    static QString ColumnTitle(int column);

    // Row r is slot r.
    bool HasSound(int slot) const;
    // The slot's name as the table shows it (the layout's name, from the names file).
    const QString& Name(int slot) const { return rows_[std::size_t(slot)].Name; }
    // The column exists in the open level's layout (radius, pitch and speed: TR3 to TR5).
    bool ColumnExists(int column) const;
    // False from a new level until the window has been idle once: the warning marks
    // are not shown before.
    bool SamplesLookedAt() const { return looksReady_; }
    // The other slots whose record is the slot's own: they change with it.
    std::vector<int> SharingSlots(int slot) const;

  private:
    struct Row {
        int Entry = -1;  // -1: no sound (empty, or a map value naming no record)
        QString Name;
        bool UserDefined = false;
    };
    const TR2_SoundDetail* Entry(int slot) const;
    // Why the slot's samples need a look ("" when they do not): samples in another format
    // than the level's, samples that are not audio or cannot be read. Found on first need
    // and kept until the level changes.
    const QString& Warning(int slot) const;
    void ReadRows();
    void LookAtSamplesSoon();
    bool looksReady_ = true;

    const TR2_Nivel& level_;
    const std::vector<std::string>& names_;
    const TMainSfx& sfx_;
    std::vector<Row> rows_;
    mutable std::vector<std::optional<QString>> warnings_;
    struct SampleLook;
    mutable std::shared_ptr<std::vector<SampleLook>> samples_;  // by sample, on first need
    mutable std::string levelFormat_;
};

// Sorting and filtering of the table: a text (a number names its slot, any other text is
// looked for in the names, ignoring case) and "solo usados".
class SoundTableFilter : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    explicit SoundTableFilter(QObject* parent = nullptr);
    void SetText(const QString& text);
    void SetOnlyUsed(bool onlyUsed);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    QString text_;
    std::optional<int> number_;
    bool onlyUsed_ = false;
};
