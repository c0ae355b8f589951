// The grid's side of the in-place editor: when it is shown, what it is
// loaded with, and where its text goes back to.
#include "grid/CustGrid.h"
#include "grid/InplaceEdit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <exception>

void TCustGrid::SetEditorMode(bool value) {
    // Leaving through HideEditor stores the cell's text. Entering drops the selection that
    // LoadEditor made, so typing does not replace the whole text.
    if (value) {
        ShowEditor();
        if (InplaceEdit != nullptr) {
            InplaceEdit->Deselect();
        }
    } else {
        HideEditor();
    }
}

// The flag goes first because UpdateEdit asks CanEditShow, which refuses while EditorMode_ is
// false.
void TCustGrid::ShowEditor() {
    EditorMode_ = true;
    UpdateEdit();
}

void TCustGrid::HideEditor() {
    EditorMode_ = false;
    HideEdit();
}

// The character arrives after the editor is shown.
void TCustGrid::ShowEditorChar(char32_t character) {
    ShowEditor();
    if (InplaceEdit != nullptr) {
        const QString text = QString::fromUcs4(&character, 1);
        QCoreApplication::postEvent(InplaceEdit,
                                    new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, text));
    }
}

void TCustGrid::UpdateEdit() {
    if (!CanEditShow()) {
        return;
    }
    if (InplaceEdit == nullptr) {
        InplaceEdit = CreateEditor();
        InplaceEdit->Grid = this;
        InplaceEdit->setParent(viewport());
        InplaceEdit->setFont(Font());
        LoadEditor();
    } else if (InplaceCol_ != Col() || InplaceRow_ != Row()) {
        // HideEdit must run before LoadEditor: it stores the text under the old InplaceCol_ and
        // InplaceRow_, which LoadEditor overwrites.
        HideEdit();
        LoadEditor();
    }
    // Storing and loading call out to SetEditText and GetEditText, so the conditions are tested
    // again before the editor is placed.
    if (CanEditShow()) {
        InplaceEdit->MoveTo(CellRect(Col(), Row()));
    }
}

void TCustGrid::LoadEditor() {
    InplaceCol_ = Col();
    InplaceRow_ = Row();
    // Emptied first, so that the new mask does not meet the text of the previous cell.
    InplaceEdit->SetText("");
    InplaceEdit->SetEditMask(GetEditMask(Col(), Row()));
    InplaceEdit->SetText(GetEditText(Col(), Row()));
    const int limit = GetEditLimit();
    InplaceEdit->SetMaxLength(limit);
    // A limit of -1 makes the cell read-only for CanEditModify; the default limit of 0 leaves it
    // editable.
    CanEditModifyFlag = limit != -1;
    InplaceEdit->SelectAll();
}

// The editor leaves its cell even when storing its text fails.
void TCustGrid::HideEdit() {
    if (InplaceEdit == nullptr) {
        return;
    }
    std::exception_ptr failure;
    try {
        UpdateText();
    } catch (...) {
        failure = std::current_exception();
    }
    // With no cell recorded, a second HideEdit stores nothing, and the next UpdateEdit sees a
    // different cell and loads afresh.
    InplaceCol_ = InplaceRow_ = -1;
    InplaceEdit->Hide();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TCustGrid::UpdateText() {
    if (InplaceCol_ != -1 && InplaceRow_ != -1) {
        SetEditText(InplaceCol_, InplaceRow_, InplaceEdit->Text());
    }
}

bool TCustGrid::CanEditShow() {
    // Unless goAlwaysShowEditor is set, the grid must also be the active control. Row selection
    // rules the editor out altogether.
    return (Options_ & goEditing) && !(Options_ & goRowSelect) && EditorMode_ &&
           HandleAllocated() && ((Options_ & goAlwaysShowEditor) || IsActiveControl());
}

bool TCustGrid::CanEditAcceptKey(char32_t) {
    return true;
}
bool TCustGrid::CanEditModify() {
    return CanEditModifyFlag;
}
std::string TCustGrid::GetEditText(std::int32_t, std::int32_t) {
    return {};
}
void TCustGrid::SetEditText(std::int32_t, std::int32_t, const std::string&) {}
std::string TCustGrid::GetEditMask(std::int32_t, std::int32_t) {
    return {};
}
int TCustGrid::GetEditLimit() {
    return 0;
}
TInplaceEdit* TCustGrid::CreateEditor() {
    return new TInplaceEdit(this);
}
