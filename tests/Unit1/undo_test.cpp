// Undo and redo in the window: every kind of change to the level (apply, mute, add,
// replace, an edit and a flag in the sound table, one row or several) is one step, taken back and
// made again with the menu's keys, checked in memory and on disk after "Guardar"; the "*" in the
// title and the question about unsaved changes follow the step where the level was opened or saved.
// Undo and redo with a cell editor open or typing in a field of the panel: the keys and the
// menu take back the level's step, or the typing not yet applied, and nothing else.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>
#include <stdexcept>

#include "Unit1/soundtable.h"
#include "Unit1/tableview.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

// Slot 0: sample 0. Slot 1: samples 1 to 3, its record shared with slot 6. Slot 3:
// sample 4. Slot 2 and the rest: empty.
fx::Spec UndoSpec() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[3] = 2;
    s.SoundMap[6] = 1;
    s.Details = {{0, 255, 10, 0, 0, (1 << 2) | FlagLoop},
                 {1, 128, 7, 255, 9, (3 << 2) | FlagPitch},
                 {4, 0, 255, 128, 0, 1 << 2}};
    for (int i = 0; i < 5; ++i) s.Samples.push_back(fx::Wav(400 + 40 * i, 22050, std::uint8_t(i)));
    return s;
}

// The sound sets of two levels are the same.
bool SameSounds(const TR2_Nivel& a, const TR2_Nivel& b) {
    return a.SoundMap == b.SoundMap && a.NumSoundDetails == b.NumSoundDetails &&
           a.SoundDetails == b.SoundDetails && a.NumSamples == b.NumSamples &&
           a.Samples == b.Samples && a.SampleIndices == b.SampleIndices;
}

TR2_Nivel LoadFile(const std::string& path) {
    TR2_Nivel level;
    LoadLevel(level, path);
    return level;
}

// A TR4 or TR1 level whose slot 2 and slot 10 have sound; slot 10's chance (200 in its
// low byte) shows as a percentage that would store another value if written back: 78 %
// in TR4, 1 % in TR1, whose chance is 16 bits wide.
fx::Spec EditorSpec(int kind) {
    fx::Spec s;
    s.Kind = kind;
    s.Textiles = 0;
    s.SoundMap.assign(kind == 1 ? SlotCountTR1 : SlotCount, -1);
    s.SoundMap[2] = 0;
    s.SoundMap[10] = 1;
    s.Details = {{0, 128, 7, 25, 0, (1 << 2) | FlagLoop}, {1, 90, 3, 200, 0, 1 << 2}};
    for (int i = 0; i < 2; ++i)
        s.Samples.push_back(kind == 1 ? fx::Wav8(41 + i, 11025, std::uint8_t(i))
                                      : fx::Wav(40 + i, 22050, std::uint8_t(i)));
    return s;
}

// How undo or redo is asked for.
enum class Ask { CtrlZ, CtrlY, CtrlShiftZ, Menu };

enum class Change {
    Apply,
    Mute,
    AddToEmpty,
    AddToSlotWithSound,
    Replace,
    TableEdit,
    BulkEdit,
    TableFlags
};

}  // namespace

class UndoTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    std::string level;
    TForm1* form() { return h->form.get(); }
    void OpenLevel() {
        level = h->WriteLevel("undo.tr4", UndoSpec());
        h->Open(level);
    }
    void Save(const std::string& path) {
        h->dialogs.choices.push_back(path);
        form()->f1->trigger();
    }
    // The keys of the "Edición" menu, pressed on the window.
    void Key(int key, Qt::KeyboardModifiers mods) { QTest::keyClick(form(), Qt::Key(key), mods); }
    void Undo() { Key(Qt::Key_Z, Qt::ControlModifier); }
    QString Caption() { return form()->windowTitle(); }
    // The sound table: the cell of a slot, clicked (with Ctrl: added to the selection).
    TSoundTable* Table() { return form()->TablePage->Table; }
    QModelIndex Cell(int slot, int column) {
        const QModelIndex i =
            form()->TablePage->Proxy->index(form()->TablePage->RowOfSlot(slot), column);
        Table()->scrollTo(i);
        return i;
    }
    void ClickCell(int slot, int column, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(Table()->viewport(), Qt::LeftButton, mods,
                          Table()->visualRect(Cell(slot, column)).center());
    }
    // Opens the cell's editor with a double click, as a user does; the editor has the focus.
    QLineEdit* OpenEditor(int slot, int column) {
        const QPoint at = Table()->visualRect(Cell(slot, column)).center();
        QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, at);
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }
    // The editor open on the cell, if any.
    QWidget* EditorOn(int slot, int column) { return Table()->indexWidget(Cell(slot, column)); }
    // Undo (or redo) asked for by a key pressed on the widget that has the focus, or by
    // "Edición" and the item clicked with the mouse.
    void AskFor(Ask ask, bool undo) {
        if (ask == Ask::Menu) {
            QMenuBar* bar = form()->MainMenu1;
            QMenu* menu = form()->Edicion1;
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->actionGeometry(menu->menuAction()).center());
            QTRY_VERIFY(menu->isVisible());
            QAction* item = undo ? form()->Deshacer1 : form()->Rehacer1;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            QTRY_VERIFY(!menu->isVisible());
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != nullptr);
        if (ask == Ask::CtrlZ) QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        if (ask == Ask::CtrlY) QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
        if (ask == Ask::CtrlShiftZ)
            QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // F2 on the current cell, the text, Enter (Ctrl+Enter: every selected row).
    void TypeInCurrentCell(const QString& text, bool allSelected) {
        QTest::keyClick(Table(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return, allSelected ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::processEvents();  // Enter commits from the event loop
    }

  private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form()));
    }
    void cleanup() { h.reset(); }

    void eachChangeUndoneAndRedone_data();
    void eachChangeUndoneAndRedone();
    void starAndQuestionFollowTheSavedStep();
    void undoShowsTheStepsSlot();
    void openEmptiesTheStack();
    void unchangedApplyIsNoStep();
    void failedChangeLeavesNoStep();
    void stepWithEditorOpen_data();
    void stepWithEditorOpen();
    void keysTakeTypingInEditorFirst();
    void panelFieldKeysAfterEnter_data();
    void panelFieldKeysAfterEnter();
    void noChangeWhileStepRuns();
};

void UndoTest::eachChangeUndoneAndRedone_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("name");
    QTest::newRow("apply") << Change::Apply << "volumen del slot 3";
    QTest::newRow("mute") << Change::Mute << "silenciar sonidos";
    QTest::newRow("add to empty slot") << Change::AddToEmpty << "agregar nuevo.wav al slot 2";
    QTest::newRow("add to slot with sound")
        << Change::AddToSlotWithSound << "agregar nuevo.wav al slot 1";
    QTest::newRow("replace") << Change::Replace << "reemplazar la muestra 2";
    QTest::newRow("table edit") << Change::TableEdit << "chance del slot 3";
    QTest::newRow("bulk edit") << Change::BulkEdit << "volumen de 2 slots";
    QTest::newRow("flag of several rows") << Change::TableFlags << "flag Radio de 2 slots";
}

