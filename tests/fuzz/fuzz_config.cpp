// The configuration file (*.bin): read as the program opens it, then shown
// on every page of the configuration window. A record read is written and
// read back: the second image must equal the first.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "config/ConfigImageFile.h"
#include "config/ConfigPacking.h"
#include "config/VarConf.h"
#include "config/pages/ConfigScript.h"

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    TVarConf record;
    QString error;
    const bool read = configfile::ReadConfigFile(record, fuzz::inputFile(bytes, QStringLiteral("fuzz.bin")), &error);
    fuzz::require(read == (bytes.size() <= TVarConf::kFileSize), "a file is read unless it is too long");
    if (!read)
        return 0;
    QStringList lines;
    fuzz::require(cfgpages::showLines(record, QString(), lines) && !lines.isEmpty(), "every page shows the record");
    const QByteArray image = configpacking::fileImage(record);
    fuzz::require(image.size() == TVarConf::kFileSize, "the image has the file's size");
    TVarConf again;
    configpacking::readFileImage(again, image);
    fuzz::require(configpacking::fileImage(again) == image, "an image read and written again is the same");
    return 0;
}
