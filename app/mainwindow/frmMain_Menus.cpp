// The menu bar, the three hidden popup menus and the toolbar, with their
// captions from the language texts, and the keys that reach the menus.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTextEdit>
#include <QToolBar>
#include <algorithm>
#include <vector>

#include "app/core/modLang.h"
#include "app/mainwindow/ImageList.h"
#include "app/mainwindow/RecordTree.h"
#include "app/mainwindow/Twips.h"
#include "app/mainwindow/frmMain.h"
#include "platform/qt/AnsiText.h"

namespace {

using Handler = void (frmMain::*)();

// One menu item; a separator has no action member.
struct ItemDef {
    // A pointer to a frmMain member, so one static table serves the window that builds it; a null
    // value marks a separator.
    QAction* frmMain::*action;
    // Becomes the object name of the action, or of a separator when the name is non-empty.
    const char* name;
    const char* caption;  // the English design caption
    // The language text id that replaces the design caption in ShowFormLang.
    int textId;
    // An empty string means no shortcut.
    const char* shortcut;
    Handler handler;
};

// One menu with its items, in the order in which they appear.
struct MenuDef {
    QMenu* frmMain::*menu;
    const char* name;
    const char* caption;
    int textId;  // 0: the hidden popups, which get no text
    // False for the three popups: they get no menu bar entry, and their shortcut actions are added
    // to the window instead.
    bool onMenuBar;
    std::vector<ItemDef> items;
};

// The name is optional; only named separators such as "mnuContextTrvSepar" get an object name.
ItemDef Separator(const char* name = "") { return {nullptr, name, "", 0, "", nullptr}; }

const std::vector<MenuDef>& Menus() {
    // A function-local static, built on the first call; BuildMenus and ShowFormLang both walk this
    // same table, so the items and their texts stay in step.
    static const std::vector<MenuDef> menus = {
        {&frmMain::mnufile,
         "mnufile",
         "File",
         26,
         true,
         {
             {&frmMain::mnuFileAddUser, "mnuFileAddUser", "Add New User", 30, "Ctrl+N", &frmMain::mnuFileAddUser_Click},
             {&frmMain::mnuFileDelCurUser, "mnuFileDelCurUser", "Delete Current User", 31, "Ctrl+T",
              &frmMain::mnuFileDelCurUser_Click},
             {&frmMain::mnuFileSelectUser, "mnuFileSelectUser", "Select User", 32, "Ctrl+H",
              &frmMain::mnuFileSelectUser_Click},
             {&frmMain::mnuFileUnloadUser, "mnuFileUnloadUser", "Unload User", 141, "Ctrl+U",
              &frmMain::mnuFileUnloadUser_Click},
             Separator(),
             {&frmMain::mnuFileChangeUsPasw, "mnuFileChangeUsPasw", "Change User Password", 33, "Ctrl+G",
              &frmMain::mnuFileChangeUsPasw_Click},
             {&frmMain::mnuFileSaveDB, "mnuFileSaveDB", "Save Database", 34, "Ctrl+S", &frmMain::mnuFileSaveDB_Click},
             Separator(),
             {&frmMain::mnuFileBackup, "mnuFileBackup", "Backup Manager", 142, "", &frmMain::mnuFileBackup_Click},
             Separator(),
             {&frmMain::mnuFileExit, "mnuFileExit", "Exit", 35, "Ctrl+E", &frmMain::mnuFileExit_Click},
         }},
        {&frmMain::mnuView,
         "mnuView",
         "View",
         27,
         true,
         {
             {&frmMain::mnuViewToolBar, "mnuViewToolBar", "Toolbar", 36, "", &frmMain::mnuViewToolBar_Click},
             {&frmMain::mnuViewStatusbar, "mnuViewStatusbar", "Status Bar", 37, "", &frmMain::mnuViewStatusbar_Click},
             Separator(),
             {&frmMain::mnuViewOnTop, "mnuViewOnTop", "Always on Top", 38, "", &frmMain::mnuViewOnTop_Click},
         }},
        {&frmMain::mnuTools,
         "mnuTools",
         "Tools",
         28,
         true,
         {
             {&frmMain::mnuToolsGenerator, "mnuToolsGenerator", "Password Generator", 39, "Ctrl+R",
              &frmMain::mnuToolsGenerator_Click},
             {&frmMain::mnuToolsFlash, "mnuToolsFlash", "Install to Removeable Device", 143, "",
              &frmMain::mnuToolsFlash_Click},
             {&frmMain::mnuToolsClearClip, "mnuToolsClearClip", "Clear Clipboard", 40, "Ctrl+P",
              &frmMain::mnuToolsClearClip_Click},
             {&frmMain::mnuToolsFind, "mnuToolsFind", "Find", 41, "Ctrl+F", &frmMain::mnuToolsFind_Click},
             Separator(),
             {&frmMain::mnuToolsOptions, "mnuToolsOptions", "Options", 42, "Ctrl+O", &frmMain::mnuToolsOptions_Click},
         }},
        {&frmMain::mnuHelp,
         "mnuHelp",
         "Help",
         29,
         true,
         {
             {&frmMain::mnuHelpContents, "mnuHelpContents", "Contents", 43, "", &frmMain::mnuHelpContents_Click},
             {&frmMain::mnuHelpAskSupport, "mnuHelpAskSupport", "Ask support", 44, "",
              &frmMain::mnuHelpAskSupport_Click},
             Separator(),
             {&frmMain::mnuHelpAbout, "mnuHelpAbout", "About", 46, "", &frmMain::mnuHelpAbout_Click},
         }},
        {&frmMain::mnuContextTrv,
         "mnuContextTrv",
         "ContextTrv",
         0,
         false,
         {
             {&frmMain::mnuContextTrvAddFolder, "mnuContextTrvAddFolder", "Add New Folder", 113, "",
              &frmMain::mnuContextTrvAddFolder_Click},
             {&frmMain::mnuContextTrvDelFolder, "mnuContextTrvDelFolder", "Delete Folder", 114, "",
              &frmMain::mnuContextTrvDelFolder_Click},
             Separator("mnuContextTrvSepar"),
             {&frmMain::mnuContextTrvAddRec, "mnuContextTrvAddRec", "Add New Record", 115, "",
              &frmMain::mnuContextTrvAddRec_Click},
             {&frmMain::mnuContextTrvDelRec, "mnuContextTrvDelRec", "Delete Record", 116, "",
              &frmMain::mnuContextTrvDelRec_Click},
             Separator("mnuContextTrvSepar2"),
             {&frmMain::mnuContextTrvEdit, "mnuContextTrvEdit", "Edit", 117, "", &frmMain::mnuContextTrvEdit_Click},
             {&frmMain::mnuContextTrvRename, "mnuContextTrvRename", "Rename", 118, "Ctrl+M",
              &frmMain::mnuContextTrvRename_Click},
         }},
        {&frmMain::mnuContextVal,
         "mnuContextVal",
         "ContextVal",
         0,
         false,
         {
             {&frmMain::mnuContextValCopyPasw, "mnuContextValCopyPasw", "Copy Password", 119, "",
              &frmMain::mnuContextValCopyPasw_Click},
             {&frmMain::mnuContextValCopyLog, "mnuContextValCopyLog", "Copy Login", 120, "",
              &frmMain::mnuContextValCopyLog_Click},
             {&frmMain::mnuContextValCopyTit, "mnuContextValCopyTit", "Copy Title", 122, "",
              &frmMain::mnuContextValCopyTit_Click},
             {&frmMain::mnuContextValCopyDesc, "mnuContextValCopyDesc", "Copy Description", 121, "",
              &frmMain::mnuContextValCopyDesc_Click},
         }},
        {&frmMain::mnuTray,
         "mnuTray",
         "Tray",
         0,
         false,
         {
             {&frmMain::mnuTrayShow, "mnuTrayShow", "Show", 123, "", &frmMain::mnuTrayShow_Click},
             {&frmMain::mnuTrayGenPasw, "mnuTrayGenPasw", "Generate Password", 124, "", &frmMain::mnuTrayGenPasw_click},
             {&frmMain::mnuTraySaveDB, "mnuTraySaveDB", "Save Database", 125, "", &frmMain::mnuTraySaveDB_Click},
             {&frmMain::mnuTraySelectUser, "mnuTraySelectUser", "Change User", 126, "",
              &frmMain::mnuTraySelectUser_Click},
             Separator(),
             {&frmMain::mnuTrayExit, "mnuTrayExit", "Exit", 127, "", &frmMain::mnuTrayExit_Click},
         }},
    };
    return menus;
}

// The toolbar: index 1 to 11, key, design tooltip, text id (0: separator).
struct ButtonDef {
    // Names the button's image in imlToolBarList and is the key that tlbToolbar_ButtonClick
    // dispatches on; one separator has an empty key.
    const char* key;
    const char* tooltip;
    // A value of 0 makes the entry a separator.
    int textId;
};

const std::vector<ButtonDef>& Buttons() {
    // An entry's position plus one is the button's index: the eleven entries give indices 1 to 11,
    // and index 7 is the separator with the empty key.
    static const std::vector<ButtonDef> buttons = {
        {"btnAddUser", "Add New User", 47},
        {"btnDelUser", "Delete Current User", 48},
        {"btnSelectUser", "Select User", 49},
        {"btnSepar", "", 0},
        {"btnAddFolder", "Add New Folder", 50},
        {"btnDelFolder", "Delete Folder", 51},
        {"", "", 0},
        {"btnAddRec", "Add New Record", 52},
        {"btnDelRec", "Delete Record", 53},
        {"tbnSepar2", "", 0},
        {"btnFind", "Find", 54},
    };
    return buttons;
}

}  // namespace

