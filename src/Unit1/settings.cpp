/*
 * Keeps the window's state in an INI file at FilePath() through a QSettings the object owns,
 * created when the object is constructed. Each getter reads one key ("vista", "idioma", "ventana"
 * or "carpetas/<command>"), and each setter writes it back. Save() flushes the writes to disk.
 */
#include "Unit1/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString Key(const char* command) {
    return QStringLiteral("carpetas/") + QString::fromUtf8(command);
}

}  // namespace

QString WindowSettings::FilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; otherwise the usual place under HOME.
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.config";
    // With XDG_CONFIG_HOME unset and HOME at /home/u, the result is
    // /home/u/.config/Quenvar/quenvar.conf.
    return base + QStringLiteral("/Quenvar/quenvar.conf");
}

WindowSettings::WindowSettings()
    : s_(std::make_unique<QSettings>(FilePath(), QSettings::IniFormat)) {}

WindowSettings::~WindowSettings() = default;

bool WindowSettings::TableView() const {
    // Any stored value other than "tabla" reads as the classic view, and so does a missing key.
    return s_->value(QStringLiteral("vista")).toString() == QLatin1String("tabla");
}

void WindowSettings::SetTableView(bool table) {
    s_->setValue(QStringLiteral("vista"),
                 table ? QStringLiteral("tabla") : QStringLiteral("clasica"));
}

std::optional<Language> WindowSettings::ChosenLanguage() const {
    return LanguageFromCode(s_->value(QStringLiteral("idioma")).toString());
}

void WindowSettings::SetLanguage(Language language) {
    s_->setValue(QStringLiteral("idioma"), LanguageCode(language));
}

QByteArray WindowSettings::Geometry() const {
    return s_->value(QStringLiteral("ventana")).toByteArray();
}

void WindowSettings::SetGeometry(const QByteArray& geometry) {
    s_->setValue(QStringLiteral("ventana"), geometry);
}

QString WindowSettings::Folder(const char* command) const {
    const QString folder = s_->value(Key(command)).toString();
    // A remembered folder that has since been removed, or is no longer a folder, comes back empty,
    // so the dialog opens in its default place.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void WindowSettings::SetFolderOf(const char* command, const QString& chosenFile) {
    const QFileInfo file(chosenFile);
    // An empty or relative name keeps nothing. Otherwise the folder that holds the chosen file is
    // stored, not the file itself.
    if (chosenFile.isEmpty() || !file.isAbsolute()) return;
    s_->setValue(Key(command), file.absolutePath());
}

void WindowSettings::Save() {
    s_->sync();
}
