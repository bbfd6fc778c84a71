// Writing a file so that the name never holds a half-written one: the data goes to a temporary
// file beside the target, and only a complete, flushed and closed file is renamed over it. A
// failed write (a full disk, an I/O error) leaves an older file of that name as it was and no
// temporary file behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace orvane {

class ReplacingFile {
public:
    // Nothing when the temporary file cannot be created (counts as one open).
    static std::unique_ptr<ReplacingFile> Create(Platform& platform, const std::string& target);
    ~ReplacingFile();

    // Writes go on after a failure without effect; `ok()` tells whether all succeeded.
    void Write(const std::uint8_t* data, std::size_t n);
    void Write(std::string_view text);
    bool ok() const { return ok_; }
    // Flushes, closes and renames over the target; false (and the temporary file removed) when
    // anything failed on the way.
    bool Commit();
    // Closes and removes the temporary file; the target stays as it was.
    void Abandon();

private:
    ReplacingFile(Platform& platform, std::unique_ptr<File> file, std::string target,
                  std::string temp);

    Platform& platform_;
    std::unique_ptr<File> file_;
    std::string target_, temp_;
    bool ok_ = true;
    bool done_ = false;
};

}  // namespace orvane