// Fills the menu and action members through the table's member pointers; ShowFormLang dereferences
// those members, so it may run only after this.
void frmMain::BuildMenus() {
    for (const MenuDef& m : Menus()) {
        // Parented to the window, which therefore owns the menu.
        auto* menu = new QMenu(QString::fromLatin1(m.caption), this);
        menu->setObjectName(QString::fromLatin1(m.name));
        this->*m.menu = menu;
        if (m.onMenuBar) menuBar()->addMenu(menu);
        for (const ItemDef& it : m.items) {
            if (!it.action) {
                QAction* sep = menu->addSeparator();
                // Tests for a non-empty name; unnamed separators keep no object name.
                if (*it.name) sep->setObjectName(QString::fromLatin1(it.name));
                continue;
            }
            QAction* a = menu->addAction(QString::fromLatin1(it.caption));
            a->setObjectName(QString::fromLatin1(it.name));
            if (*it.shortcut) {
                a->setShortcut(QKeySequence(QString::fromLatin1(it.shortcut)));
                // Shortcuts of the hidden popups work through the window.
                if (!m.onMenuBar) addAction(a);
            }
            this->*it.action = a;
            const Handler handler = it.handler;
            // The handler is copied into the lambda by value, and the connection has this as its
            // context, so it ends when the window is destroyed.
            connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        }
    }
    // These three items are made checkable so their handlers can read the new state from
    // isChecked.
    for (QAction* a : {mnuViewToolBar, mnuViewStatusbar, mnuViewOnTop}) a->setCheckable(true);
}

