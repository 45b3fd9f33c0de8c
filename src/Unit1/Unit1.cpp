#include "Unit1/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "Unit1/qt_platform.h"
#include "Unit1/settings.h"
#include "Unit1/soundtable.h"
#include "Unit1/tableview.h"
#include "Unit1/undo.h"
#include "audio/wavformat.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "tr_sonidos/samplestore.h"
#include "tr_sonidos/soundmeaning.h"
#include "tr_sonidos/tr_sonidos.h"
#include "trformato/soundnames.h"
#include "zfiles/zfiles.h"

std::string LevelFileFilter() {
    // Every layout the reader takes first (the file dialog tells capitals apart), then TR4
    // levels alone and TR5 levels alone.
    return QCoreApplication::translate(
               "TForm1",
               "Niveles TR1 a TR5|*.tr4;*.trc;*.tr2;*.phd;*.TR4;*.TRC;*.TR2;"
               "*.PHD|Tomb Raider 4 (*.tr4)|*.tr4|Tomb Raider 5 (*.trc)|*.trc")
        .toStdString();
}

namespace {

constexpr int ClientWidth = 381;
constexpr int ClientHeight = 455;
constexpr int WindowLeft = 304;
constexpr int WindowTop = 111;

// The extension a saved level gets when its name has none: its layout's own.
std::string LevelExtension(std::int32_t kind) {
    switch (kind) {
        case 1:
            return ".phd";
        case 2:
        case 3:
            return ".tr2";
        case 5:
            return ".trc";
        default:
            return ".tr4";
    }
}

// The last component of a file name, as messages and the caption show it.
std::string FileNameOnly(const std::string& name) {
    return std::filesystem::path(name).filename().string();
}

// The name as an absolute one, against the working folder of now, so that it names the
// same file after the working folder changes; the name itself when that cannot be done.
std::string AbsoluteName(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(name, ec);
    return ec ? name : full.string();
}

// Whether two names are the same file on disk (also when spelt differently or reached
// through a link); a name that names no file is no other name's file.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec) && !ec;
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A text of the window in its language, for the platform's message boxes.
std::string Say(const QString& text) {
    return text.toStdString();
}

// Asks "¿Reemplazar NOMBRE?" when something already stands at the name (a link that leads
// nowhere included), No being the default; true when the command may write there.
bool ConfirmReplace(const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(name, ec))) return true;
    return MessageBoxA(Say(TForm1::tr("¿Reemplazar %1?").arg(Utf8(FileNameOnly(name)))), "Quenvar",
                       MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

// "WHAT "NAME": MESSAGE", for a file operation that failed; what is a translated text with
// %1 for the name, such as "No se pudo abrir \"%1\"".
std::string FailureText(const QString& what, const std::string& name, const std::exception& e) {
    return Say(what.arg(Utf8(name))) + ": " + ReasonOf(e);
}

bool HasWavExtension(const std::string& name) {
    std::string ext = ExtractFileExt(name);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
    });
    return ext == ".wav";
}

// The one local file a drag carries; empty for anything else.
std::string DraggedFile(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return {};
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
    return urls.front().toLocalFile().toStdString();
}

// A sample line whose tooltip is made when it is shown, not when the line is made, so that
// selecting a slot neither inspects nor decodes its samples.
class SampleLine final : public QListWidgetItem {
  public:
    SampleLine(const QString& text, std::function<QString()> tip)
        : QListWidgetItem(text), tip_(std::move(tip)) {}
    QVariant data(int role) const override {
        if (role == Qt::ToolTipRole && tip_) return tip_();
        return QListWidgetItem::data(role);
    }

  private:
    std::function<QString()> tip_;
};

// Runs its function when the scope ends, however it ends.
template <class F>
class AtScopeExit {
  public:
    explicit AtScopeExit(F f) : f_(std::move(f)) {}
    ~AtScopeExit() { f_(); }
    AtScopeExit(const AtScopeExit&) = delete;
    AtScopeExit& operator=(const AtScopeExit&) = delete;

  private:
    F f_;
};

// The line of the sample that plays: bold, on a warm background that shows beside the
// selection's, with a small play mark.
const QColor PlayingLineColor(255, 226, 140);

QIcon PlayingIcon() {
    QPixmap mark(9, 9);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 110, 0));
    const QPointF triangle[] = {{1, 0.5}, {8.5, 4.5}, {1, 8.5}};
    p.drawPolygon(triangle, 3);
    return QIcon(mark);
}

