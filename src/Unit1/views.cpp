// The window's second view, the sound table, and what it shares with the classic view:
// the selected slot, the commands on its samples, the steps of undo; and the settings the
// window keeps between runs.
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <set>

#include "Unit1/Unit1.h"
#include "Unit1/qt_platform.h"
#include "Unit1/settings.h"
#include "Unit1/soundtable.h"
#include "Unit1/tableview.h"
#include "Unit1/undo.h"
#include "platform/text.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

namespace {

// The size the window takes when the table is first shown at the classic size.
constexpr int TableWidth = 1100;
constexpr int TableHeight = 640;

// "También cambió el slot 7, que comparte el registro.", "También cambiaron los slots 7 y
// 12, que comparten los registros cambiados."
QString SharedInfo(const std::vector<int>& slotNumbers) {
    if (slotNumbers.size() == 1)
        return TForm1::tr("También cambió el slot %1, que comparte el registro.")
            .arg(slotNumbers.front());
    QStringList numbers;
    for (int s : slotNumbers) numbers << QString::number(s);
    const QString last = numbers.takeLast();
    return TForm1::tr("También cambiaron los slots %1 y %2, que comparten los registros cambiados.")
        .arg(numbers.join(QStringLiteral(", ")), last);
}

}  // namespace

void TForm1::BuildViews() {
    TableModel = new SoundTableModel(Level, SoundNames, LevelSfx, this);
    TablePage = new TSoundTablePage(TableModel, nullptr);
    Views = new QStackedWidget(this);
    Views->setObjectName(QStringLiteral("Views"));
    Views->addWidget(ClientArea);
    Views->addWidget(TablePage);
    setCentralWidget(Views);

    // "Ver", between "Edición" and "Ayuda".
    Ver1 = new QMenu(MainMenu1);
    Ver1->setObjectName(QStringLiteral("Ver1"));
    MainMenu1->insertMenu(N3->menuAction(), Ver1);
    Tabla1 = Ver1->addAction(QString());
    Tabla1->setObjectName(QStringLiteral("Tabla1"));
    Tabla1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    Clasica1 = Ver1->addAction(QString());
    Clasica1->setObjectName(QStringLiteral("Clasica1"));
    auto* group = new QActionGroup(this);
    for (QAction* a : {Tabla1, Clasica1}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    Clasica1->setChecked(true);
    Connect(Tabla1, &TForm1::Tabla1Click);
    Connect(Clasica1, &TForm1::Clasica1Click);
    // "Idioma": Español or English, at once.
    Ver1->addSeparator();
    Idioma1 = Ver1->addMenu(QString());
    Idioma1->setObjectName(QStringLiteral("Idioma1"));
    Espanol1 = Idioma1->addAction(QString());
    Espanol1->setObjectName(QStringLiteral("Espanol1"));
    English1 = Idioma1->addAction(QString());
    English1->setObjectName(QStringLiteral("English1"));
    auto* languages = new QActionGroup(this);
    for (QAction* a : {Espanol1, English1}) {
        a->setCheckable(true);
        languages->addAction(a);
    }
    Connect(Espanol1, &TForm1::Espanol1Click);
    Connect(English1, &TForm1::English1Click);

    // Edits and flags go through the same commands as the panel's.
    SoundTableDelegate* delegate = TablePage->Table->Delegate();
    delegate->OnEdit = [this](const QModelIndex& index, const QString& text, bool all) {
        RunCommand([&] { TableEdit(index, text, all); });
    };
    delegate->OnToggle = [this](const QModelIndex& index) {
        RunCommand([&] { TableToggle(index); });
    };
    // The current row, once selected, is the slot the window shows; with none (no row
    // selected, or the row taken out of view), none.
    QItemSelectionModel* selection = TablePage->Table->selectionModel();
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this] { RunCommand([this] { TableSlotSelected(); }); });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this] { RunCommand([this] { TableSlotSelected(); }); });
    connect(TablePage->Table, &TSoundTable::PlayRequested, this,
            [this] { RunCommand(&TForm1::Button3Click, TablePage->Table); });
    connect(TablePage->Samples, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < ListBox3->count()) ListBox3->SetItemIndex(row);
    });
    const std::pair<QPushButton*, Handler> buttons[] = {{TablePage->Play, &TForm1::Button3Click},
                                                        {TablePage->Add, &TForm1::Button4Click},
                                                        {TablePage->Extract, &TForm1::Button5Click},
                                                        {TablePage->Replace, &TForm1::Button6Click},
                                                        {TablePage->Remove, &TForm1::Button7Click}};
    for (const auto& [button, handler] : buttons) Connect(button, handler);
    TablePage->Play->setProperty(StopsSoundProperty, true);
    // A double click on a sample line, or Enter on it, plays that sample alone, as in the
    // classic list; a click on the list while it plays stops it.
    connect(TablePage->Samples, &QListWidget::itemActivated, this,
            [this] { RunCommand(&TForm1::ListBox3DblClick, TablePage->Samples); });
    TablePage->Samples->viewport()->setProperty(StopsSoundProperty, true);
    BuildPreview();
    SyncTableSide();
}

