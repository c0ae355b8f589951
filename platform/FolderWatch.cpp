// The choice between the two kinds of folder watch.
#include "platform/FolderWatch.h"

std::unique_ptr<TFolderWatch> TFolderWatch::Open(TEvents onEvents, std::string& reason,
                                                 TKind kind) {
    if (kind != TKind::Inotify) {
        std::unique_ptr<TFolderWatch> watch = OpenFanotifyWatch(onEvents, reason);
        if (watch || kind == TKind::Fanotify) {
            return watch;
        }
    }
    return OpenInotifyWatch(std::move(onEvents), reason);
}