void UndoTest::eachChangeUndoneAndRedone() {
    QFETCH(Change, change);
    QFETCH(QString, name);
    OpenLevel();
    const TR2_Nivel opened = form()->Level;
    const std::string wav = h->WriteBytes("nuevo.wav", fx::Wav(333, 22050, 99));
    switch (change) {
        case Change::Apply:
            h->ClickSlot(3);
            h->Type(form()->Edit1, QStringLiteral("40"));
            h->Click(form()->Button8);
            break;
        case Change::Mute:
            h->boxes.answers.push_back(IDYES);
            h->Click(form()->Button1);
            break;
        case Change::AddToEmpty:
        case Change::AddToSlotWithSound:
            h->ClickSlot(change == Change::AddToEmpty ? 2 : 1);
            h->dialogs.choices.push_back(wav);
            h->Click(form()->Button4);
            break;
        case Change::Replace:
            h->ClickSlot(1);
            h->ClickSample(1);
            h->dialogs.choices.push_back(wav);
            h->Click(form()->Button6);
            break;
        case Change::TableEdit:
            Key(Qt::Key_T, Qt::ControlModifier);
            ClickCell(3, ColChance);
            TypeInCurrentCell(QStringLiteral("30"), false);
            break;
        case Change::BulkEdit:  // slot 2 is empty and stays so
            Key(Qt::Key_T, Qt::ControlModifier);
            ClickCell(0, ColVolume);
            ClickCell(2, ColVolume, Qt::ControlModifier);
            ClickCell(3, ColVolume, Qt::ControlModifier);
            TypeInCurrentCell(QStringLiteral("70"), true);
            break;
        case Change::TableFlags:
            Key(Qt::Key_T, Qt::ControlModifier);
            ClickCell(1, ColSlot);
            ClickCell(3, ColSlot, Qt::ControlModifier);
            QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {},
                              Table()->CheckBoxRect(Cell(3, ColRadio)).center());
            break;
    }
    QVERIFY(h->errors.shown.empty());
    const TR2_Nivel changed = form()->Level;
    QVERIFY(!SameSounds(changed, opened));
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer ") + name);
    QVERIFY(form()->Deshacer1->isEnabled());
    QVERIFY(Caption().endsWith('*'));

    Undo();
    QVERIFY(form()->Level == opened);
    QCOMPARE(form()->Rehacer1->text(), QStringLiteral("Rehacer ") + name);
    QVERIFY(!form()->Deshacer1->isEnabled());
    QVERIFY(!Caption().endsWith('*'));
    const std::string undone = h->Path("undone.tr4");
    Save(undone);
    QVERIFY(SameSounds(LoadFile(undone), opened));

    Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(form()->Level == changed);
    QVERIFY(Caption().endsWith('*'));  // the level was saved as it was before the step
    Undo();
    QVERIFY(form()->Level == opened);
    Key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(form()->Level == changed);
    const std::string redone = h->Path("redone.tr4");
    Save(redone);
    QVERIFY(SameSounds(LoadFile(redone), changed));
    QVERIFY(!Caption().endsWith('*'));
    QVERIFY(h->errors.shown.empty());
}

// Undoing back to the step that was saved clears the "*" and closes without a question;
// undoing past it brings both back.
void UndoTest::starAndQuestionFollowTheSavedStep() {
    OpenLevel();
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4"));
    h->ClickSlot(0);
    h->Type(form()->Edit3, QStringLiteral("20"));
    h->Click(form()->Button8);
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4*"));
    Save(level);
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4"));
    h->Type(form()->Edit3, QStringLiteral("30"));
    h->Click(form()->Button8);
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4*"));

    Undo();  // back to the saved step
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4"));
    QVERIFY(!form()->Modified());
    h->boxes.shown.clear();
    Undo();  // past it
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - undo.tr4*"));
    h->CloseWindow();  // the question, answered Cancel: the window stays
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("¿Guardar los cambios en undo.tr4?"));
    QVERIFY(form()->isVisible());

    Key(Qt::Key_Y, Qt::ControlModifier);  // the saved step again
    h->boxes.shown.clear();
    h->CloseWindow();
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(!form()->isVisible());
}

// Undo and redo select the slot of the step and show its values, wherever the selection
// was.
void UndoTest::undoShowsTheStepsSlot() {
    OpenLevel();
    h->ClickSlot(3);
    h->Type(form()->Edit4, QStringLiteral("10"));
    h->Click(form()->Button8);
    h->ClickSlot(0);
    Undo();
    QCOMPARE(form()->ListBox2->ItemIndex(), 3);
    QCOMPARE(form()->Edit4->text(), QStringLiteral("50"));
    h->ClickSlot(1);
    Key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(form()->ListBox2->ItemIndex(), 3);
    QCOMPARE(form()->Edit4->text(), QStringLiteral("10"));

    // An add undone takes the slot's line back to "vacio".
    h->ClickSlot(2);
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.wav", fx::Wav(100)));
    h->Click(form()->Button4);
    QCOMPARE(form()->ListBox2->item(2)->text(),
             QStringLiteral("Sound ID #2 --DEFINIDO POR EL USUARIO"));
    Undo();
    QCOMPARE(form()->ListBox2->item(2)->text(), QStringLiteral("vacio"));
    QCOMPARE(form()->ListBox2->ItemIndex(), 2);
    QVERIFY(!form()->Edit1->isEnabled());
}

