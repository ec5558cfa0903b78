// Opens arbitrary bytes as a store file and, when it opens, walks every key
// and value. Enciphered inputs are opened with the pass phrase "fuzz", the
// one the seed corpus uses.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <string>

#include "platform/fs.h"
#include "platform/runtime.h"
#include "store/qx_register.h"
#include "store_walk.h"

namespace {

// The file each input is written to; removed when the fuzzer exits.
class InputFile {
  public:
    InputFile()
        : path_(platform::CreateTempFile(platform::TempDirectory(), "rivuva-store-fuzz-")) {}
    ~InputFile() { platform::DeleteFile(path_); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

const std::string& InputPath() {
    static const InputFile file;
    return file.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        store::TQxRegister reg;
        reg.SetEncryptString("fuzz");
        reg.SetFileName(InputPath());
        reg.Open();
        store_walk::WalkStore(reg);
        reg.Close();
    } catch (const std::exception&) {
        // Refusing a damaged file is the expected outcome; only crashes,
        // hangs and bad memory accesses are findings.
    }
    return 0;
}
