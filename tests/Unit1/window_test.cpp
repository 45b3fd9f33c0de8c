// The main window: start state, size, menu, slot list, and the file commands Open, Save,
// About and Exit with the question about unsaved changes, driven through the real widgets
// and keys with scripted dialogs and message boxes.
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "Unit1/preview.h"
#include "Unit1/tableview.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/trformato.h"
#include "window_harness.h"

namespace {

const std::string OpenFilter =
    "Niveles TR1 a TR5|*.tr4;*.trc;*.tr2;*.phd;*.TR4;*.TRC;*.TR2;*.PHD|"
    "Tomb Raider 4 (*.tr4)|*.tr4|Tomb Raider 5 (*.trc)|*.trc";

QString CaptionOf(QWidget* w) {
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QListWidget*>(w))
        return WindowHarness::Lines(l).join(QLatin1Char('\n'));
    return QString();
}

// A level with a sound set small enough to spell out: slot 1 and slot 6 named entries,
// slot 7 made by this program, slot 3 an entry whose name is empty, slot 4 a
// Windows-1252 name, slot 9 a map value naming no entry.
fx::Spec ListSpec() {
    fx::Spec s;
    s.SoundMap.assign(SlotCount, -1);
    s.SoundMap[1] = 0;
    s.SoundMap[3] = 1;
    s.SoundMap[4] = 2;
    s.SoundMap[6] = 0;
    s.SoundMap[7] = 3;
    s.SoundMap[9] = 40;
    s.Details = {{0, 255, 10, 255, 0, 1 << 2},
                 {1, 128, 5, 0, 0, 1 << 2},
                 {2, 64, 0, 0, 0, 1 << 2},
                 {3, 0, 0, 0, 0, (1 << 2) | FlagUserDefined}};
    for (int i = 0; i < 4; ++i) s.Samples.push_back(fx::Wav(32, 22050, std::uint8_t(i)));
    return s;
}

// The slot list expected for ListSpec with the harness's names file.
QStringList ListSpecLines() {
    QStringList lines;
    for (int i = 0; i < SlotCount; ++i) lines << QStringLiteral("vacio");
    lines[1] = QStringLiteral("Sound ID #1 NAME_1");
    lines[3] = QStringLiteral("Sound ID #3 ");
    lines[4] = QStringLiteral("Sound ID #4 Ca\u00F1\u00F3n \u20AC");
    lines[6] = QStringLiteral("Sound ID #6 NAME_6");
    lines[7] = QStringLiteral("Sound ID #7 --DEFINIDO POR EL USUARIO");
    return lines;
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<WindowHarness> h;
    TForm1* form() { return h->form.get(); }

  private slots:
    void init() { h = std::make_unique<WindowHarness>(); }
    void cleanup() { h.reset(); }

    void startControls_data();
    void startControls();
    void startWindow();
    void largerWindow();
    void startModel();
    void captionsFitTheirControls();
    void menu();
    void shortcuts();
    void tabOrder();

    void fillSoundListLines();
    void fillSoundListSelectsWithoutHandler();
    void userSelectionRunsHandler();
    void fillSoundListFollowsMapSize();

    void openCancelled();
    void openLevel();
    void openEmptyName();
    void openRefusedTag();
    void openTrailingBytes();
    void refusalsNameTheFile_data();
    void refusalsNameTheFile();
    void openUnreadableFile();
    void openWithoutNamesFile();
    void secondOpenClearsPanel();
    void tr1ListsItsSlots();
    void openFromCommandLine();

    void saveExtension_data();
    void saveExtension();
    void saveOverOpenedFile();
    void saveOverAnotherFile_data();
    void saveOverAnotherFile();
    void saveBeforeAnyOpen();
    void saveProposesTheOpenLevel();
    void saveCancelled();
    void saveFailure();
    void saveOverFileChangedOnDisk_data();
    void saveOverFileChangedOnDisk();
    void closeOverFileChangedOnDisk();

    void about();
    void exitWithoutChanges();
    void unsavedChangesQuestion_data();
    void unsavedChangesQuestion();
    void questionSaveFails();
    void captionFollowsLevel();
};

void WindowTest::startControls_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    auto row = [](const char* name, const char* kind, const char* parent, int x, int y, int w,
                  int hgt, const char* caption, bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(parent)
                            << QRect(x, y, w, hgt) << QString::fromUtf8(caption) << enabled;
    };
    row("GroupBox2", "QGroupBox", "ClientArea", 8, 16, 361, 412, "Sonidos Disponibles");
    row("ListBox2", "QListWidget", "GroupBox2", 8, 24, 249, 97, "");
    row("Button1", "QPushButton", "GroupBox2", 264, 24, 89, 25, "Silenciar sonidos", false);
    row("GroupBox3", "QGroupBox", "GroupBox2", 8, 128, 169, 241, "Sound Info");
    row("Label2", "QLabel", "GroupBox3", 8, 16, 110, 13, "Wav samples usados: -");
    row("Edit1", "QLineEdit", "GroupBox3", 8, 40, 41, 21, "");
    row("Label1", "QLabel", "GroupBox3", 56, 48, 35, 13, "Volume");
    row("Edit3", "QLineEdit", "GroupBox3", 8, 64, 41, 21, "");
    row("Label3", "QLabel", "GroupBox3", 56, 72, 28, 13, "Radio");
    row("Edit4", "QLineEdit", "GroupBox3", 8, 88, 41, 21, "");
    row("Label6", "QLabel", "GroupBox3", 56, 96, 37, 13, "Chance");
    row("GroupBox4", "QGroupBox", "GroupBox3", 8, 112, 153, 89, "Bit Flags");
    row("CheckBox1", "QCheckBox", "GroupBox4", 8, 16, 81, 17, "Loop Sound");
    row("CheckBox2", "QCheckBox", "GroupBox4", 8, 32, 81, 17, "Radio");
    row("CheckBox3", "QCheckBox", "GroupBox4", 8, 48, 73, 17, "Variable");
    row("CheckBox4", "QCheckBox", "GroupBox4", 8, 64, 97, 17, "Pitch");
    row("Button8", "QPushButton", "GroupBox3", 8, 208, 89, 25, "Aplicar cambios");
    row("GroupBox5", "QGroupBox", "GroupBox2", 192, 128, 153, 233, "Sample Wavs usados");
    row("ListBox3", "QListWidget", "GroupBox5", 8, 24, 137, 73, "");
    row("Button4", "QPushButton", "GroupBox5", 8, 104, 73, 25, "Agregar Wav");
    row("Button5", "QPushButton", "GroupBox5", 8, 136, 73, 25, "Extraer Wav");
    row("Button6", "QPushButton", "GroupBox5", 8, 168, 105, 25, "Reemplazar Wav");
    row("Button7", "QPushButton", "GroupBox5", 8, 200, 105, 25, "Quitar Wav");
    row("Button3", "QPushButton", "GroupBox2", 8, 376, 105, 33, "Play >");
}

