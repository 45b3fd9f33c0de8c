#include "Unit1/qt_platform.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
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
    const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    if (yesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    box.exec();
    if (!yesNo) return IDOK;
    return box.clickedButton() == box.button(QMessageBox::Yes) ? IDYES : IDNO;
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

bool QtFileDialogRunner::Run(TOpenDialog& dialog) {
    QFileDialog box(nullptr, Utf8(dialog.Title));
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::AnyFile);  // the chosen file need not exist
    box.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = NameFiltersOf(dialog.Filter);
    if (!filters.isEmpty()) box.setNameFilters(filters);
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

bool BackgroundSoundPlayer::PlayWav(const std::uint8_t* data, std::size_t size) {
    QEventLoop loop;
    std::atomic<bool> result{false};
    std::thread worker([&] {
        result = player_.PlayWav(data, size);
        // Queued: runs in the window thread once its loop handles events.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return result;
}
