// The window program's start: the application's look, the Qt and SDL versions of the
// platform layer (installed for as long as the object lives) and the window. The program's
// main and the benchmark of its start share it, so they cannot drift apart.
#pragma once

#include <QApplication>
#include <QStyleFactory>
#include <string>

#include "Unit1/Unit1.h"
#include "Unit1/qt_platform.h"
#include "audio/sdl_player.h"
#include "platform/platform.h"

// Every control is laid out in pixels; Fusion draws them the same on every desktop.
inline void SetWindowProgramLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(WindowFont());
}

class WindowProgramPlatform {
  public:
    WindowProgramPlatform() {
        platform::SetMessageBox(&messageBox_);
        platform::SetFileDialogRunner(&fileDialogs_);
        platform::SetErrorBox(&errorBox_);
        platform::SetSoundPlayer(&player_);
    }
    ~WindowProgramPlatform() {
        platform::SetSoundPlayer(nullptr);
        platform::SetErrorBox(nullptr);
        platform::SetFileDialogRunner(nullptr);
        platform::SetMessageBox(nullptr);
    }
    WindowProgramPlatform(const WindowProgramPlatform&) = delete;
    WindowProgramPlatform& operator=(const WindowProgramPlatform&) = delete;

  private:
    QtMessageBox messageBox_;
    QtFileDialogRunner fileDialogs_;
    QtErrorBox errorBox_;
    SdlSoundPlayer sdl_;
    BackgroundSoundPlayer player_{sdl_};
};

// Everything the program sets up, in the order it starts: look, platform layer, window.
// Needs a QApplication.
class WindowProgram {
  public:
    WindowProgram() { SetWindowProgramLook(); }
    // Shows the window at its laid-out size (or the given one) and opens the level named on
    // the command line, if any, as "Abrir" would.
    void Start(const std::string& level, QSize size = {}) {
        Form1.show();
        if (size.isValid()) Form1.resize(size);
        if (!level.empty()) Form1.OpenFromCommandLine(level);
    }

  private:
    WindowProgramPlatform platformLayer_;

  public:
    TForm1 Form1;
};