std::string Text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TForm1: the window

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      SoundNames(std::size_t(SoundNamesHighest) + 1),
      settings_(std::make_unique<WindowSettings>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    UpdateCaption();

    // Menu, with access letters and the usual shortcuts.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    MainMenu1->setNativeMenuBar(false);
    setMenuBar(MainMenu1);
    d1 = MainMenu1->addMenu(QString());
    d1->setObjectName(QStringLiteral("d1"));
    N1 = d1->addAction(QString());
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    f1 = d1->addAction(QString());
    f1->setObjectName(QStringLiteral("f1"));
    f1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Copiar1 = d1->addAction(QString());
    Copiar1->setObjectName(QStringLiteral("Copiar1"));
    Exportar1 = d1->addAction(QString());
    Exportar1->setObjectName(QStringLiteral("Exportar1"));
    Importar1 = d1->addAction(QString());
    Importar1->setObjectName(QStringLiteral("Importar1"));
    Comparar1 = d1->addAction(tr("Co&mparar con otro nivel..."));
    Comparar1->setObjectName(QStringLiteral("Comparar1"));
    N2 = d1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Salir1 = d1->addAction(QString());
    Salir1->setObjectName(QStringLiteral("Salir1"));
    Salir1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    UndoStack = new QUndoStack(this);
    Edicion1 = MainMenu1->addMenu(QString());
    Edicion1->setObjectName(QStringLiteral("Edicion1"));
    // The window's own actions rather than the stack's, so that they can close an open
    // cell editor before the step runs; named after the step they take back or make again,
    // in the window's language (RetranslateUi).
    Deshacer1 = new QAction(Edicion1);
    Deshacer1->setObjectName(QStringLiteral("Deshacer1"));
    Deshacer1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Rehacer1 = new QAction(Edicion1);
    Rehacer1->setObjectName(QStringLiteral("Rehacer1"));
    Rehacer1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    Edicion1->addAction(Deshacer1);
    Edicion1->addAction(Rehacer1);
    for (QAction* action : {Deshacer1, Rehacer1}) {
        const bool undo = action == Deshacer1;
        connect(action, &QAction::triggered, this,
                [this, undo] { RunCommand([this, undo] { RunStep(undo); }); });
    }
    connect(UndoStack, &QUndoStack::indexChanged, this, [this] { UpdateUndoActions(); });
    connect(UndoStack, &QUndoStack::cleanChanged, this, [this] { UpdateCaption(); });
    N3 = MainMenu1->addMenu(QString());
    N3->setObjectName(QStringLiteral("N3"));
    Acerca1 = N3->addAction(QString());
    Acerca1->setObjectName(QStringLiteral("Acerca1"));

    // Client area; every control is placed within its parent in pixels, and moved or
    // stretched by ArrangeControls when the window grows.
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->setMinimumSize(ClientWidth, ClientHeight);
    QWidget* client = ClientArea;

    GroupBox2 = MakeGroup(client, "GroupBox2", 8, 16, 361, 412);
    ListBox2 = Place(new TListBox(GroupBox2), "ListBox2", 8, 24, 249, 97);
    Button1 = MakeButton(GroupBox2, "Button1", 264, 24, 89, 25);
    GroupBox3 = MakeGroup(GroupBox2, "GroupBox3", 8, 128, 169, 241);
    Label2 = MakeLabel(GroupBox3, "Label2", 8, 16, 110, 13);
    Edit1 = MakeEdit(GroupBox3, "Edit1", 8, 40, 41, 21);
    Label1 = MakeLabel(GroupBox3, "Label1", 56, 48, 35, 13);
    Edit3 = MakeEdit(GroupBox3, "Edit3", 8, 64, 41, 21);
    Label3 = MakeLabel(GroupBox3, "Label3", 56, 72, 28, 13);
    Edit4 = MakeEdit(GroupBox3, "Edit4", 8, 88, 41, 21);
    Label6 = MakeLabel(GroupBox3, "Label6", 56, 96, 37, 13);
    Label7 = MakeLabel(GroupBox3, "Label7", 96, 48, 66, 13);
    Label8 = MakeLabel(GroupBox3, "Label8", 96, 72, 66, 13);
    Label9 = MakeLabel(GroupBox3, "Label9", 96, 96, 66, 13);
    GroupBox4 = MakeGroup(GroupBox3, "GroupBox4", 8, 112, 153, 89);
    CheckBox1 = MakeCheck(GroupBox4, "CheckBox1", 8, 16, 81, 17);
    CheckBox2 = MakeCheck(GroupBox4, "CheckBox2", 8, 32, 81, 17);
    CheckBox3 = MakeCheck(GroupBox4, "CheckBox3", 8, 48, 73, 17);
    CheckBox4 = MakeCheck(GroupBox4, "CheckBox4", 8, 64, 97, 17);
    Button8 = MakeButton(GroupBox3, "Button8", 8, 208, 89, 25);
    BuildModeChoice();
    GroupBox5 = MakeGroup(GroupBox2, "GroupBox5", 192, 128, 153, 233);
    ListBox3 = Place(new TListBox(GroupBox5), "ListBox3", 8, 24, 137, 73);
    Button4 = MakeButton(GroupBox5, "Button4", 8, 104, 73, 25);
    Button5 = MakeButton(GroupBox5, "Button5", 8, 136, 73, 25);
    Button6 = MakeButton(GroupBox5, "Button6", 8, 168, 105, 25);
    Button7 = MakeButton(GroupBox5, "Button7", 8, 200, 105, 25);
    Button3 = MakeButton(GroupBox2, "Button3", 8, 376, 105, 33);

    Button1->setEnabled(false);
    // A second click on "Play >" (or on the sample list) while it plays stops the sound.
    Button3->setProperty(StopsSoundProperty, true);
    ListBox3->viewport()->setProperty(StopsSoundProperty, true);

    SoloUsados1 = new QAction(ListBox2);
    SoloUsados1->setObjectName(QStringLiteral("SoloUsados1"));
    SoloUsados1->setCheckable(true);
    ListBox2->addAction(SoloUsados1);
    ListBox2->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(SoloUsados1, &QAction::toggled, this, [this] {
        ApplySlotFilter();
        if (QListWidgetItem* item = ListBox2->currentItem()) ListBox2->scrollToItem(item);
    });
    ListBox2->SetFind([this](int line, const QString& typed) { return SlotMatches(line, typed); });
    // Files are dropped on the window as a whole, the panel's fields included (which would
    // otherwise take a file's name as text).
    setAcceptDrops(true);
    for (QLineEdit* edit : {Edit1, Edit3, Edit4}) edit->setAcceptDrops(false);

    // Tab order: within each parent by its tab index, parents before their children.
    QWidget* chain[] = {ListBox2,  Button3,   Edit1,     Edit3,   Edit4,     CheckBox1,
                        CheckBox2, CheckBox3, CheckBox4, Button8, ComboBox1, ListBox3,
                        Button4,   Button5,   Button6,   Button7, Button1};
    for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

    Connect(N1, &TForm1::N1Click);
    Connect(f1, &TForm1::f1Click);
    Connect(Salir1, &TForm1::Salir1Click);
    Connect(Acerca1, &TForm1::Acerca1Click);
    Connect(ListBox2, &TForm1::ListBox2Click);
    Connect(Button8, &TForm1::Button8Click);
    Connect(Button1, &TForm1::Button1Click);
    Connect(Button3, &TForm1::Button3Click);
    Connect(Button4, &TForm1::Button4Click);
    Connect(Button5, &TForm1::Button5Click);
    Connect(Button6, &TForm1::Button6Click);
    Connect(Button7, &TForm1::Button7Click);
    Connect(Copiar1, &TForm1::Copiar1Click);
    Connect(Exportar1, &TForm1::Exportar1Click);
    Connect(Importar1, &TForm1::Importar1Click);
    Connect(Comparar1, &TForm1::Comparar1Click);
    connect(ListBox3, &TListBox::DeleteKey, this,
            [this] { RunCommand(&TForm1::Button7Click, ListBox3); });
    Connect(ListBox3, &TForm1::ListBox3Click);
    connect(ListBox3, &TListBox::DblClick, this,
            [this] { RunCommand(&TForm1::ListBox3DblClick, ListBox3); });
    // Enter in a field of the panel applies, as "Aplicar cambios" does.
    for (QLineEdit* edit : {Edit1, Edit3, Edit4})
        connect(edit, &QLineEdit::returnPressed, this,
                [this, edit] { RunCommand(&TForm1::Button8Click, edit); });
    // Ctrl+Z in a field takes back typing not yet applied, and once there is none (after
    // Enter, say) the level's last step.
    auto* undoKeys = new UndoKeysFilter(Deshacer1, Rehacer1, this);
    for (QLineEdit* edit : {Edit1, Edit3, Edit4}) edit->installEventFilter(undoKeys);
    BuildViews();
    TablePage->Table->Delegate()->EditorKeys = undoKeys;
    RetranslateUi();

    // The window opens with a client area of exactly 381 x 455 below the menu bar; it may
    // be made larger, not smaller.
    const QSize laidOut(ClientWidth, MainMenu1->sizeHint().height() + ClientHeight);
    setMinimumSize(laidOut);
    resize(laidOut);
    move(WindowLeft, WindowTop);
    ClientArea->installEventFilter(this);
    // The view, the size and the place of the last run, if it kept them.
    RestoreSettings();
}

