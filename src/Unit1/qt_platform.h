// The Qt versions of the platform interfaces used by the window program: message boxes,
// the file dialog, the error box, and a player wrapper that keeps the window painted
// while a sample plays.
#pragma once

#include <QStringList>
#include <string>

#include "platform/platform.h"

// A modal message box with no owner window: icon from the MB_ICON* bits, OK or Yes/No
// buttons; answers IDOK, IDYES or IDNO.
class QtMessageBox final : public IMessageBox {
  public:
    int Show(const std::string& text, const std::string& caption, unsigned type) override;
};

// Shows a TOpenDialog as a QFileDialog: its Title, its Filter as name filters and its
// FileName proposed. Any name may be chosen, existing or not, and nothing asks before an
// existing file is overwritten. The choice is stored back into FileName.
class QtFileDialogRunner final : public IFileDialogRunner {
  public:
    bool Run(TOpenDialog& dialog) override;
};

// The error box: the message, the application's title as caption, an error icon and one
// OK button.
class QtErrorBox final : public IErrorBox {
  public:
    void Show(const std::string& message, const std::string& title) override;
};

// Plays through another player on a worker thread. The calling (window) thread waits for
// it while handling everything but user input, so the window stays painted and no other
// command can start until the sample has ended.
class BackgroundSoundPlayer final : public ISoundPlayer {
  public:
    explicit BackgroundSoundPlayer(ISoundPlayer& player) : player_(player) {}
    bool PlayWav(const std::uint8_t* data, std::size_t size) override;

  private:
    ISoundPlayer& player_;
};

// Converts a filter of the form "description|pattern|description|pattern" into the name
// filters of a QFileDialog, such as "Wav Files (*.wav)". Patterns separated by ";" become
// patterns separated by blanks; a description that already ends with its pattern in
// parentheses is kept as it is.
QStringList NameFiltersOf(const std::string& filter);
