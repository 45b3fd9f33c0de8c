// What the window remembers between runs: the view, its size and place, the language, and
// the last folder of each file dialog. Kept in the program's own file,
// $XDG_CONFIG_HOME/Quenvar/quenvar.conf (~/.config when XDG_CONFIG_HOME is not set), and
// nowhere else. A missing or unreadable file gives the defaults; a folder that cannot be
// written keeps nothing, and the program works as without it.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "Unit1/language.h"

class QSettings;

class WindowSettings {
  public:
    // Reads the file, if there is one.
    WindowSettings();
    ~WindowSettings();
    WindowSettings(const WindowSettings&) = delete;
    WindowSettings& operator=(const WindowSettings&) = delete;

    // The file's path.
    static QString FilePath();

    bool TableView() const;
    void SetTableView(bool table);
    // The language chosen in "Ver > Idioma"; nothing when none was.
    std::optional<Language> ChosenLanguage() const;
    void SetLanguage(Language language);
    // saveGeometry() of the window; empty when none was kept.
    QByteArray Geometry() const;
    void SetGeometry(const QByteArray& geometry);
    // The folder last used in the dialog of a command ("Abrir", "Guardar", "Agregar",
    // "Extraer", "Reemplazar"); empty when none.
    QString Folder(const char* command) const;
    // Keeps the folder of a file chosen in a command's dialog.
    void SetFolderOf(const char* command, const QString& chosenFile);

    // Writes what changed; a failure is not reported.
    void Save();

  private:
    std::unique_ptr<QSettings> s_;
};
