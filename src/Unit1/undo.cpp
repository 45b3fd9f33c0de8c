/*
 * Makes the undo steps for level edits, keeps undo and redo keys from being claimed by line edits
 * that have nothing to undo, and builds the step names shown in the menu. A LevelStep is pushed
 * after its change is already in the level. The stack's first redo is therefore skipped. Every
 * later undo or redo goes through Run, which raises the shared running flag, applies the
 * SoundSetChange, reports any exception instead of letting it escape, and then calls shown with
 * the slot. RecordStepName compares two sound records and passes the single changed field, or
 * Several, to StepName.
 */
#include "Unit1/undo.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <exception>

#include "platform/platform.h"
#include "tr_sonidos/tr_sonidos.h"

// The text function is called once here for the first name; Retitle calls it again later.
LevelStep::LevelStep(StepText text, TR2_Nivel& level, SoundSetChange change, int slot,
                     std::function<void(int)> shown, bool& running)
    : QUndoCommand(text()),
      text_(std::move(text)),
      level_(level),
      change_(std::move(change)),
      slot_(slot),
      shown_(std::move(shown)),
      running_(running) {}

void LevelStep::undo() {
    Run(true);
}

void LevelStep::redo() {
    // made_ starts true, so the redo the stack runs on push leaves the level alone. After an undo,
    // made_ is false and the next redo applies the change.
    if (made_) return;  // taken by the stack right after the change was made
    Run(false);
}

// The menu's actions run this from Qt's event loop, where nothing may be thrown.
void LevelStep::Run(bool undo) {
    // This guard clears running_ on every exit from Run, including when shown_ throws.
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
        // made_ only changes when Undo or Redo returned normally; after an exception it keeps its
        // earlier value.
        made_ = !undo;
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
    // shown_ runs even after a failure, so the window always shows the level as it now is.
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
    // Ignoring the event and returning true keeps the edit from claiming the key, so the window's
    // action fires. Returning false lets the edit take a key it can act on.
    if ((undo && !edit->isUndoAvailable()) || (redo && !edit->isRedoAvailable())) {
        event->ignore();
        return true;
    }
    return false;
}

namespace {

QString FieldName(EditedField what) {
    switch (what) {
        case EditedField::Volume:
            return QCoreApplication::translate("LevelStep", "volumen");
        case EditedField::Chance:
            return QCoreApplication::translate("LevelStep", "chance");
        case EditedField::Radius:
            return QCoreApplication::translate("LevelStep", "radio");
        case EditedField::Pitch:
            return QCoreApplication::translate("LevelStep", "pitch");
        case EditedField::Loop:
            return QCoreApplication::translate("LevelStep", "flag Loop Sound");
        case EditedField::Radio:
            return QCoreApplication::translate("LevelStep", "flag Radio");
        case EditedField::Variable:
            return QCoreApplication::translate("LevelStep", "flag Variable");
        case EditedField::PitchFlag:
            return QCoreApplication::translate("LevelStep", "flag Pitch");
        case EditedField::NoPanning:
            return QCoreApplication::translate("LevelStep", "flag sin paneo");
        case EditedField::Mode:
            return QCoreApplication::translate("LevelStep", "modo");
        case EditedField::Several:
            break;
    }
    // Several and any value outside the listed cases get "cambios".
    return QCoreApplication::translate("LevelStep", "cambios");
}

}  // namespace

QString StepName(EditedField what, const std::vector<int>& slotNumbers) {
    // One slot names its number; any other count names the size, e.g. {3, 7, 9} gives "… de 3
    // slots".
    if (slotNumbers.size() == 1)
        return QCoreApplication::translate("LevelStep", "%1 del slot %2")
            .arg(FieldName(what))
            .arg(slotNumbers[0]);
    return QCoreApplication::translate("LevelStep", "%1 de %2 slots")
        .arg(FieldName(what))
        .arg(slotNumbers.size());
}

QString RecordStepName(const SoundLayout& layout, const TR2_SoundDetail& before,
                       const TR2_SoundDetail& after, const std::vector<int>& slotNumbers) {
    std::vector<EditedField> changed;
    if (VolumeValue(layout, before) != VolumeValue(layout, after))
        changed.push_back(EditedField::Volume);
    if (ChanceValue(layout, before) != ChanceValue(layout, after))
        changed.push_back(EditedField::Chance);
    // Radius and pitch only count when the layout has them.
    if (layout.HasRadius && before.Radius != after.Radius) changed.push_back(EditedField::Radius);
    if (layout.HasPitch && before.Pitch != after.Pitch) changed.push_back(EditedField::Pitch);
    const std::pair<std::uint16_t, EditedField> bits[] = {{FlagLoop, EditedField::Loop},
                                                          {FlagRadio, EditedField::Radio},
                                                          {FlagVariable, EditedField::Variable},
                                                          {FlagPitch, EditedField::PitchFlag},
                                                          {FlagNoPanning, EditedField::NoPanning}};
    for (const auto& [bit, field] : bits)
        if ((before.Flags ^ after.Flags) & bit) changed.push_back(field);
    // An empty changed list, where nothing differed, also yields Several and so "cambios"; Mode is
    // never detected here.
    return StepName(changed.size() == 1 ? changed.front() : EditedField::Several, slotNumbers);
}
