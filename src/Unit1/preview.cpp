// "Escuchar como en el juego": the selected slot played as the game plays it (one sample
// drawn per trigger, with the record's volume, pitch, chance, random variations, playing
// mode and fall-off), with the triggers and the distance the preview controls give.
#include "Unit1/preview.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QWidgetAction>
#include <algorithm>
#include <random>
#include <span>

#include "Unit1/Unit1.h"
#include "Unit1/controls.h"
#include "Unit1/language.h"
#include "Unit1/qt_platform.h"
#include "Unit1/tableview.h"
#include "audio/gamepreview.h"
#include "platform/exceptions.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"

// ---------------------------------------------------------------------------------------
// The controls

TPreviewControls::TPreviewControls(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    Times = new QSpinBox(this);
    Times->setObjectName(name + QStringLiteral("Times"));
    // A preview fires from 1 to 100 triggers.
    Times->setRange(1, 100);
    Interval = new QSpinBox(this);
    Interval->setObjectName(name + QStringLiteral("Interval"));
    // The gap between triggers runs from 0 to 10 s in 50 ms steps. It is enabled only when more
    // than one trigger is chosen.
    Interval->setRange(0, 10000);
    Interval->setSingleStep(50);
    Interval->setSuffix(QStringLiteral(" ms"));
    // The maximum comes from SetRange, so the distance can never pass the record's range.
    Distance = new QDoubleSpinBox(this);
    Distance->setObjectName(name + QStringLiteral("Distance"));
    Distance->setDecimals(1);
    Distance->setSingleStep(0.5);
    Range = new QLabel(this);
    Range->setObjectName(name + QStringLiteral("Range"));
    timesLabel_ = new QLabel(this);
    intervalLabel_ = new QLabel(this);
    distanceLabel_ = new QLabel(this);

    auto* form = new QFormLayout(this);
    form->setContentsMargins(6, 4, 6, 4);
    form->addRow(timesLabel_, Times);
    form->addRow(intervalLabel_, Interval);
    form->addRow(distanceLabel_, Distance);
    form->addRow(QString(), Range);
    // SetRange runs after Show. Lowering the maximum to 10 clamps any larger distance in the
    // default choice, with signals still quiet.
    Show(PreviewChoice{});
    SetRange(10);
    RetranslateUi();

    // Any edit by the user emits Changed, which the window uses to copy the choice into the other
    // set of controls.
    for (QSpinBox* box : {Times, Interval})
        connect(box, &QSpinBox::valueChanged, this, [this] {
            Interval->setEnabled(Times->value() > 1);
            emit Changed();
        });
    connect(Distance, &QDoubleSpinBox::valueChanged, this, [this] { emit Changed(); });
}

// The fields follow PreviewChoice's order: triggers, interval in milliseconds, distance in blocks.
PreviewChoice TPreviewControls::Choice() const {
    return {Times->value(), Interval->value(), Distance->value()};
}

void TPreviewControls::Show(const PreviewChoice& c) {
    // Signals are blocked so that a choice copied in from the other set emits no Changed back.
    // Otherwise the two sets would keep copying into each other.
    const QSignalBlocker quietTimes(Times), quietInterval(Interval), quietDistance(Distance);
    Times->setValue(c.Times);
    Interval->setValue(c.IntervalMs);
    Interval->setEnabled(c.Times > 1);
    Distance->setValue(c.Distance);
}

// A negative range gives a maximum of 0. If the distance was above the new maximum it is clamped
// silently, without Changed.
void TPreviewControls::SetRange(int blocks) {
    const QSignalBlocker quiet(Distance);
    Distance->setMaximum(std::max(0, blocks));
    // The range is kept so that RetranslateUi can write the label again in the new language.
    range_ = blocks;
    Range->setText(tr("alcance: %1 bloques").arg(blocks));
}

void TPreviewControls::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    QWidget::changeEvent(event);
}

