#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Tells when the system's mount table changes: a file system mounted or
// unmounted anywhere this process can see. /proc/self/mountinfo reports each
// change as an exceptional condition to poll, so the watch costs one
// descriptor and nothing while nothing changes. `changed` runs on the event
// loop; without the table (no /proc) it never runs.
class TMountTableWatch : public QObject {
public:
    explicit TMountTableWatch(std::function<void()> changed, QObject* parent = nullptr);
    ~TMountTableWatch() override;
    TMountTableWatch(const TMountTableWatch&) = delete;
    TMountTableWatch& operator=(const TMountTableWatch&) = delete;

private:
    void Changed();

    std::function<void()> changed_;
    int table_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
