// The main window: the slot list, the sound details panel, the sample commands and the
// menu with the file commands. The window owns the open level and the slot names for the
// whole run; each click handler is the entry point of one command.
#pragma once

#include <QListWidget>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1/controls.h"
#include "Unit1/language.h"
#include "Unit1/listbox.h"
#include "Unit1/undo.h"
#include "Unit1/waveforms.h"
#include "base/block.h"
#include "platform/filestamp.h"
#include "platform/platform.h"
#include "tr_sonidos/mainsfx.h"
#include "transfer/transfer.h"
#include "trformato/trformato.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QUndoStack;
class SampleStore;
class SoundTableModel;
class TPreviewControls;
class TSoundTablePage;
class WindowSettings;
struct DetailChanges;
struct TR2_SoundDetail;

// The filters of a dialog that opens a level, in the window's language.
std::string LevelFileFilter();

// Raised by a question that the user answered by giving the command up: the command ends
// with the level as it was, and nothing more is said.
struct CommandCancelled {};

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The menu.
    QMenuBar* MainMenu1;
    QMenu* d1;  // "Archivo"
    QAction* N1;
    QAction* f1;
    QAction* N2;  // separator
    QAction* Salir1;
    // After "Guardar": moving sounds between the open level, another level and a folder.
    QAction* Copiar1;    // "Copiar sonidos de otro nivel..."
    QAction* Exportar1;  // "Exportar sonidos..."
    QAction* Importar1;  // "Importar sonidos..."
    QAction* Comparar1;  // "Comparar con otro nivel...": what differs from another level
    QMenu* Edicion1;     // "Edición": undo and redo of every change to the level
    QAction* Deshacer1;
    QAction* Rehacer1;
    QMenu* Ver1;  // "Ver": the classic controls or the sound table, and the language
    QAction* Tabla1;
    QAction* Clasica1;
    QMenu* Idioma1;  // "Idioma": the window's language, at once and for the next runs
    QAction* Espanol1;
    QAction* English1;
    QMenu* N3;  // "Ayuda"
    QAction* Acerca1;
    // "solo usados" in the slot list's context menu: lists only the slots with sound.
    QAction* SoloUsados1;

    // The controls, by parent.
    QGroupBox* GroupBox2;
    TListBox* ListBox2;
    QPushButton* Button1;
    QGroupBox* GroupBox3;
    QLabel* Label2;
    QLineEdit* Edit1;
    QLabel* Label1;
    QLineEdit* Edit3;
    QLabel* Label3;
    QLineEdit* Edit4;
    QLabel* Label6;
    // What the game makes of the values, beside their fields: the loudness in the game,
    // the range in blocks, "siempre" for a chance that plays every time.
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    // The playing mode: the bits of "Loop Sound" and "Radio" as one choice, in step with
    // the two boxes (which "Aplicar cambios" stores).
    QComboBox* ComboBox1;
    QGroupBox* GroupBox4;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QPushButton* Button8;
    QGroupBox* GroupBox5;
    TListBox* ListBox3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;  // "Quitar Wav"
    QPushButton* Button3;
    // "Escuchar como en el juego", beside "Play >".
    QPushButton* Button9;
    // "Escuchar": the same command (Shift+Space) and the preview's controls, which the
    // table shows in its side pane.
    QMenu* Escuchar1;
    QAction* EscucharJuego1;
    TPreviewControls* PreviewControls1;

    // The window's main area shows one of two views of the level: the classic controls
    // (ClientArea, the default) or the sound table (TablePage), which reads the level
    // through TableModel.
    QStackedWidget* Views;
    QWidget* ClientArea;
    TSoundTablePage* TablePage;
    SoundTableModel* TableModel;
    bool TableShown() const;

    // The two file dialogs; their Title, Filter and FileName persist between uses.
    TOpenDialog OpenDialog1;
    TOpenDialog OpenDialog2;
    // The dialog that chooses the level "Copiar sonidos de otro nivel..." copies from, and
    // the folder dialog of "Exportar sonidos..." and "Importar sonidos...".
    TOpenDialog SourceDialog;
    TOpenDialog FolderDialog;

    // The open level (the empty level until the first Open) and the slot names.
    TR2_Nivel Level;
    std::vector<std::string> SoundNames;
    // The MAIN.SFX found beside the open level, for the layouts that keep their sounds
    // there (or why none could be read); empty for the others.
    TMainSfx LevelSfx;

    // The waveforms of the level's samples, worked out once each.
    TWaveforms Waveforms;

    // The file the open level was read from or last saved to, as an absolute name; empty
    // while no level is open (before the first Open that read a level).
    const std::string& LevelFileName() const { return levelName_; }
    // True when the level differs from what was opened or last saved: the undo stack is
    // not at the step where that was.
    bool Modified() const;

    // The steps of undo of the open level, emptied by every Open.
    QUndoStack* UndoStack;
    // Runs change on the open level as one step of undo named name ("Deshacer NAME" in the
    // menu; name makes it in the window's language, now and when the language changes).
    // The step keeps only what the change made different; samples it keeps are shared with
    // the level, never copied. A change that changes nothing pushes no step. A change that
    // raises leaves the level as it was, pushes nothing and raises on. slot: the slot the
    // step concerns, selected again when the step is undone or redone (-1: the selection
    // stays). Returns whether the level changed.
    bool ChangeLevel(const StepText& name, const std::function<void(TR2_Nivel&)>& change,
                     int slot = -1);
    // The same with a name that stays as it is in every language.
    bool ChangeLevel(const QString& name, const std::function<void(TR2_Nivel&)>& change,
                     int slot = -1) {
        return ChangeLevel(StepText([name] { return name; }), change, slot);
    }

    // Rebuilds the slot list from Level and SoundNames, one line per slot, and selects
    // line SelectIndex (-1: none) without running ListBox2Click.
    void FillSoundList(int SelectIndex);

    // Opens a level as "Abrir" does after its dialog, for a name given on the command
    // line; an error is shown in the error box as for any command.
    void OpenFromCommandLine(const std::string& fileName);

    // The click handlers. Each runs one command to its end; they raise on failure, and the
    // connections to the controls show what they raise in the error box.
    void N1Click(QObject* Sender = nullptr);        // "Abrir"
    void f1Click(QObject* Sender = nullptr);        // "Guardar"
    void Acerca1Click(QObject* Sender = nullptr);   // "Acerca"
    void Salir1Click(QObject* Sender = nullptr);    // "Salir"
    void ListBox2Click(QObject* Sender = nullptr);  // a slot selected
    void Button8Click(QObject* Sender = nullptr);   // "Aplicar cambios"
    void Button1Click(QObject* Sender = nullptr);   // "Silenciar sonidos"
    void Button3Click(QObject* Sender = nullptr);   // "Play >"
    // "Escuchar como en el juego" (the button, the menu, Shift+Space, the table's button):
    // plays the selected slot as the game would, with the triggers and the distance of
    // the preview controls, the line of the sample that sounds marked; stopped as "Play >"
    // is. Says why when nothing sounded.
    void Button9Click(QObject* Sender = nullptr);
    void Button4Click(QObject* Sender = nullptr);  // "Agregar Wav"
    void Button5Click(QObject* Sender = nullptr);  // "Extraer Wav"
    void Button6Click(QObject* Sender = nullptr);  // "Reemplazar Wav"
    // "Quitar Wav", and Delete on a sample line: takes the selected sample out of the slot,
    // as one step of undo, asking nothing.
    void Button7Click(QObject* Sender = nullptr);
    void Copiar1Click(QObject* Sender = nullptr);    // "Copiar sonidos de otro nivel..."
    void Exportar1Click(QObject* Sender = nullptr);  // "Exportar sonidos..."
    void Importar1Click(QObject* Sender = nullptr);  // "Importar sonidos..."
    // "Comparar con otro nivel...": lists what differs between the open level's sounds and
    // another level's; a double click on a line selects its slot.
    void Comparar1Click(QObject* Sender = nullptr);
    void ListBox3Click(QObject* Sender = nullptr);  // a sample line selected
    // A double click on a sample line, or Enter on it: plays that sample alone.
    void ListBox3DblClick(QObject* Sender = nullptr);
    void Tabla1Click(QObject* Sender = nullptr);    // "Tabla de sonidos"
    void Clasica1Click(QObject* Sender = nullptr);  // "Vista clásica"
    void Espanol1Click(QObject* Sender = nullptr);  // "Idioma" > "Español"
    void English1Click(QObject* Sender = nullptr);  // "Idioma" > "English"

  protected:
    // A new language: every text the window shows is set again in it.
    void changeEvent(QEvent* event) override;
    // Closing asks about unsaved changes; during "Play >" it stops the sound at once and
    // closes as soon as the command has ended.
    void closeEvent(QCloseEvent* event) override;
    // A level file dropped on the window is opened; a WAV file dropped on the sample list
    // is added to the selected slot.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Handler = void (TForm1::*)(QObject*);
    // Runs a handler as a command: an exception that leaves it is shown in the error box
    // and the window goes on.
    void RunCommand(Handler handler, QObject* sender);
    void RunCommand(const std::function<void()>& command);
    void Connect(QAction* action, Handler handler);
    void Connect(QPushButton* button, Handler handler);
    void Connect(TListBox* list, Handler handler);

    // Steps of "Abrir" after the dialog: read the level, enable the commands, read the
    // names and rebuild the list.
    void OpenChosenLevel(const std::string& fileName);
    // Reads the file into Level when it is a complete level (true); a refused file, whose
    // message the reader shows, leaves Level as it was (false). A failure to read raises,
    // naming the file.
    bool ReadLevelFile(const std::string& fileName);
    // Writes Level to the file in its own layout; it becomes the open level's file and
    // holds every change. A failure raises, naming the file.
    void WriteLevelFile(const std::string& fileName);
    // "Abrir" for a file dropped on the window.
    void OpenDroppedLevel(const std::string& fileName);
    // What a file dropped at pos (in the window) does: on the sample list it is added to
    // the selected slot of the open level (as "Agregar Wav" adds a chosen file); elsewhere
    // it is opened as a level unless it is a WAV file, which is not taken.
    enum class DropTarget { None, Level, Sample };
    DropTarget DropTargetAt(const QPoint& pos, const std::string& file) const;
    // Asks "¿Guardar los cambios en NOMBRE?" when the level has unsaved changes. Sí saves
    // them to the level's file, No drops them; true when the caller may go on (saved, or
    // not to be saved), false for Cancelar or a failed or refused save. Asks nothing
    // otherwise.
    bool SaveChangesFirst();
    // Before the level's own file is written over: when something else changed it on
    // disk since it was opened or last saved here, asks whether to replace it (No, the
    // default, writes nothing). True when the save may go on.
    bool MayReplaceOwnFile();
    bool LevelOpen() const { return !levelName_.empty(); }
    // Shows the level again after an undo or a redo: the slot list, with the step's slot
    // (or the one selected) selected, and the panel.
    void ShowLevelChanged(int slot);
    // The panel shows the selected slot as the level holds it now (reset when none is
    // selected), keeping the selected sample line.
    void ShowSelectedSlot();
    // "Deshacer" (undo) and "Rehacer": an open cell editor is closed first, storing
    // nothing, so that the step runs alone.
    void RunStep(bool undo);
    // "Quenvar v.1.1", followed by " - NAME" while a level is open and "*" while it has
    // unsaved changes.
    void UpdateCaption();
    // Sets every text of the window in the language installed: menus, controls, the slot
    // lines, the panel's sample count, the caption, the steps of undo, the table.
    void RetranslateUi();
    // "Deshacer NAME" and "Rehacer NAME" for the steps the stack would take back or make
    // again, each enabled when there is one.
    void UpdateUndoActions();
    // The slot list's line for a slot: "vacio", "Sound ID #N NAME" or "Sound ID #N
    // --DEFINIDO POR EL USUARIO".
    QString SlotLine(int slot) const;
    // Label2: "Wav samples usados = N", or "Wav samples usados: -" for -1.
    void ShowSampleCount(int count);
    // The play buttons' texts, "Detener" while a sound plays.
    void ShowPlayCaptions();
    // Installs the language and keeps it for the next runs.
    void ChooseLanguage(Language language);

    // Adds a WAV file to the slot as "Agregar Wav" does once a file is chosen: a name
    // without the ".wav" extension (in any case) is refused with a message; the file goes
    // in as SampleFromFile decides.
    void AddWavFile(int slot, const std::string& name);
    // Reads a file chosen to be added (adding) or to replace a sample, and decides what
    // goes into the level: a file in the format of the level's samples, its bytes as they
    // are; otherwise the user is asked. A file that is no WAV audio goes in as it is or
    // not at all; a WAV in another format is converted to the level's format, goes in as
    // it is, or not at all (when the level's format is one the conversion cannot write,
    // only the last two are offered). Nothing (nullopt) when the user chose to store
    // nothing; a failed conversion raises, naming the file.
    std::optional<Block> SampleFromFile(const std::string& name, bool adding);
    // The rule by which copy and import store WAV images in the open level: a file in the
    // level's format goes in as it is; for the first one that is not, the question of
    // "Agregar Wav" is asked once (caption), and its answer holds for every later one.
    // Cancelar (or No to a file that is not audio) raises CommandCancelled.
    WavRule AskingWavRule(const std::string& caption);
    // The slot names in UTF-8, by slot.
    std::vector<std::string> SlotNamesUtf8() const;
    // The slot names of another level's layout in UTF-8, by slot; empty ones when its names
    // file cannot be read.
    static std::vector<std::string> NamesOfLayout(const TR2_Nivel& level);
    // Reads a level other than the open one (to copy from or compare with): true when read;
    // false for a refused file, whose message the reader has shown. A failure to read
    // raises, naming the file.
    bool ReadOtherLevel(const std::string& file, TR2_Nivel& level, TMainSfx& sfx);
    // Selects the slot's line in the slot list (showing it again when "solo usados" hides
    // it) and in the table, and shows it in the panel; a slot the level has not is ignored.
    void SelectSlotLine(int slot);
    // The tooltip of a sample line: the picture of the sample's waveform above its format,
    // length in seconds and size in bytes; or why it is not audio or cannot be read.
    QString SampleToolTip(const SampleStore& store, std::int32_t sample);
    // A line of a sample list for sample n, "N.wav", whose tooltip is made when shown.
    QListWidgetItem* NewSampleLine(std::int32_t n);
    // Has the waveforms of the entry's samples worked out in the background.
    void PrepareWaveforms(const TR2_SoundDetail& d);

    // Plays slot s's samples (place -1) or the one at place, with "Play >" reading
    // "Detener" and the playing sample's line marked meanwhile; says why when nothing
    // could be played.
    void PlaySamples(int s, int place);
    // Runs play (which plays a sound) with the window in its playing state: every play
    // button reads "Detener", a click on it or Escape stops the sound, closing the window
    // stops it and closes once play has returned; afterwards no line is marked.
    void WhilePlaying(const std::function<void()>& play);
    // The game preview's button, menu and controls (preview.cpp), and their state for the
    // selected slot: enabled for a slot with sound, the distance up to its range.
    void BuildPreview();
    void SyncPreview();
    // Marks the sample line that plays (-1: none).
    void MarkPlayingLine(int line);

    // The table view: built once; shown or hidden, with the window's size, and the
    // remembered view and size at start.
    void BuildViews();
    void ShowView(bool table);
    // Resizes the window to `wanted`, or to as much of it as the screen holds, and moves
    // it so that all of it is on the screen.
    void GrowOnScreen(QSize wanted);
    // Reads the level into the table again: a new level (newLevel) or a change.
    void RefreshTable(bool newLevel);
    // While the table is shown, its current row, when selected, selects its slot in the
    // classic list and the panel; with no such row, no slot is selected.
    void TableSlotSelected();
    // The table's sample pane shows the classic sample list and its commands' states.
    void SyncTableSide();
    // A value typed into a cell (for every selected row with sound when allSelected), and
    // a flag's box clicked (for every selected row with sound): checked as the panel
    // checks, stored as one step of undo.
    void TableEdit(const QModelIndex& index, const QString& text, bool allSelected);
    void TableToggle(const QModelIndex& index);
    // The slots an edit of the cell goes to: its own, or every selected one when
    // allSelected and the cell's row is selected; only slots with sound.
    std::vector<int> TableTargets(const QModelIndex& index, bool allSelected) const;
    // Stores the changes into the records of the target slots, as one step named for
    // what changed; says which other slots share a changed record.
    void EditRecords(const std::vector<int>& targets, int slot, EditedField what,
                     const DetailChanges& changes);
    // The table's line under the table: which other slots share a changed record.
    void ShowSharedInfo();

    // Shows a file dialog for one of the commands ("Abrir", "Guardar", "Agregar",
    // "Extraer", "Reemplazar"), opening in the folder that command used last (also in an
    // earlier run) when the dialog's file name names no folder; keeps the chosen folder.
    bool ExecuteDialog(TOpenDialog& dialog, const char* command,
                       FileDialogMode mode = FileDialogMode::Open);
    void RestoreSettings();
    void SaveSettings();

    // Places the controls for the client area's size: at the size it is laid out for
    // (381 x 455) every control is where it was laid out; a larger area widens and
    // heightens the slot list, keeps "Silenciar sonidos" beside its right edge, and the
    // details panel, the sample commands and "Play >" at the bottom.
    void ArrangeControls();
    // Hides the empty slots while "solo usados" is on; a selected slot that gets hidden is
    // no longer selected and the panel is reset.
    void ApplySlotFilter();
    // Shows no slot in the panel: no sample lines, the fields empty and disabled, the boxes
    // unticked and disabled, "Wav samples usados: -", and the commands that need a slot
    // with sound disabled.
    void ResetPanel();
    // Shows what the game makes of the entry beside the panel's fields (nothing for none):
    // the meaning labels, the modes of the layout in ComboBox1 and the boxes' tooltips.
    void ShowMeaning(const TR2_SoundDetail* d);
    // A mode chosen in ComboBox1 ticks "Loop Sound" and "Radio" as its bits; ticking them
    // chooses their mode.
    void ModeChosen();
    void ModeBoxesToggled();
    // Makes ComboBox1 beside "Aplicar cambios" and keeps it in step with the two boxes.
    void BuildModeChoice();
    // Whether a slot line is found by the typed text: a number names its slot, any other
    // text is looked for in the slot's name, ignoring case.
    bool SlotMatches(int slot, const QString& typed) const;

    // The detail entry of the selected slot, looked up afresh; nullptr for an empty slot,
    // which includes a map value that names no entry.
    TR2_SoundDetail* SelectedEntry(int slot);
    // The sample number of line j of the sample list for the slot's entry; refuses a
    // sample the level does not hold.
    std::int32_t SelectedSample(int slot, int line);

    std::unique_ptr<WindowSettings> settings_;
    std::string levelName_;                // absolute, whatever the working folder later
    std::optional<FileStamp> levelStamp_;  // levelName_ as it was read or written here
    int shownSampleCount_ = -1;            // what Label2 shows; -1: "-"
    std::vector<int> sharedInfoSlots_;     // the slots the table's line names (none: empty)
    bool stepRunning_ = false;             // a step of undo is being undone or redone
    bool playing_ = false;                 // "Play >" is running
    bool closeAfterPlay_ = false;          // the window was closed while it ran
};