TForm1::~TForm1() {
    // An editor still open in the table commits when it loses focus on the way out; the
    // window must not take the edit then.
    TablePage->Table->Delegate()->OnEdit = nullptr;
    TablePage->Table->Delegate()->OnToggle = nullptr;
    // The steps go while the window is still whole: the stack tells of its clean state as
    // it is destroyed, and the window's members are gone by the time Qt deletes children.
    disconnect(UndoStack, nullptr, this, nullptr);
    delete UndoStack;
    UndoStack = nullptr;
}

void TForm1::ArrangeControls() {
    const int dx = std::max(0, ClientArea->width() - ClientWidth);
    const int dy = std::max(0, ClientArea->height() - ClientHeight);
    GroupBox2->setGeometry(8, 16, 361 + dx, 412 + dy);
    ListBox2->setGeometry(8, 24, 249 + dx, 97 + dy);
    Button1->move(264 + dx, 24);
    GroupBox3->move(8, 128 + dy);
    GroupBox5->move(192, 128 + dy);
    Button3->move(8, 376 + dy);
    Button9->move(120, 376 + dy);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ClientArea && event->type() == QEvent::Resize) ArrangeControls();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::RunCommand(Handler handler, QObject* sender) {
    RunCommand([this, handler, sender] { (this->*handler)(sender); });
}

void TForm1::RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        platform::ShowException(e);
    } catch (...) {
        platform::ShowException(std::runtime_error(Say(tr("Error desconocido"))));
    }
    SyncTableSide();
}

void TForm1::Connect(QAction* action, Handler handler) {
    connect(action, &QAction::triggered, this,
            [this, action, handler] { RunCommand(handler, action); });
}

void TForm1::Connect(QPushButton* button, Handler handler) {
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { RunCommand(handler, button); });
}

void TForm1::Connect(TListBox* list, Handler handler) {
    connect(list, &TListBox::Click, this, [this, list, handler] { RunCommand(handler, list); });
}

// ---------------------------------------------------------------------------------------
// Slot list and file commands

void TForm1::FillSoundList(int SelectIndex) {
    // One line per slot the level's file has (256 for TR1); none while no level is read.
    const auto lineCount = std::size_t(ListedSlots(Level));
    QStringList lines;
    lines.reserve(qsizetype(lineCount));
    for (std::size_t i = 0; i < lineCount; ++i) lines << SlotLine(int(i));
    ListBox2->clear();
    ListBox2->addItems(lines);
    ApplySlotFilter();
    // A line "solo usados" hides is not selected.
    ListBox2->SetItemIndex(SelectIndex >= 0 && SelectIndex < ListBox2->count() &&
                                   ListBox2->isRowHidden(SelectIndex)
                               ? -1
                               : SelectIndex);
}

QString TForm1::SlotLine(int slot) const {
    const auto i = static_cast<std::size_t>(slot);
    const TR2_SoundDetail* d = nullptr;
    bool named = Level.SoundMap[i] != -1;
    if (named) {
        try {
            d = SlotEntry(Level, slot);
        } catch (const ESoundError&) {
            named = false;  // a map value that names no entry is listed as empty
        }
    }
    if (!named) return tr("vacio");
    QString line = tr("Sound ID #%1 ").arg(slot);
    if (d->Flags & FlagUserDefined)
        line += tr("--DEFINIDO POR EL USUARIO");
    else if (i < SoundNames.size())
        line += Utf8(Cp1252ToUtf8(SoundNames[i]));  // the names file is Windows-1252
    return line;
}

void TForm1::ApplySlotFilter() {
    const bool onlyUsed = SoloUsados1->isChecked();
    const QListWidgetItem* selected = ListBox2->currentItem();
    const bool wasShown = selected != nullptr && selected->isSelected() && !selected->isHidden();
    for (int i = 0; i < ListBox2->count(); ++i)
        ListBox2->setRowHidden(i, onlyUsed && SelectedEntry(i) == nullptr);
    // A slot the list no longer shows is no longer selected, and the panel stops showing it.
    if (wasShown && selected->isHidden()) {
        ListBox2->SetItemIndex(-1);
        ResetPanel();
    }
}

bool TForm1::SlotMatches(int slot, const QString& typed) const {
    const bool number = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    if (number) {
        bool ok = false;
        const qlonglong n = typed.toLongLong(&ok);
        return ok && n == slot;
    }
    // Only slots with sound show a name: "Sound ID #N NAME".
    const QString line = ListBox2->item(slot)->text();
    const QString head = tr("Sound ID #%1 ").arg(slot);
    return line.startsWith(head) &&
           QStringView(line).mid(head.size()).contains(typed, Qt::CaseInsensitive);
}

void TForm1::UpdateCaption() {
    QString caption = tr("Quenvar v.1.1");
    if (LevelOpen()) {
        caption = tr("Quenvar v.1.1 - %1").arg(Utf8(FileNameOnly(levelName_)));
        if (Modified()) caption += QLatin1Char('*');
    }
    setWindowTitle(caption);
}

void TForm1::UpdateUndoActions() {
    Deshacer1->setEnabled(UndoStack->canUndo());
    Deshacer1->setText(UndoStack->canUndo() ? tr("Deshacer %1").arg(UndoStack->undoText())
                                            : tr("Deshacer"));
    Rehacer1->setEnabled(UndoStack->canRedo());
    Rehacer1->setText(UndoStack->canRedo() ? tr("Rehacer %1").arg(UndoStack->redoText())
                                           : tr("Rehacer"));
}

