/*
 * Turns an event's code and parameter byte into the event column's text and its filter group. Two
 * codes choose fixed texts by their parameter and are handled before a binary search of a
 * code-sorted table. Codes absent from the table get a generic text. Grouping is a fixed switch
 * plus one code range.
 */
#include "EventCodes.h"

#include <algorithm>
#include <iterator>

namespace kelvo::events {
namespace {

// One table entry. `before` is always shown; only when withParam is set are the decimal parameter
// and `after` appended. For example, code 82 with parameter 3 gives "DA3 - ошибка".
struct CodeText
{
    quint8 code;
    const char16_t *before;
    bool withParam; // the parameter in decimal follows `before`, then `after`
    const char16_t *after;
};

// Sorted by code. Codes 135 and 203 choose their text by the parameter.
constexpr CodeText kTexts[] = {
    {1, u"Феррел - 220B", false, u""},
    {2, u"Феррел - аккум-р", false, u""},
    {7, u"Изменение адреса", false, u""},
    {8, u"Bad address ", true, u""},
    {9, u"Новый ключ", false, u""},
    {11, u"Запись КФГ с адреса ", true, u""},
    {13, u"Запись КФГ с платы дисплея", false, u""},
    {45, u"Обрыв ШС", true, u""},
    {82, u"DA", true, u" - ошибка"},
    {83, u"DA", true, u" - Ok!"},
    {84, u"Новая конфигурация - ", true, u""},
    {94, u"Нагрев калорифера", false, u""},
    {95, u"Угроза охлаждения", false, u""},
    {96, u"Угроза замерзания", false, u""},
    {97, u"Перегрев ОВ", false, u""},
    {98, u"Фильтр грязный!", false, u""},
    {99, u"Отказ вентилятора!", false, u""},
    {100, u"Лето - День", false, u""},
    {101, u"Лето - Ночь", false, u""},
    {102, u"Зима - День", false, u""},
    {103, u"Зима - Ночь (ДР)", false, u""},
    {109, u"ШС", true, u" снят"},
    {122, u"ЦАП", true, u" - ошибка"},
    {123, u"ЦАП", true, u" - Ok!"},
    {127, u"Подключение выхода", true, u""},
    {149, u"Тревога взлома, адрес = ", true, u""},
    {198, u"Uпит. ниже нормы", false, u""},
    {199, u"Uпит. Ok!", false, u""},
    {224, u"Некорректный ответ в ДПЛС устройства ", true, u""},
    {250, u"Потеряна связь с прибором адрес = ", true, u""},
    {251, u"Восстановлена связь с прибором адрес = ", true, u""},
};

QString body(quint8 code, quint8 p)
{
    const QString param = QString::number(p);
    // Codes 135 and 203 are tested before the lookup because the table has no entries for them.
    if (code == 135)
        return p == 1 ? QStringLiteral("Error CRC") : QStringLiteral("135 - ??");
    if (code == 203) {
        switch (p) {
        case 0: return QStringLiteral("Start by PWR");
        case 1: return QStringLiteral("Start by WDT");
        case 2: return QStringLiteral("Start by command");
        default: return QStringLiteral("Start by over...");
        }
    }
    // lower_bound relies on kTexts staying sorted by code; an entry out of order can be missed.
    const auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), code,
                                     [](const CodeText &t, quint8 c) { return t.code < c; });
    // A code not in the table, for example code 5 with parameter 9, gives "Код=5 Опция 9".
    if (it == std::end(kTexts) || it->code != code)
        return QStringLiteral("Код=") + QString::number(code) + QStringLiteral(" Опция ") + param;
    QString text = QString::fromUtf16(it->before);
    if (it->withParam)
        text += param + QString::fromUtf16(it->after);
    return text;
}

} // namespace

EventGroup groupOf(quint8 code)
{
    switch (code) {
    // The explicit lists are checked before the range below. Codes outside them are Process only
    // within 92..104: 100 gives Process, 105 gives Other.
    case 11: case 13:
        return EventGroup::Config;
    case 37: case 78: case 206:
        return EventGroup::Process;
    case 82: case 83: case 122: case 123: case 135: case 198: case 199: case 200: case 202: case 203: case 250: case 251:
        return EventGroup::Service;
    default:
        return code >= 92 && code <= 104 ? EventGroup::Process : EventGroup::Other;
    }
}

QString eventText(quint8 code, quint8 param)
{
    // The prefix uses two spaces after the bracket, so code 199 reads "(199)  Uпит. Ok!".
    return QLatin1Char('(') + QString::number(code) + QStringLiteral(")  ") + body(code, param);
}

} // namespace kelvo::events
