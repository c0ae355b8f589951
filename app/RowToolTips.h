#pragma once

#include <QObject>

class TDiskspanMain;

// Shows the tooltip of the outline's row under the mouse; watches the
// outline's viewport, which gets the tooltip events.
class TRowToolTips : public QObject {
public:
    explicit TRowToolTips(TDiskspanMain& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDiskspanMain& window_;
};
