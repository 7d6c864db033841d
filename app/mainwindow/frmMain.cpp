// The main window's controls and the Qt events it turns into its handlers.
#include "app/mainwindow/frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <utility>

#include "app/core/TreeKeys.h"
#include "app/core/modMainBackup.h"
#include "app/core/modMainUserShape.h"
#include "app/mainwindow/ImageList.h"
#include "app/mainwindow/RecordTree.h"
#include "app/mainwindow/SplitterBar.h"
#include "app/mainwindow/Twips.h"
#include "app/mainwindow/VbEvents.h"
#include "platform/qt/Desktop.h"
#include "resources/icons/QpmImages.h"

namespace {

// The bars' heights when shown, as their tags hold them.
constexpr const char* kToolbarTag = "495";
// Both are strings because they go into the bars' "Tag" property, and they match the twips
// defaults of toolbarHeight_ and statusBarHeight_.
constexpr const char* kStatusBarTag = "255";

// The tree's pictures: the rows' "1key" ... and the root's.
void AddPicture(ImageList& list, const QString& folder, const std::string& key) {
    // A key such as "btnFind" in folder "toolbar" becomes ":/toolbar/btnFind.png"; a missing file
    // is skipped, so the list simply has no entry under that key.
    const QString path = QStringLiteral(":/%1/%2.png").arg(folder, QString::fromStdString(key));
    if (QFileInfo::exists(path)) list.Add(key, QIcon(path));
}

void LoadTreeImages(ImageList& list) {
    // Row pictures for indexes 1 through kRowImageCount are added first, then the root's picture.
    for (int i = 1; i <= modMain::kRowImageCount; ++i) AddPicture(list, QStringLiteral("tree"), modMain::ImageKey(i));
    AddPicture(list, QStringLiteral("tree"), modMain::kRootImage);
}

// The toolbar's pictures by button key, and the design resource "icnFolder".
void LoadToolbarImages(ImageList& list) {
    for (const char* key : {"icnFolder", "btnAddUser", "btnDelUser", "btnSelectUser", "btnAddFolder", "btnDelFolder",
                            "btnAddRec", "btnDelRec", "btnFind"})
        AddPicture(list, QStringLiteral("toolbar"), key);
}

}  // namespace

// The controls are built before the menus, the toolbar and the handler bindings that refer to
// them, and the window is registered with the platform and the core only once it is fully built.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    // The program ends only through its own exit: neither hiding this window
    // nor closing the last dialog while it is hidden may end it unsaved.
    QApplication::setQuitOnLastWindowClosed(false);
    qpmimages::InitImages();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kCaption));
    BuildControls();
    BuildMenus();
    BuildToolbar();
    BuildMenuKeys();
    ConnectHandlers();
    qtplat::SetMainWindow(this);
    modMain::SetMainView(this);
    // Clicks and keys of every control pass here first, so a locked window
    // answers any of them with the password prompt.
    qApp->installEventFilter(this);
}

// Each global registration is cleared only while it still points at this window, so destroying
// another frmMain leaves the current one registered.
frmMain::~frmMain() {
    if (&modMain::MainView() == this) modMain::SetMainView(nullptr);
    if (qtplat::MainWindow() == this) qtplat::SetMainWindow(nullptr);
}

void frmMain::BuildControls() {
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    // The client's resize is what drives PlaceBars and Form_Resize in eventFilter.
    client->installEventFilter(this);

    imlMainList = new ImageList(this);
    imlMainList->setObjectName(QStringLiteral("imlMainList"));
    LoadTreeImages(*imlMainList);
    imlToolBarList = new ImageList(this);
    imlToolBarList->setObjectName(QStringLiteral("imlToolBarList"));
    LoadToolbarImages(*imlToolBarList);

    tlbToolbar = new QToolBar(client);
    tlbToolbar->setObjectName(QStringLiteral("tlbToolbar"));
    tlbToolbar->setProperty("Tag", QString::fromLatin1(kToolbarTag));
    tlbToolbar->setMovable(false);
    tlbToolbar->setFloatable(false);
    tlbToolbar->setIconSize(QSize(16, 16));
    tlbToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    stbStatusBar = new QStatusBar(client);
    stbStatusBar->setObjectName(QStringLiteral("stbStatusBar"));
    stbStatusBar->setProperty("Tag", QString::fromLatin1(kStatusBarTag));
    stbStatusBar->setSizeGripEnabled(false);
    stbStatusBarPanel1 = new QLabel(stbStatusBar);
    stbStatusBarPanel1->setObjectName(QStringLiteral("stbStatusBarPanel1"));
    // A stretch of 1 lets the single panel fill the whole width of the status bar.
    stbStatusBar->addWidget(stbStatusBarPanel1, 1);

    trvDatabase = new RecordTree(client);
    trvDatabase->setObjectName(QStringLiteral("trvDatabase"));

    txtValue = new QTextEdit(client);
    txtValue->setObjectName(QStringLiteral("txtValue"));
    txtValue->setReadOnly(true);
    txtValue->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    txtValue->setContextMenuPolicy(Qt::PreventContextMenu);
    // The filter sits on the viewport because that is where mouse presses land, so
    // txtValue_MouseDown sees each press and a right press can be stopped there.
    txtValue->viewport()->installEventFilter(this);

    picSepar = new SplitterBar(client);
    picSepar->setObjectName(QStringLiteral("picSepar"));

    tmrTimer = new QTimer(this);
    tmrTimer->setObjectName(QStringLiteral("tmrTimer"));
    // Runs every 100 ms once started.
    tmrTimer->setInterval(100);
    tmrAutobackup = new QTimer(this);
    tmrAutobackup->setObjectName(QStringLiteral("tmrAutobackup"));
    tmrAutobackup->setInterval(modMain::AutobackupTimerInterval);

    picTrayHook = new QWidget(client);
    picTrayHook->setObjectName(QStringLiteral("picTrayHook"));
    picTrayHook->setGeometry(0, 0, twips::ToPixels(300), twips::ToPixels(300));
    picTrayHook->hide();

    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The design client area until the options place the window.
    resize(twips::ToPixels(9090), twips::ToPixels(7350) + menuBar()->sizeHint().height());
}