void TForm1::GrowOnScreen(QSize wanted) {
    const QScreen* on = screen();
    if (on == nullptr) {
        resize(wanted);
        return;
    }
    const QRect room = on->availableGeometry();
    const QSize frame = frameGeometry().size() - size();  // the window manager's decorations
    resize(wanted.boundedTo(room.size() - frame).expandedTo(minimumSize()));
    const QRect outer(frameGeometry().topLeft(), size() + frame);
    const int x =
        std::clamp(outer.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width()));
    const int y =
        std::clamp(outer.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != outer.topLeft()) move(x, y);
}

bool TForm1::TableShown() const {
    return Views->currentWidget() == TablePage;
}

void TForm1::ShowView(bool table) {
    if (table == TableShown()) return;
    const int slot = ListBox2->ItemIndex();
    if (table) {
        // The classic size is too small for a table: the window grows once, within the
        // screen, moved back onto it where growing from its place would run past an edge.
        if (!isMaximized() && !isFullScreen() && width() <= minimumWidth() + 8)
            GrowOnScreen(QSize(std::max(width(), TableWidth), std::max(height(), TableHeight)));
        Views->setCurrentWidget(TablePage);
        TablePage->SelectSlot(slot);
        TablePage->Table->setFocus();
    } else {
        Views->setCurrentWidget(ClientArea);
        if (slot >= 0) {
            if (QListWidgetItem* item = ListBox2->item(slot)) ListBox2->scrollToItem(item);
            ListBox2Click(nullptr);  // the panel shows the slot as the table left it
        }
        ListBox2->setFocus();
    }
    (table ? Tabla1 : Clasica1)->setChecked(true);
    settings_->SetTableView(table);
}

void TForm1::Tabla1Click(QObject*) {
    ShowView(true);
}

void TForm1::Clasica1Click(QObject*) {
    ShowView(false);
}

void TForm1::TableSlotSelected() {
    if (!TableShown()) return;  // the classic view's selection is its own meanwhile
    const int slot = TablePage->CurrentSlot();
    if (slot == ListBox2->ItemIndex()) return;
    ListBox2->SetItemIndex(slot);
    ShowSelectedSlot();
}

void TForm1::SyncTableSide() {
    QListWidget* side = TablePage->Samples;
    const QSignalBlocker quiet(side);
    side->clear();
    // The same lines, each with its tooltip made when shown.
    const TR2_SoundDetail* d = SelectedEntry(ListBox2->ItemIndex());
    for (int i = 0; i < ListBox3->count() && d != nullptr; ++i)
        side->addItem(NewSampleLine(std::int32_t{d->Sample} + i));
    side->setCurrentRow(ListBox3->ItemIndex());
    const bool slot = ListBox2->ItemIndex() >= 0;
    TablePage->Play->setEnabled(slot && Button3->isEnabled());
    TablePage->Add->setEnabled(slot && LevelOpen());
    TablePage->Extract->setEnabled(slot && Button5->isEnabled());
    TablePage->Replace->setEnabled(slot && Button6->isEnabled());
    TablePage->Remove->setEnabled(slot && Button7->isEnabled());
    SyncPreview();
}

void TForm1::RefreshTable(bool newLevel) {
    if (newLevel) {
        TableModel->Reset();
        // Radius, pitch and speed only where the layout has them.
        for (int c : {ColRadius, ColPitch, ColSpeed})
            TablePage->Table->setColumnHidden(c, !TableModel->ColumnExists(c));
    } else {
        TableModel->Refresh();
    }
    sharedInfoSlots_.clear();
    ShowSharedInfo();
}

// ---------------------------------------------------------------------------------------
// Edits in the table

std::vector<int> TForm1::TableTargets(const QModelIndex& index, bool allSelected) const {
    const int slot = TablePage->SlotOfRow(index.row());
    std::vector<int> targets{slot};
    if (allSelected) {
        const std::vector<int> selected = TablePage->SelectedSlots();
        if (std::find(selected.begin(), selected.end(), slot) != selected.end()) targets = selected;
    }
    // Rows without sound are left alone.
    std::erase_if(targets, [this](int s) { return !TableModel->HasSound(s); });
    return targets;
}