void TForm1::ShowPlayCaptions() {
    // While a sound plays, every play button reads "Detener".
    for (QPushButton* play : {Button3, TablePage->Play})
        play->setText(playing_ ? tr("Detener") : tr("Play >"));
    for (QPushButton* game : {Button9, TablePage->GamePlay})
        game->setText(playing_ ? tr("Detener") : tr("Escuchar como en el juego"));
}

void TForm1::ShowSampleCount(int count) {
    shownSampleCount_ = count;
    SetLabelCaption(
        Label2, count < 0 ? tr("Wav samples usados: -") : tr("Wav samples usados = %1").arg(count));
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) RetranslateUi();
    QMainWindow::changeEvent(event);
}

void TForm1::RetranslateUi() {
    d1->setTitle(tr("&Archivo"));
    N1->setText(tr("&Abrir"));
    f1->setText(tr("&Guardar"));
    Copiar1->setText(tr("&Copiar sonidos de otro nivel..."));
    Exportar1->setText(tr("&Exportar sonidos..."));
    Importar1->setText(tr("&Importar sonidos..."));
    Comparar1->setText(tr("Co&mparar con otro nivel..."));
    Salir1->setText(tr("&Salir"));
    Edicion1->setTitle(tr("&Edición"));
    Ver1->setTitle(tr("&Ver"));
    Tabla1->setText(tr("&Tabla de sonidos"));
    Clasica1->setText(tr("Vista &clásica"));
    Idioma1->setTitle(tr("&Idioma"));
    // Each language by its own name, whatever the language shown.
    Espanol1->setText(tr("Español"));
    English1->setText(tr("English"));
    (CurrentLanguage() == Language::English ? English1 : Espanol1)->setChecked(true);
    N3->setTitle(tr("A&yuda"));
    Acerca1->setText(tr("&Acerca"));
    SoloUsados1->setText(tr("solo usados"));

    GroupBox2->setTitle(tr("Sonidos Disponibles"));
    Button1->setText(tr("Silenciar sonidos"));
    GroupBox3->setTitle(tr("Sound Info"));
    SetLabelCaption(Label1, tr("Volume"));
    SetLabelCaption(Label3, tr("Radio", "the label of the radius field"));
    SetLabelCaption(Label6, tr("Chance"));
    GroupBox4->setTitle(tr("Bit Flags"));
    CheckBox1->setText(tr("Loop Sound"));
    CheckBox2->setText(tr("Radio", "the flag"));
    CheckBox3->setText(tr("Variable"));
    CheckBox4->setText(tr("Pitch"));
    Button8->setText(tr("Aplicar cambios"));
    GroupBox5->setTitle(tr("Sample Wavs usados"));
    Button4->setText(tr("Agregar Wav"));
    Button5->setText(tr("Extraer Wav"));
    Button6->setText(tr("Reemplazar Wav"));
    Button7->setText(tr("Quitar Wav"));
    ShowPlayCaptions();
    Escuchar1->setTitle(tr("Es&cuchar"));
    EscucharJuego1->setText(tr("Escuchar como en el juego"));
    ComboBox1->setToolTip(tr("Modo de reproducción: lo mismo que «Loop Sound» y «Radio»"));
    ShowSampleCount(shownSampleCount_);
    ShowMeaning(LevelOpen() ? SelectedEntry(ListBox2->ItemIndex()) : nullptr);
    for (int i = 0; i < ListBox2->count(); ++i) ListBox2->item(i)->setText(SlotLine(i));

    UpdateCaption();
    for (int i = 0; i < UndoStack->count(); ++i)
        static_cast<LevelStep*>(const_cast<QUndoCommand*>(UndoStack->command(i)))->Retitle();
    UpdateUndoActions();
    TableModel->Retranslate();
    ShowSharedInfo();
}

void TForm1::ChooseLanguage(Language language) {
    UseLanguage(language);  // every widget is sent LanguageChange
    settings_->SetLanguage(language);
}

void TForm1::Espanol1Click(QObject*) {
    ChooseLanguage(Language::Spanish);
}

void TForm1::English1Click(QObject*) {
    ChooseLanguage(Language::English);
}

bool TForm1::Modified() const {
    return LevelOpen() && !UndoStack->isClean();
}

bool TForm1::ChangeLevel(const StepText& name, const std::function<void(TR2_Nivel&)>& change,
                         int slot) {
    // While a step is undone or redone the level is that step's alone: whatever its
    // refresh sets off changes nothing and pushes nothing (a push now would delete the
    // step that is running).
    if (stepRunning_) return false;
    const SoundSet before = SoundSet::Of(Level);
    try {
        change(Level);
    } catch (...) {
        // A failed command leaves the level as it was, whatever it had changed.
        SoundSetChange(before, Level).Undo(Level);
        throw;
    }
    SoundSetChange made(before, Level);
    if (made.Empty()) return false;
    // The empty level before the first Open has nothing to save, so nothing to undo.
    if (LevelOpen())
        UndoStack->push(new LevelStep(
            name, Level, std::move(made), slot, [this](int s) { ShowLevelChanged(s); },
            stepRunning_));
    RefreshTable(false);
    // The panel never keeps a value the level no longer holds, which "Aplicar cambios"
    // would store back.
    ShowSelectedSlot();
    return true;
}

void TForm1::ShowLevelChanged(int slot) {
    const int s = slot >= 0 ? slot : ListBox2->ItemIndex();
    FillSoundList(s);
    RefreshTable(false);
    // The slot may have lost its sound and be hidden by "solo usados": then none is shown.
    ShowSelectedSlot();
    if (TableShown()) {
        // A slot the table does not show is selected in neither view.
        TablePage->SelectSlot(s);
        TableSlotSelected();
    }
    SyncTableSide();
}

void TForm1::ShowSelectedSlot() {
    const int line = ListBox3->ItemIndex();
    if (ListBox2->ItemIndex() >= 0)
        ListBox2Click(nullptr);
    else
        ResetPanel();
    if (line >= 0 && line < ListBox3->count()) ListBox3->SetItemIndex(line);
}

void TForm1::RunStep(bool undo) {
    TablePage->Table->DiscardEdit();
    if (undo)
        UndoStack->undo();
    else
        UndoStack->redo();
}

bool TForm1::ReadLevelFile(const std::string& fileName) {
    TR2_Nivel read;  // kind 0 until a complete read
    TMainSfx readSfx;
    try {
        const platform::MessagePrefix naming(
            tr("No se pudo abrir \"%1\": ").arg(QString::fromStdString(fileName)).toStdString());
        LoadLevelWithSfx(read, readSfx, fileName);
    } catch (const std::exception& e) {
        throw Exception(FailureText(tr("No se pudo abrir \"%1\""), fileName, e));
    }
    if (read.FormatKind == 0) return false;
    Level = std::move(read);
    LevelSfx = std::move(readSfx);
    return true;
}

