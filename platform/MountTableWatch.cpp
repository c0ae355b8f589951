#include "platform/MountTableWatch.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

TMountTableWatch::TMountTableWatch(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)),
      table_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {
    if (table_ < 0) {
        return;
    }
    // An exception notifier polls for POLLPRI; the poll that reports a
    // change also takes note of it, so each change is reported once.
    notifier_ = new QSocketNotifier(table_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TMountTableWatch::Changed);
}

TMountTableWatch::~TMountTableWatch() {
    delete notifier_;
    if (table_ >= 0) {
        ::close(table_);
    }
}

void TMountTableWatch::Changed() {
    changed_();
}
