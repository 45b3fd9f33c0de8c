#include "Unit1/undo.h"

#include <QCoreApplication>
#include <exception>

#include "platform/platform.h"
#include "tr_sonidos/tr_sonidos.h"

LevelStep::LevelStep(StepText text, TR2_Nivel& level, SoundSetChange change, int slot,
                     std::function<void(int)> shown)
    : QUndoCommand(text()),
      text_(std::move(text)),
      level_(level),
      change_(std::move(change)),
      slot_(slot),
      shown_(std::move(shown)) {}

// The menu's actions run these from Qt's event loop, where nothing may be thrown.
void LevelStep::undo() {
    try {
        change_.Undo(level_);
        made_ = false;
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
    shown_(slot_);
}

void LevelStep::redo() {
    if (made_) return;  // taken by the stack right after the change was made
    try {
        change_.Redo(level_);
        made_ = true;
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
    shown_(slot_);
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
        case EditedField::Several:
            break;
    }
    return QCoreApplication::translate("LevelStep", "cambios");
}

}  // namespace

QString StepName(EditedField what, const std::vector<int>& slotNumbers) {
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
    if (layout.HasRadius && before.Radius != after.Radius) changed.push_back(EditedField::Radius);
    if (layout.HasPitch && before.Pitch != after.Pitch) changed.push_back(EditedField::Pitch);
    const std::pair<std::uint16_t, EditedField> bits[] = {{FlagLoop, EditedField::Loop},
                                                          {FlagRadio, EditedField::Radio},
                                                          {FlagVariable, EditedField::Variable},
                                                          {FlagPitch, EditedField::PitchFlag}};
    for (const auto& [bit, field] : bits)
        if ((before.Flags ^ after.Flags) & bit) changed.push_back(field);
    return StepName(changed.size() == 1 ? changed.front() : EditedField::Several, slotNumbers);
}