void TForm1::WriteLevelFile(const std::string& fileName) {
    try {
        SaveLevelWithSfx(Level, LevelSfx, fileName);
    } catch (const std::exception& e) {
        throw Exception(FailureText(tr("No se pudo guardar \"%1\""), fileName, e));
    }
    levelName_ = AbsoluteName(fileName);
    levelStamp_ = StampOf(levelName_);
    UndoStack->setClean();
    UpdateCaption();
}

bool TForm1::MayReplaceOwnFile() {
    const std::optional<FileStamp> now = StampOf(levelName_);
    if (!now || now == levelStamp_) return true;  // as this window left it, or gone
    const QString text = tr("%1 cambió en el disco después de que se abrió o se guardó aquí. "
                            "¿Reemplazarlo con el nivel de esta ventana?")
                             .arg(Utf8(FileNameOnly(levelName_)));
    return MessageBoxA(text.toStdString(), "Quenvar", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
           IDYES;
}

bool TForm1::SaveChangesFirst() {
    if (!Modified()) return true;
    const int answer =
        MessageBoxA(Say(tr("¿Guardar los cambios en %1?").arg(Utf8(FileNameOnly(levelName_)))),
                    "Quenvar", MB_YESNOCANCEL);
    if (answer == IDNO) return true;
    if (answer != IDYES || !MayReplaceOwnFile()) return false;
    try {
        WriteLevelFile(levelName_);
    } catch (const std::exception& e) {
        platform::ShowException(e);
        return false;
    }
    return true;
}

void TForm1::OpenChosenLevel(const std::string& chosen) {
    if (chosen.empty()) return;
    const std::string fileName = AbsoluteName(chosen);
    // Taken before the file is read: a change made meanwhile is noticed at the next save.
    const std::optional<FileStamp> stamp = StampOf(fileName);
    // A refused file (its message is shown by the reader) leaves the open level, its
    // MAIN.SFX, its file and its changes as they were; the command goes on either way.
    if (ReadLevelFile(fileName)) {
        levelName_ = fileName;
        levelStamp_ = stamp;
        UndoStack->clear();  // the steps belonged to the level that was open
        UpdateCaption();
    }
    // The list is rebuilt with no slot selected, so the panel shows none.
    ResetPanel();
    Button1->setEnabled(true);
    Button3->setEnabled(true);
    Button4->setEnabled(true);
    Button5->setEnabled(true);
    // Without the names file the list is still rebuilt from the level just read, so that
    // it never shows the lines of another level; the failure is reported afterwards.
    std::optional<std::string> namesFailure;
    try {
        LoadSoundNames(SoundNames, SoundNamesHighest, ExecutablePath(),
                       SoundLayoutOf(Level).NamesFile);
    } catch (const std::exception& e) {
        const std::string file =
            FindSoundNamesFile(ExecutablePath(), SoundLayoutOf(Level).NamesFile);
        namesFailure = FailureText(tr("No se pudo leer \"%1\""), file, e);
    }
    FillSoundList(-1);
    RefreshTable(true);
    if (namesFailure) throw Exception(*namesFailure);
}

void TForm1::OpenFromCommandLine(const std::string& fileName) {
    OpenDialog1.Title = Say(tr("Abrir Archivo Tr"));
    OpenDialog1.Filter = LevelFileFilter();
    OpenDialog1.FileName = AbsoluteName(fileName);
    try {
        OpenChosenLevel(fileName);
    } catch (const std::exception& e) {
        platform::ShowException(e);
    }
}

void TForm1::OpenDroppedLevel(const std::string& fileName) {
    if (!SaveChangesFirst()) return;
    OpenDialog1.FileName = fileName;  // the next "Abrir" proposes it, as if chosen there
    OpenChosenLevel(fileName);
}

void TForm1::N1Click(QObject*) {
    if (!SaveChangesFirst()) return;
    OpenDialog1.Title = Say(tr("Abrir Archivo Tr"));
    OpenDialog1.Filter = LevelFileFilter();
    if (!ExecuteDialog(OpenDialog1, "Abrir")) return;
    OpenChosenLevel(OpenDialog1.FileName);
}

void TForm1::f1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA(Say(tr("No hay ningún nivel abierto.")), "Quenvar", MB_ICONWARNING | MB_OK);
        return;
    }
    OpenDialog1.Title = Say(tr("Guardar archivo Tr como..."));
    // The dialog proposes the open level's own file, not whatever was chosen last.
    OpenDialog1.FileName = levelName_;
    if (!ExecuteDialog(OpenDialog1, "Guardar", FileDialogMode::Save) ||
        OpenDialog1.FileName.empty())
        return;
    if (ExtractFileExt(OpenDialog1.FileName).empty())
        OpenDialog1.FileName += LevelExtension(Level.FormatKind);
    // Another file is replaced only when the user says so; the level's own file only
    // when something else changed it since.
    if (SameFile(OpenDialog1.FileName, levelName_) ? !MayReplaceOwnFile()
                                                   : !ConfirmReplace(OpenDialog1.FileName))
        return;
    WriteLevelFile(OpenDialog1.FileName);
    MessageBoxA(Say(tr("Guardado")), "Quenvar", MB_OK);
}

void TForm1::Acerca1Click(QObject*) {
    MessageBoxA(Say(tr("Quenvar v.1.1: editor de los sonidos de niveles TR1 a TR5")),
                Say(tr("Acerca de")), MB_OK);
}

