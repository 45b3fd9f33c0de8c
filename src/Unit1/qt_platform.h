// The Qt versions of the platform interfaces used by the window program: message boxes,
// the file dialog, the error box, and a player wrapper that keeps the window painted
// while a sample plays.
#pragma once

#include <QStringList>
#include <atomic>
#include <functional>
#include <string>

#include "platform/platform.h"

// A modal message box with no owner window: icon from the MB_ICON* bits, OK, Yes/No or
// Yes/No/Cancel buttons ("Sí", "No", "Cancelar"), Enter pressing the one the MB_DEFBUTTON*
// bits name; answers IDOK, IDYES, IDNO or IDCANCEL (also for Escape or the title bar's
// close button in a box that can be cancelled).
class QtMessageBox final : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned type) override;
};

// Shows a TOpenDialog as a QFileDialog: its Title, its Filter as name filters and its
// FileName proposed; an open dialog for FileDialogMode::Open and a save dialog for
// FileDialogMode::Save. Any name may be chosen, existing or not, and nothing asks before
// an existing file is overwritten. The choice is stored back into FileName.
//
// The program keeps no state on disk: constructing a runner points the user-scope Qt
// settings, where QFileDialog would keep its history and last folder, at a place where
// nothing can be written.
class QtFileDialogRunner final : public IFileDialogRunner {
  public:
    QtFileDialogRunner();
    bool Run(TOpenDialog& dialog, FileDialogMode mode) override;
};

// The error box: the message, the application's title as caption, an error icon and one
// OK button.
class QtErrorBox final : public IErrorBox {
  public:
    void Show(const std::string& message, const std::string& title) override;
};

// The property that marks a widget whose left click, while a sound plays, stops it (the
// button that started the sound).
inline constexpr char StopsSoundProperty[] = "stopsSound";

// Plays through another player (an image or a source) on a worker thread. The calling (window)
// thread waits for it while handling events, so the window stays painted, but user input meanwhile
// is dropped, not kept for later: no other command can start until the sound has ended. Escape, or
// a left click on a widget whose StopsSoundProperty is true, stops the sound at once (see
// ISoundPlayer::Stop). A failure inside the other player, an exception included, comes back as
// false, like any sound that could not be played.
class BackgroundSoundPlayer final : public ISoundPlayer {
  public:
    explicit BackgroundSoundPlayer(ISoundPlayer& player) : player_(player) {}
    bool PlayWav(const std::uint8_t* data, std::size_t size) override;
    bool PlaySource(ISoundSource& source) override;
    void Stop() override;
    void Resume() override;
    // The other player's reason; empty for a sound that was stopped.
    std::string WhyNotPlayed() const override { return why_; }

  private:
    class InputGate;
    // Runs play (a call of the other player) on a worker thread while the window waits.
    bool PlayOnWorker(const std::function<bool()>& play);
    ISoundPlayer& player_;
    std::atomic<bool> stopped_{false};
    std::string why_;
};

// Converts a filter of the form "description|pattern|description|pattern" into the name
// filters of a QFileDialog, such as "Wav Files (*.wav)". Patterns separated by ";" become
// patterns separated by blanks; a description that already ends with its pattern in
// parentheses is kept as it is.
QStringList NameFiltersOf(const std::string& filter);