// Each lambda only forwards its arguments to the handler with the matching name, so the handlers
// stay plain member functions.
void frmMain::ConnectHandlers() {
    picSepar->onMouseDown = [this](int b, int s, float x, float y) { picSepar_MouseDown(b, s, x, y); };
    picSepar->onMouseMove = [this](int b, int s, float x, float y) { picSepar_MouseMove(b, s, x, y); };
    picSepar->onMouseUp = [this](int b, int s, float x, float y) { picSepar_MouseUp(b, s, x, y); };
    trvDatabase->onMouseDown = [this](int b, int s, float x, float y) { trvDatabase_MouseDown(b, s, x, y); };
    trvDatabase->onMouseMove = [this](int b, int s, float x, float y) { trvDatabase_MouseMove(b, s, x, y); };
    trvDatabase->onMouseUp = [this](int b, int s, float x, float y) { trvDatabase_MouseUp(b, s, x, y); };
    trvDatabase->onClick = [this] { trvDatabase_Click(); };
    // currentItemChanged is a Qt signal, so it is tied to this window through connect, and every
    // change of the current node ends in SelectionChanged.
    connect(trvDatabase, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
    trvDatabase->onDblClick = [this] { trvDatabase_DblClick(); };
    trvDatabase->onKeyUp = [this](int keyCode, int shift) { trvDatabase_KeyUp(keyCode, shift); };
    trvDatabase->onAfterLabelEdit = [this](QTreeWidgetItem* node, const QString& newString) {
        // The handler rejects the new label by setting cancel to a non-zero value; the callback
        // returns true to accept it, so a cancel of 1 keeps the node's old text.
        std::int32_t cancel = 0;
        trvDatabase_AfterLabelEdit(node, cancel, newString);
        return cancel == 0;
    };
    connect(tmrTimer, &QTimer::timeout, this, [this] { tmrTimer_Timer(); });
    connect(tmrAutobackup, &QTimer::timeout, this, [this] { tmrAutobackup_Timer(); });
    // commitDataRequest comes when the desktop session ends; the session manager argument is not
    // used.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { Session_CommitData(); });
    trvDatabase->onOLEStartDrag = [this](QMimeData& data, std::int32_t& effects) {
        trvDatabase_OLEStartDrag(data, effects);
    };
    trvDatabase->onOLEDragOver = [this](const QMimeData& data, std::int32_t& effect, int b, int s, float x, float y,
                                        int state) { trvDatabase_OLEDragOver(data, effect, b, s, x, y, state); };
    trvDatabase->onOLEGiveFeedback = [this](std::int32_t& effect, bool& defaultCursors) {
        trvDatabase_OLEGiveFeedback(effect, defaultCursors);
    };
    trvDatabase->onOLEDragDrop = [this](const QMimeData& data, std::int32_t& effect, int b, int s, float x, float y) {
        trvDatabase_OLEDragDrop(data, effect, b, s, x, y);
    };
    trvDatabase->onOLECompleteDrag = [this](std::int32_t& effect) { trvDatabase_OLECompleteDrag(effect); };
}

// Builds this window's state text for the trace, one entry per field; moDragNode appears only as
// {Nothing} or {Node}, never with its key.
std::string frmMain::DumpModuleVars() const {
    std::string out;
    out += trace::DumpVariable("mnIndex", mnIndex);
    out += trace::DumpVariable("ReallyExit", ReallyExit);
    out += trace::DumpVariable("SelectedRec", SelectedRec);
    out += trace::DumpVariable("Splitting", Splitting);
    out += trace::DumpVariable("mbIndrag", mbIndrag);
    out += trace::DumpVariable("IsProtected", IsProtected);
    out += trace::detail::Framed("moDragNode", moDragNode.empty() ? "{Nothing}" : "{Node}", 0);
    out += trace::DumpVariable("ForceExit", ForceExit);
    out += trace::FixedExternal("m_frmSysTray");
    return out;
}

// Until loaded_ is set, Form_Load does the loading and the showing; after that a plain show() is
// enough.
void frmMain::Show() {
    if (!loaded_)
        Form_Load();
    else
        show();
}

bool frmMain::eventFilter(QObject* watched, QEvent* e) try {
    // The checks run in a fixed order: a locked window takes the input first, then a right
    // double-click becomes a press, and only after that are the client's resize and the value
    // box's presses handled.
    if (IsProtected && TakeLockedInput(watched, e)) return true;
    // Every event of the program passes here (the filter is on the
    // application), the desktop's notification icon included.
    if (DeliverRightDoubleClickAsPress(watched, e)) return true;
    // The client's filter is installed before the tree is created, so the tree is checked before
    // any layout runs.
    if (watched == client && e->type() == QEvent::Resize && trvDatabase) {
        PlaceBars();
        Form_Resize();
    } else if (txtValue && watched == txtValue->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        const int button = VbButton(me->button());
        // Positions arrive in pixels and are passed on in twips, as the other controls' handlers
        // receive them.
        txtValue_MouseDown(button, VbShift(me->modifiers()), static_cast<float>(twips::FromPixels(me->position().x())),
                           static_cast<float>(twips::FromPixels(me->position().y())));
        // A left or middle press goes on to the value box, so text selection still works.
        if (button == 2) return true;  // the value box's own menu never shows
    }
    return QMainWindow::eventFilter(watched, e);
}
TRACE_BOUNDARY

void frmMain::closeEvent(QCloseEvent* e) try {
    // Either step can set Cancel; a set Cancel ignores the close and the window stays open, and
    // only when both steps leave it at 0 is the close accepted and the program ended.
    std::int32_t Cancel = 0;
    Form_QueryUnload(Cancel, 0);
    if (Cancel) {
        e->ignore();
        return;
    }
    Form_Unload(Cancel);
    if (Cancel) {
        e->ignore();
        return;
    }
    e->accept();
    // Closing the window does not end the application on its own because quit-on-last-window is
    // off, so the end comes from here.
    EndAfterExit();
}
TRACE_BOUNDARY

void frmMain::moveEvent(QMoveEvent* e) try {
    // The base handler runs first, and the frame is then fitted to the sizes the options asked
    // for.
    QMainWindow::moveEvent(e);
    // The window manager's frame moves the window's inside once it comes.
    FitFrameToOptions();
}
TRACE_BOUNDARY

void frmMain::paintEvent(QPaintEvent* e) try {
    QMainWindow::paintEvent(e);
    // The password prompt of a locked window runs after the paint, never
    // inside it.
    if (IsProtected) QueueUnlockPrompt(false);
}
TRACE_BOUNDARY

void frmMain::changeEvent(QEvent* e) try {
    QMainWindow::changeEvent(e);
    // Without a window manager a minimised window stays on screen and is
    // never painted anew: becoming active is what shows the user is back.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && IsProtected && askOnActivate_)
        QueueUnlockPrompt(true);
}
TRACE_BOUNDARY

bool frmMain::TakeLockedInput(QObject* watched, QEvent* e) {
    TRACE("TakeLockedInput");
    // Only presses, double-clicks, key presses and shortcut overrides are taken; releases, moves
    // and the wheel pass on.
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::KeyPress &&
        type != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events of other top-level windows, such as the password dialog itself, are left alone so the
    // prompt stays usable.
    if (!widget || widget->window() != this) return false;
    // Taken over, a key never becomes a menu shortcut: nothing but the
    // prompt runs in a locked window.
    if (type == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as a key press instead of a shortcut,
        // and that press then comes back here and queues the prompt.
        e->accept();
        return true;
    }
    QueueUnlockPrompt(true);
    return true;
}

void frmMain::QueueUnlockPrompt(bool byUser) {
    TRACE("QueueUnlockPrompt", TV(byUser));
    // While the prompt and what follows it run, further requests are dropped.
    if (unlocking_) return;
    // Requests are merged: after a paint and a click in the same turn, one call runs with byUser
    // true.
    promptByUser_ = promptByUser_ || byUser;
    // Only one queued call exists at a time.
    if (paintQueued_) return;
    paintQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before anything else so a request made during the prompt can queue again.
            paintQueued_ = false;
            const bool byUser = std::exchange(promptByUser_, false);
            // The lock may have ended, or the window may have been hidden, between the request and
            // this queued run.
            if (!IsProtected || !isVisible()) return;
            if (byUser) {
                if (isMinimized()) showNormal();
            } else if (isMinimized()) {
                // A minimised window shows nothing: the prompt waits for it.
                return;
            }
            // Form_Paint is where the password prompt runs.
            Form_Paint();
        },
        Qt::QueuedConnection);
}

void frmMain::EndAfterExit() {
    // When EndProgram is set it takes over ending the program; otherwise the event loop exits with
    // code 0.
    if (EndProgram)
        EndProgram();
    else
        QCoreApplication::exit(0);
}
