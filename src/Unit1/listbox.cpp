#include "Unit1/listbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

constexpr int ListLineHeight = 13;

// Gives every line of a list box the same height.
class FixedLineDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(ListLineHeight);
        return size;
    }
};

}  // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedLineDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int TListBox::ItemIndex() const {
    QListWidgetItem* item = currentItem();
    return item != nullptr && item->isSelected() ? row(item) : -1;
}

void TListBox::SetItemIndex(int index) {
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
    scrollToItem(item(index));
}

// The right and middle buttons (and any other but the left) select nothing: the line the
// user sees selected is always the one the window's commands act on.
void TListBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
    pressedOnItem_ = indexAt(event->position().toPoint()).isValid();
}

void TListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
    bool click = pressedOnItem_ && ItemIndex() >= 0;
    pressedOnItem_ = false;
    if (click) emit Click();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void TListBox::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton && !(event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void TListBox::keyPressEvent(QKeyEvent* event) {
    int before = ItemIndex();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && Finding())
        keyboardSearch(QStringLiteral(" "));  // a blank within the text being typed
    else
        QListWidget::keyPressEvent(event);
    int after = ItemIndex();
    if (after >= 0 && after != before) emit Click();
}

void TListBox::SetFind(LineMatcher matches) {
    matches_ = std::move(matches);
}

bool TListBox::Finding() const {
    return matches_ && lastKey_.isValid() &&
           lastKey_.elapsed() < QApplication::keyboardInputInterval();
}

void TListBox::keyboardSearch(const QString& search) {
    if (!matches_) {
        QListWidget::keyboardSearch(search);
        return;
    }
    const bool more = Finding();
    typed_ = more ? typed_ + search : search;
    lastKey_.start();
    const int n = count();
    const int current = currentRow();
    // A longer text may still fit the line found so far; a new one looks past it.
    const int first = current < 0 ? 0 : more ? current : current + 1;
    for (int k = 0; k < n; ++k) {
        const int line = (first + k) % n;
        if (!isRowHidden(line) && matches_(line, typed_)) {
            setCurrentRow(line);
            scrollToItem(item(line));
            return;
        }
    }
}

// A line stays selected until another one is: Ctrl+click does not clear the selection.
QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    auto command = QListWidget::selectionCommand(index, event);
    if (index.isValid() &&
        (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return command;
}
