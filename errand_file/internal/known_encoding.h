#pragma once

#include "errand_file/file_snapshot.h"
#include "errand_file/internal/text_encoding.h"

#include <optional>
#include <utility>

// The encoding of one version of a file, as a read decided it or a save wrote it, so that the next
// read of that version need not go through the whole file to decide it again. It holds one version:
// the errand file's last, as one reader reads one file. Only a version that speaks for the bytes the
// encoding was found in (FileVersion::settledAt) is remembered: any change to the file gives it
// another version, and the encoding found is then never used for it.
class KnownEncoding {
public:
    // The encoding remembered for `version`, or nullopt when that is not the version remembered.
    std::optional<TextEncoding> of(const FileVersion &version) const
    {
        if (known_ && known_->first == version)
            return known_->second;
        return std::nullopt;
    }

    // Remembers `encoding` for `version`, in place of what was remembered before.
    void remember(const FileVersion &version, const TextEncoding &encoding) { known_.emplace(version, encoding); }

private:
    std::optional<std::pair<FileVersion, TextEncoding>> known_;
};
