// The main window: the slot list, the sound details panel, the sample commands and the
// menu with the file commands. The window owns the open level and the slot names for the
// whole run; each click handler is the entry point of one command.
#pragma once

#include <QListWidget>
#include <QMainWindow>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Unit1/controls.h"
#include "Unit1/listbox.h"
#include "base/block.h"
#include "platform/platform.h"
#include "tr_sonidos/mainsfx.h"
#include "trformato/trformato.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class SampleStore;
struct TR2_SoundDetail;

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* parent = nullptr);

    // The menu.
    QMenuBar* MainMenu1;
    QMenu* d1;  // "Archivo"
    QAction* N1;
    QAction* f1;
    QAction* N2;  // separator
    QAction* Salir1;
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
    QPushButton* Button3;

    // The two file dialogs; their Title, Filter and FileName persist between uses.
    TOpenDialog OpenDialog1;
    TOpenDialog OpenDialog2;

    // The open level (the empty level until the first Open) and the slot names.
    TR2_Nivel Level;
    std::vector<std::string> SoundNames;
    // The MAIN.SFX found beside the open level, for the layouts that keep their sounds
    // there (or why none could be read); empty for the others.
    TMainSfx LevelSfx;

    // The file the open level was read from or last saved to; empty while no level is
    // open (before the first Open that read a level).
    const std::string& LevelFileName() const { return levelName_; }
    // True when the level has changes (an applied edit, a mute, an added or replaced
    // sample) made since it was opened or last saved.
    bool Modified() const { return modified_; }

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
    void Button4Click(QObject* Sender = nullptr);   // "Agregar Wav"
    void Button5Click(QObject* Sender = nullptr);   // "Extraer Wav"
    void Button6Click(QObject* Sender = nullptr);   // "Reemplazar Wav"
    void ListBox3Click(QObject* Sender = nullptr);  // a sample line selected

  protected:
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
    // not to be saved), false for Cancelar or a failed save. Asks nothing otherwise.
    bool SaveChangesFirst();
    bool LevelOpen() const { return !levelName_.empty(); }
    // Notes a change to the level not yet saved.
    void MarkModified();
    // "Quenvar v.1.1", followed by " - NAME" while a level is open and "*" while it has
    // unsaved changes.
    void UpdateCaption();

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
    // The tooltip of a sample line: the sample's format, length in seconds and size in
    // bytes, or why it is not audio or cannot be read.
    QString SampleToolTip(const SampleStore& store, std::int32_t sample) const;

    // Places the controls for the client area's size: at the size it is laid out for
    // (381 x 455) every control is where it was laid out; a larger area widens and
    // heightens the slot list, keeps "Silenciar sonidos" beside its right edge, and the
    // details panel, the sample commands and "Play >" at the bottom.
    void ArrangeControls();
    // Hides the empty slots while "solo usados" is on.
    void ApplySlotFilter();
    // Whether a slot line is found by the typed text: a number names its slot, any other
    // text is looked for in the slot's name, ignoring case.
    bool SlotMatches(int slot, const QString& typed) const;

    // The detail entry of the selected slot, looked up afresh; nullptr for an empty slot,
    // which includes a map value that names no entry.
    TR2_SoundDetail* SelectedEntry(int slot);
    // The sample number of line j of the sample list for the slot's entry; refuses a
    // sample the level does not hold.
    std::int32_t SelectedSample(int slot, int line);

    QWidget* ClientArea;
    std::string levelName_;
    bool modified_ = false;
    bool playing_ = false;         // "Play >" is running
    bool closeAfterPlay_ = false;  // the window was closed while it ran
};