void WindowTest::startControls() {
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    auto* w = form()->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w != nullptr);
    QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(CaptionOf(w), caption);
    QCOMPARE(w->isEnabled(), enabled);
    QVERIFY(w->isVisible());
    if (auto* c = qobject_cast<QCheckBox*>(w)) QVERIFY(!c->isChecked());
    if (auto* l = qobject_cast<QListWidget*>(w))
        QCOMPARE(l->selectionMode(), QAbstractItemView::SingleSelection);
}

void WindowTest::startWindow() {
    QCOMPARE(form()->windowTitle(), QStringLiteral("Quenvar v.1.1"));
    // The client area lies right below the menu bar and is exactly 381 x 455.
    const int menuHeight = form()->MainMenu1->height();
    QVERIFY(menuHeight > 0);
    QCOMPARE(form()->MainMenu1->geometry().top(), 0);
    QCOMPARE(form()->Views->currentWidget(), form()->ClientArea);  // the classic view
    QCOMPARE(QRect(form()->ClientArea->mapTo(form(), QPoint(0, 0)), form()->ClientArea->size()),
             QRect(0, menuHeight, 381, 455));
    QCOMPARE(form()->size(), QSize(381, menuHeight + 455));
    QCOMPARE(form()->pos(), QPoint(304, 111));
    // It opens at that size, may grow and be maximised, and never shrinks below it.
    QCOMPARE(form()->minimumSize(), form()->size());
    QCOMPARE(form()->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(form()->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form()->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QString expected =
        QFileInfo::exists(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf"))
            ? QStringLiteral("MS Sans Serif")
            : QStringLiteral("Liberation Sans");
    QCOMPARE(QFontInfo(form()->font()).family(), expected);
    QCOMPARE(QFontInfo(form()->Label2->font()).family(), expected);
}

// Larger, the slot list grows both ways, "Silenciar sonidos" keeps beside its right edge,
// the panel, the sample commands and "Play >" keep to the bottom; everything else stays.
// Back at the first size, every control is where it was laid out.
void WindowTest::largerWindow() {
    const QSize laidOut = form()->size();
    auto geometries = [this] {
        QMap<QString, QRect> g;
        for (QWidget* w : form()->ClientArea->findChildren<QWidget*>())
            if (!w->objectName().isEmpty()) g[w->objectName()] = w->geometry();
        return g;
    };
    const QMap<QString, QRect> before = geometries();
    form()->resize(laidOut + QSize(200, 150));
    QTRY_COMPARE(form()->ClientArea->size(), QSize(381 + 200, 455 + 150));
    QMap<QString, QRect> expected = before;
    expected["GroupBox2"] = QRect(8, 16, 361 + 200, 412 + 150);
    expected["ListBox2"] = QRect(8, 24, 249 + 200, 97 + 150);
    expected["Button1"] = QRect(264 + 200, 24, 89, 25);
    expected["GroupBox3"] = QRect(8, 128 + 150, 169, 241);
    expected["GroupBox5"] = QRect(192, 128 + 150, 153, 233);
    expected["Button3"] = QRect(8, 376 + 150, 105, 33);
    expected["Button9"] = QRect(120, 376 + 150, 145, 33);
    QCOMPARE(geometries(), expected);

    form()->showMaximized();
    QTRY_VERIFY(form()->width() >= laidOut.width() + 200);
    QCOMPARE(form()->ListBox2->width(), form()->ClientArea->width() - 132);
    QCOMPARE(form()->Button3->geometry().bottom(), form()->ClientArea->height() - 47);
    form()->showNormal();
    form()->resize(laidOut);
    QTRY_COMPARE(form()->ClientArea->size(), QSize(381, 455));
    QCOMPARE(geometries(), before);
    // Smaller than laid out is not possible.
    form()->resize(200, 200);
    QTRY_COMPARE(form()->size(), laidOut);
}

void WindowTest::startModel() {
    QCOMPARE(form()->Level, TR2_Nivel{});
    QCOMPARE(form()->Level.FormatKind, 0);
    QCOMPARE(form()->Level.SoundMap, std::vector<std::int16_t>(370, 0));
    QCOMPARE(form()->SoundNames, std::vector<std::string>(501));
    QCOMPARE(form()->ListBox2->count(), 0);
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
}

// Every text must be readable in full: a wider fallback font would cut captions off. The
// widgets are measured as shown (a hidden view or a closed menu is not laid out yet): the
// classic view, the table, and the "Escuchar" menu open.
void WindowTest::captionsFitTheirControls() {
    auto check = [this] {
        for (QWidget* w : form()->findChildren<QWidget*>()) {
            const QString caption = CaptionOf(w);
            if (!w->isVisible() || caption.isEmpty() || qobject_cast<QLineEdit*>(w) ||
                qobject_cast<QListWidget*>(w))
                continue;
            const QFontMetrics fm(w->font());
            int room = w->width();
            if (qobject_cast<QPushButton*>(w)) room -= 4;  // the button's bevel
            if (qobject_cast<QGroupBox*>(w)) room -= 16;   // title inset and the frame beyond it
            if (qobject_cast<QCheckBox*>(w))
                room -= w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
                        w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
            QVERIFY2(fm.horizontalAdvance(caption) <= room, qPrintable(w->objectName()));
            QVERIFY2(fm.height() <= w->height(), qPrintable(w->objectName()));
        }
    };
    check();
    QVERIFY(form()->Button9->isVisible());
    QTest::keyClick(form(), Qt::Key_T, Qt::ControlModifier);
    QTRY_VERIFY(form()->TablePage->GamePlay->isVisible());
    check();
    form()->Clasica1->trigger();
    QMenuBar* bar = form()->MainMenu1;
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(form()->Escuchar1->menuAction()).center());
    QTRY_VERIFY(form()->PreviewControls1->Range->isVisible());
    check();
    form()->Escuchar1->close();
}

// The captions as laid out, each with an underlined access letter ("&"), and the usual
// shortcuts for Open, Save, Exit, Undo and Redo.
void WindowTest::menu() {
    QMenuBar* bar = form()->MainMenu1;
    QCOMPARE(bar->actions().size(), 5);
    QCOMPARE(bar->actions()[0]->menu(), form()->d1);
    QCOMPARE(bar->actions()[1]->menu(), form()->Edicion1);
    QCOMPARE(bar->actions()[2]->menu(), form()->Ver1);
    QCOMPARE(bar->actions()[3]->menu(), form()->Escuchar1);
    QCOMPARE(bar->actions()[4]->menu(), form()->N3);
    QCOMPARE(form()->Escuchar1->title(), QStringLiteral("Es&cuchar"));
    QCOMPARE(form()->Escuchar1->actions().front(), form()->EscucharJuego1);
    QCOMPARE(form()->EscucharJuego1->text(), QStringLiteral("Escuchar como en el juego"));
    QCOMPARE(form()->EscucharJuego1->shortcut(), QKeySequence(QStringLiteral("Shift+Space")));
    QVERIFY(!form()->EscucharJuego1->isEnabled());  // no slot with sound yet
    QCOMPARE(form()->Ver1->title(), QStringLiteral("&Ver"));
    // The two views, then the language.
    const QList<QAction*> ver = form()->Ver1->actions();
    QCOMPARE(ver.size(), 4);
    QCOMPARE(ver.mid(0, 2), (QList<QAction*>{form()->Tabla1, form()->Clasica1}));
    QVERIFY(ver[2]->isSeparator());
    QCOMPARE(ver[3]->menu(), form()->Idioma1);
    QCOMPARE(form()->Idioma1->actions(), (QList<QAction*>{form()->Espanol1, form()->English1}));
    QCOMPARE(form()->Tabla1->text(), QStringLiteral("&Tabla de sonidos"));
    QCOMPARE(form()->Clasica1->text(), QStringLiteral("Vista &clásica"));
    QCOMPARE(form()->Tabla1->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
    QVERIFY(form()->Clasica1->isChecked());
    QCOMPARE(form()->Edicion1->title(), QStringLiteral("&Edición"));
    QCOMPARE(form()->Edicion1->actions(), (QList<QAction*>{form()->Deshacer1, form()->Rehacer1}));
    QCOMPARE(form()->Deshacer1->text(), QStringLiteral("Deshacer"));
    QCOMPARE(form()->Rehacer1->text(), QStringLiteral("Rehacer"));
    QVERIFY(!form()->Deshacer1->isEnabled());  // nothing to undo yet
    QVERIFY(!form()->Rehacer1->isEnabled());
    QCOMPARE(form()->Deshacer1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(form()->Rehacer1->shortcuts(),
             (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                  QKeySequence(QStringLiteral("Ctrl+Y"))}));
    QCOMPARE(form()->d1->title(), QStringLiteral("&Archivo"));
    QCOMPARE(form()->N3->title(), QStringLiteral("A&yuda"));
    const QList<QAction*> file = form()->d1->actions();
    QCOMPARE(file,
             (QList<QAction*>{form()->N1, form()->f1, form()->Copiar1, form()->Exportar1,
                              form()->Importar1, form()->Comparar1, form()->N2, form()->Salir1}));
    QCOMPARE(form()->N1->text(), QStringLiteral("&Abrir"));
    QCOMPARE(form()->f1->text(), QStringLiteral("&Guardar"));
    QCOMPARE(form()->Copiar1->text(), QStringLiteral("&Copiar sonidos de otro nivel..."));
    QCOMPARE(form()->Exportar1->text(), QStringLiteral("&Exportar sonidos..."));
    QCOMPARE(form()->Importar1->text(), QStringLiteral("&Importar sonidos..."));
    QCOMPARE(form()->Comparar1->text(), QStringLiteral("Co&mparar con otro nivel..."));
    QVERIFY(form()->N2->isSeparator());
    QCOMPARE(form()->Salir1->text(), QStringLiteral("&Salir"));
    QCOMPARE(form()->N3->actions(), QList<QAction*>{form()->Acerca1});
    QCOMPARE(form()->Acerca1->text(), QStringLiteral("&Acerca"));
    QCOMPARE(form()->N1->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(form()->f1->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(form()->Salir1->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QVERIFY(form()->Acerca1->shortcut().isEmpty());
    for (QAction* a : {form()->N1, form()->f1, form()->Salir1, form()->Acerca1})
        QVERIFY(a->isEnabled());
}

// The shortcuts, pressed on the slot list: Ctrl+O shows the open dialog, Ctrl+S the save
// dialog, Ctrl+Q ends the program.
void WindowTest::shortcuts() {
    const std::string level = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    QApplication::setActiveWindow(form());
    QVERIFY(QTest::qWaitForWindowActive(form()));
    h->dialogs.choices.push_back(level);
    QTest::keyClick(form()->ListBox2, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(h->dialogs.shown.size(), std::size_t(1));
    QCOMPARE(h->dialogs.shown[0].title, std::string("Abrir Archivo Tr"));
    QCOMPARE(form()->LevelFileName(), level);
    QTest::keyClick(form()->ListBox2, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(h->dialogs.shown.size(), std::size_t(2));
    QCOMPARE(h->dialogs.shown[1].title, std::string("Guardar archivo Tr como..."));
    QCOMPARE(h->dialogs.shown[1].mode, FileDialogMode::Save);
    QTest::keyClick(form()->ListBox2, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form()->isVisible());
}

void WindowTest::tabOrder() {
    const QStringList expected = {"ListBox2", "Button3",   "Button9",   "Edit1",     "Edit3",
                                  "Edit4",    "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4",
                                  "Button8",  "ComboBox1", "ListBox3",  "Button4",   "Button5",
                                  "Button6",  "Button7",   "Button1"};
    // Disabled buttons take no focus.
    for (QPushButton* b : {form()->Button1, form()->Button9}) b->setEnabled(true);
    QStringList order;
    QWidget* w = form()->ListBox2;
    for (int i = 0; i < 200 && order.size() < expected.size(); ++i, w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->window() == form()) order << w->objectName();
    QCOMPARE(order, expected);
}

void WindowTest::fillSoundListLines() {
    h->Open(h->WriteLevel("list.tr4", ListSpec()));
    QCOMPARE(WindowHarness::Lines(form()->ListBox2), ListSpecLines());
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    QVERIFY(form()->ListBox2->selectedItems().isEmpty());
    QVERIFY(h->errors.shown.empty());
    // Lines are 13 pixels high.
    QCOMPARE(form()->ListBox2->visualItemRect(form()->ListBox2->item(0)).height(), 13);
}

void WindowTest::fillSoundListSelectsWithoutHandler() {
    h->Open(h->WriteLevel("list.tr4", ListSpec()));
    form()->FillSoundList(6);
    QCOMPARE(form()->ListBox2->count(), 370);
    QCOMPARE(form()->ListBox2->ItemIndex(), 6);
    QCOMPARE(form()->ListBox2->selectedItems(), QList<QListWidgetItem*>{form()->ListBox2->item(6)});
    // The handler would have filled the panel for slot 6.
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados: -"));
    QCOMPARE(form()->Edit1->text(), QString());
    form()->FillSoundList(-1);
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
}

void WindowTest::userSelectionRunsHandler() {
    h->Open(h->WriteLevel("list.tr4", ListSpec()));
    h->ClickSlot(1);
    QCOMPARE(form()->ListBox2->ItemIndex(), 1);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("100"));
    QCOMPARE(form()->Edit3->text(), QStringLiteral("10"));
    // Keyboard: Down moves to slot 2 (empty), Down again to slot 3.
    QTest::keyClick(form()->ListBox2, Qt::Key_Down);
    QCOMPARE(form()->ListBox2->ItemIndex(), 2);
    QVERIFY(!form()->Edit1->isEnabled());
    QTest::keyClick(form()->ListBox2, Qt::Key_Down);
    QCOMPARE(form()->ListBox2->ItemIndex(), 3);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("50"));
    QCOMPARE(form()->Edit3->text(), QStringLiteral("5"));
    // Ctrl+click on the selected line keeps it selected.
    QRect r = form()->ListBox2->visualItemRect(form()->ListBox2->item(3));
    QTest::mouseClick(form()->ListBox2->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      r.center());
    QCOMPARE(form()->ListBox2->ItemIndex(), 3);
}

void WindowTest::fillSoundListFollowsMapSize() {
    // A map longer than the names list: slots past the names show an empty name.
    form()->Level.FormatKind = 4;
    form()->Level.SoundMap.assign(2048, -1);
    form()->Level.SoundMap[600] = 0;
    form()->Level.SoundMap[2047] = 0;
    form()->Level.SoundDetails.push_back({0, 10, 0, 0, 0, 1 << 2});
    form()->Level.NumSoundDetails = 1;
    form()->FillSoundList(2047);
    QCOMPARE(form()->ListBox2->count(), 2048);
    QCOMPARE(form()->ListBox2->item(600)->text(), QStringLiteral("Sound ID #600 "));
    QCOMPARE(form()->ListBox2->item(2047)->text(), QStringLiteral("Sound ID #2047 "));
    QCOMPARE(form()->ListBox2->ItemIndex(), 2047);
}

void WindowTest::openCancelled() {
    h->dialogs.choices.push_back(std::nullopt);
    form()->N1->trigger();
    QCOMPARE(h->dialogs.shown.size(), std::size_t(1));
    QCOMPARE(h->dialogs.shown[0].title, std::string("Abrir Archivo Tr"));
    QCOMPARE(h->dialogs.shown[0].filter, OpenFilter);
    QCOMPARE(h->dialogs.shown[0].mode, FileDialogMode::Open);
    QCOMPARE(form()->Level, TR2_Nivel{});
    QCOMPARE(form()->ListBox2->count(), 0);
    QVERIFY(!form()->Button1->isEnabled());
    QCOMPARE(form()->SoundNames, std::vector<std::string>(501));
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
}

void WindowTest::openLevel() {
    const std::string path = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    form()->Button3->setEnabled(false);
    form()->Button5->setEnabled(false);
    form()->Button6->setEnabled(false);
    h->Open(path);
    TR2_Nivel expected;
    LoadLevel(expected, path);
    QCOMPARE(form()->Level.FormatKind, 4);
    QVERIFY(form()->Level == expected);
    for (QPushButton* b : {form()->Button1, form()->Button3, form()->Button4, form()->Button5})
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(!form()->Button6->isEnabled());  // Open leaves it alone
    QCOMPARE(form()->SoundNames[0], std::string("NAME_0"));
    QCOMPARE(form()->SoundNames[4], std::string("Ca\xF1\xF3n \x80"));
    QCOMPARE(form()->ListBox2->count(), 370);
    QCOMPARE(form()->ListBox2->item(0)->text(), QStringLiteral("Sound ID #0 NAME_0"));
    QCOMPARE(form()->ListBox2->item(2)->text(), QStringLiteral("vacio"));
    QCOMPARE(form()->ListBox2->item(369)->text(), QStringLiteral("Sound ID #369 NAME_369"));
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
}

void WindowTest::openEmptyName() {
    h->Open("");
    QCOMPARE(form()->Level, TR2_Nivel{});
    QVERIFY(!form()->Button1->isEnabled());
    QCOMPARE(form()->ListBox2->count(), 0);
    QVERIFY(h->errors.shown.empty());
}

// A refused file: the reader shows its message and keeps the empty level, whose map of
// zeros names entries that do not exist; every such slot is listed as empty.
void WindowTest::openRefusedTag() {
    const std::string junk = h->WriteBytes("junk.tr4", fx::Bytes{'J', 'U', 'N', 'K', 1, 2, 3, 4});
    h->Open(junk);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, "No se pudo abrir \"" + junk + "\": Error Reading File");
    QCOMPARE(form()->Level, TR2_Nivel{});
    QVERIFY(form()->Button1->isEnabled());
    QCOMPARE(form()->SoundNames[1], std::string("NAME_1"));
    // No level is open: the list has no line to select, and "Silenciar sonidos" says so
    // instead of pretending to silence something.
    QCOMPARE(form()->ListBox2->count(), 0);
    h->Click(form()->Button1);
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QCOMPARE(h->boxes.shown[1].text, std::string("No hay ningún nivel abierto."));
    QCOMPARE(h->boxes.shown[1].caption, std::string("Quenvar"));
    QCOMPARE(form()->Level, TR2_Nivel{});
    QVERIFY(!form()->Modified());
    QVERIFY(h->errors.shown.empty());
}

void WindowTest::openTrailingBytes() {
    const std::string good = h->WriteLevel("good.tr4", ListSpec());
    h->Open(good);
    const TR2_Nivel before = form()->Level;
    h->ClickSlot(1);
    fx::Spec spec = fx::TypicalTR4();
    spec.Trailing = {0xAA, 0xBB};
    const std::string trailing = h->WriteLevel("trailing.tr4", spec);
    h->Open(trailing);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, "No se pudo abrir \"" + trailing + "\": Error Reading File");
    QVERIFY(form()->Level == before);
    // The command went on: list rebuilt, no selection.
    QCOMPARE(WindowHarness::Lines(form()->ListBox2), ListSpecLines());
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    QVERIFY(h->errors.shown.empty());
}

// Whatever the reader says about a file it refuses, opened with Ctrl+O or chosen to copy
// sounds from, the message names the file; its caption and icon are the reader's.
void WindowTest::refusalsNameTheFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("caption");
    fx::Spec trailing = fx::TypicalTR4();
    trailing.Trailing = {0xAA};
    fx::Spec outside = fx::TypicalTR4();
    outside.OutsideSounds = true;
    outside.DemoBytes = 0;
    outside.ExtensionBlock = fx::NgBlock(2);
    auto bytes = [](const fx::Bytes& b) {
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    };
    QTest::newRow("unknown tag") << bytes({'J', 'U', 'N', 'K', 1, 2, 3, 4}) << "Error Reading File"
                                 << "Error";
    QTest::newRow("textures only")
        << bytes({0x34, 0x00, 0x18, 0xFF, 0, 0, 0, 0}) << "This level only contains Textures"
        << "Wrong File";
    QTest::newRow("bytes after the samples")
        << bytes(fx::Build(trailing).Bytes) << "Error Reading File"
        << "Error";
    QTest::newRow("sounds outside the file")
        << bytes(fx::Build(outside).Bytes)
        << "Este nivel guarda sus sonidos fuera del archivo y no se puede abrir"
        << "Wrong File";
}

void WindowTest::refusalsNameTheFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, says);
    QFETCH(QString, caption);
    const std::string refused =
        h->WriteBytes("refused level.tr4", fx::Bytes(file.begin(), file.end()));
    const std::string message = "No se pudo abrir \"" + refused + "\": " + says.toStdString();
    QApplication::setActiveWindow(form());
    QVERIFY(QTest::qWaitForWindowActive(form()));
    h->dialogs.choices.push_back(refused);
    QTest::keyClick(form()->ListBox2, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, message);
    QCOMPARE(h->boxes.shown[0].caption, caption.toStdString());

    h->Open(h->WriteLevel("good.tr4", fx::TypicalTR4()));
    const TR2_Nivel open = form()->Level;
    h->dialogs.choices.push_back(refused);
    form()->Copiar1->trigger();
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QCOMPARE(h->boxes.shown[1].text, message);
    QCOMPARE(h->boxes.shown[1].caption, caption.toStdString());
    QVERIFY(form()->Level == open);
    QVERIFY(h->errors.shown.empty());
    // The message box the program installed is back: later boxes say only their own text.
    h->Click(form()->Button1);  // Silenciar sonidos asks first
    QCOMPARE(h->boxes.shown.size(), std::size_t(3));
    QCOMPARE(h->boxes.shown[2].text.rfind("No se pudo abrir", 0), std::string::npos);
}

// The error box names the file and says what is wrong with it.
void WindowTest::openUnreadableFile() {
    const std::string folder = h->Path("folder.tr4"), fifo = h->Path("fifo.tr4");
    QVERIFY(std::filesystem::create_directory(folder));
    QCOMPARE(::mkfifo(fifo.c_str(), 0644), 0);
    fx::Spec wrapped = fx::TypicalTR4();
    wrapped.Wrapped = true;
    fx::Bytes damaged = fx::Build(wrapped).Bytes;
    damaged.back() ^= 0xFF;  // the stream's checksum, its last byte
    const std::string container = h->Path("damaged.tr4");
    fx::WriteFile(container, damaged);
    const std::pair<std::string, std::string> cases[] = {
        {h->Path("missing.tr4"), "el archivo no existe"},
        {folder, "File access denied (it is a folder, not a file)"},
        {fifo, "File access denied (it is a FIFO, not a regular file)"},
        {container,
         "error (the \"ZLIB\" container holds a damaged zlib stream: incorrect data check)"},
    };
    for (const auto& [path, said] : cases) {
        h->errors.shown.clear();
        h->Open(path);
        QCOMPARE(h->errors.shown.size(), std::size_t(1));
        const std::string& message = h->errors.shown[0].message;
        QVERIFY2(message.rfind("No se pudo abrir \"" + path + "\": " + said, 0) == 0,
                 message.c_str());
        QCOMPARE(h->errors.shown[0].title, std::string("quenvar"));
        QVERIFY(!form()->Button1->isEnabled());
        QCOMPARE(form()->ListBox2->count(), 0);
        QCOMPARE(form()->SoundNames, std::vector<std::string>(501));
    }
    QCOMPARE(h->errors.shown[0].message.back(), '.');
}

void WindowTest::openWithoutNamesFile() {
    h->Open(h->WriteLevel("list.tr4", ListSpec()));
    h->RemoveNames();
    const std::string typical = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    h->Open(typical);
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QCOMPARE(h->errors.shown[0].message,
             "No se pudo leer \"" + h->NamesPath() + "\": el archivo no existe.");
    QCOMPARE(h->errors.shown[0].title, std::string("quenvar"));
    // The new level is read and listed, with the names read before.
    TR2_Nivel expected;
    LoadLevel(expected, typical);
    QVERIFY(form()->Level == expected);
    QCOMPARE(form()->ListBox2->item(0)->text(), QStringLiteral("Sound ID #0 NAME_0"));
    QCOMPARE(form()->ListBox2->item(1)->text(), QStringLiteral("Sound ID #1 NAME_1"));
    QCOMPARE(form()->ListBox2->item(6)->text(), QStringLiteral("vacio"));
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
}

// A second Open shows the new level with no slot selected, and nothing of the slot shown
// before: the panel and the sample list are cleared, and the commands that act on a sample
// line have none to act on.
void WindowTest::secondOpenClearsPanel() {
    const std::string first = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    h->Open(first);
    h->ClickSlot(1);
    h->ClickSample(2);
    QCOMPARE(WindowHarness::Lines(form()->ListBox3), (QStringList{"1.wav", "2.wav", "3.wav"}));
    h->Open(h->WriteLevel("list.tr4", ListSpec()));
    QCOMPARE(h->dialogs.shown.size(), std::size_t(2));
    QCOMPARE(h->dialogs.shown[1].proposed, first);
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    QCOMPARE(form()->ListBox3->count(), 0);
    QCOMPARE(form()->Label2->text(), QStringLiteral("Wav samples usados: -"));
    for (QLineEdit* e : {form()->Edit1, form()->Edit3, form()->Edit4}) {
        QCOMPARE(e->text(), QString());
        QVERIFY(!e->isEnabled());
    }
    for (QCheckBox* c :
         {form()->CheckBox1, form()->CheckBox2, form()->CheckBox3, form()->CheckBox4})
        QVERIFY(!c->isChecked() && !c->isEnabled());
    QVERIFY(!form()->Button6->isEnabled());
    // "Extraer Wav" has no line to extract: no dialog.
    h->Click(form()->Button5);
    QCOMPARE(h->dialogs.shown.size(), std::size_t(2));
    QVERIFY(h->errors.shown.empty());
}

// A TR1 file has 256 slots: the list shows those and no line for a slot it does not have.
void WindowTest::tr1ListsItsSlots() {
    fx::Spec spec;
    spec.Kind = 1;
    spec.SoundMap.assign(SlotCountTR1, -1);
    spec.SoundMap[0] = 0;
    spec.SoundMap[255] = 0;
    spec.Details = {{0, 0, 0x40, 0, 0x40, 1 << 2}};
    spec.Samples = {fx::Wav8(30)};
    h->Open(h->WriteLevel("nivel.phd", spec));
    QCOMPARE(form()->ListBox2->count(), SlotCountTR1);
    QCOMPARE(form()->ListBox2->item(255)->text(), QStringLiteral("Sound ID #255 NAME_255"));
    form()->ListBox2->setFocus();
    // No slot 300: typing its number stops at slot 30, the last number typed that names one.
    QTest::keyClicks(form()->ListBox2, QStringLiteral("300"));
    QCOMPARE(form()->ListBox2->ItemIndex(), 30);
    QVERIFY(h->errors.shown.empty());
}

void WindowTest::openFromCommandLine() {
    const std::string path = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    form()->OpenFromCommandLine(path);
    QVERIFY(h->dialogs.shown.empty());
    QCOMPARE(form()->Level.FormatKind, 4);
    QVERIFY(form()->Button1->isEnabled());
    QCOMPARE(form()->ListBox2->item(0)->text(), QStringLiteral("Sound ID #0 NAME_0"));
    QCOMPARE(form()->ListBox2->ItemIndex(), -1);
    // A later Save proposes the level as if it had been opened through the menu.
    h->dialogs.choices.push_back(std::nullopt);
    form()->f1->trigger();
    QCOMPARE(h->dialogs.shown.at(0).proposed, path);
    QCOMPARE(h->dialogs.shown.at(0).filter, OpenFilter);
    // A missing file is reported in the error box, and then there is no level to save.
    TForm1 other;
    other.OpenFromCommandLine(h->Path("missing.tr4"));
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QCOMPARE(h->errors.shown[0].message,
             "No se pudo abrir \"" + h->Path("missing.tr4") + "\": el archivo no existe.");
    other.f1->trigger();
    QCOMPARE(h->dialogs.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown.back().text, std::string("No hay ningún nivel abierto."));
    QVERIFY(!std::filesystem::exists(h->Path("missing.tr4")));
}

void WindowTest::saveExtension_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << 4 << "nivel"
                                  << "nivel.tr4";
    QTest::newRow("tr4") << 4 << "nivel.tr4"
                         << "nivel.tr4";
    QTest::newRow("other extension kept") << 4 << "nivel.tr2"
                                          << "nivel.tr2";
    QTest::newRow("dot only in a folder") << 4 << "mis.niveles/nivel"
                                          << "mis.niveles/nivel.tr4";
    QTest::newRow("trailing dot") << 4 << "nivel."
                                  << "nivel.";
    // A name without an extension gets its layout's own.
    QTest::newRow("TR1 no extension") << 1 << "nivel"
                                      << "nivel.phd";
    QTest::newRow("TR2 no extension") << 2 << "nivel"
                                      << "nivel.tr2";
    QTest::newRow("TR3 no extension") << 3 << "nivel"
                                      << "nivel.tr2";
    QTest::newRow("TR2 other extension kept") << 2 << "nivel.tr4"
                                              << "nivel.tr4";
    QTest::newRow("TR5 no extension") << 5 << "nivel"
                                      << "nivel.trc";
    QTest::newRow("TR5 other extension kept") << 5 << "nivel.tr4"
                                              << "nivel.tr4";
}

