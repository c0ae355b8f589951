#pragma once

#include "platform/SignalHold.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A small file whose blocks count on its drive while it is open, so that the
// drop of the drive's free space shows the allocation unit. Where the file
// system allows it the file never has a name (O_TMPFILE), so nothing is left
// behind however the program ends. Elsewhere it is created under a name,
// exclusively and never through a symbolic link (mode 0600), and SIGINT,
// SIGTERM and SIGHUP are held off from just before the name exists until it is
// gone again; a signal that came meanwhile is delivered then.
class TProbeFile {
public:
    enum class TKind { Unnamed, Named };

    // Opens a probe in `folder`. `fallbackName` gives the full name of a named
    // probe and is asked only when the folder's file system has no unnamed
    // files, or when `allowUnnamed` is false. Both are program paths
    // ("d:\", "d:\~~RL9876.TMP") or Linux paths. IsOpen() tells whether it
    // worked.
    TProbeFile(const std::string& folder, const std::function<std::string()>& fallbackName,
               bool allowUnnamed = true);
    // Closes the file and deletes a named one.
    ~TProbeFile();
    TProbeFile(const TProbeFile&) = delete;
    TProbeFile& operator=(const TProbeFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    TKind Kind() const { return path_.empty() ? TKind::Unnamed : TKind::Named; }

    // Writes `text` and syncs it to the drive; false when a step fails.
    bool Write(std::string_view text);

private:
    bool OpenUnnamed(const std::string& folder);
    void OpenNamed(const std::string& name);

    std::optional<TSignalHold> hold_; // outlives the name
    std::string path_;                // the named probe's Linux path
    int fd_ = -1;
};
