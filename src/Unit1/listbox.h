// The list box of the window's slot and sample lists.
#pragma once

#include <QElapsedTimer>
#include <QListWidget>
#include <functional>

// A single-selection list box with fixed 13-pixel lines. Only the left mouse button and
// the keyboard select a line; the other buttons leave the selection alone. Click() is
// emitted whenever the user selects a line that way, never when code selects one.
class TListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit TListBox(QWidget* parent);
    // Index of the selected line, -1 when none is selected.
    int ItemIndex() const;
    // Selects a line (-1: none) without emitting Click().
    void SetItemIndex(int index);

    // Typing in the list selects the next shown line, from the selected one on, for which
    // matches(line, typed text) holds; the typed text grows while the keys follow each
    // other quickly. Without it, lines are found by how they begin.
    using LineMatcher = std::function<bool(int line, const QString& typed)>;
    void SetFind(LineMatcher matches);

  signals:
    void Click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

  private:
    bool Finding() const;
    bool pressedOnItem_ = false;
    LineMatcher matches_;
    QString typed_;
    QElapsedTimer lastKey_;
};
