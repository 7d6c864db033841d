// The entry labels of the record and folder dialogs stand level with the
// text of their boxes, as in the other dialogs: a label's text is centred on
// its box's text (a several-line box's first line).
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <functional>
#include <memory>

#include "RecordDialogsTestSupport.h"
#include "app/dialogs/frmAddRecord.h"
#include "app/dialogs/frmEditFolder.h"
#include "app/dialogs/frmEditRecord.h"

namespace {

using recordtest::RecordDialogTest;

// The vertical centre of a label's text, in the coordinates of `dialog`.
int LabelTextCentre(const QWidget& dialog, const QLabel& label) {
    const QRect box = label.contentsRect();
    const int textHeight = label.fontMetrics().height();
    int top = box.top() + (box.height() - textHeight) / 2;
    if (label.alignment() & Qt::AlignTop) top = box.top();
    return label.mapTo(&dialog, QPoint(0, top + textHeight / 2)).y();
}

// The vertical centre of a box's text: a one-line box centres it, a
// several-line box starts with its first line at the top.
int BoxTextCentre(const QWidget& dialog, const QWidget& box) {
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(&box)) {
        const QRect line = text->cursorRect(QTextCursor(text->document()->firstBlock()));
        return text->viewport()->mapTo(&dialog, line.center()).y();
    }
    return box.mapTo(&dialog, box.rect().center()).y();
}

class EntryLabels : public RecordDialogTest {};

TEST_F(EntryLabels, StandLevelWithTheTextOfTheirBoxes) {
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<VbDialog>()> make;
        std::vector<std::pair<const char*, const char*>> pairs;
    };
    const Case cases[] = {
        {"add record",
         [&] {
             auto d = std::make_unique<frmAddRecord>(tree);
             d->rParent = "1";
             return d;
         },
         {{"lblTitleCap", "txtTitle"},
          {"lblLoginCap", "txtLogin"},
          {"lblPaswCap", "txtPasw"},
          {"lblDescCap", "txtDesc"}}},
        {"edit record",
         [&] {
             auto d = std::make_unique<frmEditRecord>(tree);
             d->RecordID = "2key";
             return d;
         },
         {{"lblTitleCap", "txtTitle"},
          {"lblLoginCap", "txtLogin"},
          {"lblPaswCap", "txtPasw"},
          {"lblDescCap", "txtDesc"},
          {"lblIconCap", "imcIcons"},
          {"lblColor", "picColor"}}},
        {"edit folder",
         [&] {
             auto d = std::make_unique<frmEditFolder>(tree);
             d->RecordID = "3key";
             return d;
         },
         {{"lblTitleCap", "txtTitle"}, {"lblIconCap", "imcIcons"}, {"lblColor", "picColor"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::unique_ptr<VbDialog> dialog = c.make();
        RunModal(*dialog, [&] {
            for (const auto& [labelName, boxName] : c.pairs) {
                const auto* label = dialog->findChild<QLabel*>(labelName);
                const auto* box = dialog->findChild<QWidget*>(boxName);
                ASSERT_TRUE(label && box) << labelName;
                EXPECT_NEAR(LabelTextCentre(*dialog, *label), BoxTextCentre(*dialog, *box), 1) << labelName;
            }
            dialog->findChild<QPushButton*>("cmdCancel")->click();
        });
    }
}

}  // namespace