void UndoTest::openEmptiesTheStack() {
    OpenLevel();
    h->boxes.answers.push_back(IDYES);
    h->Click(form()->Button1);
    QVERIFY(form()->Deshacer1->isEnabled());
    h->boxes.answers.push_back(IDNO);  // do not save the muted level
    h->Open(h->WriteLevel("otro.tr4", UndoSpec()));
    QVERIFY(!form()->Deshacer1->isEnabled());
    QVERIFY(!form()->Rehacer1->isEnabled());
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer"));
    QCOMPARE(form()->UndoStack->count(), 0);
    QCOMPARE(Caption(), QStringLiteral("Quenvar v.1.1 - otro.tr4"));
}

// Applying values that store what the record already holds changes nothing: no step, no
// "*".
void UndoTest::unchangedApplyIsNoStep() {
    OpenLevel();
    h->ClickSlot(0);  // Volume 255 shown as 100, which stores 255 again
    h->Click(form()->Button8);
    QCOMPARE(form()->UndoStack->count(), 0);
    QVERIFY(!Caption().endsWith('*'));
}

// What the window offers other commands: a change that raises half-way leaves the level
// as it was and no step.
void UndoTest::failedChangeLeavesNoStep() {
    OpenLevel();
    const TR2_Nivel opened = form()->Level;
    bool raised = false;
    try {
        form()->ChangeLevel(QStringLiteral("a medias"), [](TR2_Nivel& l) {
            l.SoundDetails[0].Volume = 1;
            l.Samples.pop_back();
            throw std::runtime_error("a medias");
        });
    } catch (const std::runtime_error&) {
        raised = true;
    }
    QVERIFY(raised);
    QVERIFY(form()->Level == opened);
    QCOMPARE(form()->UndoStack->count(), 0);
    QVERIFY(!form()->Modified());
}

void UndoTest::stepWithEditorOpen_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<bool>("typed");  // typing in the open editor, never stored
    for (int kind : {4, 1}) {
        const QByteArray k = "TR" + QByteArray::number(kind) + ": ";
        QTest::newRow(k + "undo, Ctrl+Z") << kind << true << Ask::CtrlZ << false;
        QTest::newRow(k + "undo, menu") << kind << true << Ask::Menu << false;
        QTest::newRow(k + "undo, menu, typed") << kind << true << Ask::Menu << true;
        QTest::newRow(k + "redo, Ctrl+Y") << kind << false << Ask::CtrlY << false;
        QTest::newRow(k + "redo, Ctrl+Shift+Z") << kind << false << Ask::CtrlShiftZ << false;
        QTest::newRow(k + "redo, menu") << kind << false << Ask::Menu << false;
        QTest::newRow(k + "redo, menu, typed") << kind << false << Ask::Menu << true;
    }
}

// A step undone or redone while a cell editor is open on another row: the editor closes
// first and stores nothing (its value would come back changed from a percentage, or is
// typing the user left behind), the step runs alone, and the level, the steps and the "*"
// say exactly what the steps did.
void UndoTest::stepWithEditorOpen() {
    QFETCH(int, kind);
    QFETCH(bool, undo);
    QFETCH(Ask, ask);
    QFETCH(bool, typed);
    h->Open(h->WriteLevel(kind == 1 ? "editor.phd" : "editor.tr4", EditorSpec(kind)));
    const TR2_Nivel opened = form()->Level;
    Key(Qt::Key_T, Qt::ControlModifier);
    ClickCell(2, ColVolume);
    TypeInCurrentCell(QStringLiteral("40"), false);
    const TR2_Nivel changed = form()->Level;
    QVERIFY(!(changed == opened));
    if (!undo) Undo();

    QLineEdit* editor = OpenEditor(10, ColChance);
    QVERIFY(editor != nullptr);
    // The chance as the game reads it: TR4's 200 plays 201 times in 256.
    QCOMPARE(editor->text(), kind == 1 ? QStringLiteral("1") : QStringLiteral("79"));
    if (typed) QTest::keyClicks(editor, QStringLiteral("33"));
    AskFor(ask, undo);

    QVERIFY(h->errors.shown.empty());
    QVERIFY(EditorOn(10, ColChance) == nullptr);
    QVERIFY(form()->Level == (undo ? opened : changed));
    QCOMPARE(form()->UndoStack->count(), 1);
    QCOMPARE(form()->UndoStack->index(), undo ? 0 : 1);
    QCOMPARE(Caption().endsWith('*'), !undo);
    // The other direction still takes the level back to where it was.
    if (undo)
        Key(Qt::Key_Y, Qt::ControlModifier);
    else
        Undo();
    QVERIFY(form()->Level == (undo ? changed : opened));
    QCOMPARE(form()->UndoStack->count(), 1);
}

