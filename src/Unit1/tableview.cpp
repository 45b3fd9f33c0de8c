/*
 * Implements the sound table's delegate, the table view and the page that holds them. The delegate
 * picks an editor from the cell: a list for cells that answer ChoicesRole, a frameless line edit
 * otherwise. It never writes into the model; a commit goes to OnEdit, and a click on a flag's box
 * goes to OnToggle. The view keeps a selection of several rows when a box in it is clicked, so one
 * toggle can reach them all. The page puts a SoundTableFilter between the model and the view, so
 * the view's rows are proxy rows, and SlotOfRow and RowOfSlot translate them to and from slots.
 */
#include "Unit1/tableview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "Unit1/controls.h"
#include "Unit1/preview.h"
#include "Unit1/soundtable.h"

// ---------------------------------------------------------------------------------------
// Delegate

QRect SoundTableDelegate::CheckBox(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // Cells that are not checkable get an empty rect, so callers can test containment without
    // checking the kind of cell first.
    if (!(index.flags() & Qt::ItemIsUserCheckable)) return {};
    QStyleOptionViewItem opt = option;
    // initStyleOption adds the cell's check state and features, without which the style would
    // place no indicator.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    // An option that carries no widget is measured with the application's style.
    const QStyle* style = widget ? widget->style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
}

bool SoundTableDelegate::OnCheckBox(const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const QPoint& pos) const {
    // pos must be in the same coordinates as option.rect, which is the cell's rect in the
    // viewport.
    return CheckBox(option, index).contains(pos);
}

QWidget* SoundTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
    // Only cells with a valid ChoicesRole get the list; every other editable cell falls through to
    // the line edit.
    const QVariant choices = index.data(SoundTableModel::ChoicesRole);
    if (choices.isValid()) {
        // A value chosen from a list (the playing mode): the list opens at once, and a
        // choice is stored as soon as it is made.
        auto* box = new QComboBox(parent);
        for (const QVariant& choice : choices.toList()) {
            const QStringList pair = choice.toStringList();
            // Each pair gives the shown name as the item's text and the word as its data, so
            // setEditorData and setModelData compare words. A pair that is too short gives empty
            // strings.
            box->addItem(pair.value(1), pair.value(0));
        }
        // This filter is added to the delegate's own event filter, which the view installs on
        // every editor.
        if (EditorKeys != nullptr) box->installEventFilter(EditorKeys);
        // createEditor is const, but emitting commitData and closeEditor needs a non-const sender.
        auto* self = const_cast<SoundTableDelegate*>(this);
        // activated fires on every user choice, including the item already shown, so setModelData
        // drops a choice equal to the stored word.
        connect(box, &QComboBox::activated, self, [self, box] {
            emit self->commitData(box);
            emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
        });
        // Deferred to the event loop, so the popup opens after the view has placed and shown the
        // box.
        QTimer::singleShot(0, box, &QComboBox::showPopup);
        return box;
    }
    // Any text may be typed: it is checked as the panel checks its fields, so that a text
    // that is no number gets the same message.
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (EditorKeys != nullptr) edit->installEventFilter(EditorKeys);
    return edit;
}

void SoundTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // When no item carries the stored word, findData gives -1 and no item is current.
        // currentData is then empty, and setModelData stores nothing.
        box->setCurrentIndex(box->findData(index.data(Qt::EditRole)));
        return;
    }
    auto* edit = static_cast<QLineEdit*>(editor);
    // setModelData later asks TextChanged about this editor, so the text must be set through
    // ShowText. selectAll makes the first key typed replace the value.
    ShowText(edit, index.data(Qt::EditRole).toString());
    edit->selectAll();
}

void SoundTableDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                      const QModelIndex& index) const {
    if (const auto* box = qobject_cast<const QComboBox*>(editor)) {
        // Only a choice other than the stored one changes anything.
        const QString word = box->currentData().toString();
        // allSelected_ is true only while eventFilter's Ctrl+Enter commit runs; a choice made in
        // the list reaches this line with it false.
        if (OnEdit && !word.isEmpty() && word != index.data(Qt::EditRole).toString())
            OnEdit(index, word, allSelected_);
        return;
    }
    const auto* edit = static_cast<const QLineEdit*>(editor);
    // Example: the cell shows "50" and the user types "50" again. Enter then commits, because the
    // edit is modified. Leaving the cell without Enter commits nothing, because the text did not
    // change.
    if (!TextChanged(edit) && !(enterPressed_ && edit->isModified())) return;
    if (OnEdit) OnEdit(index, edit->text(), allSelected_);
}