void TForm1::Salir1Click(QObject*) {
    if (close()) QCoreApplication::quit();  // unless the user chose to stay
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (playing_) {
        // The sound stops at once; the window closes as soon as "Play >" has returned.
        closeAfterPlay_ = true;
        StopSound();
        event->ignore();
        return;
    }
    if (SaveChangesFirst()) {
        SaveSettings();
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (DropTargetAt(event->position().toPoint(), DraggedFile(event->mimeData())) !=
        DropTarget::None)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    const std::string file = DraggedFile(event->mimeData());
    const DropTarget target = DropTargetAt(event->position().toPoint(), file);
    if (target == DropTarget::None) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The command runs once the drop has returned, so that its boxes do not hold up the
    // program the file came from.
    const int slot = ListBox2->ItemIndex();
    QTimer::singleShot(0, this, [this, target, file, slot] {
        if (target == DropTarget::Level)
            RunCommand([this, file] { OpenDroppedLevel(file); });
        else
            RunCommand([this, file, slot] { AddWavFile(slot, file); });
    });
}

TForm1::DropTarget TForm1::DropTargetAt(const QPoint& pos, const std::string& file) const {
    if (file.empty()) return DropTarget::None;
    const QWidget* under = childAt(pos);
    if (under != nullptr && (under == ListBox3 || ListBox3->isAncestorOf(under)))
        return LevelOpen() && ListBox2->ItemIndex() >= 0 ? DropTarget::Sample : DropTarget::None;
    // A WAV file is no level; anywhere else but on the sample list it is not taken.
    return HasWavExtension(file) ? DropTarget::None : DropTarget::Level;
}

// ---------------------------------------------------------------------------------------
// Sound details panel

TR2_SoundDetail* TForm1::SelectedEntry(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= Level.SoundMap.size()) return nullptr;
    const std::int16_t e = Level.SoundMap[static_cast<std::size_t>(slot)];
    // -1 marks an empty slot. A value that names no entry (a damaged file, or the map of
    // zeros of the empty level) is listed as "vacio" and treated as empty too.
    if (e < 0 || static_cast<std::uint32_t>(e) >= Level.NumSoundDetails ||
        static_cast<std::size_t>(e) >= Level.SoundDetails.size())
        return nullptr;
    return &Level.SoundDetails[static_cast<std::size_t>(e)];
}

void TForm1::ResetPanel() {
    ListBox3->clear();
    for (QLineEdit* e : {Edit1, Edit3, Edit4}) {
        ShowText(e, QString());
        e->setEnabled(false);
    }
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    for (QPushButton* b : {Button5, Button6, Button7, Button3}) b->setEnabled(false);
    ShowSampleCount(-1);
    ShowMeaning(nullptr);
}

void TForm1::ListBox2Click(QObject*) {
    const int s = ListBox2->ItemIndex();
    if (s < 0) return;

    ResetPanel();
    const TR2_SoundDetail* d = SelectedEntry(s);
    if (d == nullptr) {
        // An empty slot: the panel stays reset and says it has no samples, so that nothing
        // of the slot shown before stays on screen.
        ShowSampleCount(0);
        SyncPreview();
        return;
    }

    // Volume and chance as percentages of the layout's full scale; a layout without a
    // radius leaves its field disabled and empty.
    const SoundLayout& layout = SoundLayoutOf(Level);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Edit1, Edit4, Button5, Button6, Button7, Button3})
        w->setEnabled(true);
    Edit3->setEnabled(layout.HasRadius);
    const int count = SampleCount(*d);
    ShowText(Edit1, QString::number(VolumePercent(layout, *d)));
    ShowSampleCount(count);
    if (layout.HasRadius) ShowText(Edit3, QString::number(d->Radius));
    // The chance as the game reads it: a stored 0 plays every time and shows 100.
    ShowText(Edit4, QString::number(GameChancePercent(layout, *d)));

    const std::pair<QCheckBox*, std::uint16_t> boxes[] = {{CheckBox1, FlagLoop},
                                                          {CheckBox2, FlagRadio},
                                                          {CheckBox3, FlagVariable},
                                                          {CheckBox4, FlagPitch}};
    for (const auto& [box, bit] : boxes) {
        box->setEnabled(true);
        box->setChecked((d->Flags & bit) != 0);
    }
    ShowMeaning(d);

    // Each line's tooltip describes its sample when it is shown. The slot's samples are
    // decoded for their waveforms meanwhile, away from the window's thread.
    for (int i = 0; i < count; ++i) ListBox3->addItem(NewSampleLine(std::int32_t{d->Sample} + i));
    PrepareWaveforms(*d);
    // The game preview's button and its distance's range follow the slot, as Play > does.
    SyncPreview();
}

QListWidgetItem* TForm1::NewSampleLine(std::int32_t n) {
    return new SampleLine(QString::number(n) + QStringLiteral(".wav"), [this, n] {
        return SampleToolTip(*SamplesOf(std::as_const(Level), &LevelSfx), n);
    });
}

void TForm1::PrepareWaveforms(const TR2_SoundDetail& d) {
    const auto store = SamplesOf(std::as_const(Level), &LevelSfx);
    if (!store->Readable()) return;
    std::vector<std::span<const std::uint8_t>> images;
    for (int i = 0; i < SampleCount(d); ++i) {
        const std::int64_t n = std::int64_t{d.Sample} + i;
        if (n < 0 || std::uint64_t(n) >= store->Count()) break;
        try {
            images.push_back(store->Read(static_cast<std::size_t>(n)));
        } catch (const std::exception&) {
            break;  // its tooltip says why
        }
    }
    Waveforms.Prepare(images);
}

