// The dialog of "Copiar sonidos de otro nivel...": the slots with sound of another level,
// from which the user picks one or many and the slots of the open level they go to.
#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QPushButton;
class QTableWidget;

// One slot with sound of the level sounds are copied from.
struct CopySourceSlot {
    int Slot = 0;
    QString Name;
    int Samples = 0;
    QString Format;  // of its first sample, or why it cannot be read
};

class TCopySoundsDialog : public QDialog {
    Q_OBJECT
  public:
    // The columns of the list.
    enum Column { ColSlot, ColName, ColSamples, ColFormat, ColTarget, ColumnCount };

    // sourceName: the file shown in the title; targetSlots: how many slots the open level
    // has (a target must lie below).
    TCopySoundsDialog(const QString& sourceName, const std::vector<CopySourceSlot>& sources,
                      int targetSlots, QWidget* parent = nullptr);

    // One row per slot with sound, in slot order; the target column ("Destino") is the
    // only one that can be edited, and starts with the slot's own number.
    QTableWidget* Slots;
    QPushButton* CopyButton;    // "Copiar": enabled while a row is selected
    QPushButton* CancelButton;  // "Cancelar"

    // The selected rows as (source slot, target slot), in slot order. Raises an Exception
    // (naming the row) for a target that is not a slot of the open level, and for a target
    // that two rows name.
    std::vector<std::pair<int, int>> Chosen() const;

  private:
    int targetSlots_;
};
