// The steps of undo: every change to the open level is one LevelStep on the window's
// QUndoStack, holding only what the change made different (soundsetchange.h).
#pragma once

#include <QObject>
#include <QUndoCommand>
#include <functional>
#include <vector>

#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/soundsetchange.h"

// A step's name as the menu shows it ("volumen del slot 12"), made in the window's language
// when the step is taken and again whenever the language changes.
using StepText = std::function<QString()>;

class QAction;

class LevelStep : public QUndoCommand {
  public:
    // `change` has already been made to `level`: the redo() the stack runs when it takes
    // the step does nothing. After every later undo() and redo(), `shown` is called with
    // the slot the step concerns (-1: none), for the window to show the level as it is.
    // `running` is true while a later undo() or redo() runs, `shown` included, so that
    // nothing the window's refresh sets off can change the level or push a step then.
    LevelStep(StepText text, TR2_Nivel& level, SoundSetChange change, int slot,
              std::function<void(int slot)> shown, bool& running);

    void undo() override;
    void redo() override;

    const SoundSetChange& Change() const { return change_; }
    // Names the step again, in the language now installed.
    void Retitle() { setText(text_()); }

  private:
    // Undoes (undo) or redoes the change and shows the level, with running_ set.
    void Run(bool undo);

    StepText text_;
    TR2_Nivel& level_;
    SoundSetChange change_;
    int slot_;
    std::function<void(int)> shown_;
    bool& running_;
    bool made_ = true;  // the change is in the level
};

// What an edit of sound records changed, as step names say it.
enum class EditedField {
    Volume,
    Chance,
    Radius,
    Pitch,
    Mode,
    Loop,
    Radio,
    Variable,
    PitchFlag,
    NoPanning,
    Several
};

// Watches a line edit (a field of the panel, a cell's editor) and lets the keys of the
// undo and redo actions reach those actions unless the edit has typing of its own to
// undo or redo: Ctrl+Z first takes back what was typed and not yet applied, then the
// level's steps.
class UndoKeysFilter : public QObject {
  public:
    UndoKeysFilter(const QAction* undo, const QAction* redo, QObject* parent);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const QAction* undo_;
    const QAction* redo_;
};

// The name of a step that changed sound records from `before` to `after`: the one field
// that changed ("volumen", "chance", "radio", "pitch", "flag Loop Sound", "flag Radio",
// "flag Variable", "flag Pitch", "flag sin paneo") or "cambios" when several did, followed by the
// slots: "del slot 12" or "de 3 slots".
QString RecordStepName(const SoundLayout& layout, const TR2_SoundDetail& before,
                       const TR2_SoundDetail& after, const std::vector<int>& slotNumbers);
// "volumen del slot 12", "volumen de 3 slots".
QString StepName(EditedField what, const std::vector<int>& slotNumbers);