void WindowTest::saveExtension() {
    QFETCH(int, kind);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    std::filesystem::create_directory(h->Path("mis.niveles"));
    fx::Spec spec = fx::TypicalTR4();
    if (kind != 4) {
        spec = fx::Spec{};
        spec.Kind = kind;
        spec.SoundMap.assign(kind == 1 ? SlotCountTR1 : kind == 5 ? SlotCountTR5 : SlotCount, -1);
        spec.SoundMap[0] = 0;
        spec.Details = {{0, 200, 10, 255, 0, 1 << 2}};
    }
    const std::string opened = h->WriteLevel("abierto.lvl", spec);
    h->Open(opened);
    h->dialogs.choices.push_back(h->Path(chosen.toStdString()));
    form()->f1->trigger();
    QCOMPARE(h->dialogs.shown.size(), std::size_t(2));
    QCOMPARE(h->dialogs.shown[1].title, std::string("Guardar archivo Tr como..."));
    QCOMPARE(h->dialogs.shown[1].filter, OpenFilter);
    QCOMPARE(h->dialogs.shown[1].proposed, opened);
    QCOMPARE(h->dialogs.shown[1].mode, FileDialogMode::Save);
    const std::string target = h->Path(written.toStdString());
    QCOMPARE(form()->OpenDialog1.FileName, target);
    QVERIFY(h->errors.shown.empty());
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("Guardado"));
    QCOMPARE(h->boxes.shown[0].caption, std::string("Quenvar"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_OK));
    // Written in the level's own layout whatever the extension.
    TR2_Nivel saved;
    QCOMPARE(LoadLevel(saved, target), LoadDone);
    QCOMPARE(saved.FormatKind, kind);
    QCOMPARE(saved.SoundDetails, form()->Level.SoundDetails);
    QCOMPARE(saved.Samples, form()->Level.Samples);
    if (written != chosen) QVERIFY(!std::filesystem::exists(h->Path(chosen.toStdString())));
}

