/*
 * Builds two configuration pages from fields bound to the record. The drive page maps five boxes
 * onto bits 0-4 of DCFlags and three integer bytes per drive onto the drives array. It zeroes
 * DCFlags before the base apply, so only boxed bits survive. The general page binds season dates,
 * day and night times, integers, option bits, the slave rows and four float coefficients, with
 * custom show and store steps for dates and times. Its show resets the error flag and the slave
 * add buttons before the base show, which the slave layout then narrows.
 */
#include "DriveGeneralPages.h"

#include <QDate>
#include <QTime>

namespace kelvo::cfgpages {

// --- drives ---

TDrivePage::TDrivePage() : TCfgPage(QStringLiteral("drives"), QStringLiteral("ДУ приводов "))
{
    // An empty tab and a section caption; the fields added next are placed under it until the next
    // setPlace.
    setPlace({}, QStringLiteral(" Дискретное управление КЗР "));
    const char *const boxes[] = {"Калорифер             дискр привод №1", "Кондиционер         дискр привод №2",
                                 "Отопление             дискр привод №2", "ГВС                         дискр привод №2",
                                 "Технол. процесс    дискр привод №1"};
    // Box b is bit b of DCFlags, for b 0..4.
    for (int b = 0; b < 5; ++b)
        addBit(QStringLiteral("DCFlags.bit%1").arg(b), QString::fromUtf8(boxes[b]), KELVO_FIELD(DCFlags), b);
    const char *const names[] = {"FullTime", "MinTime", "LuftTime"};
    const char *const labels[] = {"Full Time", "Min Time  *0,2", "Luft Time  *0,2"};
    for (int d = 0; d < 2; ++d) {
        setPlace({}, QStringLiteral("Дискр. привод №%1").arg(d + 1));
        for (int k = 0; k < 3; ++k) {
            // A drive's three bytes lie together: DC2MinTime is d 1, k 1, so drives[4]. Drive 1
            // uses drives[0..2] and drive 2 uses drives[3..5].
            const int at = 3 * d + k;
            addInteger(QStringLiteral("DC%1%2").arg(d + 1).arg(QLatin1String(names[k])), QString::fromUtf8(labels[k]),
                       [at](TVarConf &c) -> quint8 & { return c.drives[size_t(at)]; }, 0, 255);
        }
    }
}

void TDrivePage::apply(StrTo &check, int group)
{
    if (record())
        rec().DCFlags = 0; // the boxes set their bits into an empty byte
    TCfgPage::apply(check, group);
}

QList<Normalisation> TDrivePage::normalisations() const
{
    // Reports the effect of apply zeroing DCFlags.
    return {{438, 1, QStringLiteral("DCFlags bits 5-7 cleared")}};
}

// --- general ---

namespace {

const QString kSlavesTab = QStringLiteral("Ведомые");
const QString kOtherTab = QStringLiteral("Прочее...");

// A two-digit day and month are tried first, then one or two digits. The parsed date is left in
// `date` for the caller, and the year alone decides the range check. If nothing parses, the result
// is nullopt and date is invalid.
std::optional<int> yearOf(const QString &text, QDate &date)
{
    const QString t = text.trimmed();
    for (const char *format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        date = QDate::fromString(t, QLatin1String(format));
        if (date.isValid())
            return date.year();
    }
    return std::nullopt;
}

QTime timeOf(const QString &text)
{
    const QString t = text.trimmed();
    // Formats with seconds come first. A text without seconds, such as 9:30, falls through to an
    // hour-minute format. An invalid QTime means no format matched.
    for (const char *format : {"HH:mm:ss", "H:m:s", "HH:mm", "H:m"}) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace

void TGeneralPage::addDate(const QString &key, const QString &section, Ref<MyDateTime> ref)
{
    setPlace(kOtherTab, section);
    PageField f;
    f.key = key;
    f.label = QStringLiteral("Дата [д.м.]");
    addField(
        f,
        [this, ref](PageField &f, const TVarConf &c) {
            // The Ref is built for a writable record, hence the const_cast; this step only reads.
            // The Year byte holds the year less 2000, so Year 30 shows as 2030.
            const MyDateTime &d = ref(const_cast<TVarConf &>(c));
            const QDate date(2000 + d.Year, d.Month, d.Day);
            f.text = date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
            // Any date that is none sets the flag, which show cleared before the fields were
            // shown.
            m_datesInvalid |= !date.isValid();
        },
        [ref](PageField &f, TVarConf &c, StrTo &check) {
            // Once an earlier field of the same apply has been refused, nothing more is stored.
            if (check.failed() || f.text.trimmed().isEmpty())
                return; // no date typed: the record keeps its own
            MyDateTime &d = ref(c);
            const QDate old(2000 + d.Year, d.Month, d.Day);
            // The record's own date as the page shows it, handed to refuse along with the message.
            const QString kept = old.isValid() ? old.toString(QStringLiteral("dd.MM.yyyy")) : QString();
            QDate date;
            const auto year = yearOf(f.text, date);
            if (!year)
                return check.refuse(f, QStringLiteral("Ошибка формата данных!"), kept);
            if (*year < 2000 || *year > 2255) // the record holds year - 2000 in a byte
                return check.refuse(f, QStringLiteral("Значение %1 вне допустимого диапазона!").arg(*year), kept);
            // Day and month come from the parsed date, so a day past its month's end has already
            // failed the parse.
            d.Day = quint8(date.day());
            d.Month = quint8(date.month());
            d.Year = quint8((*year - 2000) % 256);
        });
}

template <class T>
void TGeneralPage::addTime(const QString &key, const QString &section, const QString &label, Ref<T> ref)
{
    setPlace(kOtherTab, section);
    PageField f;
    f.key = key;
    f.label = label;
    addField(
        f,
        [this, ref](PageField &f, const TVarConf &c) {
            const T &t = ref(const_cast<TVarConf &>(c));
            // An hour, minute or second out of range makes the QTime invalid, so the field shows
            // empty.
            const QTime time(t.Hour, t.Minute, t.Second);
            f.text = time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
            m_datesInvalid |= !time.isValid();
        },
        [ref](PageField &f, TVarConf &c, StrTo &check) {
            if (check.failed() || f.text.trimmed().isEmpty())
                return;
            T &t = ref(c);
            const QTime old(t.Hour, t.Minute, t.Second);
            const QTime time = timeOf(f.text);
            if (!time.isValid())
                return check.refuse(f, QStringLiteral("Ошибка формата данных!"), old.isValid() ? old.toString(QStringLiteral("HH:mm:ss")) : QString());
            t.Hour = quint8(time.hour());
            t.Minute = quint8(time.minute());
            // Typed seconds are dropped: each of the four times stores 0, which is the
            // normalisation listed for them.
            t.Second = 0;
        });
}

TGeneralPage::TGeneralPage() : TCfgPage(QStringLiteral("general"), QStringLiteral(" Общие "))
{
    // Fields are added, and so shown and stored, in this order; each date comes just before its
    // time in the same section.
    addDate(QStringLiteral("SummerBegin.Date"), QStringLiteral("Начало  лета"), KELVO_FIELD(SummerBegin));
    addTime<MyDateTime>(QStringLiteral("SummerBegin.Time"), QStringLiteral("Начало  лета"), QStringLiteral("Время [ч:м:]"),
                        KELVO_FIELD(SummerBegin));
    addDate(QStringLiteral("WinterBegin.Date"), QStringLiteral("Начало  зимы"), KELVO_FIELD(WinterBegin));
    addTime<MyDateTime>(QStringLiteral("WinterBegin.Time"), QStringLiteral("Начало  зимы"), QStringLiteral("Время [ч:м:]"),
                        KELVO_FIELD(WinterBegin));
    addTime<MyTime>(QStringLiteral("DayBegin"), {}, QStringLiteral("Начало  дня"), KELVO_FIELD(DayBegin));
    addTime<MyTime>(QStringLiteral("NightBegin"), {}, QStringLiteral("Начало  ночи"), KELVO_FIELD(NightBegin));
    setPlace(kOtherTab);
    addInteger(QStringLiteral("DelayFlowCtrl"), QStringLiteral("Задержка контроля датчиков протока,  сек"), KELVO_FIELD(DelayFlowCtrl), 0, 255);
    setPlace(kSlavesTab);
    addInteger(QStringLiteral("QuantityAttemptLink"), QStringLiteral("Количество попыток связи с ведомым"), KELVO_FIELD(QuantityAttemptLink), 0, 255);
    addInteger(QStringLiteral("TimeNoAsking"), QStringLiteral("Время отсутствия связи с ведущим, С"), KELVO_FIELD(TimeNoAsking), 0, 255);
    setPlace(kOtherTab);
    addBit(QStringLiteral("Options.bit0"), QStringLiteral("ЦАП №1 напряжение от 2 до 10 В"), KELVO_FIELD(Options), 0);
    addBit(QStringLiteral("Options.bit1"), QStringLiteral("ЦАП №2 напряжение от 2 до 10 В"), KELVO_FIELD(Options), 1);
    const QString dac1 = QStringLiteral(" Контроль перегрузки  ЦАПа  №1 ");
    const QString dac2 = QStringLiteral(" Контроль перегрузки  ЦАПа  №2 ");
    // The dac1 and dac2 sections are named twice. Each bit is added first, and the overload values
    // join the same section afterwards.
    setPlace(kOtherTab, dac1);
    addBit(QStringLiteral("Options.bit4"), QStringLiteral("1"), KELVO_FIELD(Options), 4);
    setPlace(kOtherTab, dac2);
    addBit(QStringLiteral("Options.bit5"), QStringLiteral("2"), KELVO_FIELD(Options), 5);
    setPlace(kOtherTab, dac1);
    // Percent limits are 0..100 and time limits 0..255.
    addInteger(QStringLiteral("DAC1erProcent"), QStringLiteral("MAX  %"), KELVO_FIELD(overload[0]), 0, 100);
    addInteger(QStringLiteral("DAC1erTime"), QStringLiteral("MAX время, сек"), KELVO_FIELD(overload[1]), 0, 255);
    setPlace(kOtherTab, dac2);
    addInteger(QStringLiteral("DAC2erProcent"), QStringLiteral("MAX  %"), KELVO_FIELD(overload[2]), 0, 100);
    addInteger(QStringLiteral("DAC2erTime"), QStringLiteral("MAX время, сек"), KELVO_FIELD(overload[3]), 0, 255);
    // The slave rows are applied here, between the overload values and the counters.
    setPlace(kSlavesTab, QStringLiteral("Приборы,  подключенные в качестве  ВЕДОМЫХ"));
    for (int n = 0; n < 8; ++n)
        addSlaveRow(n);
    setPlace(kOtherTab, QStringLiteral("  Коэффициенты  для  "));
    // Counter i+1's coefficient is KoefCounters[i], kept within -10000..10000.
    for (int i = 0; i < 4; ++i)
        addSingle(QStringLiteral("KoefCounters[%1]").arg(i), QStringLiteral("Счетчик %1, К =").arg(i + 1),
                  [i](TVarConf &c) -> float & { return c.KoefCounters[size_t(i)]; }, -10000.0, 10000.0, 6, 4);
}

void TGeneralPage::show()
{
    // Both are rebuilt by this show: the flag by the date and time show steps, and the buttons by
    // the slave layout.
    m_datesInvalid = false;
    m_addEnabled.fill(true); // a new table: the rules of its rows decide
    TCfgPage::show();        // the slave rows lay themselves out after it (layout)
}

QList<Normalisation> TGeneralPage::normalisations() const
{
    // One entry for each time whose seconds the store steps set to 0.
    QList<Normalisation> out{{320, 1, QStringLiteral("SummerBegin.Second 0")},
                             {326, 1, QStringLiteral("WinterBegin.Second 0")},
                             {332, 1, QStringLiteral("DayBegin.Second 0")},
                             {336, 1, QStringLiteral("NightBegin.Second 0")}};
    // One entry per slave row, for the rewrite done by the address field's store.
    for (int n = 0; n < 8; ++n)
        out.append({444 + 3 * n, 3, QStringLiteral("Slaves[%1]: no type -> (0, 255), an Ardax line 1, BaudOpt baud and frame only").arg(n)});
    return out;
}

} // namespace kelvo::cfgpages