void TPreviewControls::RetranslateUi() {
    // The distance with the language's decimal mark, as the table shows its numbers.
    Distance->setLocale(
        QLocale(CurrentLanguage() == Language::Spanish ? QLocale::Spanish : QLocale::English));
    Distance->setSuffix(tr(" bloques"));
    Times->setToolTip(tr("Cuántas veces se dispara el sonido"));
    Interval->setToolTip(tr("Tiempo entre un disparo y el siguiente"));
    Distance->setToolTip(
        tr("Distancia entre el sonido y quien escucha: a un bloque o menos se "
           "oye entero, al borde del alcance casi nada"));
    timesLabel_->setText(tr("Veces:"));
    intervalLabel_->setText(tr("Cada:"));
    distanceLabel_->setText(tr("Distancia:"));
    Range->setText(tr("alcance: %1 bloques").arg(range_));
}

// ---------------------------------------------------------------------------------------
// The window's part

void TForm1::BuildPreview() {
    // Classic view: a button in the free space beside "Play >", and the "Escuchar" menu
    // with the same command (Shift+Space) and the controls.
    // Their texts are the window's language's (RetranslateUi).
    Button9 = MakeButton(GroupBox2, "Button9", 120, 376, 145, 33);
    // Disabled until SyncPreview finds a record for the selected slot.
    Button9->setEnabled(false);
    Escuchar1 = new QMenu(MainMenu1);
    Escuchar1->setObjectName(QStringLiteral("Escuchar1"));
    MainMenu1->insertMenu(N3->menuAction(), Escuchar1);
    EscucharJuego1 = Escuchar1->addAction(QString());
    EscucharJuego1->setObjectName(QStringLiteral("EscucharJuego1"));
    EscucharJuego1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Space));
    EscucharJuego1->setEnabled(false);
    Escuchar1->addSeparator();
    // The controls live inside the menu through a QWidgetAction, so they can be set without
    // leaving the menu.
    PreviewControls1 = new TPreviewControls(Escuchar1, QStringLiteral("PreviewControls1"));
    auto* holder = new QWidgetAction(Escuchar1);
    holder->setDefaultWidget(PreviewControls1);
    Escuchar1->addAction(holder);

    // Both sets of controls show the same choice.
    for (TPreviewControls* c : {PreviewControls1, TablePage->Preview})
        connect(c, &TPreviewControls::Changed, this, [this, c] {
            (c == PreviewControls1 ? TablePage->Preview : PreviewControls1)->Show(c->Choice());
        });
    // All three commands run the same handler, which reads the choice from PreviewControls1. The
    // table's controls stay equal to it through the copying above.
    Connect(Button9, &TForm1::Button9Click);
    Connect(EscucharJuego1, &TForm1::Button9Click);
    Connect(TablePage->GamePlay, &TForm1::Button9Click);
    // A click on the button that started the sound stops it, as on "Play >".
    for (QPushButton* b : {Button9, TablePage->GamePlay}) b->setProperty(StopsSoundProperty, true);
    // The new button is placed in the tab order between Button3 and Edit1.
    setTabOrder(Button3, Button9);
    setTabOrder(Button9, Edit1);
}

void TForm1::SyncPreview() {
    const TR2_SoundDetail* d = SelectedEntry(ListBox2->ItemIndex());
    // Playing needs both a record for the selected slot and an open level.
    const bool can = d != nullptr && LevelOpen();
    Button9->setEnabled(can);
    EscucharJuego1->setEnabled(can);
    TablePage->GamePlay->setEnabled(can);
    // Without a record, both sets keep the range of the last record shown.
    if (d != nullptr) {
        const int range = GameSoundOf(SoundLayoutOf(Level), *d).RangeBlocks;
        for (TPreviewControls* c : {PreviewControls1, TablePage->Preview}) c->SetRange(range);
    }
}