void WindowTest::saveOverOpenedFile() {
    const std::string opened = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    h->Open(opened);
    h->ClickSlot(0);
    h->Type(form()->Edit3, QStringLiteral("77"));
    h->Click(form()->Button8);
    // Accept the name the dialog proposes: the opened file.
    h->dialogs.choices.push_back(opened);
    form()->f1->trigger();
    QCOMPARE(h->dialogs.shown.back().proposed, opened);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));  // "Guardado" and no question before it
    QCOMPARE(h->boxes.shown[0].text, std::string("Guardado"));
    TR2_Nivel saved;
    LoadLevel(saved, opened);
    QCOMPARE(int(saved.SoundDetails[0].Radius), 77);
}

// With no level open there is nothing to save: a short message, no dialog, no file. So
// also after a first Open whose file was refused, which lists the empty level.
void WindowTest::saveOverAnotherFile_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Sí replaces it") << int(IDYES);
    QTest::newRow("No keeps it") << int(IDNO);
}

// Another file that already exists is replaced only when the user says so; the question
// defaults to No. Saving over the level's own file asks nothing (saveOverOpenedFile).
void WindowTest::saveOverAnotherFile() {
    QFETCH(int, answer);
    const fx::Bytes victimBytes = fx::Build(ListSpec()).Bytes;
    const std::string victim = h->WriteBytes("victim.phd", victimBytes);
    h->Open(h->WriteLevel("typical.tr4", fx::TypicalTR4()));
    h->boxes.answers.push_back(answer);
    h->dialogs.choices.push_back(victim);
    form()->f1->trigger();
    QCOMPARE(h->boxes.shown.at(0).text, std::string("¿Reemplazar victim.phd?"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_YESNO | MB_DEFBUTTON2));
    if (answer == IDYES) {
        QCOMPARE(h->boxes.shown.at(1).text, std::string("Guardado"));
        TR2_Nivel saved;
        QCOMPARE(LoadLevel(saved, victim), LoadDone);
        QVERIFY(saved == form()->Level);
        QCOMPARE(form()->LevelFileName(), victim);
    } else {
        QCOMPARE(h->boxes.shown.size(), std::size_t(1));
        QCOMPARE(fx::ReadFile(victim), victimBytes);
        QCOMPARE(form()->LevelFileName(), h->Path("typical.tr4"));
    }
    QVERIFY(h->errors.shown.empty());
}

