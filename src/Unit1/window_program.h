// What the window program sets up around its window: the application's look, and the Qt
// and SDL versions of the platform layer, installed for as long as the object lives. The
// program's start and the benchmark of that start share it, so they cannot drift apart.
#pragma once

#include <QApplication>
#include <QStyleFactory>

#include "Unit1/Unit1.h"
#include "Unit1/qt_platform.h"
#include "platform/platform.h"
#include "audio/sdl_player.h"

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
