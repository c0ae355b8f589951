#include "tree/NodeExtras.h"

#include <mutex>
#include <unordered_map>

namespace {

struct TExtras {
    std::string Text;
    void* UserData = nullptr;
    std::array<std::int64_t, 2> OwnSize{};
};

struct TStore {
    std::mutex Mutex;
    // Entries are never moved, so a text's view stays valid while others change.
    std::unordered_map<const TOutlineNode*, TExtras> Entries;
};

// Never destroyed: nodes of a tree that outlives main may still go after it.
TStore& Store() {
    static TStore* store = new TStore;
    return *store;
}

// Runs `read` on the node's entry, or on none, with the lock held.
template <typename TRead> auto Read(const TOutlineNode* node, TRead read) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    const auto found = store.Entries.find(node);
    return read(found == store.Entries.end() ? nullptr : &found->second);
}

// Runs `write` on the node's entry, made when it has none, with the lock held.
template <typename TWrite> void Write(const TOutlineNode* node, TWrite write) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    write(store.Entries[node]);
}

} // namespace

namespace NodeExtras {

std::string_view Text(const TOutlineNode* node) {
    return Read(node, [](const TExtras* extras) {
        return extras ? std::string_view(extras->Text) : std::string_view();
    });
}

void SetText(const TOutlineNode* node, std::string_view text) {
    Write(node, [text](TExtras& extras) { extras.Text = text; });
}

void* UserData(const TOutlineNode* node) {
    return Read(node, [](const TExtras* extras) { return extras ? extras->UserData : nullptr; });
}

void SetUserData(const TOutlineNode* node, void* data) {
    Write(node, [data](TExtras& extras) { extras.UserData = data; });
}

std::int64_t OwnSize(const TOutlineNode* node, int mode) {
    return Read(node, [mode](const TExtras* extras) {
        return extras ? extras->OwnSize[mode] : std::int64_t{0};
    });
}

void SetOwnSize(const TOutlineNode* node, int mode, std::int64_t size) {
    Write(node, [mode, size](TExtras& extras) { extras.OwnSize[mode] = size; });
}

void Forget(const TOutlineNode* node) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    store.Entries.erase(node);
}

} // namespace NodeExtras
