// The classic controls of the window, placed in pixels within their parents, and the
// window's font.
#pragma once

#include <QFont>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The window's font: "MS Sans Serif" at 8 points (11 pixels at 96 dots per inch), taken
// from the look-alike shipped with Wine, which has to be registered with Qt because
// fontconfig does not list it; Liberation Sans when it is missing.
QFont WindowFont();

// Names a control and places it within its parent.
template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A push button that is never the default button.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height);
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int width, int height);
// Labels size themselves to their text, so that a longer caption set later is shown whole.
void SetLabelCaption(QLabel* label, const QString& caption);
// A group box drawn the classic way (its frame's top line through the title's middle).
QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, int left, int top,
                     int width, int height);
// A check box that toggles on a click anywhere within its bounds.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, int left, int top,
                     int width, int height);
QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width, int height);

// Shows a value from the level in a field, remembering the text shown (and clearing the
// field's own undo), so that TextChanged later tells whether the user changed it.
void ShowText(QLineEdit* edit, const QString& text);
bool TextChanged(const QLineEdit* edit);
