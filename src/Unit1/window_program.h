// The window program's start: the application's look, the Qt and SDL versions of the
// platform layer (installed for as long as the object lives) and the window. The program's
// main and the benchmark of its start share it, so they cannot drift apart.
#pragma once

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>
#include <string>
#include <vector>

#include "Unit1/Unit1.h"
#include "Unit1/qt_platform.h"
#include "audio/sdl_player.h"
#include "platform/platform.h"

// Every control is laid out in pixels; Fusion draws them the same on every desktop.
inline void SetWindowProgramLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(WindowFont());
}

// Qt's own texts (the file dialogs, the standard buttons and context menus Qt makes) in
// Spanish, as the program's own are, whatever the desktop's language; installed for as
// long as the object lives. Without the translations installed they stay English.
class SpanishQtTexts {
  public:
    SpanishQtTexts() {
        if (translator_.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&translator_);
    }
    ~SpanishQtTexts() { QCoreApplication::removeTranslator(&translator_); }
    SpanishQtTexts(const SpanishQtTexts&) = delete;
    SpanishQtTexts& operator=(const SpanishQtTexts&) = delete;

  private:
    QTranslator translator_;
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

// Everything the program sets up, in the order it starts: look, Qt's texts in Spanish,
// platform layer, window. Needs a QApplication.
class WindowProgram {
  public:
    WindowProgram() = default;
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
    SpanishQtTexts qtTexts_;
    WindowProgramPlatform platformLayer_;

  public:
    TForm1 Form1;
};