void WindowTest::saveBeforeAnyOpen() {
    const std::string junk = h->WriteBytes("junk.tr4", fx::Bytes{'J', 'U', 'N', 'K', 1, 2, 3, 4});
    for (int attempt = 0; attempt < 2; ++attempt) {
        h->dialogs.choices.push_back(h->Path("vacio"));
        form()->f1->trigger();
        QCOMPARE(h->boxes.shown.back().text, std::string("No hay ningún nivel abierto."));
        QCOMPARE(h->boxes.shown.back().caption, std::string("Quenvar"));
        h->dialogs.choices.clear();       // the name was never asked for
        if (attempt == 0) h->Open(junk);  // refused: "Error Reading File"
    }
    QCOMPARE(h->dialogs.shown.size(), std::size_t(1));  // the Open's alone
    QCOMPARE(h->boxes.shown.size(), std::size_t(3));
    QCOMPARE(h->dir.Entries(), (std::set<std::string>{"SFX_TR4.txt", "junk.tr4"}));
    QCOMPARE(fx::ReadFile(junk), (fx::Bytes{'J', 'U', 'N', 'K', 1, 2, 3, 4}));
}

// A refused Open changes neither the open level nor the name "Guardar" proposes: saving
// then writes the open level to its own file and leaves the refused one alone.
void WindowTest::saveProposesTheOpenLevel() {
    fx::Spec spec;
    spec.Kind = 2;
    spec.SoundMap.assign(SlotCount, -1);
    spec.SoundMap[1] = 0;
    spec.Details = {{0, 200, 10, 255, 0, 1 << 2}};
    const std::string tr2 = h->WriteLevel("nivel.tr2", spec);
    fx::Spec other = fx::TypicalTR4();
    other.Trailing = {0xAA};  // refused by the reader
    const std::string refused = h->WriteLevel("refused.tr4", other);
    const fx::Bytes refusedBytes = fx::ReadFile(refused);
    h->Open(tr2);
    h->ClickSlot(1);
    h->Type(form()->Edit1, QStringLiteral("50"));  // TR2: a 16-bit volume, 50 % is 16384
    h->Click(form()->Button8);
    h->boxes.answers.push_back(IDNO);  // keep the change unsaved, go on to open
    h->Open(refused);
    QCOMPARE(h->boxes.shown.back().text,
             "No se pudo abrir \"" + refused + "\": Error Reading File");
    QCOMPARE(form()->LevelFileName(), tr2);
    QVERIFY(form()->Modified());
    h->dialogs.choices.push_back(tr2);  // accept what is proposed
    form()->f1->trigger();
    QCOMPARE(h->dialogs.shown.back().proposed, tr2);
    QCOMPARE(h->boxes.shown.back().text, std::string("Guardado"));
    QCOMPARE(fx::ReadFile(refused), refusedBytes);
    TR2_Nivel saved;
    LoadLevel(saved, tr2);
    QCOMPARE(saved.FormatKind, 2);
    QCOMPARE(saved.SoundDetails[0].Volume | saved.SoundDetails[0].Radius << 8, 16384);
}

