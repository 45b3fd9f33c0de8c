// The details panel's part that says what the game makes of the record: the meaning
// labels beside the fields, the playing mode as one choice, and the flag boxes' tooltips.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cmath>

#include "Unit1/Unit1.h"
#include "Unit1/controls.h"
#include "Unit1/meaningtexts.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

void TForm1::BuildModeChoice() {
    ComboBox1 = Place(new QComboBox(GroupBox3), "ComboBox1", 100, 210, 64, 21);
    // Narrow margins, so that the longest name ("Reiniciar") fits the room beside the button.
    ComboBox1->setStyleSheet(
        QStringLiteral("QComboBox { padding-left: 3px; padding-right: 0px; }"
                       " QComboBox::drop-down { width: 13px; }"));
    // The list may be wider than the box, so that every mode's name shows whole.
    ComboBox1->view()->setMinimumWidth(
        ComboBox1->fontMetrics().horizontalAdvance(QStringLiteral("Reiniciar")) + 24);
    connect(ComboBox1, &QComboBox::activated, this, [this] { ModeChosen(); });
    for (QCheckBox* box : {CheckBox1, CheckBox2})
        connect(box, &QCheckBox::toggled, this, [this] { ModeBoxesToggled(); });
}

void TForm1::ShowMeaning(const TR2_SoundDetail* d) {
    const SoundLayout& layout = SoundLayoutOf(Level);
    {
        const QSignalBlocker quiet(ComboBox1);
        ComboBox1->clear();
        if (d != nullptr)
            for (PlayMode mode : ModesOf(layout)) {
                ComboBox1->addItem(ModeText(mode), int(mode));
                ComboBox1->setItemData(ComboBox1->count() - 1, ModeToolTip(mode), Qt::ToolTipRole);
            }
    }
    ComboBox1->setEnabled(d != nullptr);
    ModeBoxesToggled();
    if (d == nullptr) {
        for (QLabel* label : {Label7, Label8, Label9}) SetLabelCaption(label, QString());
        return;
    }
    const GameSound g = GameSoundOf(layout, *d);
    // Whole percent beside the field, where the room is small; the tooltip has the tenth.
    SetLabelCaption(Label7, tr("juego %1 %").arg(std::lround(g.Gain * 100)));
    Label7->setToolTip(
        tr("Volumen en el juego: %1 del máximo del motor").arg(GameVolumeText(g.Gain)));
    SetLabelCaption(Label8, RangeText(g.RangeBlocks));
    Label8->setToolTip(layout.HasRadius ? tr("Hasta dónde se oye en el juego")
                                        : tr("Alcance fijo de los niveles %1").arg(layout.Name));
    SetLabelCaption(Label9, g.Always ? tr("siempre") : QString());
    Edit4->setToolTip(
        tr("Probabilidad de que suene cada vez, como la lee el juego: 100 es siempre"));
    CheckBox1->setToolTip(ModeBitsToolTip(layout));
    CheckBox2->setToolTip(ModeBitsToolTip(layout));
    CheckBox3->setToolTip(RandomVolumeToolTip(layout));
    CheckBox4->setToolTip(RandomPitchToolTip(layout));
}

void TForm1::ModeChosen() {
    const QVariant chosen = ComboBox1->currentData();
    if (!chosen.isValid()) return;
    const SoundLayout& layout = SoundLayoutOf(Level);
    for (int bits = 0; bits < 4; ++bits)
        if (layout.Modes[bits] == PlayMode(chosen.toInt())) {
            CheckBox1->setChecked((bits & FlagLoop) != 0);
            CheckBox2->setChecked((bits & FlagRadio) != 0);
        }
}

void TForm1::ModeBoxesToggled() {
    const int bits =
        (CheckBox1->isChecked() ? FlagLoop : 0) | (CheckBox2->isChecked() ? FlagRadio : 0);
    const PlayMode mode = SoundLayoutOf(Level).Modes[bits];
    const QSignalBlocker quiet(ComboBox1);
    // TR1's fourth value is no mode to choose: the box then shows none.
    ComboBox1->setCurrentIndex(ComboBox1->findData(int(mode)));
    ComboBox1->setPlaceholderText(mode == PlayMode::Unused ? ModeText(mode) : QString());
}
