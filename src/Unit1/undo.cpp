#include "Unit1/undo.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringList>
#include <exception>

#include "platform/platform.h"
#include "tr_sonidos/tr_sonidos.h"

LevelStep::LevelStep(const QString& text, TR2_Nivel& level, SoundSetChange change, int slot,
                     std::function<void(int)> shown, bool& running)
    : QUndoCommand(text),
      level_(level),
      change_(std::move(change)),
      slot_(slot),
      shown_(std::move(shown)),
      running_(running) {}

void LevelStep::undo() {
    Run(true);
}

void LevelStep::redo() {
    if (made_) return;  // taken by the stack right after the change was made
    Run(false);
}

// The menu's actions run this from Qt's event loop, where nothing may be thrown.
void LevelStep::Run(bool undo) {
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    try {
        if (undo)
            change_.Undo(level_);
        else
            change_.Redo(level_);
        made_ = !undo;
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
    shown_(slot_);
}

UndoKeysFilter::UndoKeysFilter(const QAction* undo, const QAction* redo, QObject* parent)
    : QObject(parent), undo_(undo), redo_(redo) {}

bool UndoKeysFilter::eventFilter(QObject* watched, QEvent* event) {
    // A line edit claims every undo and redo key before the window's shortcuts see it;
    // it keeps only those it has something to do with.
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* edit = qobject_cast<const QLineEdit*>(watched);
    if (edit == nullptr) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    const bool undo = undo_->shortcuts().contains(pressed);
    const bool redo = redo_->shortcuts().contains(pressed);
    if ((undo && !edit->isUndoAvailable()) || (redo && !edit->isRedoAvailable())) {
        event->ignore();
        return true;
    }
    return false;
}

QString StepName(const QString& what, const std::vector<int>& slotNumbers) {
    if (slotNumbers.size() == 1)
        return what + QStringLiteral(" del slot ") + QString::number(slotNumbers[0]);
    return what + QStringLiteral(" de ") + QString::number(slotNumbers.size()) +
           QStringLiteral(" slots");
}

QString RecordStepName(const SoundLayout& layout, const TR2_SoundDetail& before,
                       const TR2_SoundDetail& after, const std::vector<int>& slotNumbers) {
    QStringList changed;
    if (VolumeValue(layout, before) != VolumeValue(layout, after))
        changed << QStringLiteral("volumen");
    if (ChanceValue(layout, before) != ChanceValue(layout, after))
        changed << QStringLiteral("chance");
    if (layout.HasRadius && before.Radius != after.Radius) changed << QStringLiteral("radio");
    if (layout.HasPitch && before.Pitch != after.Pitch) changed << QStringLiteral("pitch");
    const std::pair<std::uint16_t, const char*> bits[] = {{FlagLoop, "flag Loop Sound"},
                                                          {FlagRadio, "flag Radio"},
                                                          {FlagVariable, "flag Variable"},
                                                          {FlagPitch, "flag Pitch"},
                                                          {FlagNoPanning, "flag sin paneo"}};
    for (const auto& [bit, name] : bits)
        if ((before.Flags ^ after.Flags) & bit) changed << QString::fromLatin1(name);
    return StepName(changed.size() == 1 ? changed.front() : QStringLiteral("cambios"), slotNumbers);
}
