// The tooltip of the row under the mouse: what its short texts leave out.

#include "app/RowToolTips.h"

#include "app/MainWindow.h"
#include "app/RowToolTip.h"

#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>

namespace {

// Plain text, whatever the name holds, one line each.
QString ToolTipHtml(const std::string& text) {
    QStringList lines;
    for (const QString& line : QString::fromStdString(text).split('\n'))
        lines << QStringLiteral("<nobr>") + line.toHtmlEscaped() + QStringLiteral("</nobr>");
    return QStringLiteral("<qt>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</qt>");
}

} // namespace

TRowToolTips::TRowToolTips(TDiskspanMain& window) : QObject(&window), window_(window) {}

bool TRowToolTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::string text = window_.RowToolTipAt(help->pos().x(), help->pos().y());
    if (text.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), ToolTipHtml(text), window_.Rootline1->viewport());
    return true;
}

std::string TDiskspanMain::RowToolTipAt(int x, int y) {
    if (ReadInProgress || Shown.Kind == TShownRead::None || !Rootline1->RootNode()->HasChildren())
        return {};
    const std::int32_t row = Rootline1->MouseCoord(x, y).Y;
    if (row < 0 || row >= Rootline1->RowCount())
        return {};
    const TOutlineNode& node = *Rootline1->RootNode()->VisibleNode(row + 1);
    return RowToolTipText(Rootline1->Tree(), node, LinuxPathOf(node), Rootline1->SizeMode());
}
