// The widgets of the table view: the table itself (edit in place, many rows at once,
// flags toggled with a click, Space plays), and the page around it with the filter, "solo
// usados", the selected slot's samples with their commands, and a line that names the
// slots an edit changes besides the selected ones.
#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class SoundTableFilter;
class SoundTableModel;
class TPreviewControls;

// Numbers are typed into a line edit and handed to OnEdit when the editor commits: Enter
// for the row edited, Ctrl+Enter for every selected row. Only what the user typed is
// handed on: an editor whose text was not changed commits nothing when it closes (its
// text is the stored value as a percentage, which would come back as another value),
// unless the user typed that same text and pressed Enter. A click on a flag's box hands
// the cell to OnToggle. A cell with choices (the playing mode) is edited with a list that
// opens at once; the word of the choice made is handed to OnEdit as its text. The delegate
// never writes into the model itself.
class SoundTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    std::function<void(const QModelIndex& index, const QString& text, bool allSelected)> OnEdit;
    std::function<void(const QModelIndex& index)> OnToggle;
    // Installed on every editor made (the undo and redo keys of the window).
    QObject* EditorKeys = nullptr;

    // The check box of a flag cell, and whether pos (in the view's viewport) lies on it.
    QRect CheckBox(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool OnCheckBox(const QStyleOptionViewItem& option, const QModelIndex& index,
                    const QPoint& pos) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  protected:
    bool eventFilter(QObject* editor, QEvent* event) override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

  private:
    bool allSelected_ = false;
    bool enterPressed_ = false;  // the commit comes from Enter or Ctrl+Enter
};

class TSoundTable : public QTableView {
    Q_OBJECT
  public:
    explicit TSoundTable(QWidget* parent);
    SoundTableDelegate* Delegate() const { return delegate_; }
    // Where the check box of a flag cell lies, in the viewport; empty for other cells.
    QRect CheckBoxRect(const QModelIndex& index) const;
    // Closes an open editor without storing what it holds.
    void DiscardEdit();

  signals:
    // Space: play the current row's slot.
    void PlayRequested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A press on the check box of a row that is already selected keeps the selection, so
    // that the flag goes to every selected row.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

  private:
    SoundTableDelegate* delegate_;
};

// The page the "Tabla de sonidos" view shows.
class TSoundTablePage : public QWidget {
    Q_OBJECT
  public:
    TSoundTablePage(SoundTableModel* model, QWidget* parent);

    QLineEdit* Filter;        // name text or slot number
    QCheckBox* OnlyUsed;      // "solo usados"
    TSoundTable* Table;       // sorted and filtered through Proxy
    SoundTableFilter* Proxy;  // over the model
    QLabel* Info;             // the slots an edit changed besides the selected ones
    QListWidget* Samples;     // the selected slot's samples, as in the classic view
    QPushButton* Play;        // "Play >"
    QPushButton* Add;         // "Agregar Wav"
    QPushButton* Extract;     // "Extraer Wav"
    QPushButton* Replace;     // "Reemplazar Wav"
    QPushButton* Remove;      // "Quitar Wav"
    // "Como en el juego": the game preview's button and controls.
    QPushButton* GamePlay;  // "Escuchar como en el juego"
    TPreviewControls* Preview;

    // The slot of a row of the table, and the row that shows a slot (-1: filtered out).
    int SlotOfRow(int row) const;
    int RowOfSlot(int slot) const;
    // The slot of the current row when that row is selected (-1: none), the one slot the
    // pane and its commands act on: a row the filter hid, or one Ctrl+click took out of
    // the selection, is not.
    int CurrentSlot() const;
    // Makes the slot's row current and the only one selected, and shows it; a slot the
    // filter hides is left unselected.
    void SelectSlot(int slot);
    // The slots of the selected rows, in rising order.
    std::vector<int> SelectedSlots() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // Sets the page's texts in the language installed.
    void RetranslateUi();
    SoundTableModel* model_;
    QGroupBox* side_;  // "Sample Wavs usados"
    QGroupBox* game_;  // "Como en el juego"
};
