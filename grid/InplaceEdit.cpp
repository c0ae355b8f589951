/*
 * Edits the current cell in a line edit laid over the grid and decides, key by key, whether the
 * grid or the line edit acts on it. keyPressEvent runs HandleKeyDown, then HandleKeyPress, and
 * passes the event on if neither cleared its argument. The user's edits go back through the grid's
 * UpdateText, and the grid's CanEditModify sets the read-only state just before an event that
 * could change the text. Event handlers test Grid for null; the two Handle methods do not, so
 * their caller must.
 */
#include "grid/InplaceEdit.h"

#include "grid/CustGrid.h"
#include "platform/ui/Application.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Backspace (8), Ctrl+V (22) and Ctrl+X (24) change the text just as printable characters do;
// Ctrl+C (3) does not, so it is not held back.
bool ModifiesText(char32_t key) {
    return key == 8 || key == 22 || key == 24 || key >= 32;
}

} // namespace

TInplaceEdit::TInplaceEdit(TCustGrid* grid) : QLineEdit(grid->viewport()), Grid(grid) {
    setFrame(false);
    // Not a tab stop: the grid takes the focus, the editor follows it.
    setFocusPolicy(Qt::ClickFocus);
    // The text area: two pixels in from the left, top and right.
    setTextMargins(2, 2, 2, 0);
    QWidget::hide();
    // Only the user's edits: setting the text from the grid stores nothing.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (Grid != nullptr) {
            CallGuarded([&] { Grid->UpdateText(); });
        }
    });
}

std::string TInplaceEdit::Text() const {
    return text().toStdString();
}

void TInplaceEdit::SetText(const std::string& text) {
    setText(QString::fromStdString(text));
}

void TInplaceEdit::SetEditMask(const std::string& mask) {
    setInputMask(QString::fromStdString(mask));
}

void TInplaceEdit::SetMaxLength(int limit) {
    // Qt would take 0 as room for no characters, so 0 and below become 32767, QLineEdit's own
    // default.
    setMaxLength(limit > 0 ? limit : 32767);
}

