// The JSON reader, on a file's bytes as the program decodes them. What it
// takes must come back the same through the writer: written, encoded,
// decoded and read again.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "text/Cp1251.h"
#include "text/Json.h"

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    json::ParseError error;
    const auto doc = json::parse(cp1251::decodeFileText(fuzz::bytesOf(data, size)), &error);
    if (!doc) {
        fuzz::require(!error.message.isEmpty() && error.line >= 1 && error.column >= 1, "a refusal says where and why");
        return 0;
    }
    const QByteArray written = cp1251::encode(json::format(*doc));
    const auto again = json::parse(cp1251::decodeFileText(written));
    fuzz::require(again && *again == *doc, "a document read, written and read again is the same");
    return 0;
}
