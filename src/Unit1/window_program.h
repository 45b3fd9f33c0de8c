// The window program's start: the application's look, the Qt and SDL versions of the
// platform layer (installed for as long as the object lives) and the window. The program's
// main and the benchmark of its start share it, so they cannot drift apart.
#pragma once

#include <QApplication>
#include <QFileInfo>
#include <QStyleFactory>
#include <optional>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/language.h"
#include "Unit1/qt_platform.h"
#include "Unit1/settings.h"
#include "audio/sdl_player.h"
#include "platform/platform.h"

// Every control is laid out in pixels; Fusion draws them the same on every desktop.
inline void SetWindowProgramLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(WindowFont());
}

// The language of the program's texts, the core's and Qt's own (the file dialogs, the
// standard buttons and context menus Qt makes) from start to end: the one given on the
// command line, else the one chosen in an earlier run, else Spanish; installed for as long
// as the object lives.
class ProgramLanguage {
  public:
    explicit ProgramLanguage(std::optional<Language> chosen) {
        UseLanguage(chosen.value_or(WindowSettings().ChosenLanguage().value_or(Language::Spanish)));
    }
    ~ProgramLanguage() { RemoveLanguage(); }
    ProgramLanguage(const ProgramLanguage&) = delete;
    ProgramLanguage& operator=(const ProgramLanguage&) = delete;
};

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

// Everything the program sets up, in the order it starts: look, language, platform layer,
// window. Needs a QApplication. language: the one the command line asked for, if any.
class WindowProgram {
  public:
    explicit WindowProgram(std::optional<Language> language = std::nullopt)
        : language_(language) {}
    // Shows the window at its laid-out size (or the given one) and opens the first level
    // named on the command line, if any, as "Abrir" would. The window holds one level: when
    // more were named (several files opened together from a file manager), a message says
    // which one was taken and which were left.
    void Start(const std::vector<std::string>& levels, QSize size = {}) {
        Form1.show();
        if (size.isValid()) Form1.resize(size);
        if (levels.empty()) return;
        Form1.OpenFromCommandLine(levels.front());
        if (levels.size() > 1) {
            QStringList left;
            for (std::size_t i = 1; i < levels.size(); ++i)
                left << QFileInfo(QString::fromStdString(levels[i])).fileName();
            const QString text =
                QCoreApplication::translate("WindowProgram",
                                            "Quenvar abre un nivel a la vez. Se tomó el primero "
                                            "de los archivos dados, %1; quedaron sin abrir: %2.")
                    .arg(QFileInfo(QString::fromStdString(levels.front())).fileName(),
                         left.join(QStringLiteral(", ")));
            MessageBoxA(text.toStdString(), "Quenvar", MB_ICONINFORMATION | MB_OK);
        }
    }

  private:
    // Set up before the window, in this order (members are made in the order they stand).
    struct Look {
        Look() { SetWindowProgramLook(); }
    } look_;
    ProgramLanguage language_;
    WindowProgramPlatform platformLayer_;

  public:
    TForm1 Form1;
};
