// The tooltip of the row under the mouse: what its short texts leave out.

#include "window/RowToolTips.h"

#include "window/Comparison.h"
#include "window/MainWindow.h"
#include "window/RowToolTip.h"

#include <QHelpEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QStringList>
#include <QToolTip>

namespace {

// Plain text, whatever the name holds, one line each.
QString ToolTipHtml(const std::string& text) {
    QStringList lines;
    // Escaped, a name such as "a<b" shows as it is instead of being read as markup, and nobr keeps
    // Qt from wrapping a long path.
    for (const QString& line : QString::fromStdString(text).split('\n'))
        lines << QStringLiteral("<nobr>") + line.toHtmlEscaped() + QStringLiteral("</nobr>");
    return QStringLiteral("<qt>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</qt>");
}

} // namespace

TRowToolTips::TRowToolTips(TDiskspanMain& window) : QObject(&window), window_(window) {
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1), window.Rootline1);
    key->setObjectName(QStringLiteral("RowToolTipKey"));
    // The key works only while the outline or a child of it has the focus.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, [this] { ShowCurrentRowTip(); });
}

void TRowToolTips::ShowCurrentRowTip() {
    QWidget* client = window_.Rootline1->viewport();
    // The top left corner of the current row's cell goes through the same lookup as a mouse
    // position, so key and mouse give the same text; an empty cell gives none.
    const TRect cell = window_.Rootline1->CellRect(0, window_.Rootline1->Row());
    const std::string text =
        cell.IsEmpty() ? std::string() : window_.RowToolTipAt(cell.Left, cell.Top);
    if (!text.empty())
        QToolTip::showText(client->mapToGlobal(QPoint(cell.Left, cell.Bottom)), ToolTipHtml(text),
                           client);
}

bool TRowToolTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::string text = window_.RowToolTipAt(help->pos().x(), help->pos().y());
    // Over no row, a tip still showing from an earlier row is taken down.
    if (text.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), ToolTipHtml(text), window_.Rootline1->viewport());
    // The event ends here even without a text, so the viewport does not handle it too.
    return true;
}

std::string TDiskspanMain::RowToolTipAt(int x, int y) {
    if (ReadInProgress || Shown.Kind == TShownRead::None || !Rootline1->RootNode()->HasChildren())
        return {};
    const std::int32_t row = Rootline1->MouseCoord(x, y).Y;
    if (row < 0 || row >= Rootline1->RowCount())
        return {};
    // Rows count from 0 but the lookup is one ahead: row 0 takes VisibleNode(1), and the last of
    // 10 rows, row 9, takes VisibleNode(10).
    const TOutlineNode& node = *Rootline1->RootNode()->VisibleNode(row + 1);
    std::string text =
        RowToolTipText(Rootline1->Tree(), node, LinuxPathOf(node), Rootline1->SizeMode());
    if (Compare)
        text += "\n" + ChangeToolTipText(*Compare, node, Rootline1->SizeMode());
    return text;
}