QString TForm1::SampleToolTip(const SampleStore& store, std::int32_t sample) {
    if (sample < 0) return tr("La muestra %1 no existe").arg(sample);
    std::span<const std::uint8_t> image;
    try {
        image = store.Read(static_cast<std::size_t>(sample));  // says why it cannot be read
    } catch (const std::exception& e) {
        return Utf8(e.what());
    }
    const QString size = tr("Tamaño: %1 bytes").arg(image.size());
    const audio::WavInfo info = audio::InspectWav(image);
    // A sample that is not audio has no waveform: the reason stands in its place.
    if (!info.Audio)
        return tr("No es un archivo WAV que se pueda reproducir (%1)").arg(Utf8(info.Reason)) +
               QLatin1Char('\n') + size;
    // Seconds with the language's decimal mark; three places, since game sounds are often
    // short.
    const QString seconds = DecimalText(info.Duration(), 3);
    const QString text = tr("Formato: %1").arg(Utf8(audio::DescribeFormat(info.Format))) +
                         QLatin1Char('\n') + tr("Duración: %1 s").arg(seconds) + QLatin1Char('\n') +
                         size;
    const std::optional<audio::Waveform> peaks = Waveforms.Peaks(image);
    if (!peaks) return text;
    // The picture above the text, carried in the tooltip itself as a PNG.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    DrawWaveform(*peaks, TWaveforms::PictureSize).save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,") +
           QString::fromLatin1(png.toBase64()) + QStringLiteral("\"><br>") +
           text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

void TForm1::Button8Click(QObject*) {
    const int s = ListBox2->ItemIndex();
    if (s < 0) return;  // no slot selected: nothing to apply to
    if (SelectedEntry(s) == nullptr) {
        MessageBoxA(Say(tr("Slot vacio sin sonido, si quiere usar este Slot, agregue un Wav")),
                    Say(tr("Advertencia")), MB_ICONWARNING | MB_OK);
        return;
    }
    // Every field the user changed is checked, in the order volume, chance, radius,
    // before anything is stored: a text that is no number raises the conversion error, a
    // number outside its range shows a warning naming the field; either way nothing is
    // stored. A field left as shown keeps the stored value exactly, which its percentage
    // would not give back (a volume of 200 shows 78 %, which stores 199).
    const SoundLayout& layout = SoundLayoutOf(Level);
    DetailChanges c;
    const std::pair<QLineEdit*, std::optional<int>*> fields[] = {
        {Edit1, &c.VolumePercent}, {Edit4, &c.GameChance}, {Edit3, &c.Radius}};
    for (const auto& [edit, value] : fields) {
        if ((edit == Edit3 && !layout.HasRadius) || !TextChanged(edit)) continue;
        *value = StrToInt(Text(edit));
        if (auto refused = FirstRefusedField(layout, c)) {
            // The field as its label names it; the chance's message names it itself ("La
            // chance debe estar entre 1 y 100 %").
            const QLabel* label = refused->Field == SoundField::Volume ? Label1 : Label3;
            MessageBoxA(RangeWarning(layout, *refused,
                                     refused->Field == SoundField::GameChance ? std::string()
                                                                              : Say(label->text())),
                        Say(tr("Advertencia")), MB_ICONWARNING | MB_OK);
            return;
        }
    }
    c.Loop = CheckBox1->isChecked();
    c.Radio = CheckBox2->isChecked();
    c.Variable = CheckBox3->isChecked();
    c.Pitch = CheckBox4->isChecked();
    TR2_SoundDetail edited = *SelectedEntry(s);
    ApplyDetailChanges(layout, edited, c);
    // Applied, also when nothing changed: the fields show the level again, and their own
    // undo no longer holds the typing.
    const TR2_SoundDetail before = *SelectedEntry(s);
    if (!ChangeLevel(
            [&layout, before, edited, s] { return RecordStepName(layout, before, edited, {s}); },
            [&](TR2_Nivel&) { *SelectedEntry(s) = edited; }, s))
        ShowSelectedSlot();
}

void TForm1::Button1Click(QObject*) {
    if (!LevelOpen()) {
        MessageBoxA(Say(tr("No hay ningún nivel abierto.")), "Quenvar", MB_ICONWARNING | MB_OK);
        return;
    }
    if (MessageBoxA(Say(tr("¿Desea silenciar todos los sonidos? ADVERTENCIA: Los valores tendrán "
                           "que ser restaurados luego manualmente")),
                    Say(tr("SILENCIAR")), MB_YESNO) != IDYES)
        return;
    // Every entry, also those no slot refers to.
    ChangeLevel([] { return tr("silenciar sonidos"); },
                [](TR2_Nivel& level) { SilenceAll(level); });
    MessageBoxA(Say(tr("Sonidos silenciados")), Say(tr("OK")), MB_OK);
}

// ---------------------------------------------------------------------------------------
// Sample commands

std::int32_t TForm1::SelectedSample(int slot, int line) {
    const TR2_SoundDetail* d = SelectedEntry(slot);
    if (d == nullptr) throw ESoundError(Say(tr("Slot vacio sin sonido")));
    const std::int32_t n = std::int32_t{d->Sample} + line;
    SampleImage(Level, n, &LevelSfx);  // refuses samples that cannot be read, or are missing
    return n;
}

void TForm1::Button3Click(QObject*) {
    const int s = ListBox2->ItemIndex();
    if (s < 0 || !LevelOpen()) return;  // no slot selected, or no level to play from
    PlaySamples(s, -1);
}

void TForm1::ListBox3DblClick(QObject*) {
    const int s = ListBox2->ItemIndex();
    const int j = ListBox3->ItemIndex();
    if (s < 0 || j < 0 || !LevelOpen()) return;
    PlaySamples(s, j);
}

void TForm1::PlaySamples(int s, int place) {
    PlayResult result;
    WhilePlaying([&] {
        const PlayingSample playing = [this](int line) { MarkPlayingLine(line); };
        result = place < 0 ? PlaySlot(Level, s, &LevelSfx, playing)
                           : PlaySlotSample(Level, s, place, &LevelSfx, playing);
    });
    // Silence needs a reason: say why, once, when not a single sample could sound.
    if (result.NothingPlayed())
        MessageBoxA(
            Say(tr("No se pudo reproducir ningún sonido: %1.").arg(Utf8(result.FirstFailure))),
            "Quenvar", MB_ICONWARNING | MB_OK);
}

void TForm1::WhilePlaying(const std::function<void()>& play) {
    // While it plays, Escape or another click on a play button (which reads "Detener") or
    // on the sample list stops it (the player drops every other input), and closing the
    // window stops it and closes once done. The line of the sample playing stands out.
    playing_ = true;
    ResumeSound();
    ShowPlayCaptions();
    AtScopeExit done([&] {
        playing_ = false;
        ResumeSound();
        ShowPlayCaptions();
        MarkPlayingLine(-1);
        if (closeAfterPlay_) {
            closeAfterPlay_ = false;
            QTimer::singleShot(0, this, [this] { close(); });
        }
    });
    play();
}

void TForm1::MarkPlayingLine(int line) {
    // In the classic sample list and in the table's, which show the same lines.
    for (QListWidget* list : {static_cast<QListWidget*>(ListBox3), TablePage->Samples}) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const bool playing = i == line;
            QFont font = item->font();
            font.setBold(playing);
            item->setFont(font);
            item->setData(Qt::BackgroundRole, playing ? QVariant(PlayingLineColor) : QVariant());
            item->setIcon(playing ? PlayingIcon() : QIcon());
        }
        if (QListWidgetItem* item = list->item(line)) list->scrollToItem(item);
    }
}

void TForm1::Button4Click(QObject*) {
    OpenDialog2.Filter = Say(tr("*.ADPCM Wav File|*.wav"));
    const int s = ListBox2->ItemIndex();
    if (s < 0 || !LevelOpen()) return;          // nothing to add to before a level is open
    RequireRoomForSample(Level, s, &LevelSfx);  // says why before a file is chosen
    if (!ExecuteDialog(OpenDialog2, "Agregar")) return;
    const std::string name = OpenDialog2.FileName;
    if (name.empty()) return;
    AddWavFile(s, name);
}

