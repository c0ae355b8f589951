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

} // namespace

namespace NodeExtras {

std::string_view Text(const TOutlineNode* node) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    const auto found = store.Entries.find(node);
    return found == store.Entries.end() ? std::string_view() : std::string_view(found->second.Text);
}

void SetText(const TOutlineNode* node, std::string_view text) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    store.Entries[node].Text = text;
}

void* UserData(const TOutlineNode* node) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    const auto found = store.Entries.find(node);
    return found == store.Entries.end() ? nullptr : found->second.UserData;
}

void SetUserData(const TOutlineNode* node, void* data) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    store.Entries[node].UserData = data;
}

std::int64_t OwnSize(const TOutlineNode* node, int mode) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    const auto found = store.Entries.find(node);
    return found == store.Entries.end() ? 0 : found->second.OwnSize[mode];
}

void SetOwnSize(const TOutlineNode* node, int mode, std::int64_t size) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    store.Entries[node].OwnSize[mode] = size;
}

void Forget(const TOutlineNode* node) {
    TStore& store = Store();
    const std::lock_guard lock(store.Mutex);
    store.Entries.erase(node);
}

} // namespace NodeExtras