// Ctrl+Z in an open cell editor first takes back what was typed there; once nothing typed
// is left, it undoes the level's last step and the editor closes, storing nothing.
void UndoTest::keysTakeTypingInEditorFirst() {
    h->Open(h->WriteLevel("editor.tr4", EditorSpec(4)));
    const TR2_Nivel opened = form()->Level;
    Key(Qt::Key_T, Qt::ControlModifier);
    ClickCell(2, ColVolume);
    TypeInCurrentCell(QStringLiteral("40"), false);
    const TR2_Nivel changed = form()->Level;
    QLineEdit* editor = OpenEditor(10, ColChance);
    QVERIFY(editor != nullptr);
    QTest::keyClicks(editor, QStringLiteral("33"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(EditorOn(10, ColChance), static_cast<QWidget*>(editor));
    QCOMPARE(editor->text(), QStringLiteral("79"));  // the game's chance of the stored 200
    QVERIFY(form()->Level == changed);
    QCOMPARE(form()->UndoStack->index(), 1);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(EditorOn(10, ColChance) == nullptr);
    QVERIFY(form()->Level == opened);
    QCOMPARE(form()->UndoStack->count(), 1);
    QVERIFY(h->errors.shown.empty());
}

void UndoTest::panelFieldKeysAfterEnter_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("Volume") << "Edit1";
    QTest::newRow("Radio") << "Edit3";
    QTest::newRow("Chance") << "Edit4";
}

// Enter in a field applies its value as a step: Ctrl+Z in the field then undoes that step
// and Ctrl+Y makes it again. Typing not yet applied is the field's own to undo first.
void UndoTest::panelFieldKeysAfterEnter() {
    QFETCH(QString, field);
    OpenLevel();
    const TR2_Nivel opened = form()->Level;
    auto* edit = form()->findChild<QLineEdit*>(field);
    QVERIFY(edit != nullptr);
    h->ClickSlot(1);
    const QString shown = edit->text();
    h->Type(edit, QStringLiteral("30"));
    QTest::keyClick(edit, Qt::Key_Return);
    const TR2_Nivel changed = form()->Level;
    QVERIFY(!(changed == opened));
    QVERIFY(Caption().endsWith('*'));
    const QString applied = edit->text();  // the stored value, shown as the level holds it

    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form()->Level == opened);
    QCOMPARE(edit->text(), shown);
    QVERIFY(!Caption().endsWith('*'));
    QTest::keyClick(edit, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(form()->Level == changed);
    QCOMPARE(edit->text(), applied);

    // Typed, not applied: the first Ctrl+Z takes the typing back, the second the step.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_7);
    QCOMPARE(edit->text(), applied + QLatin1Char('7'));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), applied);
    QVERIFY(form()->Level == changed);
    QCOMPARE(form()->UndoStack->index(), 1);
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form()->Level == opened);
    QCOMPARE(edit->text(), shown);
    QVERIFY(h->errors.shown.empty());
}

// Whatever a refresh during undo sets off (here a change asked for as the slot list is
// rebuilt), nothing reaches the level or the steps until the step has run.
void UndoTest::noChangeWhileStepRuns() {
    OpenLevel();
    h->ClickSlot(3);
    h->Type(form()->Edit4, QStringLiteral("10"));
    h->Click(form()->Button8);
    const TR2_Nivel changed = form()->Level;
    int asked = 0;
    bool made = true;
    QObject scope;  // the connection ends with the test
    QObject::connect(form()->ListBox2, &QListWidget::currentRowChanged, &scope, [&] {
        ++asked;
        made = form()->ChangeLevel(QStringLiteral("intrusa"),
                                   [](TR2_Nivel& l) { l.SoundDetails[0].Volume = 3; });
    });
    Undo();
    QVERIFY(asked > 0);
    QVERIFY(!made);
    QCOMPARE(form()->UndoStack->count(), 1);
    QCOMPARE(form()->UndoStack->index(), 0);
    QCOMPARE(int(form()->Level.SoundDetails[0].Volume), 255);
    QVERIFY(!Caption().endsWith('*'));
    Key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(form()->Level == changed);
}

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
