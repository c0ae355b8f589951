#pragma once

#include <QObject>

class TDiskspanMain;

// Shows the tooltip of the outline's row under the mouse; watches the
// outline's viewport, which gets the tooltip events. Ctrl+F1, the key with
// which desktops show the tooltip of what has the keyboard, shows the current
// row's under it, for the keyboard and screen readers.
class TRowToolTips : public QObject {
public:
    explicit TRowToolTips(TDiskspanMain& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrentRowTip();

    TDiskspanMain& window_;
};
