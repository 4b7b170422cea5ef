// Visualisation files (*.vsl) and configuration-table files: read into the
// tables of a device object of each type as a work file is opened. A read
// that is refused changes no table; what a read leaves is written out, and
// that text read into fresh tables and written again must be the same.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "devices/SpaceVar.h"
#include "project/DeviceTables.h"
#include "text/Cp1251.h"
#include "project/TableFiles.h"

using namespace kelvo;
using namespace kelvo::vars;

namespace {

// The tables of a device object as a new work file has them.
struct NewTables : DeviceTables
{
    explicit NewTables(const TSpaceVar *type) : DeviceTables(type, nullptr)
    {
        setImageVariable(2);
        buildVisualEmpty(QString());
        buildConfigEmpty();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    fuzz::Pieces in(data, size);
    const quint8 choice = in.byte();
    const QList<TSpaceVar *> &types = devicetypes::all();
    const TSpaceVar *type = types[choice % types.size()];
    const auto kind = (choice & 0x80) ? tablefiles::Kind::Configuration : tablefiles::Kind::Visualisation;
    const QByteArray bytes = in.rest();

    NewTables tables(type);
    const QString before = tablefiles::documentText(tables, kind);
    const tablefiles::ReadOutcome out = tablefiles::readDocument(tables, kind, bytes, type->FSVName);
    const QString after = tablefiles::documentText(tables, kind);
    if (!out.ok) {
        fuzz::require(!out.messages.isEmpty(), "a refused file says why");
        fuzz::require(after == before, "a refused file changes no table");
        return 0;
    }

    NewTables fresh(type);
    const tablefiles::ReadOutcome again = tablefiles::readDocument(fresh, kind, cp1251::encode(after), type->FSVName);
    fuzz::require(again.ok, "what was written reads again");
    fuzz::require(tablefiles::documentText(fresh, kind) == after, "a written file read and written again is the same");
    return 0;
}
