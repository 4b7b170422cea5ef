// The slave table of the general page's tab "Ведомые": up to eight devices
// the controller polls on its own line, Ardax devices or devices of one
// Modbus kind, with one line setting for all.
#include "DriveGeneralPages.h"

#include "text/Numbers.h"

namespace kelvo::cfgpages {
namespace {

// One slave type: its caption in the type list, the kind code stored in the record, and its add
// button's caption. Its index in kTypes is the type number t used throughout; 8 (kNoSlave) is the
// extra item "Нет".
struct SlaveType
{
    const char *item;
    int code;
    const char *button;
};

// Order matters: indices 0..4 are the Ardax types and 5..7 the Modbus types, as isArdax and
// isModbus test by index.
const SlaveType kTypes[] = {
    {"Фарен (2)", 2, "Фарен"},         {"Сулор (3)", 3, "Сулор"},         {"Рилко (9)", 9, "Рилко"},
    {"Делис (34)", 34, "Делис"},       {"Зельвар (32)", 32, "Зельвар"},   {"Tarvo  (65)", 65, "Tarvo"},
    {"Torvin  (67)", 67, "Torvin"},   {"Dalvex  (69)", 69, "Dalvex"},
};
// The index of "Рилко" in kTypes, not its code.
constexpr int kRilko = 2;

// Takes a list index. -1 (nothing chosen) and 8 ("Нет") count as neither Ardax nor Modbus.
bool isArdax(int t)
{
    return t >= 0 && t <= 4;
}

bool isModbus(int t)
{
    return t >= 5 && t <= 7;
}

QStringList typeItems()
{
    // Eight captions then "Нет", so a Kind field's choice equals the kTypes index and 8 means no
    // slave.
    QStringList items;
    for (const SlaveType &t : kTypes)
        items << QString::fromUtf8(t.item);
    return items << QStringLiteral("Нет");
}

} // namespace

int TGeneralPage::slaveKindCode(int index)
{
    // Anything outside 0..7, kNoSlave included, gives 255, which is the code stored for an empty
    // row.
    return index >= 0 && index < kSlaveTypes ? kTypes[index].code : 255;
}

int TGeneralPage::DefineItemBySlaveKind(int kind)
{
    // Linear search by code. A code that no type has, 255 among them, gives kNoSlave.
    for (int i = 0; i < kSlaveTypes; ++i)
        if (kTypes[i].code == kind)
            return i;
    return kNoSlave;
}

QString TGeneralPage::slaveKey(int row, const char *field)
{
    // slaveKey(3, "Kind") is "Slaves[3].Kind". An empty field gives the prefix "Slaves[3].", which
    // enableForScript matches keys against.
    return QStringLiteral("Slaves[%1].%2").arg(row).arg(QLatin1String(field));
}

QString TGeneralPage::addButtonCaption(int t)
{
    return t >= 0 && t < kSlaveTypes ? QString::fromUtf8(kTypes[t].button) : QString();
}

void TGeneralPage::addSlaveRow(int n)
{
    PageField address;
    address.key = slaveKey(n, "Address");
    // Only row 0's fields carry labels; the other rows have none.
    address.label = n == 0 ? QStringLiteral("Адрес (1...127)") : QString();
    // The whole row is stored with its address, as the page applies it.
    addField(
        address, [n](PageField &f, const TVarConf &c) { f.text = QString::number(c.Slaves[size_t(n)].Address); },
        [this, n](PageField &f, TVarConf &c, StrTo &check) {
            SlaveEntry &e = c.Slaves[size_t(n)];
            const int t = slaveType(n);
            // A row with no type stores address 0, both in the field and in the record. A typed
            // row's address must be 1..127, and the record's address is passed as the fallback.
            if (t < 0 || t == kNoSlave) {
                f.text = QStringLiteral("0");
                e.Address = 0;
            } else {
                e.Address = quint8(check.integer(f, 1, 127, e.Address));
            }
            // An empty row stores kind code 255.
            e.Kind = quint8(slaveKindCode(t));
            // The line is read from the page's own choices, not from the record, so it is current
            // whatever order the fields were typed in. max(0, …) turns no choice into index 0.
            const int frame = std::max(0, field(slaveKey(n, "BaudOpt.Frame"))->choice);
            // The baud index goes in bits 0-1 and the frame in bits 4-5, as the show steps below
            // read them back: frame 2 and baud 2 give 2 + 16·2 = 34. An Ardax row stores 1, which
            // is baud index 1 with frame 0.
            const int baud = std::max(0, field(slaveKey(n, "BaudOpt.Baud"))->choice);
            // An Ardax slave talks 9600 8N1 whatever the shared line says.
            e.BaudOpt = isArdax(t) ? quint8(1) : quint8(baud + 16 * frame);
        });
    PageField kind;
    kind.key = slaveKey(n, "Kind");
    kind.label = n == 0 ? QStringLiteral("Тип  прибора") : QString();
    kind.kind = FieldKind::Choice;
    kind.items = typeItems();
    // Kind, frame and baud have no store step of their own; the address field's store writes them.
    addField(kind, [n](PageField &f, const TVarConf &c) { f.choice = DefineItemBySlaveKind(c.Slaves[size_t(n)].Kind); }, {});
    PageField frame;
    frame.key = slaveKey(n, "BaudOpt.Frame");
    frame.label = n == 0 ? QStringLiteral("Чётность") : QString();
    frame.kind = FieldKind::Choice;
    frame.items = {QStringLiteral("8 бит/1 стоп"), QStringLiteral("8 бит/2 стоп"), QStringLiteral("8 бит/нечет/1 стоп"),
                   QStringLiteral("8 бит/чет/1 стоп")};
    // Bits other than 4-5 and 0-1 are not shown, and the store rebuilds BaudOpt from the two
    // choices, so those bits are lost.
    addField(frame, [n](PageField &f, const TVarConf &c) { f.choice = (c.Slaves[size_t(n)].BaudOpt >> 4) & 3; }, {});
    PageField baud;
    baud.key = slaveKey(n, "BaudOpt.Baud");
    baud.label = n == 0 ? QStringLiteral("Скорость") : QString();
    baud.kind = FieldKind::Choice;
    baud.items = {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400")};
    addField(baud, [n](PageField &f, const TVarConf &c) { f.choice = c.Slaves[size_t(n)].BaudOpt & 3; }, {});
}

int TGeneralPage::slaveType(int n) const
{
    // The Kind field's current choice on the page, which may differ from the record until applied.
    // Callers treat a negative choice as no slave.
    return field(slaveKey(n, "Kind"))->choice;
}

// A row in use takes its address and type by hand; a Modbus row its line too.
void TGeneralPage::setRowEnabled(int n, bool on, bool line)
{
    field(slaveKey(n, "Address"))->enabled = on;
    field(slaveKey(n, "Kind"))->enabled = on;
    field(slaveKey(n, "BaudOpt.Frame"))->enabled = on && line;
    field(slaveKey(n, "BaudOpt.Baud"))->enabled = on && line;
}

void TGeneralPage::AnalizeSlaveTable()
{
    // Works out which add buttons the rows allow. It only turns buttons off, apart from Рилко's,
    // which it sets either way, so it relies on all buttons having been enabled before, as show
    // does. Example: one row holding Tarvo (t 5) disables buttons 0..4, 6 and 7, and only Tarvo
    // stays enabled.
    bool ardax = false, rilko = false, modbus = false;
    std::array<bool, kSlaveTypes> modbusKind{};
    for (int n = 0; n < 8; ++n) {
        const int t = slaveType(n);
        ardax |= isArdax(t);
        rilko |= t == kRilko;
        modbus |= isModbus(t);
        if (isModbus(t))
            modbusKind[size_t(t)] = true;
    }
    if (ardax)
        m_addEnabled[5] = m_addEnabled[6] = m_addEnabled[7] = false;
    // Enabled exactly when no row holds Рилко; a Modbus row clears it again in the loop that
    // follows.
    m_addEnabled[kRilko] = !rilko;
    if (modbus)
        for (int t = 0; t <= 4; ++t)
            m_addEnabled[size_t(t)] = false;
    for (int t = 5; t <= 7; ++t)
        if (modbusKind[size_t(t)])
            for (int other = 5; other <= 7; ++other)
                if (other != t)
                    m_addEnabled[size_t(other)] = false;
    // Then each row is brought into line: an empty row shows address 0, an Ardax row shows 9600
    // 8N1, and only rows in use are editable, with their line editable only for Modbus.
    for (int n = 0; n < 8; ++n) {
        const int t = slaveType(n);
        if (t == kNoSlave || t < 0)
            field(slaveKey(n, "Address"))->text = QStringLiteral("0");
        if (isArdax(t)) {
            field(slaveKey(n, "BaudOpt.Frame"))->choice = 0;
            field(slaveKey(n, "BaudOpt.Baud"))->choice = 1;
        }
        setRowEnabled(n, t >= 0 && t != kNoSlave, isModbus(t));
    }
}

void TGeneralPage::AddSlavePribor(int t)
{
    // When t is out of range or its button is disabled, nothing happens and changed is not
    // emitted.
    if (t < 0 || t >= kSlaveTypes || !m_addEnabled[size_t(t)])
        return;
    // The same narrowing AnalizeSlaveTable would reach with this slave added, done before any row
    // is looked for.
    if (isArdax(t)) {
        m_addEnabled[5] = m_addEnabled[6] = m_addEnabled[7] = false;
        if (t == kRilko)
            m_addEnabled[kRilko] = false; // one loop controller at most
    } else {
        for (int a = 0; a <= 4; ++a)
            m_addEnabled[size_t(a)] = false;
        for (int other = 5; other <= 7; ++other)
            if (other != t)
                m_addEnabled[size_t(other)] = false;
    }
    // With no free row the buttons are narrowed anyway and changed is still emitted. The new row
    // starts at address 0, outside the 1..127 its apply accepts, until an address is typed.
    if (const int n = firstFreeRow(t); n >= 0) {
        field(slaveKey(n, "Kind"))->choice = t;
        field(slaveKey(n, "Address"))->text = QStringLiteral("0");
        if (isArdax(t)) {
            field(slaveKey(n, "BaudOpt.Frame"))->choice = 0;
            field(slaveKey(n, "BaudOpt.Baud"))->choice = 1;
        }
        setRowEnabled(n, true, isModbus(t));
    }
    emit changed();
}

int TGeneralPage::firstFreeRow(int t) const
{
    // Eight Ardax devices, or four of the one Modbus kind.
    const int rows = isArdax(t) ? 8 : 4;
    // The scan starts at row 0. A Modbus slave looks only in rows 0..3, so with those in use it
    // gets -1 even when row 5 is free.
    for (int n = 0; n < rows; ++n)
        if (const int used = slaveType(n); used < 0 || used == kNoSlave)
            return n;
    return -1;
}

bool TGeneralPage::enableForScript(const QString &key, const QString &value, QString *why)
{
    auto refuse = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    int row = -1;
    // The row comes from the key's prefix; keys of other fields go to the base rule.
    for (int n = 0; n < 8 && row < 0; ++n)
        if (key.startsWith(slaveKey(n, "")))
            row = n;
    if (row < 0)
        return TCfgPage::enableForScript(key, value, why);
    const int t = slaveType(row);
    // In an Ardax row only the line fields are disabled, and they stay fixed.
    if (isArdax(t))
        return refuse(QStringLiteral("the line of an Ardax slave is always 9600, 8 бит/1 стоп; "
                                     "only a Modbus slave's line is chosen"));
    if (key != slaveKey(row, "Kind"))
        return refuse(QStringLiteral("Slaves[%1] is not in use: add a slave first (its Kind)").arg(row));
    const PageField &kind = *field(key);
    // The value names a type by its exact caption, its caption without outer spaces, or its list
    // index, so "5" and "Tarvo  (65)" both mean t 5. "Нет" (index 8) is refused below.
    int wanted = int(kind.items.indexOf(value));
    for (qsizetype i = 0; i < kind.items.size() && wanted < 0; ++i)
        if (kind.items[i].trimmed() == value.trimmed())
            wanted = int(i);
    if (wanted < 0)
        if (const auto i = parseInt(value); i && *i >= 0 && *i < kind.items.size())
            wanted = *i;
    if (wanted < 0 || wanted >= kSlaveTypes)
        return refuse(QStringLiteral("Slaves[%1] is not in use: a slave is added by its type").arg(row));
    if (!m_addEnabled[size_t(wanted)])
        return refuse(QStringLiteral("the button \"%1\" is disabled: Ardax and Modbus slaves do not share the line, "
                                     "Modbus slaves are of one kind, and there is one Рилко at most")
                          .arg(addButtonCaption(wanted)));
    const int free = firstFreeRow(wanted);
    // Only the row the button would fill is accepted, so a script adds slaves in row order.
    if (free != row)
        return refuse(free < 0 ? QStringLiteral("no row is free for \"%1\"").arg(addButtonCaption(wanted))
                               : QStringLiteral("a slave is added in the first free row, Slaves[%1], not Slaves[%2]")
                                     .arg(free)
                                     .arg(row));
    // Fills the row just as pressing the button would.
    AddSlavePribor(wanted);
    return true;
}

void TGeneralPage::deleteLastSlave()
{
    int last = -1;
    // The highest row in use; empty rows between used ones are skipped.
    for (int n = 7; n >= 0 && last < 0; --n)
        if (const int t = slaveType(n); t >= 0 && t != kNoSlave)
            last = n;
    if (last >= 0) {
        field(slaveKey(last, "Address"))->text = QStringLiteral("0");
        field(slaveKey(last, "Kind"))->choice = kNoSlave;
        field(slaveKey(last, "BaudOpt.Frame"))->choice = 0;
        field(slaveKey(last, "BaudOpt.Baud"))->choice = 1;
        AnalizeSlaveTable();
    }
    // If row 0 was deleted, or no row was in use, every button comes back. Otherwise
    // AnalizeSlaveTable can only narrow them, apart from Рилко's.
    if (last <= 0)
        m_addEnabled.fill(true);
    emit changed();
}

void TGeneralPage::choiceMade(const QString &key)
{
    // The line is one for all slaves: a frame or a baud rate chosen in one
    // row is every row's, except an Ardax slave's, which stays 9600 8N1.
    for (const char *shared : {"BaudOpt.Frame", "BaudOpt.Baud"})
        if (key.startsWith(QLatin1String("Slaves[")) && key.endsWith(QLatin1String(shared))) {
            const int choice = field(key)->choice;
            for (int n = 0; n < 8; ++n)
                if (!isArdax(slaveType(n)))
                    field(slaveKey(n, shared))->choice = choice;
        }
    // A type chosen by hand works out the buttons and row states again, as after a show.
    if (key.startsWith(QLatin1String("Slaves[")) && key.endsWith(QLatin1String(".Kind")))
        AnalizeSlaveTable();
}

void TGeneralPage::layout()
{
    // Runs after the base show, so the rows just read from the record decide the buttons.
    AnalizeSlaveTable();
}

} // namespace kelvo::cfgpages
