// The controls of "Escuchar como en el juego": how many triggers, how far apart, and how
// far from the sound the listener stands. The classic view shows them in the "Escuchar"
// menu and the table in its side pane; both show the same values.
#pragma once

#include <QWidget>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

// What the controls say.
struct PreviewChoice {
    int Times = 1;
    int IntervalMs = 500;
    double Distance = 0;  // blocks
};

class TPreviewControls : public QWidget {
    Q_OBJECT
  public:
    explicit TPreviewControls(QWidget* parent, const QString& name);

    QSpinBox* Times;           // "Veces"
    QSpinBox* Interval;        // "Cada", in ms
    QDoubleSpinBox* Distance;  // "Distancia", in blocks, up to the selected slot's range
    QLabel* Range;             // "de N bloques"

    PreviewChoice Choice() const;
    // Shows a choice without telling of it (Changed is not emitted).
    void Show(const PreviewChoice& choice);
    // The distance reaches to the range (blocks); a larger distance comes down to it.
    void SetRange(int blocks);

  signals:
    // The user changed a value.
    void Changed();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void RetranslateUi();
    QLabel* timesLabel_;
    QLabel* intervalLabel_;
    QLabel* distanceLabel_;
    int range_ = 0;  // blocks, as Range says
};
