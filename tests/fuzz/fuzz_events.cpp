// Event files (*.blb): read as the program opens them, then filtered, sorted
// and shown as the events view does, with the default filter and with the
// whole file's interval, down to the table's texts.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "events/EventFile.h"
#include "events/EventView.h"

using namespace kelvo;
using namespace kelvo::events;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const auto records = readEventFile(fuzz::inputFile(bytes, QStringLiteral("fuzz.blb")));
    fuzz::require(records && records->size() == bytes.size() / kRecordSize, "every whole record is read");
    fuzz::require(bytesOf(*records) == bytes.left(records->size() * kRecordSize), "records are the file's bytes");
    EventFilter whole;
    whole.EventFilterFlags = kShowConfig | kShowProcess | kShowService | kShowOther | kInInterval | kWholeFile;
    for (const EventFilter &filter : {EventFilter(), whole}) {
        const EventViewData view = FillSG(*records, filter);
        fuzz::require(view.rows.size() <= kMaxShownRecords, "the view shows at most its limit");
        for (const TEventRecord &r : view.rows)
            fuzz::require(!rowTexts(r).event.isEmpty(), "every row has an event text");
    }
    return 0;
}