// F10 focuses the menu bar, while Shift+F10 and the Menu key open the popup for the focused place;
// both actions are added to the window so that they work wherever the focus is inside it.
void frmMain::BuildMenuKeys() {
    auto* menuBarKey = new QAction(this);
    menuBarKey->setObjectName(QStringLiteral("keyMenuBar"));
    menuBarKey->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(menuBarKey);
    connect(menuBarKey, &QAction::triggered, this, [this] { FocusMenuBar(); });
    auto* popupKey = new QAction(this);
    popupKey->setObjectName(QStringLiteral("keyPopup"));
    popupKey->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    addAction(popupKey);
    connect(popupKey, &QAction::triggered, this, [this] { PopupFocusedPlace(); });
}

void frmMain::FocusMenuBar() try {
    TRACE("FocusMenuBar");
    // The menu bar takes the focus, its first menu marked and closed, when
    // an Alt pressed alone is released: F10 hands it that key, so both keys
    // behave alike (Down or Enter then opens the menu, F10, Alt or Escape
    // gives the focus back).
    QKeyEvent altPressed(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // sendEvent delivers the press and then the release synchronously to the window, in that
    // order.
    QCoreApplication::sendEvent(this, &altPressed);
    QKeyEvent altReleased(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &altReleased);
}
TRACE_BOUNDARY

void frmMain::PopupFocusedPlace() try {
    TRACE("PopupFocusedPlace");
    QWidget* focus = QApplication::focusWidget();
    if (focus == trvDatabase) {
        QTreeWidgetItem* node = trvDatabase->SelectedItem();
        // With no selected node there is nothing to open a menu for.
        if (!node) return;
        // Scrolling first keeps visualItemRect inside the viewport.
        trvDatabase->scrollToItem(node);
        // A point on the node's picture or text, inside the pane.
        const QRect row = trvDatabase->visualItemRect(node);
        const QRect pane = trvDatabase->viewport()->rect();
        // x is the row's left edge plus half its width, capped at 24 pixels, then clamped into the
        // pane: a row at left 40 and width 200 gives 64, while a row at left 160 in a 150-pixel
        // pane gives 184, clamped to 149.
        const QPoint at(std::clamp(row.left() + std::min(row.width() / 2, 24), 0, std::max(pane.width() - 1, 0)),
                        row.center().y());
        // Converted to twips and passed as button 2 to the same MouseDown handler that a mouse
        // press reaches.
        trvDatabase_MouseDown(2, 0, static_cast<float>(twips::FromPixels(at.x())),
                              static_cast<float>(twips::FromPixels(at.y())));
    } else if (txtValue && (focus == txtValue || focus == txtValue->viewport())) {
        // Where the text cursor is, inside the box.
        const QRect pane = txtValue->viewport()->rect();
        // The bottom-left corner of the text cursor, clamped into the visible box; in a
        // 300-pixel-wide pane a caret at x 320 gives 299.
        const QPoint caret = txtValue->cursorRect().bottomLeft();
        const QPoint at(std::clamp(caret.x(), 0, std::max(pane.width() - 1, 0)),
                        std::clamp(caret.y(), 0, std::max(pane.height() - 1, 0)));
        txtValue_MouseDown(2, 0, static_cast<float>(twips::FromPixels(at.x())),
                           static_cast<float>(twips::FromPixels(at.y())));
    }
}
TRACE_BOUNDARY

void frmMain::BuildToolbar() {
    // Counts from 1, matching the indices that tlbToolbar_ButtonClick and ToolbarButton use.
    int index = 0;
    for (const ButtonDef& b : Buttons()) {
        ++index;
        QAction* a = nullptr;
        // Separators are stored as well, so that entry i of toolbarButtons_ stays the button with
        // index i + 1.
        if (b.textId == 0) {
            a = tlbToolbar->addSeparator();
        } else {
            a = tlbToolbar->addAction(imlToolBarList->Icon(b.key), QString::fromLatin1(b.tooltip));
            a->setToolTip(QString::fromLatin1(b.tooltip));
            const std::string key = b.key;
            // The index and key are copied into the lambda, which hands them to
            // tlbToolbar_ButtonClick on each click.
            connect(a, &QAction::triggered, this, [this, index, key] { tlbToolbar_ButtonClick(index, key); });
        }
        if (*b.key) a->setObjectName(QString::fromLatin1(b.key));
        // toolbarButtons_ and toolbarKeys_ are parallel vectors, filled in the same order.
        toolbarButtons_.push_back(a);
        toolbarKeys_.push_back(b.key);
    }
}

QAction* frmMain::ToolbarButton(int index) const {
    // Indices run from 1; any index outside the range gives nullptr.
    if (index < 1 || index > static_cast<int>(toolbarButtons_.size())) return nullptr;
    return toolbarButtons_[static_cast<std::size_t>(index - 1)];
}

QAction* frmMain::ToolbarButton(const std::string& key) const {
    // A linear search that returns the first match; an empty key finds the unnamed separator.
    for (std::size_t i = 0; i < toolbarKeys_.size(); ++i)
        if (toolbarKeys_[i] == key) return toolbarButtons_[i];
    return nullptr;
}

// An unknown key gives nullptr, which Enable ignores.
void frmMain::EnableButton(const std::string& key, bool enabled) { Enable(ToolbarButton(key), enabled); }

void frmMain::Enable(QAction* action, bool enabled) {
    if (!action) return;
    action->setEnabled(enabled);
}

void frmMain::ShowFormLang() try {
    TRACE("ShowFormLang");
    for (const MenuDef& m : Menus()) {
        // Menus with a textId of 0, the hidden popups, keep their design title.
        if (m.textId) (this->*m.menu)->setTitle(qtplat::AnsiToQString(modLang::Texts(m.textId)));
        for (const ItemDef& it : m.items)
            if (it.action) (this->*it.action)->setText(qtplat::AnsiToQString(modLang::Texts(it.textId)));
    }
    int index = 0;
    for (const ButtonDef& b : Buttons()) {
        ++index;
        // Separators have no text to set.
        if (!b.textId) continue;
        const QString text = qtplat::AnsiToQString(modLang::Texts(b.textId));
        // Relies on BuildToolbar having stored one action for every entry of Buttons(); otherwise
        // ToolbarButton returns nullptr here.
        ToolbarButton(index)->setText(text);
        ToolbarButton(index)->setToolTip(text);
    }
}
TRACE_BOUNDARY
