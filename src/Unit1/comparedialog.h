// The dialog of "Comparar con otro nivel...": what differs between the sound set of the
// open level and that of another level, slot by slot, as quenvar-cli diff lists it. It
// only shows; a double click on a line selects its slot in the open level.
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "compare/leveldiff.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TCompareDialog : public QDialog {
    Q_OBJECT
  public:
    // The item data role that holds a line's slot (-1: a line of no slot).
    static constexpr int SlotRole = Qt::UserRole + 1;

    // openName and otherName: the two levels' file names; names: the slot names in UTF-8
    // by slot (the other level's where the open level's layout has none for a slot).
    TCompareDialog(const LevelDifference& difference, const QString& openName,
                   const QString& otherName, const std::vector<std::string>& names,
                   QWidget* parent = nullptr);

    // The levels and the notes (other layouts, samples that cannot be read).
    QLabel* Heading;
    // One line per slot that differs, each followed by its changes, indented; every line
    // holds its slot in SlotRole.
    QListWidget* Differences;
    // What lies outside the sound set, and whether the sound sets are the same.
    QLabel* Summary;
    QPushButton* CloseButton;  // "Cerrar"

    // The lines of the list, as quenvar-cli diff gives them but in the window's words.
    static std::vector<std::pair<int, QString>> Lines(const LevelDifference& d,
                                                      const std::vector<std::string>& names);

  signals:
    // A line was double-clicked: its slot is to be selected in the open level.
    void SlotChosen(int slot);
};
