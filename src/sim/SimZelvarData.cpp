// The simulated controller's memory as it leaves commissioning: a small
// air-handling plant with heating, its factory calibration, and a log of
// the events of the last weeks.
#include "SimZelvar.h"

#include "config/ConfigPacking.h"

#include <QDate>

#include <cstring>

namespace kelvo::sim {
namespace {

struct Image
{
    QByteArray b = QByteArray(1194, '\0');
    void u8(int a, int v) { b[a] = char(v); }
    void u16(int a, int v)
    {
        b[a] = char(v & 0xFF);
        b[a + 1] = char((v >> 8) & 0xFF);
    }
    void f32(int a, float v) { std::memcpy(b.data() + a, &v, 4); }
    void time3(int a, int h, int m, int s) { u8(a, h), u8(a + 1, m), u8(a + 2, s); }
};

} // namespace

QByteArray SimZelvar::defaultConfiguration()
{
    Image m;
    m.u8(0, 127);
    m.u8(3, 0x81); // Modbus: 9600 baud, 8N1, floats most significant first
    m.u8(4, 0);
    m.u8(5, 100);
    // Factory calibration: never written by the program.
    const float calibration[15] = {39.6f, 60.4f, 79.8f, 140.2f, 798.5f, 1402.0f, 1.0012f, 0.9987f,
                                   1.0021f, 0.9978f, 1.0005f, 0.9995f, 1.0011f, 0.9991f, 6010.0f};
    for (int i = 0; i < 15; ++i)
        m.f32(6 + 4 * i, calibration[i]);

    // Sensors: a Pt100 in the duct, a Pt100 on the return water (3-wire, so
    // sensor 3 is taken), a 4-20 mA outdoor sensor, sensor 5 unused, a Pt100
    // on the heating circuit's supply water.
    for (int i = 0; i < 6; ++i)
        m.u8(66 + 14 * i, 255);
    auto thermometer = [&](int i, int wires) {
        const int a = 66 + 14 * i;
        m.u8(a, 0), m.u8(a + 1, 1), m.f32(a + 2, 100.0f), m.f32(a + 6, 0.4f), m.u8(a + 10, wires), m.u8(a + 11, 2);
    };
    thermometer(0, 2);
    thermometer(1, 3);
    thermometer(5, 2);
    m.u8(66 + 14 * 2, 255);
    const int current = 66 + 14 * 3;
    m.u8(current, 4), m.u8(current + 1, 7), m.f32(current + 2, 100.0f), m.f32(current + 6, -40.0f), m.f32(current + 10, 60.0f);

    // Assignments: cleared, then the plant's points on the controller itself (bus address 0).
    for (int a = 150; a < 318; a += 2)
        m.u8(a, 255), m.u8(a + 1, 0);
    const int ain[][2] = {{0, 1}, {1, 2}, {2, 4}, {6, 6}};       // duct, return water, outdoor, heating supply
    for (const auto &p : ain)
        m.u8(150 + 2 * p[0], 0), m.u8(151 + 2 * p[0], p[1]);
    m.u8(178, 0), m.u8(179, 1);                                 // heater valve on output 1
    const int dout[][2] = {{2, 1}, {4, 2}, {6, 3}};             // supply fan, exhaust fan, heater pump
    for (const auto &p : dout)
        m.u8(254 + 2 * p[0], 0), m.u8(255 + 2 * p[0], p[1]);
    m.u8(190 + 2 * 3, 0), m.u8(191 + 2 * 3, 1);                 // filter pressure switch on input 1

    m.time3(318, 7, 0, 0), m.u8(321, 3), m.u8(322, 5), m.u8(323, 15);
    m.time3(324, 7, 0, 0), m.u8(327, 1), m.u8(328, 9), m.u8(329, 15);
    m.time3(330, 7, 0, 0);
    m.u8(333, 3);
    m.time3(334, 19, 0, 0);
    m.u8(337, 3), m.u8(338, 15), m.u8(339, 3), m.u8(340, 24);
    m.u8(341, 0x03 | 0x20); // supply ventilation and heating, rotary recuperator
    m.u16(342, 0);
    m.u8(344, 3), m.u8(345, 30);
    const float setpoints[10] = {21.0f, 24.0f, 40.0f, 0.0f, -2.0f, -2.0f, 0.0f, 1.0f, 1.0f, 2.0f};
    for (int i = 0; i < 10; ++i)
        m.f32(346 + 4 * i, setpoints[i]);
    m.u8(386, 33), m.u8(387, 18), m.u16(388, 60), m.u16(390, 60);
    m.u8(392, 5), m.u8(393, 30), m.u8(394, 35), m.u8(395, 20), m.u16(396, 33), m.u8(398, 3), m.u8(399, 3);
    const int recup[8] = {2, 20, 20, 100, 2, 20, 20, 100};
    for (int i = 0; i < 8; ++i)
        m.u8(400 + i, recup[i]);
    const int curves[24] = {-100, 32, -25, 30, -14, 28, 8, 26, -100, 90, -30, 70, -10, 50, 10, 30, 30, 10, 40, 11, 50, 12, 60, 13};
    for (int i = 0; i < 24; ++i)
        m.u8(408 + i, curves[i] & 0xFF);
    const int drives[6] = {30, 10, 10, 30, 10, 10};
    for (int i = 0; i < 6; ++i)
        m.u8(432 + i, drives[i]);
    m.u8(439, 50), m.u8(440, 30), m.u8(441, 50), m.u8(442, 30), m.u8(443, 0);
    for (int i = 0; i < 8; ++i)
        m.u8(444 + 3 * i, 0), m.u8(445 + 3 * i, 255), m.u8(446 + 3 * i, 1);
    m.u8(468, 50), m.u8(469, 50), m.u8(470, 3), m.u8(471, 0);
    m.f32(474, 1.0f);
    for (int i = 0; i < 4; ++i)
        m.f32(478 + 4 * i, 1.0f);
    // PID sets: heater by day and night, cooler, heating, hot water, process, recuperation.
    const float pid[7][4] = {{2.0f, 0.05f, 0.0f, 0.0f}, {1.5f, 0.04f, 0.0f, 0.0f}, {1.8f, 0.05f, 0.0f, 0.0f},
                             {2.5f, 0.1f, 0.0f, 0.0f},  {3.0f, 0.2f, 0.0f, 0.0f},  {1.0f, 0.0f, 0.0f, 0.0f},
                             {1.0f, 0.02f, 0.0f, 0.0f}};
    for (int b = 0; b < 7; ++b) {
        const int a = 494 + 18 * b;
        for (int k = 0; k < 4; ++k)
            m.f32(a + 4 * k, pid[b][k]);
        m.u8(a + 16, 5);
        m.u8(a + 17, 0);
    }
    // Conditions: all unused.
    for (int c = 0; c < 32; ++c) {
        const int a = 620 + 16 * c;
        m.u8(a, 255), m.u8(a + 1, 255), m.u8(a + 3, 255), m.u8(a + 5, 255);
    }
    // Calendar: this year's months with their weekends.
    const int year = QDate::currentDate().year();
    for (int month = 1; month <= 12; ++month) {
        const int a = 1132 + 5 * (month - 1);
        const int y = year - 2000;
        quint32 mask = 0;
        const QDate first(year, month, 1);
        for (int day = 1; day <= first.daysInMonth(); ++day)
            if (QDate(year, month, day).dayOfWeek() >= 6)
                mask |= 1u << (day - 1);
        mask = (mask & 0x7FFFFFFF) | (quint32((y >> 4) & 1) << 31);
        m.u8(a, month | ((y & 0x0F) << 4));
        std::memcpy(m.b.data() + a + 1, &mask, 4);
    }
    m.u16(1192, 200);
    return m.b;
}

QByteArray SimZelvar::eventLog()
{
    // Events of the last weeks; a few records with damaged dates or codes
    // the program does not know, as real logs have; the rest erased.
    const int codes[][2] = {{100, 0}, {101, 0}, {102, 0}, {103, 0}, {94, 0},  {98, 0},   {99, 0}, {11, 2},
                            {13, 0},  {84, 3},  {82, 1},  {83, 1},  {122, 2}, {123, 2},  {135, 1}, {149, 5},
                            {198, 0}, {7, 0},   {9, 0},   {45, 4},  {109, 4}, {127, 6},  {1, 0},   {2, 0}};
    QByteArray log(682 * 9, char(0xFF));
    QDateTime t(QDate::currentDate().addDays(-40), QTime(6, 15, 0));
    for (int i = 0; i < 640; ++i) {
        const auto &c = codes[(i * 7) % int(std::size(codes))];
        t = t.addSecs(60L * (37 + (i * 13) % 140));
        quint8 r[9] = {quint8(i % 11 == 0 ? 2 : 0), quint8(c[0]), quint8(c[1]), quint8(t.time().hour()),
                       quint8(t.time().minute()), quint8(t.time().second() | (i % 5 == 0 ? 0x80 : 0)),
                       quint8(t.date().day()),     quint8(t.date().month()), quint8(t.date().year() - 2000)};
        if (i % 97 == 13)
            r[7] = 13; // a damaged date
        if (i % 89 == 7)
            r[1] = 250; // a code this program does not know
        if (i % 211 == 100)
            r[0] = 0x85; // an invalid source
        log.replace(i * 9, 9, QByteArray(reinterpret_cast<const char *>(r), 9));
    }
    return log;
}

TVarConf SimZelvar::defaultConfigurationRecord()
{
    const QByteArray image = defaultConfiguration();
    TVarConf record;
    for (const configpacking::ReadBlock &b : configpacking::readBlocks()) {
        const int piece = b.length > 128 ? 64 : b.length; // the conditions come in reads of 64
        for (int offset = 0; offset < b.length; offset += piece)
            configpacking::unpackBlock(record, b.address + offset, image.mid(b.address + offset, piece));
    }
    return record;
}

} // namespace kelvo::sim
