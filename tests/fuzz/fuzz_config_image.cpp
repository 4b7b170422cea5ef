// The configuration file's reader alone, in memory: bytes -> record -> image,
// with no file written and no page shown, so that the fuzzer gets through
// many more inputs than the whole-window harness (fuzz_config) does.
// Every byte the file holds comes back where it was; past the end of a short
// file the record keeps what it had.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "config/ConfigPacking.h"
#include "config/VarConf.h"

#include <vector>

using namespace kelvo;

namespace {

// The bytes of the file a record read and written again keeps (all but the
// reserved ones, which are written as zeros): found by passing two whole
// images, all zeros and all ones, through the record.
const std::vector<bool> &keptBytes()
{
    static const std::vector<bool> kept = [] {
        std::vector<bool> out(TVarConf::kFileSize, true);
        for (const char fill : {'\0', '\xFF'}) {
            const QByteArray in(TVarConf::kFileSize, fill);
            TVarConf record;
            configpacking::readFileImage(record, in);
            const QByteArray image = configpacking::fileImage(record);
            for (int i = 0; i < TVarConf::kFileSize; ++i)
                if (image[i] != in[i])
                    out[size_t(i)] = false;
        }
        return out;
    }();
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    static const QByteArray defaults = configpacking::fileImage(TVarConf());
    const std::vector<bool> &kept = keptBytes();
    // The file reader refuses a longer file before it reads it.
    if (size > size_t(TVarConf::kFileSize))
        return 0;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    TVarConf record;
    configpacking::readFileImage(record, bytes);
    const QByteArray image = configpacking::fileImage(record);
    fuzz::require(image.size() == TVarConf::kFileSize, "the image has the file's size");
    // A field cut by the end of the input keeps its old value; no field is
    // longer than 4 bytes, so every byte outside [n - 3, n + 2] belongs to a
    // field wholly read or wholly unread.
    const int n = int(size);
    const bool cut = n > 0 && n < TVarConf::kFileSize;
    for (int i = 0; i < TVarConf::kFileSize; ++i) {
        if (cut && i >= n - 3 && i <= n + 2)
            continue;
        if (i < n)
            fuzz::require(!kept[size_t(i)] || image[i] == bytes[i], "a byte read from the file is written back as it was");
        else
            fuzz::require(image[i] == defaults[i], "a field past the end of the file keeps its value");
    }
    TVarConf again;
    configpacking::readFileImage(again, image);
    fuzz::require(configpacking::fileImage(again) == image, "an image read and written again is the same");
    return 0;
}