void TForm1::EditRecords(const std::vector<int>& targets, int slot, EditedField what,
                         const DetailChanges& c) {
    if (targets.empty()) return;
    const SoundLayout& layout = SoundLayoutOf(Level);
    std::set<std::int16_t> entries;
    for (int s : targets) entries.insert(Level.SoundMap[std::size_t(s)]);
    ChangeLevel([what, targets] { return StepName(what, targets); },
                [&](TR2_Nivel& level) {
                    for (std::int16_t e : entries)
                        ApplyDetailChanges(layout, level.SoundDetails[std::size_t(e)], c);
                },
                slot);
    // Slots that share a changed record change with it: say which.
    std::vector<int> others;
    for (std::size_t s = 0; s < Level.SoundMap.size(); ++s)
        if (entries.count(Level.SoundMap[s]) != 0 &&
            !std::binary_search(targets.begin(), targets.end(), int(s)))
            others.push_back(int(s));
    sharedInfoSlots_ = others;
    ShowSharedInfo();
}

void TForm1::ShowSharedInfo() {
    TablePage->Info->setText(sharedInfoSlots_.empty() ? QString() : SharedInfo(sharedInfoSlots_));
}

void TForm1::TableEdit(const QModelIndex& index, const QString& text, bool allSelected) {
    const int column = index.column();
    const int slot = TablePage->SlotOfRow(index.row());
    const std::vector<int> targets = TableTargets(index, allSelected);
    if (targets.empty()) return;
    const SoundLayout& layout = SoundLayoutOf(Level);
    DetailChanges c;
    std::optional<int>* value = nullptr;
    EditedField what{};
    switch (column) {
        case ColVolume:
            value = &c.VolumePercent, what = EditedField::Volume;
            break;
        case ColChance:
            // As the game reads it: 100 is "always", 0 is refused.
            value = &c.GameChance, what = EditedField::Chance;
            break;
        case ColRadius:
            value = &c.Radius, what = EditedField::Radius;
            break;
        case ColPitch:
            value = &c.PitchValue, what = EditedField::Pitch;
            break;
        case ColMode:
            // Chosen from the layout's modes, which the editor hands on by their words.
            c.Mode = ModeFromWord(text.toStdString());
            if (!c.Mode) return;
            EditRecords(targets, slot, EditedField::Mode, c);
            return;
        default:
            return;
    }
    // The panel's rules: a text that is no number raises the conversion error, a number
    // outside its range is refused with the panel's warning; nothing is stored either way.
    *value = StrToInt(text.trimmed().toStdString());
    if (auto refused = FirstRefusedField(layout, c)) {
        // The field as its column's title names it; the chance's message names it itself
        // ("La chance debe estar entre 1 y 100 %").
        MessageBoxA(RangeWarning(layout, *refused,
                                 refused->Field == SoundField::GameChance
                                     ? std::string()
                                     : SoundTableModel::ColumnTitle(column).toStdString()),
                    tr("Advertencia").toStdString(), MB_ICONWARNING | MB_OK);
        return;
    }
    EditRecords(targets, slot, what, c);
}

void TForm1::TableToggle(const QModelIndex& index) {
    const std::uint16_t bit = ColumnFlag(index.column());
    const int slot = TablePage->SlotOfRow(index.row());
    if (bit == 0 || !TableModel->HasSound(slot)) return;
    const bool on = (SelectedEntry(slot)->Flags & bit) == 0;  // the clicked box's new state
    DetailChanges c;
    EditedField what{};
    switch (index.column()) {
        case ColLoop:
            c.Loop = on, what = EditedField::Loop;
            break;
        case ColRadio:
            c.Radio = on, what = EditedField::Radio;
            break;
        case ColVariable:
            c.Variable = on, what = EditedField::Variable;
            break;
        case ColNoPanning:
            c.NoPanning = on, what = EditedField::NoPanning;
            break;
        default:
            c.Pitch = on, what = EditedField::PitchFlag;
            break;
    }
    EditRecords(TableTargets(index, true), slot, what, c);
}

// ---------------------------------------------------------------------------------------
// Settings

bool TForm1::ExecuteDialog(TOpenDialog& dialog, const char* command, FileDialogMode mode) {
    dialog.InitialDir = settings_->Folder(command).toStdString();
    if (!dialog.Execute(mode)) return false;
    settings_->SetFolderOf(command, QString::fromStdString(dialog.FileName));
    return true;
}

void TForm1::RestoreSettings() {
    const QByteArray geometry = settings_->Geometry();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    if (settings_->TableView()) ShowView(true);
}

void TForm1::SaveSettings() {
    settings_->SetGeometry(saveGeometry());
    settings_->Save();
}