void WindowTest::saveCancelled() {
    const std::string opened = h->WriteLevel("typical.tr4", fx::TypicalTR4());
    h->Open(opened);
    h->dialogs.choices.push_back(std::nullopt);
    form()->f1->trigger();
    h->dialogs.choices.push_back(std::string());
    form()->f1->trigger();
    QCOMPARE(h->dialogs.shown.size(), std::size_t(3));
    QVERIFY(h->boxes.shown.empty());
    QVERIFY(h->errors.shown.empty());
    // Nothing was written: the folder holds the names file and the level alone.
    QCOMPARE(h->dir.Entries(), (std::set<std::string>{"SFX_TR4.txt", "typical.tr4"}));
}

void WindowTest::saveFailure() {
    h->Open(h->WriteLevel("typical.tr4", fx::TypicalTR4()));
    const std::string chosen = h->Path("no/such/folder/nivel");
    h->dialogs.choices.push_back(chosen);
    form()->f1->trigger();
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QCOMPARE(h->errors.shown[0].title, std::string("quenvar"));
    QCOMPARE(h->errors.shown[0].message, "No se pudo guardar \"" + chosen +
                                             ".tr4\": File not found (the folder " +
                                             h->Path("no/such/folder") + " does not exist).");
    QVERIFY(h->boxes.shown.empty());  // no "Guardado"
    QCOMPARE(form()->OpenDialog1.FileName, chosen + ".tr4");
    // The window goes on.
    h->ClickSlot(0);
    QCOMPARE(form()->Edit1->text(), QStringLiteral("78"));
}

