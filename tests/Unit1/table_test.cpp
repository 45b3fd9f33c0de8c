// The sound table, driven with real clicks and keys: switching views, what the rows show,
// sorting and filtering, editing cells one or many at once (refused as the panel refuses),
// flags, undo of each, the selection shared with the classic view, and the settings kept
// between two starts of the window (also when they cannot be written).
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QUndoStack>
#include <filesystem>
#include <set>

#include "Unit1/settings.h"
#include "Unit1/soundtable.h"
#include "Unit1/tableview.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

// Slot 0: sample 0, volume 255, pitch -10. Slot 1: samples 1-3, its record shared with
// slot 6. Slot 3: sample 4, which is not audio. Slot 5: sample 5, a record made by this
// program. Slot 2 and the rest: empty.
fx::Spec TableSpec() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[0] = 0;
    s.SoundMap[1] = 1;
    s.SoundMap[3] = 2;
    s.SoundMap[5] = 3;
    s.SoundMap[6] = 1;
    s.Details = {{0, 255, 10, 0, 0xF6, (1 << 2) | FlagLoop},
                 {1, 128, 7, 255, 9, (3 << 2) | FlagPitch},
                 {4, 26, 255, 128, 0, 1 << 2},
                 {5, 51, 0, 0, 0, (1 << 2) | FlagUserDefined}};
    for (int i = 0; i < 6; ++i) s.Samples.push_back(fx::Wav(300 + 20 * i, 22050, std::uint8_t(i)));
    s.Samples[4] = fx::Bytes(200, 0x55);
    return s;
}

TR2_Nivel LoadFile(const std::string& path) {
    TR2_Nivel level;
    LoadLevel(level, path);
    return level;
}

}  // namespace

class TableTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    std::string level;
    TForm1* form() { return h->form.get(); }
    TSoundTablePage* page() { return form()->TablePage; }
    TSoundTable* table() { return form()->TablePage->Table; }
    TR2_SoundDetail& Entry(int slot) {
        return form()->Level.SoundDetails.at(std::size_t(form()->Level.SoundMap.at(slot)));
    }

    void Activate() {
        form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form()));
    }
    void OpenTableLevel() {
        level = h->WriteLevel("tabla.tr4", TableSpec());
        h->Open(level);
    }
    void ShowTable() { QTest::keyClick(form(), Qt::Key_T, Qt::ControlModifier); }
    QModelIndex Cell(int slot, int column) {
        const QModelIndex i = page()->Proxy->index(page()->RowOfSlot(slot), column);
        table()->scrollTo(i);
        return i;
    }
    QString Text(int slot, int column) { return Cell(slot, column).data().toString(); }
    void ClickCell(int slot, int column, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, mods,
                          table()->visualRect(Cell(slot, column)).center());
    }
    void ClickBox(int slot, int column) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                          table()->CheckBoxRect(Cell(slot, column)).center());
    }
    // Types into a cell as a user does: F2 on the current cell, the text, then Enter (or
    // Ctrl+Enter for every selected row).
    void TypeInCell(int slot, int column, const QString& text, bool allSelected = false) {
        table()->setCurrentIndex(Cell(slot, column));
        table()->selectionModel()->select(Cell(slot, column),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        TypeInCurrent(text, allSelected);
    }
    void TypeInCurrent(const QString& text, bool allSelected) {
        QTest::keyClick(table(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return, allSelected ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::processEvents();  // Enter commits from the event loop
    }
    QList<int> ShownSlots() {
        QList<int> shown;
        for (int r = 0; r < page()->Proxy->rowCount(); ++r) shown << page()->SlotOfRow(r);
        return shown;
    }

  private slots:
    void init() {
        h = std::make_unique<WindowHarness>();
        Activate();
    }
    void cleanup() { h.reset(); }

    void switchViews();
    void rowsShowTheLevel();
    void sortAndFilter();
    void editCell_data();
    void editCell();
    void bulkEditLeavesEmptySlotsAlone();
    void flagsOneAndMany();
    void modeChosenFromTheList();
    void noPanningFlag();
    void selectionFollowsBetweenViews();
    void playAndSamplePane();
    void paneNeedsSelectedVisibleRow_data();
    void paneNeedsSelectedVisibleRow();
    void noLevelNoRows();
    void settingsKeptAcrossStarts();
    void unwritableSettingsFolder();
};

// Ctrl+T shows the table, grown from the classic size and kept on the screen however
// near its edge the classic window stood; "Vista clásica" brings the classic controls back
// exactly as laid out for the window's size.
void TableTest::switchViews() {
    OpenTableLevel();
    const QSize classic = form()->size();
    const QRect room = form()->screen()->availableGeometry();
    form()->move(room.right() - classic.width() - 20, room.bottom() - classic.height() - 40);
    ShowTable();
    QCOMPARE(form()->Views->currentWidget(), page());
    QVERIFY(form()->Tabla1->isChecked());
    QVERIFY(form()->width() > classic.width() && form()->height() > classic.height());
    QVERIFY2(room.contains(form()->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 on a screen of %5x%6")
                            .arg(form()->frameGeometry().x())
                            .arg(form()->frameGeometry().y())
                            .arg(form()->frameGeometry().width())
                            .arg(form()->frameGeometry().height())
                            .arg(room.width())
                            .arg(room.height())));
    QCOMPARE(page()->Proxy->rowCount(), SlotCount);
    QVERIFY(table()->hasFocus());

    form()->Clasica1->trigger();
    QCOMPARE(form()->Views->currentWidget(), form()->ClientArea);
    QVERIFY(form()->Clasica1->isChecked());
    form()->resize(classic);
    QTRY_COMPARE(form()->ClientArea->size(), QSize(381, 455));
    QCOMPARE(form()->ListBox2->geometry(), QRect(8, 24, 249, 97));
    QCOMPARE(form()->Button3->geometry(), QRect(8, 376, 105, 33));

    // A TR1 level: its 256 slots, without radius and pitch.
    fx::Spec tr1 = TableSpec();
    tr1.Kind = 1;
    tr1.SoundMap.resize(SlotCountTR1);
    h->Open(h->WriteLevel("tr1.phd", tr1));
    ShowTable();
    QCOMPARE(page()->Proxy->rowCount(), SlotCountTR1);
    QVERIFY(table()->isColumnHidden(ColRadius));
    QVERIFY(table()->isColumnHidden(ColPitch));
}

void TableTest::rowsShowTheLevel() {
    OpenTableLevel();
    ShowTable();
    QCOMPARE(Text(0, ColSlot), QStringLiteral("0"));
    QCOMPARE(Text(0, ColName), QStringLiteral("NAME_0"));
    QCOMPARE(Text(0, ColVolume), QStringLiteral("100"));
    QCOMPARE(Text(0, ColChance), QStringLiteral("siempre"));  // stored 0
    QCOMPARE(Cell(0, ColChance).data(Qt::EditRole), QVariant(100));
    QCOMPARE(Text(0, ColRadius), QStringLiteral("10"));
    QCOMPARE(Text(0, ColPitch), QStringLiteral("-10"));  // 0xF6 read signed
    // Beside the stored values, what the game makes of them: TR4's loudest byte is about
    // half of the engine's scale, the range is the radius plus one block, the pitch a
    // speed, flag bits 0 and 1 one playing mode.
    QCOMPARE(Text(0, ColGameVolume), QStringLiteral("49,8 %"));
    QCOMPARE(Text(0, ColRange), QStringLiteral("11"));
    QCOMPARE(Text(0, ColSpeed), QStringLiteral("×0,92"));
    QCOMPARE(Text(0, ColMode), QStringLiteral("Esperar"));  // Loop Sound alone
    QCOMPARE(Text(1, ColMode), QStringLiteral("Normal"));
    QCOMPARE(Text(1, ColChance), QStringLiteral("siempre"));  // 255: every draw passes
    QCOMPARE(Text(3, ColChance), QStringLiteral("50"));       // 128: 129 draws of 256
    QCOMPARE(Cell(0, ColNoPanning).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    QCOMPARE(Cell(0, ColLoop).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    QCOMPARE(Cell(0, ColPitchFlag).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    QCOMPARE(Text(1, ColSamples), QStringLiteral("3"));
    QCOMPARE(Cell(1, ColPitchFlag).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    // A record made by this program keeps the slot's name, with a marker.
    QCOMPARE(Text(5, ColName), QStringLiteral("NAME_5 [usuario]"));
    // An empty slot: its number and name, greyed, and nothing else.
    QCOMPARE(Text(2, ColName), QStringLiteral("NAME_2"));
    QVERIFY(Cell(2, ColVolume).data().isNull());
    QVERIFY(!Cell(2, ColLoop).data(Qt::CheckStateRole).isValid());
    QVERIFY(Cell(2, ColName).data(Qt::ForegroundRole).isValid());
    QVERIFY(!(Cell(2, ColVolume).flags() & Qt::ItemIsEditable));
    // The sample that is not audio is marked once the window has been idle, and the
    // tooltip says why.
    QTRY_COMPARE(Text(3, ColWarning), QStringLiteral("⚠"));
    QVERIFY(Cell(3, ColWarning).data(Qt::ToolTipRole).toString().startsWith("La muestra 4 no es"));
    QVERIFY(Text(0, ColWarning).isEmpty());
}

void TableTest::sortAndFilter() {
    OpenTableLevel();
    ShowTable();
    QHeaderView* header = table()->horizontalHeader();
    const QPoint volume(header->sectionViewportPosition(ColVolume) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, volume);
    // Ascending: the empty slots first (in slot order), then by volume.
    QList<int> shown = ShownSlots();
    QCOMPARE(shown.mid(SlotCount - 5),
             (QList<int>{3, 5, 1, 6, 0}));  // 10 %, 20 %, 50 % (shared), 100 %
    QCOMPARE(shown.front(), 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, volume);
    QCOMPARE(ShownSlots().front(), 0);

    h->Type(page()->Filter, QStringLiteral("name_369"));  // names, in any case
    QCOMPARE(ShownSlots(), (QList<int>{369}));
    h->Type(page()->Filter, QStringLiteral("5"));  // a number names its slot
    QCOMPARE(ShownSlots(), (QList<int>{5}));
    h->Type(page()->Filter, QString());
    QTest::mouseClick(page()->OnlyUsed, Qt::LeftButton);
    QCOMPARE(ShownSlots(), (QList<int>{0, 1, 6, 5, 3}));  // still by volume, descending
}

void TableTest::editCell_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");  // -1: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("volume in range") << int(ColVolume) << "40" << 102 << "";
    // The chance as the game reads it: 100 stores "always"; 0 % is no chance the game has.
    QTest::newRow("chance always") << int(ColChance) << "100" << 0 << "";
    QTest::newRow("chance in range") << int(ColChance) << "25" << 63 << "";
    QTest::newRow("chance 0 refused")
        << int(ColChance) << "0" << -1
        << "La chance debe estar entre 1 y 100 % (100 es siempre): 0 % no existe en el juego, y "
           "la más pequeña que guarda un nivel TR4 es 0,78 %";
    QTest::newRow("radius in range") << int(ColRadius) << "200" << 200 << "";
    QTest::newRow("pitch negative") << int(ColPitch) << "-3" << 0xFD << "";
    QTest::newRow("volume out of range")
        << int(ColVolume) << "101" << -1 << "El valor de Volumen % debe estar entre 0 y 100";
    QTest::newRow("radius out of range")
        << int(ColRadius) << "256" << -1 << "El valor de Radio debe estar entre 0 y 255";
    QTest::newRow("pitch out of range")
        << int(ColPitch) << "128" << -1 << "El valor de Pitch debe estar entre -128 y 127";
    QTest::newRow("not a number") << int(ColVolume) << "mucho" << -1
                                  << "'mucho' is not a valid integer value.";
}

// A value in range is stored as one step of undo; one out of range or not a number is
// refused with the panel's message, and nothing is stored.
void TableTest::editCell() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QFETCH(QString, message);
    OpenTableLevel();
    ShowTable();
    const TR2_Nivel opened = form()->Level;
    TypeInCell(3, column, typed);
    auto field = [this, column]() -> int {
        const TR2_SoundDetail& d = Entry(3);
        return column == ColVolume   ? d.Volume
               : column == ColChance ? d.Chance
               : column == ColRadius ? d.Radius
                                     : d.Pitch;
    };
    if (stored < 0) {
        QVERIFY(form()->Level == opened);
        QCOMPARE(form()->UndoStack->count(), 0);
        const bool conversion = message.endsWith('.');
        const std::string shown = conversion
                                      ? (h->errors.shown.empty() ? "" : h->errors.shown[0].message)
                                      : (h->boxes.shown.empty() ? "" : h->boxes.shown[0].text);
        QCOMPARE(QString::fromStdString(shown), message);
        return;
    }
    QCOMPARE(field(), stored);
    QVERIFY(h->boxes.shown.empty() && h->errors.shown.empty());
    QCOMPARE(form()->UndoStack->count(), 1);
    QTest::keyClick(form(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form()->Level == opened);
    QCOMPARE(Text(3, column), QString::number(column == ColVolume   ? 10
                                              : column == ColChance ? 50
                                              : column == ColRadius ? 255
                                                                    : 0));
    QTest::keyClick(form(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(field(), stored);
}

// Ctrl+Enter sends a value to every selected row with sound: one step, the empty slot
// left empty, and the slot sharing a changed record named.
void TableTest::bulkEditLeavesEmptySlotsAlone() {
    OpenTableLevel();
    ShowTable();
    const TR2_Nivel opened = form()->Level;
    ClickCell(1, ColVolume);
    ClickCell(2, ColVolume, Qt::ControlModifier);  // empty
    ClickCell(0, ColVolume, Qt::ControlModifier);  // the current cell
    QCOMPARE(page()->SelectedSlots(), (std::vector<int>{0, 1, 2}));
    TypeInCurrent(QStringLiteral("20"), true);

    QCOMPARE(int(Entry(0).Volume), 51);
    QCOMPARE(int(Entry(1).Volume), 51);
    QCOMPARE(form()->Level.SoundMap[2], std::int16_t(-1));
    QCOMPARE(form()->Level.SoundDetails.size(), opened.SoundDetails.size());
    QCOMPARE(form()->UndoStack->count(), 1);
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer volumen de 2 slots"));
    QCOMPARE(page()->Info->text(),
             QStringLiteral("También cambió el slot 6, que comparte el registro."));
    QCOMPARE(Text(6, ColVolume), QStringLiteral("20"));

    QTest::keyClick(form(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form()->Level == opened);
    // Enter alone changes the edited row only.
    ClickCell(0, ColChance);
    ClickCell(3, ColChance, Qt::ControlModifier);
    TypeInCurrent(QStringLiteral("30"), false);
    QCOMPARE(int(Entry(3).Chance), 76);
    QCOMPARE(int(Entry(0).Chance), 0);
}

// A click on a flag's box toggles it; with several rows selected it sets every one of
// them as the clicked box now reads. Undone and redone, and saved.
void TableTest::flagsOneAndMany() {
    OpenTableLevel();
    ShowTable();
    const TR2_Nivel opened = form()->Level;
    ClickCell(3, ColSlot);
    ClickBox(3, ColLoop);
    QVERIFY(Entry(3).Flags & FlagLoop);
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer flag Loop Sound del slot 3"));
    QCOMPARE(page()->SelectedSlots(), (std::vector<int>{3}));

    ClickCell(0, ColSlot);
    ClickCell(2, ColSlot, Qt::ControlModifier);
    ClickCell(3, ColSlot, Qt::ControlModifier);
    ClickBox(0, ColVariable);  // slot 0's box was clear: every selected row gets it
    QCOMPARE(page()->SelectedSlots(), (std::vector<int>{0, 2, 3}));
    QVERIFY(Entry(0).Flags & FlagVariable);
    QVERIFY(Entry(3).Flags & FlagVariable);
    QCOMPARE(form()->Level.SoundMap[2], std::int16_t(-1));
    const TR2_Nivel changed = form()->Level;

    QTest::keyClick(form(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(form(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form()->Level == opened);
    QCOMPARE(Cell(3, ColLoop).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    QTest::keyClick(form(), Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(form(), Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(form()->Level == changed);
    h->dialogs.choices.push_back(level);
    form()->f1->trigger();
    const TR2_Nivel saved = LoadFile(level);
    QCOMPARE(saved.SoundDetails, changed.SoundDetails);
}

// The playing mode is chosen from the layout's modes in a list that opens on the cell; the
// choice sets flag bits 0 and 1 alone, as one step of undo. TR1 offers its three modes.
void TableTest::modeChosenFromTheList() {
    OpenTableLevel();
    ShowTable();
    const TR2_Nivel opened = form()->Level;
    // Opens the cell's list with F2 and clicks the named mode in it; the names offered go
    // to *offered.
    QStringList offered;
    auto choose = [this, &offered](int slot, const QString& name) {
        table()->setCurrentIndex(Cell(slot, ColMode));
        QTest::keyClick(table(), Qt::Key_F2);
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(box != nullptr);
        QTRY_VERIFY(box->view()->isVisible());  // the list opens by itself
        offered.clear();
        for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
        const int row = box->findText(name);
        QVERIFY2(row >= 0, qPrintable(offered.join(',')));
        QAbstractItemView* view = box->view();
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(!view->isVisible());
    };
    // Slot 3: five samples, mode normal. Bucle sets both bits and nothing else.
    choose(3, QStringLiteral("Bucle"));
    QCOMPARE(offered, (QStringList{"Normal", "Esperar", "Reiniciar", "Bucle"}));
    QCOMPARE(Entry(3).Flags, std::uint16_t((1 << 2) | 3));
    QCOMPARE(Text(3, ColMode), QStringLiteral("Bucle"));
    QCOMPARE(Cell(3, ColLoop).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    QCOMPARE(Cell(3, ColRadio).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer modo del slot 3"));
    // Choosing the mode it has changes nothing and makes no step.
    choose(3, QStringLiteral("Bucle"));
    QCOMPARE(form()->UndoStack->count(), 1);
    QTest::keyClick(form(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form()->Level == opened);

    fx::Spec tr1 = TableSpec();
    tr1.Kind = 1;
    tr1.SoundMap.resize(SlotCountTR1);
    tr1.Details[0] = {0, 0xFF, 0x7F, 0, 0, (1 << 2) | 3};  // value 3: no mode in TR1
    h->Open(h->WriteLevel("tr1.phd", tr1));
    ShowTable();
    QCOMPARE(Text(0, ColMode), QStringLiteral("Sin uso"));
    choose(0, QStringLiteral("Esperar"));
    QCOMPARE(offered, (QStringList{"Esperar", "Reiniciar", "Bucle"}));
    QCOMPARE(Entry(0).Flags, std::uint16_t(1 << 2));  // TR1's wait is value 0
    QVERIFY(table()->isColumnHidden(ColSpeed));
    QVERIFY(!table()->isColumnHidden(ColNoPanning));
}

// "Sin paneo" is a flag like the others: toggled by its box, one step, saved.
void TableTest::noPanningFlag() {
    OpenTableLevel();
    ShowTable();
    ClickCell(0, ColSlot);
    ClickBox(0, ColNoPanning);
    QCOMPARE(Entry(0).Flags, std::uint16_t((1 << 2) | FlagLoop | FlagNoPanning));
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer flag sin paneo del slot 0"));
    QCOMPARE(Cell(0, ColNoPanning).data(Qt::CheckStateRole), QVariant(Qt::Checked));
    h->dialogs.choices.push_back(level);
    form()->f1->trigger();
    QCOMPARE(LoadFile(level).SoundDetails[0].Flags,
             std::uint16_t((1 << 2) | FlagLoop | FlagNoPanning));
    ClickBox(0, ColNoPanning);
    QCOMPARE(Entry(0).Flags, std::uint16_t((1 << 2) | FlagLoop));
}

void TableTest::selectionFollowsBetweenViews() {
    OpenTableLevel();
    h->ClickSlot(3);
    ShowTable();
    QCOMPARE(page()->CurrentSlot(), 3);
    ClickCell(5, ColName);
    QCOMPARE(form()->ListBox2->ItemIndex(), 5);
    form()->Clasica1->trigger();
    QCOMPARE(form()->ListBox2->ItemIndex(), 5);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("20"));  // the panel shows slot 5
    h->ClickSlot(1);
    ShowTable();
    QCOMPARE(page()->CurrentSlot(), 1);
    QCOMPARE(page()->SelectedSlots(), (std::vector<int>{1}));
}

// Space plays the selected slot; the pane beside the table lists its samples and runs
// the sample commands (Extraer, Reemplazar, Agregar) on them.
void TableTest::playAndSamplePane() {
    OpenTableLevel();
    ShowTable();
    ClickCell(1, ColName);
    QTest::keyClick(table(), Qt::Key_Space);
    QCOMPARE(h->player.Played.size(), std::size_t(3));
    QCOMPARE(WindowHarness::Lines(page()->Samples), (QStringList{"1.wav", "2.wav", "3.wav"}));
    QVERIFY(page()->Extract->isEnabled());
    h->ClickRow(page()->Samples, 2);
    h->dialogs.choices.push_back(h->Path("tres.wav"));
    h->Click(page()->Extract);
    QCOMPARE(h->dialogs.shown.back().proposed, std::string("3"));
    QCOMPARE(fx::ReadFile(h->Path("tres.wav")), TableSpec().Samples[3]);
    // Reemplazar, on the sample selected in the pane.
    const fx::Bytes other = fx::Wav(320, 22050, 77);
    h->dialogs.choices.push_back(h->WriteBytes("otro.wav", other));
    h->Click(page()->Replace);
    const auto bytes = [this](int i) {
        const SharedBlock& d = form()->Level.Samples.at(std::size_t(i)).Data;
        return fx::Bytes(d.begin(), d.end());
    };
    QCOMPARE(bytes(3), other);
    QCOMPARE(bytes(2), TableSpec().Samples[2]);
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer reemplazar la muestra 3"));

    ClickCell(2, ColName);  // empty: only "Agregar Wav"
    QCOMPARE(page()->Samples->count(), 0);
    QVERIFY(!page()->Play->isEnabled() && !page()->Extract->isEnabled());
    QVERIFY(page()->Add->isEnabled());
    h->dialogs.choices.push_back(h->WriteBytes("nuevo.wav", fx::Wav(100)));
    h->Click(page()->Add);
    QCOMPARE(Text(2, ColSamples), QStringLiteral("1"));
    QCOMPARE(Text(2, ColName), QStringLiteral("NAME_2 [usuario]"));
    QCOMPARE(page()->CurrentSlot(), 2);
    QVERIFY(h->errors.shown.empty());
}

// How the table comes to have no selected row that can be seen.
enum class NoRow { AfterOpen, CtrlClickedOff, FilteredOut, HiddenByOnlyUsed, RedoneOutOfView };

void TableTest::paneNeedsSelectedVisibleRow_data() {
    QTest::addColumn<NoRow>("how");
    QTest::newRow("after open") << NoRow::AfterOpen;
    QTest::newRow("Ctrl+click took the row off") << NoRow::CtrlClickedOff;
    QTest::newRow("the filter hides the row") << NoRow::FilteredOut;
    QTest::newRow("solo usados hides the row") << NoRow::HiddenByOnlyUsed;
    QTest::newRow("a redo of a slot the filter hides") << NoRow::RedoneOutOfView;
}

// With no selected row in view, the pane beside the table lists no samples and its
// commands are disabled; Space plays nothing; the classic view selects nothing either.
void TableTest::paneNeedsSelectedVisibleRow() {
    QFETCH(NoRow, how);
    OpenTableLevel();
    ShowTable();
    switch (how) {
        case NoRow::AfterOpen:
            break;
        case NoRow::CtrlClickedOff:
            ClickCell(1, ColName);
            ClickCell(1, ColName, Qt::ControlModifier);
            break;
        case NoRow::FilteredOut:
            ClickCell(1, ColName);
            QTest::keyClicks(page()->Filter, QStringLiteral("NAME_0"));
            QCOMPARE(ShownSlots(), QList<int>{0});
            break;
        case NoRow::HiddenByOnlyUsed:
            ClickCell(2, ColName);
            h->Click(page()->OnlyUsed);
            break;
        case NoRow::RedoneOutOfView:
            TypeInCell(1, ColVolume, QStringLiteral("40"));
            QTest::keyClick(table(), Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClicks(page()->Filter, QStringLiteral("NAME_0"));
            QTest::keyClick(table(), Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(int(Entry(1).Volume), 102);
            break;
    }
    QVERIFY(table()->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(page()->Samples->count(), 0);
    for (QPushButton* b :
         {page()->Play, page()->Add, page()->Extract, page()->Replace, page()->Remove})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QTest::keyClick(table(), Qt::Key_Space);
    QVERIFY(h->player.Played.empty());
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    QVERIFY(h->errors.shown.empty());
}

// No level open, or a first file refused: the table has no rows.
void TableTest::noLevelNoRows() {
    ShowTable();
    QCOMPARE(page()->Proxy->rowCount(), 0);
    h->Open(h->WriteBytes("junk.tr4", fx::Bytes{'J', 'U', 'N', 'K', 1, 2, 3, 4}));
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));  // the reader's refusal
    QCOMPARE(page()->Proxy->rowCount(), 0);
    QCOMPARE(form()->ListBox2->count(), 0);
    QCOMPARE(page()->Samples->count(), 0);
    QVERIFY(!page()->Play->isEnabled() && !page()->Add->isEnabled());
    // A file refused while a level is open leaves that level and its rows.
    OpenTableLevel();
    QCOMPARE(page()->Proxy->rowCount(), SlotCount);
    h->Open(h->Path("junk.tr4"));
    QCOMPARE(page()->Proxy->rowCount(), SlotCount);
}

// The view, the window's size and the dialogs' folders come back at the next start;
// Extraer proposes its own last folder.
void TableTest::settingsKeptAcrossStarts() {
    OpenTableLevel();
    ShowTable();
    form()->resize(1000, 700);
    QTRY_COMPARE(form()->size(), QSize(1000, 700));
    ClickCell(1, ColName);
    std::filesystem::create_directory(h->Path("sonidos"));
    h->ClickRow(page()->Samples, 0);
    h->dialogs.choices.push_back(h->Path("sonidos/uno.wav"));
    h->Click(page()->Extract);
    h->CloseWindow();
    QVERIFY(!form()->isVisible());
    // Nothing but the settings file is written there.
    std::set<std::string> written;
    for (const auto& e : std::filesystem::recursive_directory_iterator(h->Path("config")))
        if (!e.is_directory())
            written.insert(std::filesystem::relative(e.path(), h->Path("config")).string());
    QCOMPARE(written, (std::set<std::string>{"Quenvar/quenvar.conf"}));
    const fx::Bytes conf = fx::ReadFile(h->Path("config/Quenvar/quenvar.conf"));
    QVERIFY(std::string(conf.begin(), conf.end()).find("vista=tabla") != std::string::npos);

    h->form = std::make_unique<TForm1>();
    h->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form()));
    QCOMPARE(form()->Views->currentWidget(), page());
    QVERIFY(form()->Tabla1->isChecked());
    QCOMPARE(form()->size(), QSize(1000, 700));
    h->dialogs.choices.push_back(std::nullopt);
    form()->N1->trigger();
    QCOMPARE(form()->OpenDialog1.InitialDir, h->dir.Path());
    OpenTableLevel();
    ClickCell(3, ColName);
    h->ClickRow(page()->Samples, 0);
    h->dialogs.choices.push_back(std::nullopt);
    h->Click(page()->Extract);
    QCOMPARE(h->dialogs.shown.back().proposed, std::string("4"));
    QCOMPARE(form()->OpenDialog2.InitialDir, h->Path("sonidos"));
}

// A configuration folder that cannot be made: the window works as without settings, and
// nothing is written.
void TableTest::unwritableSettingsFolder() {
    h->form.reset();
    fx::WriteFile(h->Path("blocked"), {1});  // a file where the folder would go
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(h->Path("blocked")));
    h->form = std::make_unique<TForm1>();
    h->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form()));
    Activate();
    QCOMPARE(form()->Views->currentWidget(), form()->ClientArea);
    OpenTableLevel();
    ShowTable();
    TypeInCell(0, ColVolume, QStringLiteral("50"));
    QCOMPARE(int(Entry(0).Volume), 128);
    h->dialogs.choices.push_back(level);
    form()->f1->trigger();
    QCOMPARE(int(LoadFile(level).SoundDetails[0].Volume), 128);
    h->CloseWindow();
    QVERIFY(!form()->isVisible());
    QVERIFY(h->errors.shown.empty());
    QCOMPARE(fx::ReadFile(h->Path("blocked")), fx::Bytes{1});
}

QTEST_MAIN(TableTest)
#include "table_test.moc"
