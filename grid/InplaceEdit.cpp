#include "grid/InplaceEdit.h"

#include "grid/CustGrid.h"

TInplaceEdit::TInplaceEdit(TCustGrid* grid) : QLineEdit(grid->viewport()), Grid(grid) {
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);
    setTextMargins(2, 2, 2, 0);
    QWidget::hide();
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

// 0 means no limit; -1 means the text may not be changed at all.
void TInplaceEdit::SetMaxLength(int limit) {
    setReadOnly(limit == -1);
    setMaxLength(limit > 0 ? limit : 32767);
}

void TInplaceEdit::Deselect() {
    setCursorPosition(cursorPosition());
}

void TInplaceEdit::Hide() {
    if (!isVisible()) {
        return;
    }
    const bool hadFocus = hasFocus();
    QWidget::hide();
    if (hadFocus && Grid != nullptr) {
        Grid->setFocus(Qt::OtherFocusReason);
    }
}

void TInplaceEdit::Place(const TRect& rect, bool) {
    if (rect.IsEmpty()) {
        Hide();
        return;
    }
    setGeometry(ToQRect(rect));
    show();
    raise();
    if (Grid != nullptr && Grid->hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}
