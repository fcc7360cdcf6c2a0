/*
 * Ties libzip handles to scope, so that early returns and exceptions release them too.
 */
#pragma once
// Owners of libzip handles.

#include <zip.h>

#include <memory>

namespace vantil::update {

// zip_discard drops pending changes, where zip_close would write them out.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
// A successful zip_open_from_source takes over the source; release() the pointer then, or it is
// freed twice.
struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ZipErrorOwner {
    zip_error_t error;
    ZipErrorOwner() { zip_error_init(&error); }
    ~ZipErrorOwner() { zip_error_fini(&error); }
    ZipErrorOwner(const ZipErrorOwner&) = delete;
    ZipErrorOwner& operator=(const ZipErrorOwner&) = delete;
};

using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

}  // namespace vantil::update
