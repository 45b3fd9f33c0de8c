// Drives the real window in the offscreen platform: scripted file dialogs and message
// boxes, a recording error box and player, and a names file in a temporary program folder.
#pragma once

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "fixtures/fixtures.h"
#include "fixtures/recorders.h"
#include "platform/platform.h"

class QAbstractButton;
class QLineEdit;

// Runs act on the first modal dialog of type T that appears while the caller blocks (the
// Qt boxes and dialogs, shown for real).
template <class T>
class WhenShown {
  public:
    explicit WhenShown(std::function<void(T*)> act) : act_(std::move(act)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
                poll_.stop();
                seen_ = true;
                act_(w);
            }
        });
        poll_.start(5);
    }
    bool Seen() const { return seen_; }

  private:
    std::function<void(T*)> act_;
    QTimer poll_;
    bool seen_ = false;
};

struct ShownMessage {
    std::string text, caption;
    unsigned type = 0;
};

// Records every box; answers questions from a script (when the script is empty: No to a
// Yes/No question, Cancel to a Yes/No/Cancel one).
class ScriptedMessageBox final : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned type) override;
    std::vector<ShownMessage> shown;
    std::deque<int> answers;
};

struct ShownDialog {
    std::string title, filter, proposed;
    FileDialogMode mode = FileDialogMode::Open;
};

// Records each dialog as shown (title, filter, the file name it proposes, open or save)
// and answers from a script: a name to choose, or nullopt to cancel. An unscripted dialog
// cancels.
class ScriptedFileDialogs final : public IFileDialogRunner {
  public:
    bool Run(TOpenDialog& dialog, FileDialogMode mode) override;
    std::vector<ShownDialog> shown;
    std::deque<std::optional<std::string>> choices;
};

// Plays until stopped, for at most five seconds; counts its calls and the calls that
// ended because they were stopped.
class HoldingPlayer final : public ISoundPlayer {
  public:
    bool PlayWav(const std::uint8_t* data, std::size_t size) override;
    void Stop() override { stopped = true; }
    void Resume() override { stopped = false; }
    std::atomic<int> calls{0};
    std::atomic<int> stoppedCalls{0};
    std::atomic<bool> stopped{false};
};

struct ShownError {
    std::string message, title;
};

class RecordingErrorBox final : public IErrorBox {
  public:
    void Show(const std::string& message, const std::string& title) override;
    std::vector<ShownError> shown;
};

class WindowHarness {
  public:
    // Installs the scripted platform, puts a names file (NamesFile()) beside a pretended
    // executable in a temporary folder, and shows a fresh window.
    WindowHarness();
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    // The names file used by default: slot i named NAME_i for slots 0 to 9 and 369, slot
    // 3 with an empty name, slot 4 with Windows-1252 letters; then "/FIN".
    static fx::Bytes NamesFile();
    void WriteNames(const fx::Bytes& contents) const;
    void RemoveNames() const;
    std::string NamesPath() const;

    // Writes a level built from the fixture description into the temporary folder and
    // returns its path.
    std::string WriteLevel(const std::string& name, const fx::Spec& spec) const;
    std::string WriteBytes(const std::string& name, const fx::Bytes& bytes) const;
    std::string Path(const std::string& name) const { return dir / name; }

    // "Archivo" > "Abrir" choosing path.
    void Open(const std::string& path);
    // Selects slot line row with a mouse click, as a user would.
    void ClickSlot(int row);
    void ClickSample(int row);
    void ClickRow(QListWidget* list, int row);
    void Click(QAbstractButton* button);
    // Replaces the text of an edit field by typing, as a user would.
    void Type(QLineEdit* edit, const QString& text);
    // Closes the window as its title bar's close button does.
    void CloseWindow();
    // Drags a file from outside the program and drops it on the middle of a widget of the
    // window, as the desktop delivers it; true when the window took it. A command the
    // drop starts has run when this returns.
    bool DropFile(QWidget* onto, const std::string& path);

    // Texts of a list's lines.
    static QStringList Lines(const QListWidget* list);

    fx::TempDir dir;
    ScriptedMessageBox boxes;
    ScriptedFileDialogs dialogs;
    RecordingErrorBox errors;
    fx::RecordingPlayer player;
    std::unique_ptr<TForm1> form;
};