void TInplaceEdit::InvalidateEditor() {
    update();
    if (Grid != nullptr) {
        const QRect area = geometry();
        // QRect's right() and bottom() name the last pixel inside: left 10 and width 50 give 59,
        // so 60 is passed as the end.
        Grid->InvalidateRect({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    }
}

void TInplaceEdit::Hide() {
    if (isHidden()) {
        return;
    }
    InvalidateEditor();
    // The focus goes to the grid first, so that it never passes to another control.
    if (hasFocus() && Grid != nullptr) {
        Grid->setFocus(Qt::OtherFocusReason);
    }
    QWidget::hide();
}

void TInplaceEdit::Place(const TRect& rect, bool redraw) {
    if (rect.IsEmpty()) {
        Hide();
        return;
    }
    // Read before show(), after which isHidden() is false.
    redraw = redraw || isHidden();
    // Repaints the grid at the old place; once setGeometry has run, that rectangle is lost.
    InvalidateEditor();
    setGeometry(ToQRect(rect));
    raise();
    show();
    if (redraw) {
        InvalidateEditor();
    }
    if (Grid != nullptr && Grid->hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

TInplaceEdit::TSelection TInplaceEdit::SelectionOrCaret() const {
    if (hasSelectedText()) {
        return {selectionStart(), selectionEnd()};
    }
    return {cursorPosition(), cursorPosition()};
}

bool TInplaceEdit::CaretAtLeft() const {
    const TSelection s = SelectionOrCaret();
    return s.Start == 0 && (s.End == 0 || s.End == text().size());
}

bool TInplaceEdit::CaretAtRight() const {
    const TSelection s = SelectionOrCaret();
    // In "abcd", 4..4 and 0..4 count as the right end; 2..4 does not, so the key stays with the
    // editor.
    return (s.Start == 0 || s.Start == s.End) && s.End == text().size();
}

void TInplaceEdit::SendToGrid(std::uint16_t& key, TShiftState shift) {
    Grid->HandleKeyDown(key, shift);
    // Cleared whatever the grid made of the key, so that HandleKeyDown does not also fire the
    // grid's event for it.
    key = 0;
}

void TInplaceEdit::FireGridKeyDown(std::uint16_t& key, TShiftState shift) {
    if (Grid->OnKeyDown) {
        Grid->OnKeyDown(key, shift);
    }
}

void TInplaceEdit::HandleKeyDown(std::uint16_t& key, TShiftState shift) {
    const bool alwaysShown = (Grid->GridOptions() & goAlwaysShowEditor) != 0;
    const TShiftState modifiers = shift & (ssShift | ssAlt | ssCtrl);
    switch (key) {
    case vk::Up:
    case vk::Down:
    case vk::Prior:
    case vk::Next:
    case vk::Escape:
        SendToGrid(key, shift);
        break;
    case vk::Tab:
        if (!(shift & ssAlt)) {
            SendToGrid(key, shift);
        }
        break;
    case vk::Insert:
        // Plain Insert is the grid's. Shift+Insert pastes, so it is dropped when the text may not
        // change; Ctrl+Insert, which copies, passes.
        if (modifiers == 0) {
            SendToGrid(key, shift);
        } else if (modifiers == ssShift && !Grid->CanEditModify()) {
            key = 0;
        }
        break;
    case vk::Left:
    case vk::Home:
        // Without goAlwaysShowEditor these keys just move the caret. With it they leave the cell
        // once the caret can go no farther, or at once with Ctrl.
        if (alwaysShown && ((shift & ssCtrl) || CaretAtLeft())) {
            SendToGrid(key, shift);
        }
        break;
    case vk::Right:
    case vk::End:
        if (alwaysShown && ((shift & ssCtrl) || CaretAtRight())) {
            SendToGrid(key, shift);
        }
        break;
    case vk::F2:
        // The handler sees F2 first and may clear or replace it. Returning below keeps it from
        // being fired a second time.
        FireGridKeyDown(key, shift);
        if (key == vk::F2) {
            Deselect();
            key = 0;
        }
        return;
    case vk::Delete:
        if (!Grid->CanEditModify()) {
            key = 0;
        }
        break;
    default:
        break;
    }
    if (key != 0) {
        FireGridKeyDown(key, shift);
    }
}

void TInplaceEdit::HandleKeyPress(char32_t& key) {
    // The grid goes first; a key that is 0 after this fails each test below.
    Grid->HandleKeyPress(key);
    if (key >= 32 && !Grid->CanEditAcceptKey(key)) {
        key = 0;
        Beep();
    }
    if (ModifiesText(key) && !Grid->CanEditModify()) {
        key = 0;
    }
    switch (key) {
    case 13:
        // Enter toggles between the whole text selected and nothing selected; the line edit never
        // sees it, so returnPressed is not emitted.
        if (hasSelectedText() && selectionStart() == 0 && selectionEnd() == text().size()) {
            Deselect();
        } else {
            SelectAll();
        }
        key = 0;
        break;
    case 9:
    case 27:
        key = 0;
        break;
    default:
        break;
    }
}

void TInplaceEdit::FollowCanEditModify() {
    if (Grid != nullptr) {
        setReadOnly(!Grid->CanEditModify());
    }
}

bool TInplaceEdit::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Tab is the grid's when it moves between cells; otherwise it moves
        // the focus to the next control, as for any edit.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && Grid != nullptr &&
            (Grid->GridOptions() & goTabs)) {
            // Called directly, because QWidget's event() would try Tab as a focus change before
            // any key handler ran.
            keyPressEvent(key);
            return true;
        }
        break;
    }
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Text can also change without a key press: by an input method, a drop, the context menu
        // or a middle-button paste.
        FollowCanEditModify();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

// One key event is both the key going down and the character it types; the
// line edit sees it only when neither was taken away.
void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
    if (Grid == nullptr) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A hook that fails keeps the key from the line edit.
    bool passOn = false;
    CallGuarded([&] {
        std::uint16_t key = VirtualKeyOf(*event);
        bool keyKept = true;
        if (key != 0) {
            HandleKeyDown(key, ShiftStateOf(*event));
            keyKept = key != 0;
        }
        // The character is offered even when the key was taken; keyKept stays false in that case.
        char32_t character = CharacterOf(*event);
        if (character != 0) {
            HandleKeyPress(character);
            keyKept = keyKept && character != 0;
        }
        passOn = keyKept;
    });
    if (passOn && Grid != nullptr) {
        FollowCanEditModify();
        QLineEdit::keyPressEvent(event);
    }
    // An ignored key event would travel on to the parent widget, and the grid could handle the
    // same key twice.
    event->accept();
}

void TInplaceEdit::keyReleaseEvent(QKeyEvent* event) {
    if (Grid != nullptr) {
        CallGuarded([&] {
            std::uint16_t key = VirtualKeyOf(*event);
            if (key != 0) {
                Grid->HandleKeyUp(key, ShiftStateOf(*event));
            }
        });
    }
    QLineEdit::keyReleaseEvent(event);
}

// A press soon after a press on the grid completes a double click on the
// cell: the first press showed the editor, the second lands on it.
void TInplaceEdit::mousePressEvent(QMouseEvent* event) {
    // Decided before ClickTime is cleared, so one grid press completes at most one double click.
    // With a limit of 400, a grid press at 1000 pairs with one at 1300, not 1400.
    const bool completesDoubleClick =
        event->button() == Qt::LeftButton && ClickTime != 0 &&
        QDateTime::currentMSecsSinceEpoch() - ClickTime < DoubleClickTime();
    if (event->button() == Qt::LeftButton) {
        ClickTime = 0;
    }
    if (completesDoubleClick) {
        mouseDoubleClickEvent(event);
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (Grid != nullptr) {
        CallGuarded([&] { Grid->HandleDoubleClick(); });
    }
    QLineEdit::mouseDoubleClickEvent(event);
}
