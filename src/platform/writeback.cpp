/*
 * Starts write-back of a range without waiting; closed files and empty ranges are skipped, and
 * results are ignored.
 */
#include "platform/writeback.h"

#include <fcntl.h>

namespace platform {

void StartWriteBack(const File& file, int64_t offset, int64_t length) {
    if (!file.IsOpen() || length <= 0) return;
    ::sync_file_range(file.Descriptor(), static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
}

}  // namespace platform
