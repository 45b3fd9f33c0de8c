/*
 * Lists the slots of another level in a table and lets the user select rows and type, for each,
 * the slot of the open level that receives it. The Destino column starts at the source slot's
 * number and is the only editable one. Copiar is enabled only while a row is selected. After the
 * dialog is accepted, Chosen reads the table back into (source slot, target) pairs. It throws
 * Exception at the first row whose target is out of range or already taken, so it returns either
 * every pair or none.
 */
#include "Unit1/copydialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "platform/exceptions.h"

TCopySoundsDialog::TCopySoundsDialog(const QString& sourceName,
                                     const std::vector<CopySourceSlot>& sources, int targetSlots,
                                     QWidget* parent)
    : QDialog(parent), targetSlots_(targetSlots) {
    setObjectName(QStringLiteral("CopySoundsDialog"));
    setWindowTitle(tr("Copiar sonidos de %1").arg(sourceName));
    auto* hint = new QLabel(tr("Elija los slots que se copian (Ctrl o Mayús para varios); en "
                               "\"Destino\", el slot del nivel abierto que recibe cada uno."),
                            this);
    hint->setWordWrap(true);

    // One row per source slot, with ColumnCount columns in the order of the header labels below.
    Slots = new QTableWidget(int(sources.size()), ColumnCount, this);
    Slots->setObjectName(QStringLiteral("CopySlots"));
    Slots->setHorizontalHeaderLabels(
        {tr("Slot"), tr("Nombre"), tr("Muestras"), tr("Formato"), tr("Destino")});
    Slots->verticalHeader()->hide();
    Slots->setSelectionBehavior(QAbstractItemView::SelectRows);
    Slots->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With AnyKeyPressed, typing on a selected cell starts editing it, so a new target can be
    // typed directly.
    Slots->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    for (int row = 0; row < int(sources.size()); ++row) {
        const CopySourceSlot& s = sources[std::size_t(row)];
        // The last cell defaults to the source slot, so rows left as they are copy each slot to
        // the same number.
        const QString cells[] = {QString::number(s.Slot), s.Name, QString::number(s.Samples),
                                 s.Format, QString::number(s.Slot)};
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Every cell but ColTarget drops ItemIsEditable, so only the target can be changed.
            if (c != ColTarget) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            Slots->setItem(row, c, item);
        }
    }
    Slots->resizeColumnsToContents();
    Slots->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(this);
    CopyButton = buttons->addButton(tr("Copiar"), QDialogButtonBox::AcceptRole);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CancelButton = buttons->addButton(tr("Cancelar"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CopyButton->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Copiar follows the selection: it is enabled exactly while some row is selected, and it
    // starts disabled.
    connect(Slots->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { CopyButton->setEnabled(Slots->selectionModel()->hasSelection()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(Slots, 1);
    layout->addWidget(buttons);
    resize(560, 420);
}

// Rows are sorted so that pairs come out in table order, and errors name the first bad row in that
// order.
std::vector<std::pair<int, int>> TCopySoundsDialog::Chosen() const {
    std::vector<int> rows;
    for (const QModelIndex& index : Slots->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::pair<int, int>> chosen;
    std::set<int> targets;
    for (int row : rows) {
        // The source slot is read back from the ColSlot cell's text.
        const int slot = Slots->item(row, ColSlot)->text().toInt();
        const QString typed = Slots->item(row, ColTarget)->text().trimmed();
        bool number = false;
        const int target = typed.toInt(&number);
        // A target that is not a number, is negative, or is not below targetSlots_ throws. For
        // example, with targetSlots_ 10 and "12" typed, the message gives the range 0 to 9.
        if (!number || target < 0 || target >= targetSlots_)
            throw Exception(
                tr("El destino del slot %1 (\"%2\") no es un slot del nivel abierto (de 0 a %3)")
                    .arg(slot)
                    .arg(typed)
                    .arg(targetSlots_ - 1)
                    .toStdString());
        // The set catches targets given twice: if two rows both name slot 4, the later row in
        // table order throws.
        if (!targets.insert(target).second)
            throw Exception(
                tr("El slot %1 es el destino de más de un slot: cada destino recibe uno solo")
                    .arg(target)
                    .toStdString());
        chosen.emplace_back(slot, target);
    }
    return chosen;
}