void TForm1::AddWavFile(int s, const std::string& name) {
    if (!HasWavExtension(name)) {
        MessageBoxA(Say(tr("No se agregó \"%1\": solo se agregan archivos .wav.")
                            .arg(Utf8(FileNameOnly(name)))),
                    Say(tr("Advertencia")), MB_ICONWARNING | MB_OK);
        return;
    }
    RequireRoomForSample(Level, s, &LevelSfx);  // before the file is read or asked about
    std::optional<Block> wav = SampleFromFile(name, true);
    if (!wav) return;
    const QString file = Utf8(FileNameOnly(name));
    ChangeLevel([file, s] { return tr("agregar %1 al slot %2").arg(file).arg(s); },
                [&](TR2_Nivel& level) { AddWavToSlot(level, s, std::move(*wav), &LevelSfx); }, s);
    FillSoundList(s);
    ListBox2Click(nullptr);
}

std::optional<Block> TForm1::SampleFromFile(const std::string& name, bool adding) {
    Block file = ZReadWhole(name);
    const QString shown = Utf8(FileNameOnly(name));
    const std::string caption = Say(adding ? tr("Agregar Wav") : tr("Reemplazar Wav"));
    const audio::WavFormat level =
        audio::LevelSampleFormat(*SamplesOf(std::as_const(Level), &LevelSfx), Level.FormatKind);
    const audio::WavDecision d = audio::DecideWav(file.span(), level);
    if (d.Fit == audio::WavFit::Fits) return file;
    if (d.Fit == audio::WavFit::NotAudio) {
        const std::string text =
            Say((adding ? tr("%1 no es un archivo WAV que se pueda reproducir (%2). ¿Agregarlo "
                             "igualmente?")
                        : tr("%1 no es un archivo WAV que se pueda reproducir (%2). ¿Usarlo "
                             "igualmente?"))
                    .arg(shown, Utf8(d.File.Reason)));
        if (MessageBoxA(text, caption, MB_YESNO | MB_DEFBUTTON2) != IDYES) return std::nullopt;
        return file;
    }
    const QString fileFormat = Utf8(audio::DescribeFormat(d.File.Format));
    const QString levelFormat = Utf8(audio::DescribeFormat(level));
    if (!audio::CanConvertTo(level)) {
        // Sí keeps the file as it is, No stores nothing.
        const std::string text =
            Say((adding ? tr("%1 es %2; las muestras de este nivel son %3, un formato al que no "
                             "se puede convertir. ¿Agregarlo sin convertir?")
                        : tr("%1 es %2; las muestras de este nivel son %3, un formato al que no "
                             "se puede convertir. ¿Usarlo sin convertir?"))
                    .arg(shown, fileFormat, levelFormat));
        if (MessageBoxA(text, caption, MB_YESNO | MB_DEFBUTTON2) != IDYES) return std::nullopt;
        return file;
    }
    const int answer =
        MessageBoxA(Say(tr("%1 es %2; las muestras de este nivel son %3. ¿Convertirlo?")
                            .arg(shown, fileFormat, levelFormat)),
                    caption, MB_YESNOCANCEL);
    if (answer == IDNO) return file;
    if (answer != IDYES) return std::nullopt;
    try {
        const std::vector<std::uint8_t> converted = audio::ConvertWav(file.span(), level);
        return Block(converted.data(), converted.size());
    } catch (const std::exception& e) {
        throw Exception(FailureText(tr("No se pudo convertir \"%1\""), name, e));
    }
}

void TForm1::Button5Click(QObject*) {
    OpenDialog2.Filter = Say(tr("Wav Files(*.wav)|*.wav"));
    OpenDialog2.Title = Say(tr("Guardar Como..."));
    const int j = ListBox3->ItemIndex();
    if (j < 0 || !LevelOpen()) return;
    const int s = ListBox2->ItemIndex();
    if (s < 0) return;  // sample lines left from before an Open, no slot selected
    OpenDialog2.FileName = std::to_string(SelectedSample(s, j));
    if (!ExecuteDialog(OpenDialog2, "Extraer", FileDialogMode::Save) ||
        OpenDialog2.FileName.empty())
        return;
    // The file ExtractSample writes: the chosen name, with ".wav" when it has no extension.
    const std::string target = ExtractFileExt(OpenDialog2.FileName).empty()
                                   ? OpenDialog2.FileName + ".wav"
                                   : OpenDialog2.FileName;
    if (!ConfirmReplace(target)) return;
    ExtractSample(SampleImage(Level, SelectedSample(s, j), &LevelSfx), OpenDialog2.FileName);
}

void TForm1::Button6Click(QObject*) {
    OpenDialog2.Title = Say(tr("abrir archivo.."));
    OpenDialog2.Filter = Say(tr("WAV files(*.wav)|*.wav"));
    const int j = ListBox3->ItemIndex();
    if (j < 0 || !LevelOpen()) return;
    const int s = ListBox2->ItemIndex();
    if (s < 0) return;
    // A level whose samples cannot be replaced, or a missing sample, is refused before the
    // dialog is shown.
    RequireWritableSamples(Level, &LevelSfx);
    SelectedSample(s, j);
    if (!ExecuteDialog(OpenDialog2, "Reemplazar") || OpenDialog2.FileName.empty()) return;
    const std::int32_t n = SelectedSample(s, j);
    std::optional<Block> wav = SampleFromFile(OpenDialog2.FileName, false);
    if (!wav) return;
    ChangeLevel([n] { return tr("reemplazar la muestra %1").arg(n); },
                [&](TR2_Nivel& level) { ReplaceSample(level, std::move(*wav), n, &LevelSfx); }, s);
    // The line keeps its text; its tooltip, made when shown, describes the new sample.
}

void TForm1::Button7Click(QObject*) {
    const int j = ListBox3->ItemIndex();
    const int s = ListBox2->ItemIndex();
    if (s < 0 || j < 0 || !LevelOpen()) return;
    // TR2 and TR3 say why their samples cannot change; a slot's only sample stays, and the
    // core says so.
    RequireWritableSamples(Level, &LevelSfx);
    const std::int32_t n = SelectedSample(s, j);
    ChangeLevel([n, s] { return tr("quitar la muestra %1 del slot %2").arg(n).arg(s); },
                [&](TR2_Nivel& level) { RemoveSampleFromSlot(level, s, j, &LevelSfx); }, s);
    FillSoundList(s);
    ListBox2Click(nullptr);
    // The line that took the removed one's place stays selected, so that Delete can go on.
    ListBox3->SetItemIndex(std::min(j, ListBox3->count() - 1));
}

void TForm1::ListBox3Click(QObject*) {
    // Selecting a sample line only chooses the sample that Extract and Replace act on.
}
