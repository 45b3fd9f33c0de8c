#include "Unit1/qt_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSettings>
#include <atomic>
#include <thread>

namespace {

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int QtMessageBox::Show(const std::string& text, const std::string& caption, unsigned type) {
    QMessageBox box(IconOf(type), Utf8(caption), Utf8(text), QMessageBox::NoButton, nullptr);
    box.setTextFormat(Qt::PlainText);
    const unsigned buttons = type & MB_TYPEMASK;
    if (buttons != MB_YESNO && buttons != MB_YESNOCANCEL) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return IDOK;
    }
    box.setStandardButtons(buttons == MB_YESNOCANCEL
                               ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                               : QMessageBox::Yes | QMessageBox::No);
    // Enter presses the button the type names (MB_DEFBUTTON1 to 3), Yes unless told.
    switch (type & MB_DEFMASK) {
        case MB_DEFBUTTON2:
            box.setDefaultButton(QMessageBox::No);
            break;
        case MB_DEFBUTTON3:
            box.setDefaultButton(buttons == MB_YESNOCANCEL ? QMessageBox::Cancel
                                                           : QMessageBox::Yes);
            break;
        default:
            box.setDefaultButton(QMessageBox::Yes);
    }
    // In the program's language, whatever the desktop's.
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("QtMessageBox", "Sí"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("QtMessageBox", "No"));
    if (buttons == MB_YESNOCANCEL) {
        box.button(QMessageBox::Cancel)
            ->setText(QCoreApplication::translate("QtMessageBox", "Cancelar"));
        box.setEscapeButton(QMessageBox::Cancel);
    }
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Yes)) return IDYES;
    if (box.clickedButton() == box.button(QMessageBox::No)) return IDNO;
    return IDCANCEL;
}

void QtErrorBox::Show(const std::string& message, const std::string& title) {
    QMessageBox box(QMessageBox::Critical, Utf8(title), Utf8(message), QMessageBox::Ok, nullptr);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QStringList NameFiltersOf(const std::string& filter) {
    QStringList parts = Utf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString tail = QLatin1Char('(') + patterns + QLatin1Char(')');
        if (description.endsWith(tail))
            filters << description;
        else
            filters << description + QLatin1Char(' ') + tail;
    }
    return filters;
}

QtFileDialogRunner::QtFileDialogRunner() {
    // QFileDialog reads and writes its history, last folder and view in the user-scope
    // settings ("QtProject.conf" in the user's configuration folder). No file can be
    // created below a device node, so they are neither read nor written.
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

bool QtFileDialogRunner::Run(TOpenDialog& dialog, FileDialogMode mode) {
    QFileDialog box(nullptr, Utf8(dialog.Title));
    // A save dialog lets a native dialog accept a name that does not exist yet.
    box.setAcceptMode(mode == FileDialogMode::Save ? QFileDialog::AcceptSave
                                                   : QFileDialog::AcceptOpen);
    // The chosen file need not exist; nor need a chosen folder, which a command makes.
    box.setFileMode(mode == FileDialogMode::Folder ? QFileDialog::Directory : QFileDialog::AnyFile);
    if (mode == FileDialogMode::Folder) box.setOption(QFileDialog::ShowDirsOnly, true);
    box.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = NameFiltersOf(dialog.Filter);
    if (!filters.isEmpty()) box.setNameFilters(filters);
    if (!dialog.InitialDir.empty()) box.setDirectory(Utf8(dialog.InitialDir));
    if (!dialog.FileName.empty()) {
        QFileInfo proposed(Utf8(dialog.FileName));
        if (proposed.isAbsolute()) box.setDirectory(proposed.absolutePath());
        box.selectFile(proposed.fileName());
    }
    if (box.exec() != QDialog::Accepted) return false;
    const QStringList chosen = box.selectedFiles();
    dialog.FileName = chosen.isEmpty() ? std::string() : chosen.first().toStdString();
    return true;
}

// Drops the user's input to every widget while installed; Escape, and a left click on a
// widget marked with StopsSoundProperty, stop the player. Events addressed to a window
// pass, since the window hands them on to its widgets, where they are dropped; shortcuts
// are dropped wherever they go.
class BackgroundSoundPlayer::InputGate final : public QObject {
  public:
    explicit InputGate(BackgroundSoundPlayer& player) : player_(player) {
        qApp->installEventFilter(this);
    }
    ~InputGate() override { qApp->removeEventFilter(this); }
    InputGate(const InputGate&) = delete;
    InputGate& operator=(const InputGate&) = delete;

  protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
                return true;
            case QEvent::KeyPress:
                if (target->isWidgetType() &&
                    static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                    player_.Stop();
                return target->isWidgetType();
            case QEvent::MouseButtonPress:
                if (target->isWidgetType() &&
                    static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                    target->property(StopsSoundProperty).toBool())
                    player_.Stop();
                return target->isWidgetType();
            case QEvent::KeyRelease:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TouchCancel:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
                return target->isWidgetType();
            default:
                return false;
        }
    }

  private:
    BackgroundSoundPlayer& player_;
};

bool BackgroundSoundPlayer::PlayWav(const std::uint8_t* data, std::size_t size) {
    return PlayOnWorker([&] { return player_.PlayWav(data, size); });
}

bool BackgroundSoundPlayer::PlaySource(ISoundSource& source) {
    return PlayOnWorker([&] { return player_.PlaySource(source); });
}

bool BackgroundSoundPlayer::PlayOnWorker(const std::function<bool()>& play) {
    why_.clear();
    if (stopped_) return false;
    QEventLoop loop;
    std::atomic<bool> result{false};
    std::string why;  // written by the worker, read once it has been joined
    InputGate gate(*this);
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                result = play();
                if (!result) why = player_.WhyNotPlayed();
            } catch (const std::exception& e) {
                result = false;  // a failure like any other: the sound was not played
                why = e.what();
            } catch (...) {
                result = false;
                why = QCoreApplication::translate("BackgroundSoundPlayer", "el reproductor falló")
                          .toStdString();
            }
            // Queued: runs in the window thread once its loop handles events.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    } catch (...) {
        why_ = QCoreApplication::translate("BackgroundSoundPlayer",
                                           "no se pudo crear el hilo que reproduce el sonido")
                   .toStdString();
        return false;  // no thread to play on: the sound is not played
    }
    loop.exec();
    worker.join();
    if (stopped_) return false;  // stopped by the user: no failure to tell
    if (!result) why_ = why;
    return result;
}

void BackgroundSoundPlayer::Stop() {
    stopped_ = true;
    player_.Stop();
}

void BackgroundSoundPlayer::Resume() {
    stopped_ = false;
    player_.Resume();
}
