#include "platform/ui/AccessibleRows.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <mutex>
#include <vector>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The client area of a control with rows, as a list of the rows on screen.
// The bus holds the rows' interfaces by id; the list deletes them with itself.
class TAccessibleRowList : public QAccessibleWidget {
public:
    TAccessibleRowList(QWidget* client, TAccessibleRows& rows)
        : QAccessibleWidget(client, QAccessible::List), rows_(&rows) {
        rows.List_ = this;
    }
    ~TAccessibleRowList() override {
        if (rows_) {
            rows_->List_ = nullptr;
        }
        for (const QAccessible::Id id : rowIds_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    TAccessibleRowList(const TAccessibleRowList&) = delete;
    TAccessibleRowList& operator=(const TAccessibleRowList&) = delete;

    // The control goes before its client area does.
    void Detach() { rows_ = nullptr; }

    int RowCount() const { return rows_ ? rows_->AccessibleRowCount() : 0; }
    TAccessibleRows::TRow Row(int index) const { return rows_->AccessibleRow(index); }
    QRect OnScreen(const TRect& bounds) const {
        return {widget()->mapToGlobal(QPoint(bounds.Left, bounds.Top)),
                QSize(bounds.Width(), bounds.Height())};
    }

    int childCount() const override { return RowCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    TAccessibleRows* rows_;
    // Index i holds the interface of the i-th row on screen, made when first asked for.
    mutable std::vector<QAccessible::Id> rowIds_;
};

namespace {

// One row on screen; what it shows is asked for again at every question.
class TAccessibleRowItem : public QAccessibleInterface {
public:
    TAccessibleRowItem(TAccessibleRowList& list, int index) : list_(list), index_(index) {}

    int Index() const { return index_; }

    bool isValid() const override { return index_ < list_.RowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_.window(); }
    QAccessibleInterface* parent() const override { return &list_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid()) {
            return {};
        }
        const TAccessibleRows::TRow row = list_.Row(index_);
        switch (kind) {
        case QAccessible::Name:
            return FromUtf8(row.Name);
        case QAccessible::Description:
            return FromUtf8(row.Description);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return isValid() ? list_.OnScreen(list_.Row(index_).Bounds) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invalid = !isValid();
        return state;
    }

private:
    TAccessibleRowList& list_;
    const int index_;
};

// Gives the client area of every control that has rows its list.
QAccessibleInterface* RowListFactory(const QString&, QObject* object) {
    auto* client = qobject_cast<QWidget*>(object);
    auto* area = client ? qobject_cast<QAbstractScrollArea*>(client->parentWidget()) : nullptr;
    if (!area || area->viewport() != client) {
        return nullptr;
    }
    auto* rows = dynamic_cast<TAccessibleRows*>(area);
    return rows ? new TAccessibleRowList(client, *rows) : nullptr;
}

} // namespace

QAccessibleInterface* TAccessibleRowList::child(int index) const {
    if (index < 0 || index >= RowCount()) {
        return nullptr;
    }
    auto* self = const_cast<TAccessibleRowList*>(this);
    while (rowIds_.size() <= static_cast<std::size_t>(index)) {
        const int next = static_cast<int>(rowIds_.size());
        rowIds_.push_back(
            QAccessible::registerAccessibleInterface(new TAccessibleRowItem(*self, next)));
    }
    return QAccessible::accessibleInterface(rowIds_[static_cast<std::size_t>(index)]);
}

int TAccessibleRowList::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const TAccessibleRowItem*>(child);
    return item && item->parent() == this && item->isValid() ? item->Index() : -1;
}

QAccessibleInterface* TAccessibleRowList::childAt(int x, int y) const {
    for (int i = 0; i < RowCount(); ++i) {
        if (OnScreen(Row(i).Bounds).contains(x, y)) {
            return child(i);
        }
    }
    return nullptr;
}

TAccessibleRows::TAccessibleRows() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(RowListFactory); });
}

TAccessibleRows::~TAccessibleRows() {
    if (List_) {
        List_->Detach();
    }
}
