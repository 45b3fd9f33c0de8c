#include "Unit1/controls.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

const char* const WindowFontFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// A group box drawn the classic way: an etched frame whose top line runs through the
// middle of the title, the title set in at the left. Children are placed from the box's
// own top-left corner, not below the title.
class TGroupBox final : public QGroupBox {
  public:
    using QGroupBox::QGroupBox;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        const QRect frame = rect().adjusted(0, fm.height() / 2, -1, -1);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(frame.adjusted(1, 1, 0, 0));
        if (title().isEmpty()) return;
        const int inset = 8, pad = 2;
        const QRect text(inset, 0, fm.horizontalAdvance(title()) + 2 * pad, fm.height());
        p.fillRect(text, palette().color(QPalette::Window));
        style()->drawItemText(&p, text, Qt::AlignCenter | Qt::TextSingleLine, palette(),
                              isEnabled(), title(), QPalette::WindowText);
    }
};

// A check box that toggles on a click anywhere within its bounds, not only on the box and
// its text.
class TCheckBox final : public QCheckBox {
  public:
    using QCheckBox::QCheckBox;

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

QFont WindowFont() {
    static const QString family = [] {
        int id = QFontDatabase::addApplicationFont(QString::fromLatin1(WindowFontFile));
        if (id >= 0) {
            QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) return families.first();
        }
        return QStringLiteral("Liberation Sans");
    }();
    QFont font(family);
    // 8 points at 96 dots per inch: a character height of 11 pixels whatever the screen's
    // resolution, since every control is laid out in pixels.
    font.setPixelSize(11);
    return font;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        int width, int height) {
    auto* b =
        Place(new QPushButton(QString::fromUtf8(caption), parent), name, left, top, width, height);
    b->setAutoDefault(false);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top,
                  int width, int height) {
    auto* l = Place(new QLabel(QString::fromUtf8(caption), parent), name, left, top, width, height);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

void SetLabelCaption(QLabel* label, const QString& caption) {
    label->setText(caption);
    label->resize(label->fontMetrics().horizontalAdvance(caption), label->height());
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, int left, int top,
                     int width, int height) {
    auto* g =
        Place(new TGroupBox(QString::fromUtf8(caption), parent), name, left, top, width, height);
    g->setFocusPolicy(Qt::NoFocus);
    return g;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, int left, int top,
                     int width, int height) {
    return Place(new TCheckBox(QString::fromUtf8(caption), parent), name, left, top, width, height);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, int left, int top, int width, int height) {
    return Place(new QLineEdit(parent), name, left, top, width, height);
}

namespace {
constexpr char ShownTextProperty[] = "quenvarShownText";
}

void ShowText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setProperty(ShownTextProperty, text);
}

bool TextChanged(const QLineEdit* edit) {
    return edit->text() != edit->property(ShownTextProperty).toString();
}