bool SoundTableDelegate::eventFilter(QObject* editor, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out, so the keypad's Enter counts like Return, alone or
        // with Ctrl.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
            // Stored at once, before anything else can reach the editor.
            auto* widget = static_cast<QWidget*>(editor);
            // commitData calls setModelData at once, so both flags are seen there and are cleared
            // before closeEditor. A later commit, such as one on focus loss, then sees them false.
            allSelected_ = mods == Qt::ControlModifier;
            enterPressed_ = true;
            emit commitData(widget);
            allSelected_ = enterPressed_ = false;
            emit closeEditor(widget, QAbstractItemDelegate::NoHint);
            // The key is consumed, so the base filter cannot commit the editor a second time.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

bool SoundTableDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Non-flag cells keep the default handling, which includes their edit triggers.
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Returning false for other buttons, or outside the box, lets the view select or edit
            // as usual.
            if (mouse->button() != Qt::LeftButton ||
                !OnCheckBox(option, index, mouse->position().toPoint()))
                return false;
            // Only the release hands the cell on, so one click makes one toggle. Returning true
            // for the press stops the view from starting an edit on it.
            if (event->type() == QEvent::MouseButtonRelease && OnToggle) OnToggle(index);
            return true;  // a press or a double click on the box does nothing else
        }
        default:
            return false;  // Space plays; flags change by the mouse only
    }
}

// ---------------------------------------------------------------------------------------
// Table

TSoundTable::TSoundTable(QWidget* parent) : QTableView(parent) {
    // The table parents the delegate and so owns it.
    delegate_ = new SoundTableDelegate(this);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // AnyKeyPressed lets typing a digit on a cell start editing it with that digit.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSortingEnabled(true);
    setWordWrap(false);
    setAlternatingRowColors(true);
    // Rows of one height, so that the view never measures 2048 rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels of padding over the font's height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    // Sections stay in place, so a header section's index is always its SoundColumn value. The
    // page sizes its columns by that value.
    horizontalHeader()->setSectionsMovable(false);
}

void TSoundTable::keyPressEvent(QKeyEvent* event) {
    // While an editor is open, Space and Enter go to the editor instead.
    if (state() != QAbstractItemView::EditingState) {
        // Only a bare Space plays; Space with a modifier goes to the base class.
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
            emit PlayRequested();
            return;
        }
        // Enter edits the current cell, as F2 does.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            currentIndex().isValid() && (currentIndex().flags() & Qt::ItemIsEditable)) {
            // The same path as F2, so the delegate's createEditor decides which editor opens.
            edit(currentIndex());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

QRect TSoundTable::CheckBoxRect(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    // The view fills in its own style data; the rect is the cell's rect in the viewport, as the
    // delegate's CheckBox expects.
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return delegate_->CheckBox(option, index);
}

void TSoundTable::DiscardEdit() {
    // closeEditor without commitData, so setModelData and OnEdit never see the editor's text.
    if (state() != QAbstractItemView::EditingState) return;
    // Only an editor open on the current index is closed.
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QItemSelectionModel::SelectionFlags TSoundTable::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    // Only a mouse press or release on a row that is already selected is considered; a click on a
    // box in an unselected row selects it as usual.
    if (event != nullptr &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonRelease) &&
        index.isValid() && selectionModel()->isRowSelected(index.row(), index.parent())) {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // With Ctrl or Shift held, the base class's selection rules apply.
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::NoModifier) {
            // NoUpdate keeps every selected row selected, so the toggle can go to all of them.
            if (CheckBoxRect(index).contains(mouse->position().toPoint()))
                return QItemSelectionModel::NoUpdate;
        }
    }
    return QTableView::selectionCommand(index, event);
}

// ---------------------------------------------------------------------------------------
// Page