void WindowTest::about() {
    form()->Acerca1->trigger();
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].caption, std::string("Acerca de"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_OK));
    QVERIFY(!h->boxes.shown[0].text.empty());
    QVERIFY(h->boxes.shown[0].text.find('\n') == std::string::npos);
}

// Nothing changed, or every change saved: Exit and closing end the program at once.
void WindowTest::exitWithoutChanges() {
    h->Open(h->WriteLevel("typical.tr4", fx::TypicalTR4()));
    h->ClickSlot(0);
    h->Type(form()->Edit1, QStringLiteral("5"));  // typed, never applied
    form()->Salir1->trigger();
    QVERIFY(!form()->isVisible());
    QVERIFY(h->boxes.shown.empty());

    WindowHarness other;
    other.Open(other.WriteLevel("typical.tr4", fx::TypicalTR4()));
    other.ClickSlot(0);
    other.Click(other.form->Button8);
    other.dialogs.choices.push_back(other.Path("typical.tr4"));
    other.form->f1->trigger();
    other.CloseWindow();
    QVERIFY(!other.form->isVisible());
    QCOMPARE(other.boxes.shown.size(), std::size_t(1));  // "Guardado" alone
}

void WindowTest::unsavedChangesQuestion_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("goesOn");
    for (const char* command : {"Salir", "close", "Abrir"}) {
        const QByteArray c(command);
        QTest::newRow(c + " yes") << QString::fromLatin1(command) << int(IDYES) << true << true;
        QTest::newRow(c + " no") << QString::fromLatin1(command) << int(IDNO) << false << true;
        QTest::newRow(c + " cancel")
            << QString::fromLatin1(command) << int(IDCANCEL) << false << false;
    }
}

// An applied edit not yet saved: Exit, closing the window and Open ask first. Sí saves to
// the level's file and goes on, No goes on without saving, Cancelar stays.
void WindowTest::unsavedChangesQuestion() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, goesOn);
    const std::string level = h->WriteLevel("nivel.tr4", fx::TypicalTR4());
    const fx::Bytes original = fx::ReadFile(level);
    const std::string next = h->WriteLevel("otro.tr4", ListSpec());
    h->Open(level);
    h->ClickSlot(0);
    h->Type(form()->Edit3, QStringLiteral("99"));
    h->Click(form()->Button8);
    QVERIFY(form()->Modified());
    QVERIFY(h->boxes.shown.empty());

    h->boxes.answers.push_back(answer);
    if (command == "Salir") {
        form()->Salir1->trigger();
    } else if (command == "close") {
        h->CloseWindow();
    } else {
        h->Open(next);
    }
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("¿Guardar los cambios en nivel.tr4?"));
    QCOMPARE(h->boxes.shown[0].caption, std::string("Quenvar"));
    QCOMPARE(h->boxes.shown[0].type, unsigned(MB_YESNOCANCEL));

    TR2_Nivel onDisk;
    LoadLevel(onDisk, level);
    QCOMPARE(int(onDisk.SoundDetails[0].Radius),
             saved ? 99 : int(fx::TypicalTR4().Details[0].Radius));
    if (!saved) QCOMPARE(fx::ReadFile(level), original);
    if (command == "Abrir") {
        QCOMPARE(h->dialogs.shown.size(), std::size_t(goesOn ? 2 : 1));
        QCOMPARE(form()->LevelFileName(), goesOn ? next : level);
        QCOMPARE(form()->Modified(), !goesOn);
    } else {
        QCOMPARE(form()->isVisible(), !goesOn);
    }
}

