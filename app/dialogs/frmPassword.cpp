/*
 * A modal dialog that asks one user's password and reports the answer through shared modMain
 * state. Ask sets the user name label before showing, and Form_Load resets FrmPaswResult to 3 and
 * forgets any earlier hash. cmdOk_Click, also reached with Return, checks the user's file and the
 * typed hash; only on a match does it set result 1, store the hash and set passwordRight_ before
 * unloading. Form_Unload turns every other close into a cancel and clears the box, so
 * passwordRight_ decides what outlasts the close.
 */
#include "app/dialogs/frmPassword.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/modLang.h"
#include "app/core/modMain.h"
#include "app/core/modMainUsers.h"
#include "app/dialogs/VbKeys.h"
#include "app/dialogs/modMasterPasw.h"
#include "app/trace/Trace.h"
#include "platform/qt/AnsiText.h"
#include "platform/qt/Desktop.h"

namespace {

// Compared with the name label's text to decide whether the demo hint shows.
constexpr const char* kDemoUser = "SampleUser";
// Told when the user's file is no file or too short for any password to open.
constexpr const char* kNoUserFile =
    "The file of this user is damaged or is not a file, so no password can open it. The file has not been changed.";

}  // namespace

frmPassword::frmPassword() : VbDialog("frmPassword", Owner::None) {
    setWindowTitle(QStringLiteral("Enter password"));
    lblEnterPas = Control<QLabel>("lblEnterPas");
    lblEnterPas->setText(QStringLiteral("Please, enter password for user"));
    lblUserName = Control<QLabel>("lblUserName");
    lblUserName->setText(QStringLiteral("-----"));
    QFont bold = lblUserName->font();
    bold.setBold(true);
    lblUserName->setFont(bold);
    lblPaswCap = Control<QLabel>("lblPaswCap");
    lblPaswCap->setText(QStringLiteral("Password:"));
    txtPassword = Control<QLineEdit>("txtPassword");
    MaskWithStars(txtPassword);
    lblPaswCap->setBuddy(txtPassword);
    lblCaution = Control<QLabel>("lblCaution");
    lblCaution->setText(QStringLiteral("Remeber that password is case-sensitive, so check the Caps Lock state"));
    lblCaution->setWordWrap(true);
    lblSamplePassword = Control<QLabel>("lblSamplePassword");
    lblSamplePassword->setText(QStringLiteral("(For demo user SampleUser password is \"58203716\")"));
    lblSamplePassword->setWordWrap(true);
    cmdOk = Control<QPushButton>("cmdOk");
    cmdOk->setText(QStringLiteral("Ok"));
    cmdCancel = Control<QPushButton>("cmdCancel");
    cmdCancel->setText(QStringLiteral("Cancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblEnterPas, 0, 0, 1, 2);
    grid->addWidget(lblUserName, 1, 0, 1, 2);
    grid->addWidget(lblPaswCap, 2, 0);
    grid->addWidget(txtPassword, 2, 1);
    grid->addWidget(lblCaution, 3, 0, 1, 2);
    grid->addWidget(lblSamplePassword, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 5, 0, 1, 2);
    txtPassword->setMinimumWidth(220);

    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    OnKeyDown(txtPassword, [this](int& KeyCode, int Shift) { txtPassword_KeyDown(KeyCode, Shift); });
    txtPassword->setFocus();
}

void frmPassword::Ask(const std::string& userName) {
    frmPassword dialog;
    // The name must be set before ShowModal, so that ShowDemoHint in Form_Load sees it.
    dialog.lblUserName->setText(qtplat::AnsiToQString(userName));
    dialog.ShowModal();
}

void frmPassword::Form_Load() {
    TRACE("Form_Load");
    TraceLoaded();
    modMain::FrmPaswShown = true;
    // Whatever an earlier showing left is no answer of this one.
    modMain::FrmPaswResult = 3;
    modMain::ForgetEnteredPasw();
    // Reset for each showing, so that only this showing's Ok can keep the hash.
    passwordRight_ = false;
    ShowFormLang();
    // Decided once before the dialog shows, so it opens at its right size;
    // the activation checks again.
    ShowDemoHint();
}

void frmPassword::ShowFormLang() {
    TRACE("ShowFormLang");
    SetTitle(108);
    SetCaption(lblEnterPas, 88);
    SetCaption(lblPaswCap, 15);
    SetCaption(lblCaution, 64);
    SetCaption(lblSamplePassword, 149);
    SetCaption(cmdOk, 25);
    SetCaption(cmdCancel, 24);
}

void frmPassword::Form_Activate() {
    TRACE("Form_Activate");
    ShowDemoHint();
    ApplyAlwaysOnTop();
}

void frmPassword::ShowDemoHint() {
    TRACE("ShowDemoHint");
    const bool demo = lblUserName->text() == QLatin1String(kDemoUser);
    // isVisibleTo(this) gives the intended state even before the dialog itself is shown, when
    // isVisible would be false. The early return avoids a needless refit.
    if (lblSamplePassword->isVisibleTo(this) == demo) return;
    lblSamplePassword->setVisible(demo);
    // The hint's row closes up when it is hidden.
    FitToContents();
}

void frmPassword::txtPassword_KeyDown(int& KeyCode, int Shift) {
    TRACE("txtPassword_KeyDown", TV(KeyCode), TV(Shift));
    // Return in the password box acts as Ok.
    if (KeyCode == vbkeys::vbKeyReturn) cmdOk_Click();
}

void frmPassword::cmdOk_Click() try {
    TRACE("cmdOk_Click");
    // Any answer but a right password leaves the dialog open with 2.
    modMain::FrmPaswResult = 2;
    const std::optional<std::string> user = qtplat::QStringToAnsi(lblUserName->text());
    std::string UsPath;
    TRACE_LOCAL_PATH(UsPath);
    // A name that does not convert to the code page, or fails IsSafeUserName, leaves UsPath empty
    // and gets the same message as a missing file.
    if (user && modMain::IsSafeUserName(*user)) UsPath = modMain::UserFilePath(*user);
    if (UsPath.empty() || !modMain::FileExist(UsPath)) {
        qtplat::MsgBox(modLang::Texts(131), qtplat::vbCritical);
        return;
    }
    const std::optional<trace::Secret> typed = EnteredSecret(txtPassword->text(), "password");
    // With no value the click ends quietly, with result 2 still set.
    if (!typed) return;
    // A file no password opens is told as such, not as a wrong password.
    if (!modMain::CanBeUserFile(UsPath)) {
        qtplat::MsgBox(kNoUserFile, qtplat::vbCritical);
        return;
    }
    trace::Secret hash = modMain::PaswHash(*typed);
    TRACE_LOCAL(hash);
    // Any result other than 1 counts as a wrong password.
    if (modMain::CheckEnteredPasw(UsPath, hash) != 1) {
        qtplat::MsgBox(modLang::Texts(9), qtplat::vbCritical);
        return;
    }
    modMain::FrmPaswResult = 1;
    modMain::FrmPaswEnetered = std::move(hash);
    // Set before Unload, so that Form_Unload leaves result 1 and the hash in place.
    passwordRight_ = true;
    Unload();
}
TRACE_BOUNDARY

void frmPassword::cmdCancel_Click() try {
    TRACE("cmdCancel_Click");
    modMain::FrmPaswResult = 3;
    modMain::ForgetEnteredPasw();
    Unload();
}
TRACE_BOUNDARY

void frmPassword::Form_Unload(int& Cancel) {
    TRACE("Form_Unload", TV(Cancel));
    // Only a right password hands a hash back; every other close is a
    // cancel, whoever closes the dialog.
    if (!passwordRight_) {
        modMain::FrmPaswResult = 3;
        modMain::ForgetEnteredPasw();
    }
    // The typed text is cleared on every close, whichever way the dialog closes.
    txtPassword->clear();
    modMain::FrmPaswShown = false;
    TraceUnloaded();
}