namespace {

QPushButton* PageButton(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // The button does not become auto-default, so it does not take Enter.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TSoundTablePage::TSoundTablePage(SoundTableModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("TablePage"));
    Filter = new QLineEdit(this);
    Filter->setObjectName(QStringLiteral("TableFilter"));
    Filter->setClearButtonEnabled(true);
    OnlyUsed = new QCheckBox(this);
    OnlyUsed->setObjectName(QStringLiteral("TableOnlyUsed"));

    Proxy = new SoundTableFilter(this);
    // The view only ever sees proxy rows; the model's row r, which is slot r, is reached through
    // mapToSource.
    Proxy->setSourceModel(model);
    Table = new TSoundTable(this);
    Table->setObjectName(QStringLiteral("SoundTable"));
    Table->setModel(Proxy);
    // The table opens sorted by slot.
    Table->sortByColumn(ColSlot, Qt::AscendingOrder);
    QHeaderView* header = Table->horizontalHeader();
    const QFontMetrics fm = Table->fontMetrics();
    // Wide enough for each title in either language.
    for (int c = 0; c < SoundColumnCount; ++c) {
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Each column is given its title's width plus 24 pixels, with 48 as the least. Example: a
        // title 60 pixels wide gives 84.
        header->resizeSection(c, std::max(fm.horizontalAdvance(title) + 24, 48));
    }
    // Fourteen widths of 'M' fit most names without widening the table.
    header->resizeSection(ColName, fm.horizontalAdvance(QLatin1Char('M')) * 14);
    // The mode column fits its longest name.
    header->resizeSection(ColMode, fm.horizontalAdvance(QStringLiteral("Reiniciar")) + 16);

    Info = new QLabel(this);
    Info->setObjectName(QStringLiteral("TableInfo"));
    Info->setWordWrap(true);

    side_ = new QGroupBox(this);
    QGroupBox* side = side_;
    side->setObjectName(QStringLiteral("TableSamplesBox"));
    Samples = new QListWidget(side);
    Samples->setObjectName(QStringLiteral("TableSamples"));
    Play = PageButton(side, "TablePlay");
    Add = PageButton(side, "TableAdd");
    Extract = PageButton(side, "TableExtract");
    Replace = PageButton(side, "TableReplace");
    Remove = PageButton(side, "TableRemove");
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->addWidget(Samples, 1);
    for (QPushButton* b : {Play, Add, Extract, Replace, Remove}) sideLayout->addWidget(b);

    game_ = new QGroupBox(this);
    QGroupBox* game = game_;
    game->setObjectName(QStringLiteral("TableGameBox"));
    GamePlay = PageButton(game, "TableGamePlay");
    Preview = new TPreviewControls(game, QStringLiteral("TablePreview"));
    auto* gameLayout = new QVBoxLayout(game);
    gameLayout->addWidget(GamePlay);
    gameLayout->addWidget(Preview);
    auto* column = new QVBoxLayout;
    column->addWidget(side, 1);
    column->addWidget(game);

    auto* top = new QHBoxLayout;
    top->addWidget(Filter, 1);
    top->addWidget(OnlyUsed);
    auto* middle = new QHBoxLayout;
    middle->addWidget(Table, 1);
    middle->addLayout(column);
    // Wide enough for the widest text of the side in either language.
    const int sideWidth = std::max(
        {fm.horizontalAdvance(QStringLiteral("Escuchar como en el juego")) + 40,
         fm.horizontalAdvance(tr("Escuchar como en el juego")) + 40, game->sizeHint().width()});
    side->setFixedWidth(sideWidth);
    game->setFixedWidth(sideWidth);
    auto* page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addLayout(middle, 1);
    page->addWidget(Info);

    // Filter edits reach the proxy directly, so the view refilters while the user types.
    connect(Filter, &QLineEdit::textChanged, Proxy, &SoundTableFilter::SetText);
    connect(OnlyUsed, &QCheckBox::toggled, Proxy, &SoundTableFilter::SetOnlyUsed);
    setTabOrder(Filter, OnlyUsed);
    setTabOrder(OnlyUsed, Table);
    setTabOrder(Table, Samples);
    setTabOrder(Samples, GamePlay);
    // Sets the first texts; later language changes come through changeEvent.
    RetranslateUi();
}

void TSoundTablePage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    QWidget::changeEvent(event);
}

void TSoundTablePage::RetranslateUi() {
    Filter->setPlaceholderText(tr("Filtrar por nombre o número de slot"));
    OnlyUsed->setText(tr("solo usados"));
    side_->setTitle(tr("Sample Wavs usados"));
    // "Play >" or, while a sound plays, "Detener": the window sets it.
    Add->setText(tr("Agregar Wav"));
    Extract->setText(tr("Extraer Wav"));
    Replace->setText(tr("Reemplazar Wav"));
    Remove->setText(tr("Quitar Wav"));
    game_->setTitle(tr("Como en el juego"));
    GamePlay->setText(tr("Escuchar como en el juego"));
    GamePlay->setToolTip(tr("Mayús+Espacio"));
}

int TSoundTablePage::SlotOfRow(int row) const {
    // A row out of range gives an invalid proxy index, which maps to -1.
    return Proxy->mapToSource(Proxy->index(row, 0)).row();
}

int TSoundTablePage::RowOfSlot(int slot) const {
    // Slots outside the model are refused before mapping; a slot the filter hides maps to an
    // invalid index, whose row is -1.
    if (slot < 0 || slot >= model_->rowCount()) return -1;
    return Proxy->mapFromSource(model_->index(slot, 0)).row();
}

int TSoundTablePage::CurrentSlot() const {
    const QModelIndex current = Table->currentIndex();
    // After a Ctrl+click the current index can stay on a row that is no longer selected, and such
    // a row gives -1.
    if (!current.isValid() || !Table->selectionModel()->isRowSelected(current.row(), {})) return -1;
    return SlotOfRow(current.row());
}

void TSoundTablePage::SelectSlot(int slot) {
    const int row = RowOfSlot(slot);
    QItemSelectionModel* selection = Table->selectionModel();
    if (row < 0) {
        selection->clear();
        return;
    }
    // The current column is kept, so the cursor does not jump sideways. With no current index the
    // column is -1, and max turns it into 0.
    const int column = std::max(Table->currentIndex().column(), 0);
    const QModelIndex index = Proxy->index(row, column);
    // Sets the current index and selects the whole row in one step, dropping any earlier
    // selection.
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Table->scrollTo(index);
}

std::vector<int> TSoundTablePage::SelectedSlots() const {
    std::vector<int> chosen;
    // selectedRows gives one index per fully selected row, in column 0, as proxy rows.
    for (const QModelIndex& i : Table->selectionModel()->selectedRows())
        chosen.push_back(SlotOfRow(i.row()));
    // Proxy order follows the sort column, so slots are sorted to come out in rising order
    // whatever the view's sort.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}
