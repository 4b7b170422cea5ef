/*
 * Runs one-shot commands against a slave on the controller's line. Each operation first checks the
 * slave address typed in its field with a fresh StrTo. It then builds a four-byte request (slave,
 * command, two arguments) and passes it through the master's timed transit. Finally it reads the
 * reply bytes back from master.ArrKod(). A refused address or a failed transit ends the operation
 * with false after a message through the Operator. The page's fields hold the typed addresses and
 * the version label, and changed() is emitted whenever the label text changes.
 */
#include "SlavesPage.h"

#include "Operator.h"
#include "protocols/ArdaxCommands.h"

namespace kelvo::cfgpages {

TSlavesPage::TSlavesPage() : TCfgPage(QStringLiteral("slaves"), QStringLiteral("Ведомые"))
{
    setPlace({}, QStringLiteral(" Стандартные  операции с ведомыми "));
    PageField a;
    a.key = QStringLiteral("EditAddressSlave");
    a.label = QStringLiteral("Адрес  ведомого ");
    a.text = QStringLiteral("33");
    addField(a, {}, {});
    PageField n;
    n.key = QStringLiteral("EditNewAddressSlave");
    n.label = QStringLiteral("\"Новый\"  адрес");
    n.section = QStringLiteral("  Смена адреса  ведомого  ");
    addField(n, {}, {});
    PageField v;
    v.key = QStringLiteral("LblSlaveVersion");
    v.label = QStringLiteral("Версия");
    v.text = QStringLiteral("Версия");
    v.section = QStringLiteral("  Версия  ведомого ");
    v.readOnly = true;
    addField(v, {}, {});
}

void TSlavesPage::forgetDevice()
{
    // A newly built page holds the initial texts ("33", an empty new address, "Версия"). Copying
    // them by index relies on every page adding the same three fields in the same order in its
    // constructor.
    const TSlavesPage fresh;
    for (qsizetype i = 0; i < fields().size(); ++i)
        fields()[i].text = fresh.fields()[i].text;
    emit changed();
}

std::optional<quint8> TSlavesPage::address(const char *key, Operator &op)
{
    // A new StrTo per call starts unfailed, so a refusal of the current address never silences the
    // check of the new address that follows it.
    StrTo check(op);
    PageField &f = *field(QLatin1String(key));
    const QString typed = f.text;
    // On a refusal integer() writes its input 0 back as "0". For example, "200" is out of 1..127,
    // so the message shows and the field would read "0" until the next line restores "200".
    const int a = check.integer(f, 1, 127, 0);
    if (check.failed()) {
        f.text = typed; // the engineer's text stays to be mended
        return std::nullopt;
    }
    return quint8(a);
}

bool TSlavesPage::transit(ArdaxCommands &master, Operator &op, quint8 slave, quint8 command, quint8 a, quint8 b)
{
    QString why;
    QByteArray inner;
    // The request bytes go in this fixed order: slave address, command, first argument, second
    // argument.
    for (quint8 v : {slave, command, a, b})
        inner.append(char(v));
    if (master.SlaveTransitTimed(inner, &why))
        return true;
    // A failure without a reason from the master still tells the operator something.
    op.inform(why.isEmpty() ? QStringLiteral("данные не получены") : why);
    return false;
}

bool TSlavesPage::askVersion(ArdaxCommands &master, Operator &op)
{
    const auto slave = address("EditAddressSlave", op);
    if (!slave)
        return false;
    PageField &label = *field(QStringLiteral("LblSlaveVersion"));
    label.text = QStringLiteral("???");
    emit changed();
    if (!transit(master, op, *slave, 13, 0, 0))
        return false;
    const auto &k = master.ArrKod();
    // When k[1] is 6 the version spans two bytes, low first: k[5] = 1 and k[4] = 2 give 1 * 256 +
    // 2 = 258. Otherwise k[4] alone is the version.
    const int version = k[1] == 6 ? k[5] * 256 + k[4] : k[4];
    label.text = QStringLiteral("Тип %1    Версия %2").arg(k[3]).arg(version);
    emit changed();
    return true;
}

bool TSlavesPage::restart(ArdaxCommands &master, Operator &op)
{
    const auto slave = address("EditAddressSlave", op);
    if (!slave || !transit(master, op, *slave, 23, 0, 0))
        return false;
    const auto &k = master.ArrKod();
    // Success needs exactly this reply pattern; any other bytes count as no reply, and the method
    // returns false.
    const bool ok = k[2] == 24 && k[3] == 0 && k[4] == 0;
    op.inform(ok ? QStringLiteral("Ok рестарт ведомого!") : QStringLiteral("No reply?"));
    return ok;
}

bool TSlavesPage::changeAddress(ArdaxCommands &master, Operator &op)
{
    const auto slave = address("EditAddressSlave", op);
    if (!slave)
        return false;
    // The new address is checked only after the current one passed, each with its own StrTo. Both
    // arguments of the request carry the new address.
    const auto to = address("EditNewAddressSlave", op);
    if (!to || !transit(master, op, *slave, 15, *to, *to))
        return false;
    const auto &k = master.ArrKod();
    // The reply must echo the new address in both argument bytes to count as done.
    const bool ok = k[2] == 16 && k[3] == *to && k[4] == *to;
    op.inform(ok ? QStringLiteral("Ok новый адрес!") : QStringLiteral("No reply?"));
    return ok;
}

} // namespace kelvo::cfgpages
