// The simulator's scenario and fault files, read as `kelvo-cli simulate`
// reads them (UTF-8). A line that loaded is then asked what the tests ask
// it: an Ardax identification and memory read, Modbus RTU and ASCII reads,
// so that every fault and device set up from the file is put to work.
#include "FuzzSupport.h"
#include "Scenario.h"
#include "SimBus.h"
#include "protocols/ArdaxCrc.h"
#include "protocols/ModbusFrames.h"

#include <memory>

using namespace kelvo;

namespace {

QByteArray ardax(quint8 address, quint8 code, const QByteArray &data)
{
    QByteArray f;
    f += char(address);
    f += char(data.size() + 4);
    f += char(0x5A);
    f += char(code);
    f += data;
    f += char(ArdaxCrc8(f));
    return f;
}

const QList<QByteArray> &requests()
{
    static const QList<QByteArray> frames = [] {
        QList<QByteArray> out;
        for (quint8 a : {quint8(127), quint8(2), quint8(16)}) {
            out << ardax(a, 0x0D, QByteArray(2, '\0')) << ardax(a, 0x43, QByteArray("\x00\x08\x00\x1B", 4))
                << ardax(a, 0xFD, QByteArray("\x02\x43\xA8\x04\x00\x02", 6)) << ardax(a, 0xFB, QByteArray(2, '\0'));
            const QByteArray read("\x00\x03\xEA\x61\x00\x03", 6);
            QByteArray r = read;
            r[0] = char(a);
            out << modbus::rtuFrame(r) << modbus::asciiFrame(r);
        }
        return out;
    }();
    return frames;
}

void exercise(sim::SimBus &bus)
{
    // The simulation's own time, moved on by each answer's pauses.
    auto now = std::make_shared<qint64>(0);
    bus.now = [now] { return *now; };
    for (const QByteArray &frame : requests()) {
        const sim::Reply reply = bus.request(frame);
        for (const sim::Reply::Chunk &c : reply.chunks)
            *now += std::max(0, c.delayMs);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::setUp();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        sim::SimBus bus;
        QString error;
        if (sim::loadScenario(text, bus, &error))
            exercise(bus);
    }
    {
        sim::SimBus bus;
        sim::addDefaultDevices(bus);
        QString error;
        if (sim::loadFaults(text, bus, &error))
            exercise(bus);
    }
    return 0;
}
