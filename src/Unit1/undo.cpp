#include "Unit1/undo.h"

#include <QStringList>
#include <exception>

#include "platform/platform.h"
#include "tr_sonidos/tr_sonidos.h"

LevelStep::LevelStep(const QString& text, TR2_Nivel& level, SoundSetChange change, int slot,
                     std::function<void(int)> shown)
    : QUndoCommand(text),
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
                                                          {FlagPitch, "flag Pitch"}};
    for (const auto& [bit, name] : bits)
        if ((before.Flags ^ after.Flags) & bit) changed << QString::fromLatin1(name);
    return StepName(changed.size() == 1 ? changed.front() : QStringLiteral("cambios"), slotNumbers);
}
