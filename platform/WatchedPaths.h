#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The folders a watch holds, both ways: by the kernel's key of a watch and by
// Linux path, each path kept once. A path's folders below it are found by
// its prefix.
template <class TKey> class TWatchedPaths {
public:
    // The key that stood at that path before, for the caller to drop.
    std::optional<TKey> Set(const std::string& path, const TKey& key) {
        Forget(key);
        std::optional<TKey> before;
        const auto at = byPath_.find(path);
        if (at != byPath_.end()) {
            before = at->second;
            byKey_.erase(at->second);
            byPath_.erase(at);
        }
        byKey_[key] = byPath_.emplace(path, key).first;
        return before;
    }

    const std::string* PathOf(const TKey& key) const {
        const auto at = byKey_.find(key);
        return at == byKey_.end() ? nullptr : &at->second->first;
    }

    void Forget(const TKey& key) {
        const auto at = byKey_.find(key);
        if (at != byKey_.end()) {
            byPath_.erase(at->second);
            byKey_.erase(at);
        }
    }

    // Takes out the path and those below it; returns their keys.
    std::vector<TKey> RemoveBelow(const std::string& path) {
        std::vector<TKey> removed;
        // Every path that begins with it follows it in order; "a/b c" may
        // stand between "a/b" and "a/b/c".
        auto at = byPath_.lower_bound(path);
        while (at != byPath_.end() && at->first.compare(0, path.size(), path) == 0) {
            if (!IsBelow(at->first, path)) {
                ++at;
                continue;
            }
            removed.push_back(at->second);
            byKey_.erase(at->second);
            at = byPath_.erase(at);
        }
        return removed;
    }

    std::vector<TKey> Clear() {
        std::vector<TKey> removed;
        for (const auto& [path, key] : byPath_) {
            removed.push_back(key);
        }
        byPath_.clear();
        byKey_.clear();
        return removed;
    }

    std::size_t Count() const { return byPath_.size(); }

private:
    static bool IsBelow(const std::string& path, const std::string& folder) {
        return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
    }

    std::map<std::string, TKey> byPath_;
    std::unordered_map<TKey, typename std::map<std::string, TKey>::iterator> byKey_;
};
