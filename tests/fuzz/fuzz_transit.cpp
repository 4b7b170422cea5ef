// The slave tools' reading of a slave's answer fetched through the transit
// (ArrKod): the slave line's live values, the loop's types, a loop
// parameter. The answer's length byte and item sizes come from outside; no
// item may be read past the answer or the buffer.
#include "FuzzSupport.h"
#include "ProtocolDrive.h"
#include "slavetools/RilkoLoop.h"
#include "slavetools/SlaveLine.h"
#include "slavetools/TransitAnswer.h"

#include <algorithm>

using namespace kelvo;
using namespace kelvo::slavetools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    ArdaxCommands::ArrKodBuffer a{};
    std::copy_n(data, std::min<size_t>(size, a.size()), a.begin());

    std::array<QString, 10> rows;
    SlaveLine::showAnswer(a, rows);
    fuzz::require(RilkoLoop::answerTypes(a).size() <= kMaxItemsPerAnswer, "an answer gives at most its items");
    RilkoLoop::parameterText(a);
    const int end = std::min<int>(a[1], ArdaxCommands::kArrKodSize);
    for (int offset : {0, 4, 7, 100, 130}) {
        const int n = answerBytesAt(a, offset, 8);
        fuzz::require(n >= 0 && n <= 8 && offset + n <= std::max(end, offset), "answer bytes lie within the answer");
    }
    const QList<int> items = answerItems(a, [&](int pos) { return 1 + a[size_t(pos)] % 9; });
    for (int pos : items)
        fuzz::require(pos >= 0 && pos + 1 + a[size_t(pos)] % 9 <= end, "an item lies wholly within the answer");
    return 0;
}
