#include "platform/ui/AccessibleRows.h"

#include "platform/ui/Application.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QEvent>
#include <QTimer>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString& ExpandAction() {
    static const QString name = QStringLiteral("Expand");
    return name;
}

const QString& CollapseAction() {
    static const QString name = QStringLiteral("Collapse");
    return name;
}

// Row interfaces kept at most: enough for every row a reader visits lately,
// never one per row of a big tree.
constexpr std::size_t kKeptRows = 512;

} // namespace

// The client area of a control with rows, as a tree of all its rows. The bus
// holds the rows' interfaces by id; the tree deletes them with itself.
class TAccessibleRowList : public QAccessibleWidget {
public:
    TAccessibleRowList(QWidget* client, QAbstractScrollArea& area, TAccessibleRows& rows)
        : QAccessibleWidget(client, QAccessible::Tree), area_(area), rows_(&rows) {
        rows.List_ = this;
    }
    ~TAccessibleRowList() override {
        if (rows_) {
            rows_->List_ = nullptr;
        }
        for (const auto& [index, id] : rowIds_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    TAccessibleRowList(const TAccessibleRowList&) = delete;
    TAccessibleRowList& operator=(const TAccessibleRowList&) = delete;

    // The control goes before its client area does.
    void Detach() { rows_ = nullptr; }
    TAccessibleRows* Rows() const { return rows_; }
    bool ControlHasFocus() const { return area_.hasFocus(); }

    int RowCount() const { return rows_ ? rows_->AccessibleRowCount() : 0; }
    TAccessibleRows::TRow Row(int index) const { return rows_->AccessibleRow(index); }
    QRect OnScreen(const TRect& bounds) const {
        return {widget()->mapToGlobal(QPoint(bounds.Left, bounds.Top)),
                QSize(bounds.Width(), bounds.Height())};
    }

    // The current row is spoken as the focus.
    void SendFocus(QAccessibleInterface* row) const {
        QAccessibleEvent event(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }

    int childCount() const override { return RowCount(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override {
        const int current = rows_ ? rows_->AccessibleCurrentRow() : -1;
        return current >= 0 ? child(current) : nullptr;
    }

private:
    QAbstractScrollArea& area_;
    TAccessibleRows* rows_;
    // The interfaces made so far by row, the oldest first in kept_.
    mutable std::unordered_map<int, QAccessible::Id> rowIds_;
    mutable std::deque<int> kept_;
};

namespace {

// One row; what it shows is asked for again at every question, so the row
// of an index may show another directory after a change of the rows.
class TAccessibleRowItem : public QAccessibleInterface, public QAccessibleActionInterface {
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
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const TAccessibleRows::TRow row = list_.Row(index_);
        state.selectable = true;
        state.focusable = true;
        const bool current = list_.Rows()->AccessibleCurrentRow() == index_;
        state.selected = current;
        state.focused = current && list_.ControlHasFocus();
        state.offscreen = row.Bounds.IsEmpty();
        state.expandable = row.HasChildren;
        state.expanded = row.HasChildren && row.Expanded;
        state.collapsed = row.HasChildren && !row.Expanded;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // Only the action that applies: Expand on a closed row with children,
    // Collapse on an open one.
    QStringList actionNames() const override {
        if (!isValid()) {
            return {};
        }
        const TAccessibleRows::TRow row = list_.Row(index_);
        if (!row.HasChildren) {
            return {};
        }
        return {row.Expanded ? CollapseAction() : ExpandAction()};
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == ExpandAction()     ? QStringLiteral("Shows the subdirectories")
               : name == CollapseAction() ? QStringLiteral("Hides the subdirectories")
                                          : QString();
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name)) {
            return;
        }
        const bool expand = name == ExpandAction();
        CallGuarded(
            [&] {
                list_.Rows()->AccessibleSetExpanded(index_, expand);
                return true;
            },
            false);
        list_.SendFocus(this);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TAccessibleRowList& list_;
    const int index_;
};

// The row the bus asks about next after the control took the keyboard.
class TFocusFollower : public QObject {
public:
    TFocusFollower(QAbstractScrollArea& area, TAccessibleRows& rows)
        : QObject(&area), area_(area), rows_(rows) {
        area.installEventFilter(this);
    }

    // Qt tells the bus of the control's focus after the focus event; the
    // row's focus goes after it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            QTimer::singleShot(0, &area_, [this] { rows_.AccessibleCurrentRowMoved(); });
        }
        return false;
    }

private:
    QAbstractScrollArea& area_;
    TAccessibleRows& rows_;
};

// Gives the client area of every control that has rows its tree.
QAccessibleInterface* RowListFactory(const QString&, QObject* object) {
    auto* client = qobject_cast<QWidget*>(object);
    auto* area = client ? qobject_cast<QAbstractScrollArea*>(client->parentWidget()) : nullptr;
    if (!area || area->viewport() != client) {
        return nullptr;
    }
    auto* rows = dynamic_cast<TAccessibleRows*>(area);
    if (!rows) {
        return nullptr;
    }
    new TFocusFollower(*area, *rows);
    return new TAccessibleRowList(client, *area, *rows);
}

} // namespace

QAccessibleInterface* TAccessibleRowList::child(int index) const {
    if (index < 0 || index >= RowCount()) {
        return nullptr;
    }
    const auto found = rowIds_.find(index);
    if (found != rowIds_.end()) {
        return QAccessible::accessibleInterface(found->second);
    }
    if (kept_.size() >= kKeptRows) {
        QAccessible::deleteAccessibleInterface(rowIds_[kept_.front()]);
        rowIds_.erase(kept_.front());
        kept_.pop_front();
    }
    auto* self = const_cast<TAccessibleRowList*>(this);
    const QAccessible::Id id =
        QAccessible::registerAccessibleInterface(new TAccessibleRowItem(*self, index));
    rowIds_.emplace(index, id);
    kept_.push_back(index);
    return QAccessible::accessibleInterface(id);
}

int TAccessibleRowList::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const TAccessibleRowItem*>(child);
    return item && item->parent() == this && item->isValid() ? item->Index() : -1;
}

QAccessibleInterface* TAccessibleRowList::childAt(int x, int y) const {
    if (!rows_ || RowCount() == 0) {
        return nullptr;
    }
    const int top = rows_->AccessibleTopRow();
    const int shown = rows_->AccessibleShownRowCount();
    for (int i = top; i < top + shown; ++i) {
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

TAccessibleRowList* TAccessibleRows::List() {
    if (!List_) {
        if (auto* area = dynamic_cast<QAbstractScrollArea*>(this)) {
            QAccessible::queryAccessibleInterface(area->viewport());
        }
    }
    return List_;
}

void TAccessibleRows::AccessibleCurrentRowMoved() {
    if (!QAccessible::isActive()) {
        return;
    }
    TAccessibleRowList* list = List();
    const int current = AccessibleCurrentRow();
    if (!list || current < 0 || !list->ControlHasFocus()) {
        return;
    }
    if (QAccessibleInterface* row = list->child(current)) {
        list->SendFocus(row);
    }
}

void TAccessibleRows::AccessibleRowsExpandedOrCollapsed() {
    auto* area = dynamic_cast<QAbstractScrollArea*>(this);
    if (!QAccessible::isActive() || StateChangePending_ || !area) {
        return;
    }
    StateChangePending_ = true;
    // The focus again makes a reader speak the row with its new state.
    QTimer::singleShot(0, area, [this] {
        StateChangePending_ = false;
        AccessibleCurrentRowMoved();
    });
}