void TForm1::Button9Click(QObject*) {
    const int s = ListBox2->ItemIndex();
    // With no line selected or no level open, the command does nothing and shows no message.
    if (s < 0 || !LevelOpen()) return;
    const TR2_SoundDetail* d = SelectedEntry(s);
    // A selected slot without a record is reported as an error instead of being played silently.
    if (d == nullptr) throw ESoundError(tr("Slot vacio sin sonido").toStdString());
    const GameSound game = GameSoundOf(SoundLayoutOf(Level), *d);
    // The samples a trigger draws from, as the game counts them (at least the first).
    std::vector<std::span<const std::uint8_t>> images;
    // Slot numbers are counted from the record's first sample. For example, Sample 40 with Choices
    // 3 takes samples 40, 41 and 42, and Choices 0 still takes sample 40.
    for (int place = 0; place < std::max(1, game.Choices); ++place)
        images.push_back(SampleImage(Level, std::int32_t{d->Sample} + place, &LevelSfx));
    const PreviewChoice choice = PreviewControls1->Choice();
    audio::PreviewPlan plan;
    plan.Times = choice.Times;
    plan.IntervalSeconds = choice.IntervalMs / 1000.0;
    // The distance is capped at the range, so a choice of 12 blocks with a range of 10 plays at
    // 10.
    plan.DistanceBlocks = std::min<double>(choice.Distance, game.RangeBlocks);
    // A fresh seed per play, so the chance, volume and pitch draws differ from one play to the
    // next.
    plan.Seed = std::random_device{}();
    audio::GamePreview preview(audio::DecodeForPreview(images), game, plan);

    bool played = false;
    WhilePlaying([&] {
        // The line of the sample that sounds, as the player reaches it.
        QTimer marker;
        // -1 stands for no line yet, so the first place the player reports is marked.
        int shown = -1;
        connect(&marker, &QTimer::timeout, this, [&] {
            const int place = preview.PlayingPlace();
            // The line is marked only when the place changes, not on every 20 ms tick.
            if (place != shown) MarkPlayingLine(shown = place);
        });
        marker.start(20);
        played = PlaySoundSource(preview);
    });
    if (!played) {
        // Stopped by the user: nothing to say.
        const std::string why = SoundFailureText();
        if (!why.empty())
            MessageBoxA(tr("No se pudo reproducir ningún sonido: %1.")
                            .arg(QString::fromStdString(why))
                            .toStdString(),
                        "Quenvar", MB_ICONWARNING | MB_OK);
        return;
    }
    // Silence needs a reason too when the game would have made it.
    const auto& triggers = preview.Triggers();
    auto any = [&](audio::TriggerOutcome o) {
        return std::any_of(triggers.begin(), triggers.end(),
                           [o](const audio::PreviewTrigger& t) { return t.Outcome == o; });
    };
    // If any trigger was heard, whether it played or restarted, nothing needs explaining.
    if (any(audio::TriggerOutcome::Played) || any(audio::TriggerOutcome::Restarted)) return;
    QString why;
    // Reasons are checked in order: a sample that cannot be decoded first, then a volume the game
    // would not play at this distance, and only then the chance of each trigger.
    if (any(audio::TriggerOutcome::Undecodable))
        why =
            tr("No se pudo reproducir ningún sonido: la muestra no es audio que se pueda "
               "decodificar.");
    else if (any(audio::TriggerOutcome::Inaudible))
        why =
            tr("Ningún disparo sonó: el juego no lo reproduce con este volumen a esta "
               "distancia.");
    else
        why = tr("Ningún disparo sonó: cada disparo suena con una probabilidad del %1 %.")
                  .arg(GameChancePercent(SoundLayoutOf(Level), *d));
    // This is an information message, not a warning, because the game itself would have stayed
    // silent too.
    MessageBoxA(why.toStdString(), "Quenvar", MB_ICONINFORMATION | MB_OK);
}
