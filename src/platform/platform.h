// Narrow interfaces through which the core and the window reach the platform: message
// boxes, file dialogs, the error box, the WAV player and the executable's path. The window
// program installs Qt and SDL versions at start, quenvar-cli console versions, tests
// scripted ones that record every call. Nothing here depends on Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

// Message box types and answers, with the classic numeric values.
enum : unsigned {
    MB_OK = 0x00,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    // Which button Enter presses: the first (Yes or OK, the default), the second (No) or
    // the third (Cancel). A question whose Yes may lose or spoil data defaults to No.
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_TYPEMASK = 0x0F,
    MB_ICONMASK = 0xF0,
    MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows a modal message box with no owner window and returns the answer (IDOK, IDYES,
// IDNO, IDCANCEL). Texts are UTF-8.
class IMessageBox {
  public:
    virtual ~IMessageBox() = default;
    virtual int Show(const std::string& text, const std::string& caption, unsigned type) = 0;
};

// A sound that is made while it plays (the game preview): float frames in [-1, 1] at a
// fixed rate, interleaved, handed over in blocks as the player asks for them.
class ISoundSource {
  public:
    virtual ~ISoundSource() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    // Writes up to `frames` frames into out and returns how many it wrote; fewer than
    // asked: the sound has ended. Called on the thread that plays.
    virtual std::size_t Pull(float* out, std::size_t frames) = 0;
};

// Plays one WAV file image held in memory and returns when it has finished. Returns
// false when the image could not be played (the caller ignores it).
class ISoundPlayer {
  public:
    virtual ~ISoundPlayer() = default;
    virtual bool PlayWav(const std::uint8_t* data, std::size_t size) = 0;
    // Plays a source to its end (or until stopped, as PlayWav) and returns when it has
    // sounded; false when it could not be played. A player that only plays images
    // cannot play it.
    virtual bool PlaySource(ISoundSource&) { return false; }
    // Ends the PlayWav under way at once (it returns false) and makes every later PlayWav
    // return false without playing until Resume(), so that a command playing several
    // sounds in a row stops as a whole. Callable from any thread; a player that cannot
    // stop ignores it.
    virtual void Stop() {}
    // Lets PlayWav play again after Stop().
    virtual void Resume() {}
    // Why the last PlayWav returned false, in words for the user ("no hay ningún
    // dispositivo de sonido (...)"); empty when it returned false because it was stopped,
    // and after a PlayWav that played. Read on the thread that called PlayWav, after it.
    virtual std::string WhyNotPlayed() const { return "el reproductor no lo reprodujo"; }
};

class TOpenDialog;

// What a file dialog is shown for: choosing a file to read, a name to write to (which
// need not exist; nothing asks before an existing file is replaced), or a folder (which
// need not exist either).
enum class FileDialogMode { Open, Save, Folder };

// Shows a file dialog for the given dialog object; on acceptance stores the chosen name
// in its FileName and returns true.
class IFileDialogRunner {
  public:
    virtual ~IFileDialogRunner() = default;
    virtual bool Run(TOpenDialog& dialog, FileDialogMode mode) = 0;
};

// Shows an exception that ended a command: its message with a "." added when it does not
// end in one, the application's title as caption, an error icon and one OK button.
class IErrorBox {
  public:
    virtual ~IErrorBox() = default;
    virtual void Show(const std::string& message, const std::string& title) = 0;
};

// A file dialog whose properties persist from one use to the next, shown to open or to
// save. Filter uses the "description|pattern|description|pattern" form.
class TOpenDialog {
  public:
    std::string Title;
    std::string Filter;
    std::string FileName;
    // The folder the dialog opens in when FileName names none; empty: the current folder.
    std::string InitialDir;
    // Shows the dialog through the installed runner; false when cancelled (or when no
    // runner is installed).
    bool Execute(FileDialogMode mode = FileDialogMode::Open);
};

namespace platform {

// Installing nullptr restores the default (which answers IDOK / plays nothing / prints to
// stderr, so that code running without a front end never blocks).
void SetMessageBox(IMessageBox* box);
void SetSoundPlayer(ISoundPlayer* player);
void SetFileDialogRunner(IFileDialogRunner* runner);
void SetErrorBox(IErrorBox* box);
// Overrides the executable's path (tests); an empty text goes back to the real one.
void SetExecutablePath(const std::string& path);

IErrorBox& ErrorBox();

// For its lifetime every message box shows its text after prefix (an open that names the
// file in what the level reader says about it); then the box installed before is back.
class MessagePrefix final : public IMessageBox {
  public:
    explicit MessagePrefix(std::string prefix);
    ~MessagePrefix() override;
    MessagePrefix(const MessagePrefix&) = delete;
    MessagePrefix& operator=(const MessagePrefix&) = delete;
    int Show(const std::string& text, const std::string& caption, unsigned type) override;

  private:
    std::string prefix_;
    IMessageBox* inner_;
};

// The message of an exception as the error box shows it: "." added unless it ends in one.
std::string ErrorBoxText(const std::exception& e);
// Shows an exception that ended a command in the installed error box.
void ShowException(const std::exception& e);

// The application's title: the executable's file name without its extension.
std::string ApplicationTitle();

}  // namespace platform

// Shows a message box with no owner window (platform::SetMessageBox decides how).
int MessageBoxA(const std::string& text, const std::string& caption, unsigned type);

// Plays a WAV image in memory synchronously; the result says whether it could be played,
// and SoundFailureText why not (see ISoundPlayer::WhyNotPlayed).
bool PlaySoundMemory(const std::uint8_t* data, std::size_t size);
std::string SoundFailureText();
// Plays a source synchronously through the installed player (ISoundPlayer::PlaySource).
bool PlaySoundSource(ISoundSource& source);

// Stops the sound PlaySoundMemory is playing, and those that would follow, until
// ResumeSound() (see ISoundPlayer::Stop).
void StopSound();
void ResumeSound();

// Full path of the running executable.
std::string ExecutablePath();