// Sí, but the level's file cannot be written: the error names it, and nothing goes on.
void WindowTest::questionSaveFails() {
    std::filesystem::create_directory(h->Path("carpeta"));
    const std::string level = h->WriteLevel("carpeta/nivel.tr4", fx::TypicalTR4());
    h->Open(level);
    h->ClickSlot(0);
    h->Type(form()->Edit4, QStringLiteral("20"));
    h->Click(form()->Button8);
    std::filesystem::remove_all(h->Path("carpeta"));
    h->boxes.answers.push_back(IDYES);
    h->CloseWindow();
    QVERIFY(form()->isVisible());
    QVERIFY(form()->Modified());
    QCOMPARE(h->errors.shown.size(), std::size_t(1));
    QCOMPARE(h->errors.shown[0].message, "No se pudo guardar \"" + level +
                                             "\": File not found (the folder " +
                                             h->Path("carpeta") + " does not exist).");
}

// How another program changes the level's file after the window opened it.
enum class OnDisk { Replaced, SameBytesReplaced, WrittenInPlace, Touched };

void WindowTest::saveOverFileChangedOnDisk_data() {
    QTest::addColumn<OnDisk>("how");
    QTest::addColumn<int>("answer");
    QTest::newRow("replaced by another file, No") << OnDisk::Replaced << int(IDNO);
    QTest::newRow("replaced by another file, Sí") << OnDisk::Replaced << int(IDYES);
    QTest::newRow("the same bytes in a new file, No") << OnDisk::SameBytesReplaced << int(IDNO);
    QTest::newRow("written in place, No") << OnDisk::WrittenInPlace << int(IDNO);
    QTest::newRow("only its time changed, No") << OnDisk::Touched << int(IDNO);
}

// Guardar over the level's own file, which something else changed since it was opened:
// a question naming the file, No by default; No writes nothing, Sí saves, and the next
// Guardar asks nothing. A file left as the window read it is never asked about (see
// saveOverOpenedFile).
void WindowTest::saveOverFileChangedOnDisk() {
    QFETCH(OnDisk, how);
    QFETCH(int, answer);
    namespace fs = std::filesystem;
    const std::string level = h->WriteLevel("propio.tr4", ListSpec());
    h->Open(level);
    h->ClickSlot(1);
    h->Type(form()->Edit3, QStringLiteral("77"));
    h->Click(form()->Button8);
    const TR2_Nivel edited = form()->Level;

    fx::Bytes other = fx::ReadFile(level);
    const auto time = fs::last_write_time(level);
    switch (how) {
        case OnDisk::Replaced:
            other = fx::Build(fx::TypicalTR4()).Bytes;
            [[fallthrough]];
        case OnDisk::SameBytesReplaced:  // a new file put over the name, the same time
            fx::WriteFile(level + ".nuevo", other);
            fs::last_write_time(level + ".nuevo", time);
            fs::rename(level + ".nuevo", level);
            break;
        case OnDisk::WrittenInPlace:
            other.push_back(0);
            fx::WriteFile(level, other);
            break;
        case OnDisk::Touched:
            fs::last_write_time(level, time + std::chrono::seconds(5));
            break;
    }
    h->boxes.answers.push_back(answer);
    h->dialogs.choices.push_back(level);  // the name the dialog proposes
    QTest::keyClick(form(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(h->dialogs.shown.back().proposed, level);
    QVERIFY(!h->boxes.shown.empty());
    const ShownMessage& question = h->boxes.shown.front();
    QCOMPARE(question.text, std::string("propio.tr4 cambió en el disco después de que se abrió o "
                                        "se guardó aquí. ¿Reemplazarlo con el nivel de esta "
                                        "ventana?"));
    QCOMPARE(question.caption, std::string("Quenvar"));
    QCOMPARE(question.type, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    QVERIFY(h->errors.shown.empty());
    if (answer == IDNO) {
        QCOMPARE(h->boxes.shown.size(), std::size_t(1));  // no "Guardado"
        QCOMPARE(fx::ReadFile(level), other);
        QVERIFY(form()->Modified());
        return;
    }
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QCOMPARE(h->boxes.shown[1].text, std::string("Guardado"));
    TR2_Nivel saved;
    LoadLevel(saved, level);
    QVERIFY(saved.SoundDetails == edited.SoundDetails);
    QVERIFY(!form()->Modified());
    // Saved here: the file is as the window left it, and the next Guardar asks nothing.
    h->Type(form()->Edit3, QStringLiteral("78"));
    h->Click(form()->Button8);
    h->boxes.shown.clear();
    h->dialogs.choices.push_back(level);
    QTest::keyClick(form(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(h->boxes.shown.size(), std::size_t(1));
    QCOMPARE(h->boxes.shown[0].text, std::string("Guardado"));
}

// Closing with unsaved changes, answered Sí, over a file that changed on disk: the same
// question; No keeps the window open with its changes and writes nothing.
void WindowTest::closeOverFileChangedOnDisk() {
    const std::string level = h->WriteLevel("propio.tr4", ListSpec());
    h->Open(level);
    h->ClickSlot(1);
    h->Type(form()->Edit3, QStringLiteral("77"));
    h->Click(form()->Button8);
    const fx::Bytes other = fx::Build(fx::TypicalTR4()).Bytes;
    fx::WriteFile(level, other);
    h->boxes.answers = {IDYES, IDNO};
    h->CloseWindow();
    QCOMPARE(h->boxes.shown.size(), std::size_t(2));
    QCOMPARE(h->boxes.shown[0].text, std::string("¿Guardar los cambios en propio.tr4?"));
    QVERIFY(h->boxes.shown[1].text.rfind("propio.tr4 cambió en el disco", 0) == 0);
    QVERIFY(form()->isVisible());
    QVERIFY(form()->Modified());
    QCOMPARE(fx::ReadFile(level), other);
}

// The caption names the open level and marks unsaved changes; a save clears the mark and
// takes the new name.
void WindowTest::captionFollowsLevel() {
    QCOMPARE(form()->windowTitle(), QStringLiteral("Quenvar v.1.1"));
    h->Open(h->WriteLevel("nivel.tr4", fx::TypicalTR4()));
    QCOMPARE(form()->windowTitle(), QStringLiteral("Quenvar v.1.1 - nivel.tr4"));
    h->ClickSlot(0);
    h->Type(form()->Edit4, QStringLiteral("20"));
    h->Click(form()->Button8);
    QCOMPARE(form()->windowTitle(), QStringLiteral("Quenvar v.1.1 - nivel.tr4*"));
    h->dialogs.choices.push_back(h->Path("copia"));
    form()->f1->trigger();
    QCOMPARE(form()->windowTitle(), QStringLiteral("Quenvar v.1.1 - copia.tr4"));
    QCOMPARE(form()->LevelFileName(), h->Path("copia.tr4"));
    // Mute and a replaced sample count as changes too.
    h->boxes.answers.push_back(IDYES);
    h->Click(form()->Button1);
    QCOMPARE(form()->windowTitle(), QStringLiteral("Quenvar v.1.1 - copia.tr4*"));
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
