/*
 * Checks the text layer: the cp1251 codec, choosing a file's text decoding by its byte order mark,
 * the JSON reader and writer, IniFile, and number, boolean and date text conversion, plus
 * whole-file replacement on disk. Several tests run a Python helper through test::runPython and
 * compare its output byte for byte, so the helper's layout is the reference for json::format and
 * what IniFile::fromBytes must read. Each data-driven slot pairs a _data function that adds rows
 * with a body that QFETCHes the columns, and QTest runs the body once per row. Temporary
 * directories vanish when their QTemporaryDir goes out of scope at the end of each test.
 */
#include "TestSupport.h"
#include "text/Cp1251.h"
#include "text/IniFile.h"
#include "text/Json.h"
#include "text/Numbers.h"
#include "text/SafeSave.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;

// QTest runs each private slot as one test case, and a slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class TstText : public QObject
{
    Q_OBJECT

private slots:
    void cp1251MatchesPythonTable();
    void cp1251EncodeFallback();
    void fileTextHonoursByteOrderMarks_data();
    void fileTextHonoursByteOrderMarks();

    void jsonLayoutMatchesPython_data();
    void jsonLayoutMatchesPython();
    void jsonEscapes_data();
    void jsonEscapes();
    void jsonWrittenTextAlwaysParsesBack();
    void jsonRejectsMalformed_data();
    void jsonRejectsMalformed();
    void jsonReportsPosition();
    void jsonKeepsMemberOrderAndScalars();

    void iniReadsConfigparserFiles();
    void iniProfileRules();
    void iniWritesInGivenOrder();

    void parseIntTable_data();
    void parseIntTable();
    void parseBoolTable_data();
    void parseBoolTable();
    void decimalComma();

    void safeSaveReplacesWhole();
    void safeSaveFailuresKeepOldFile();
};

// Compares the decoder with the helper's table for every byte value, then requires encode to undo
// decode exactly.
void TstText::cp1251MatchesPythonTable()
{
    const test::ProcessResult r = test::runPython(QStringLiteral("bytes_tool.py"), {QStringLiteral("cp1251-table")});
    QCOMPARE(r.exitCode, 0);
    // The helper writes 256 UTF-16 code units of two bytes each, so half the byte count is the
    // character count.
    const QString expected = QString::fromUtf16(reinterpret_cast<const char16_t *>(r.out.constData()), r.out.size() / 2);
    QCOMPARE(expected.size(), 256);

    // Holds bytes 0 to 255 in order, so decoded[b] is the character for byte b.
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString decoded = cp1251::decode(all);
    for (int b = 0; b < 256; ++b)
        QVERIFY2(decoded[b] == expected[b], qPrintable(QStringLiteral("byte 0x%1").arg(b, 2, 16)));
    QCOMPARE(cp1251::encode(decoded), all); // every byte survives a round trip
}

void TstText::cp1251EncodeFallback()
{
    // Ж and № belong to the code page, while ü and 字 do not.
    QVERIFY(cp1251::canEncode(QChar(u'Ж')));
    QVERIFY(cp1251::canEncode(QChar(u'№')));
    QVERIFY(!cp1251::canEncode(QChar(u'ü')));
    QVERIFY(!cp1251::canEncode(QChar(u'字')));
    // Each unencodable character becomes a single '?' byte, so three characters still give three
    // bytes.
    QCOMPARE(cp1251::encode(QStringLiteral("Жü字")), QByteArray("\xC6??"));
}

// Each row holds the same text in one of three byte forms: code page bytes with no mark, UTF-8
// after its three-byte mark, and UTF-16 little-endian after FF FE. Every form must decode to the
// same string, so a mark chooses the decoding and no mark means the code page.
void TstText::fileTextHonoursByteOrderMarks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("Имя прибора");
    QTest::newRow("cp1251") << cp1251::encode(text);
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8());
    QByteArray le("\xFF\xFE");
    // utf16() gives the string's code units, two bytes per character, appended after the mark.
    le.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("utf-16le with mark") << le;
}

void TstText::fileTextHonoursByteOrderMarks()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp1251::decodeFileText(bytes), QStringLiteral("Имя прибора"));
}

// These documents must be written exactly as the helper writes them: flat members, empty arrays
// and objects, nesting with an escaped quote and backslashes, and an array at the root.
void TstText::jsonLayoutMatchesPython_data()
{
    QTest::addColumn<QString>("doc");
    QTest::newRow("flat") << QStringLiteral(R"({"a": "1", "b": "two"})");
    QTest::newRow("empty containers") << QStringLiteral(R"({"Master": [], "Slave": {}, "x": [[], {}]})");
    QTest::newRow("nested") << QStringLiteral(R"({"Single": [{"0": {"NamePrib": "Имя/1", "p": "C:\\dir\\f.bin"}}], "q": "say \"hi\""})");
    QTest::newRow("array root") << QStringLiteral(R"(["a", ["b", "c"], {"d": "e"}])");
}

void TstText::jsonLayoutMatchesPython()
{
    QFETCH(QString, doc);
    // The helper receives the document as UTF-8 and returns its own formatted text in the code
    // page. json::format output, encoded the same way, must then match it byte for byte.
    const test::ProcessResult py = test::runPython(QStringLiteral("bytes_tool.py"),
                                                   {QStringLiteral("json"), QStringLiteral("cp1251")}, doc.toUtf8());
    QCOMPARE(py.exitCode, 0);
    const auto parsed = json::parse(doc);
    QVERIFY(parsed);
    QCOMPARE(cp1251::encode(json::format(*parsed)), py.out);
}

void TstText::jsonEscapes_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral(R"(a\/b)");
    QTest::newRow("backslash") << QStringLiteral(R"(C:\P\x.bin)") << QStringLiteral(R"(C:\\P\\x.bin)");
    QTest::newRow("quote") << QStringLiteral("say \"x\"") << QStringLiteral(R"(say \"x\")");
    QTest::newRow("cyrillic kept") << QStringLiteral("Нет файла") << QStringLiteral("Нет файла");
    QTest::newRow("control") << QStringLiteral("a\nb\tc") << QStringLiteral(R"(a\u000ab\u0009c)");
    QTest::newRow("outside the code page") << QStringLiteral("ü字") << QStringLiteral(R"(\u00fc\u5b57)");
}

void TstText::jsonEscapes()
{
    QFETCH(QString, raw);
    QFETCH(QString, escaped);
    QCOMPARE(json::ShildJSONString(raw), escaped);
}

void TstText::jsonWrittenTextAlwaysParsesBack()
{
    // Whatever a name holds, the file we write must read back to the same text.
    const QString nasty = QStringLiteral("a\\b/c\"d\r\n\x01 ü字😀 Ёё № \u0098 end");
    JsonValue root = JsonValue::object();
    root.insert(nasty, nasty);
    // insert returns a reference to the stored value, so the append lands inside root.
    JsonValue &arr = root.insert(QStringLiteral("list"), JsonValue::array());
    arr.append(nasty);
    const QByteArray bytes = cp1251::encode(json::format(root));
    const auto back = json::parse(cp1251::decodeFileText(bytes));
    QVERIFY(back);
    // The comparison covers the member name as well as both values, so escaping must work for keys
    // too.
    QCOMPARE(*back, root);
}

// Every row must fail to parse, including 100000 unclosed '[' characters, which still has to end
// in a failure with a message.
void TstText::jsonRejectsMalformed_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("   \r\n");
    QTest::newRow("open object") << QStringLiteral("{");
    QTest::newRow("missing value") << QStringLiteral(R"({"a":})");
    QTest::newRow("trailing comma") << QStringLiteral(R"(["a",])");
    QTest::newRow("missing colon") << QStringLiteral(R"({"a" "b"})");
    QTest::newRow("unterminated string") << QStringLiteral(R"({"a": "b)");
    QTest::newRow("bad escape") << QStringLiteral(R"(["\x"])");
    QTest::newRow("short unicode escape") << QStringLiteral(R"(["\u12"])");
    QTest::newRow("raw newline in string") << QStringLiteral("[\"a\nb\"]");
    QTest::newRow("bare word") << QStringLiteral("tru");
    QTest::newRow("leading zero") << QStringLiteral("[01]");
    QTest::newRow("text after document") << QStringLiteral("{} x");
    QTest::newRow("single quotes") << QStringLiteral("{'a': 'b'}");
    QTest::newRow("deep nesting") << QString(100000, QLatin1Char('['));
}

void TstText::jsonRejectsMalformed()
{
    QFETCH(QString, text);
    json::ParseError err;
    // A failed parse gives an empty result, and err must carry a non-empty message for every row.
    QVERIFY(!json::parse(text, &err));
    QVERIFY(!err.message.isEmpty());
}

void TstText::jsonReportsPosition()
{
    json::ParseError err;
    // The error is on the third line, "b" "2", where a colon is missing. Counting from 1, two
    // spaces, "b" and a space fill columns 1 to 6, so the unexpected second string starts at
    // column 7. Each CRLF counts as one line break.
    QVERIFY(!json::parse(QStringLiteral("{\r\n  \"a\": \"1\",\r\n  \"b\" \"2\"\r\n}"), &err));
    QCOMPARE(err.line, 3);
    QCOMPARE(err.column, 7);
}

void TstText::jsonKeepsMemberOrderAndScalars()
{
    // Spaces around the root are allowed.
    const auto v = json::parse(QStringLiteral(R"( {"z": "1", "a": 2.5e1, "m": true, "n": null, "s": "\u0416\/"} )"));
    QVERIFY(v && v->isObject());
    QStringList keys;
    // members() yields key and value pairs in document order, not sorted, so z comes before a.
    for (const auto &m : v->members())
        keys << m.first;
    QCOMPARE(keys, (QStringList{"z", "a", "m", "n", "s"}));
    // A number keeps its source spelling and is not normalised to 25.
    QCOMPARE(v->find(QStringLiteral("a"))->text(), QStringLiteral("2.5e1"));
    // true is reported as the text True.
    QCOMPARE(v->find(QStringLiteral("m"))->text(), QStringLiteral("True"));
    // null exists as a member but is not a scalar.
    QVERIFY(!v->find(QStringLiteral("n"))->isScalar());
    QCOMPARE(v->find(QStringLiteral("s"))->text(), QStringLiteral("Ж/"));
    // find matches keys case-sensitively and returns null when the key is absent.
    QVERIFY(!v->find(QStringLiteral("Z")));
}

void TstText::iniReadsConfigparserFiles()
{
    const QByteArray layout = R"({"Low level": {"PortNumber": "7", "Access Point": "DRIVER"},
                               "PATHS": {"LastProject": "/home/инженер/Проект 1.prj"}})";
    // The writer turns a JSON layout of sections and keys into an INI file in the code page, and
    // IniFile must read that exact output.
    const test::ProcessResult py = test::runPython(QStringLiteral("ini_writer.py"), {QStringLiteral("cp1251")}, layout);
    QCOMPARE(py.exitCode, 0);
    QVERIFY(py.out.contains("portnumber = 7")); // configparser's own layout
    const IniFile ini = IniFile::fromBytes(py.out);
    // Lookups ignore case in both the section and the key. The writer lowercased PortNumber, yet
    // other spellings still find it, and intValue parses 7 instead of returning the default 1.
    QCOMPARE(ini.intValue(QStringLiteral("LOW LEVEL"), QStringLiteral("PortNumber"), 1), 7);
    QCOMPARE(ini.value(QStringLiteral("low level"), QStringLiteral("ACCESS POINT")), QStringLiteral("DRIVER"));
    // A Cyrillic path containing a space survives both the code page and the key = value layout.
    QCOMPARE(ini.value(QStringLiteral("paths"), QStringLiteral("lastproject")), QStringLiteral("/home/инженер/Проект 1.prj"));
}

void TstText::iniProfileRules()
{
    // stray=1 comes before any section header, [ b ] has padding inside the brackets, and [a]
    // repeats [A] in another case.
    const IniFile ini = IniFile::fromText(QStringLiteral("stray=1\r\n"
                                                         "[A]\r\n"
                                                         "  Key  =   padded value   \r\n"
                                                         "key=second wins not\r\n"
                                                         "; comment=1\r\n"
                                                         "q=\"quoted\"\r\n"
                                                         "q2='x'y'\r\n"
                                                         "esc=a\\nb\r\n"
                                                         "n=12x\r\n"
                                                         "novalue\r\n"
                                                         "[ b ]\r\n"
                                                         "flag=-1\r\n"
                                                         "[a]\r\n"
                                                         "late=1\r\n"));
    const QString a = QStringLiteral("a");
    // Section names are trimmed and keep their first spelling, so [a] adds no entry.
    QCOMPARE(ini.sections(), (QStringList{"A", "b"}));
    // Key and value are trimmed. The later key= line does not replace this value, because keys
    // match without regard to case and the first one stays.
    QCOMPARE(ini.value(a, QStringLiteral("KEY")), QStringLiteral("padded value"));
    // A line starting with ';' is a comment and adds no key.
    QVERIFY(!ini.hasKey(a, QStringLiteral("; comment")));
    // A matching pair of outer quotes is removed.
    QCOMPARE(ini.value(a, QStringLiteral("q")), QStringLiteral("quoted"));
    QCOMPARE(ini.value(a, QStringLiteral("q2")), QStringLiteral("x'y")); // outer pair only
    // Backslash sequences stay as written.
    QCOMPARE(ini.value(a, QStringLiteral("esc")), QStringLiteral("a\\nb"));
    // 12x is not a whole integer, so intValue returns the default 5.
    QCOMPARE(ini.intValue(a, QStringLiteral("n"), 5), 5);
    QCOMPARE(ini.value(a, QStringLiteral("missing"), QStringLiteral("def")), QStringLiteral("def"));
    // -1 reads as true.
    QVERIFY(ini.boolValue(QStringLiteral("B"), QStringLiteral("flag"), false));
    QCOMPARE(ini.value(a, QStringLiteral("late")), QStringLiteral("1")); // a repeated section adds to the first
    // Keys before the first section are dropped, not stored under an empty section name.
    QVERIFY(!ini.hasKey(QString(), QStringLiteral("stray")));
}

void TstText::iniWritesInGivenOrder()
{
    IniFile ini;
    // Section and key names match without case, so Z and z name one section.
    ini.setValue(QStringLiteral("Z"), QStringLiteral("b"), QStringLiteral("2"));
    ini.setValue(QStringLiteral("A"), QStringLiteral("Имя"), QStringLiteral("Значение"));
    ini.setValue(QStringLiteral("z"), QStringLiteral("a"), QStringLiteral("1"));
    ini.setValue(QStringLiteral("Z"), QStringLiteral("B"), QStringLiteral("3")); // replaces, keeps place and spelling
    // Sections are written in first-insertion order with their first spelling, and so are the keys
    // within each section. Lines end in CRLF, and a blank line separates sections.
    QCOMPARE(ini.toText(), QStringLiteral("[Z]\r\nb=3\r\na=1\r\n\r\n[A]\r\nИмя=Значение\r\n"));
    // toBytes is the code page encoding of toText.
    QCOMPARE(ini.toBytes(), cp1251::encode(ini.toText()));
    // Erasing a section also matches without case.
    ini.eraseSection(QStringLiteral("z"));
    QCOMPARE(ini.sections(), QStringList{"A"});
}

// Each row gives the text, whether parseInt must accept it, and the expected value. Only an
// optional sign and ASCII digits are accepted, with no spaces anywhere, across the full 32-bit int
// range.
void TstText::parseIntTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "127" << true << 127;
    QTest::newRow("negative") << "-1" << true << -1;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // Written as an int literal, -2147483648 would negate a value that does not fit in int, so it
    // goes through long long.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483648LL);
    // One past the int maximum must be refused, not wrapped.
    QTest::newRow("too big") << "2147483648" << false << 0;
    QTest::newRow("huge") << "99999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("blank inside") << "1 2" << false << 0;
    QTest::newRow("leading blank") << " 1" << false << 0;
    QTest::newRow("decimal") << "1.0" << false << 0;
    // A non-ASCII digit is refused even though Unicode classes it as a digit.
    QTest::newRow("arabic-indic digit") << QStringLiteral("١") << false << 0;
}

void TstText::parseIntTable()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    const auto v = parseInt(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, value);
}

void TstText::parseBoolTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1 = refused
    // Any integer other than 0 reads as true, including -1 and 7. True and false are accepted, but
    // yes is not.
    QTest::newRow("-1") << "-1" << 1;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("7") << "7" << 1;
    QTest::newRow("True") << "True" << 1;
    QTest::newRow("false lower") << "false" << 0;
    QTest::newRow("yes") << "yes" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TstText::parseBoolTable()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const auto v = parseBool(text);
    // Maps the result to 1 or 0, or to -1 when it is empty, to match the expected column.
    QCOMPARE(v.has_value() ? int(*v) : -1, expected);
}

void TstText::decimalComma()
{
    // floatToStr writes a comma as the decimal separator.
    QCOMPARE(floatToStr(1.5), QStringLiteral("1,5"));
    QCOMPARE(floatToStr(-274.55), QStringLiteral("-274,55"));
    // 3 * 0.1 is 0.30000000000000004 as a double. These results fit 15 significant digits with
    // trailing zeros dropped: 0.300000000000000 becomes 0,3.
    QCOMPARE(floatToStr(3 * 0.1), QStringLiteral("0,3"));
    QCOMPARE(floatToStr(0.1f), QStringLiteral("0,100000001490116")); // a single through a double
    // singleToStr prints a float with fewer digits, so 0.1f reads 0,1.
    QCOMPARE(singleToStr(0.1f), QStringLiteral("0,1"));
    QCOMPARE(singleToStr(-274.55f), QStringLiteral("-274,55"));
    // Large values switch to exponent form.
    QCOMPARE(singleToStr(1e20f), QStringLiteral("1e+20"));
    // versionText splits the number into units and hundredths: 201 gives 2,01, and 200 keeps both
    // zeros as 2,00.
    QCOMPARE(versionText(201), QStringLiteral("2,01"));
    QCOMPARE(versionText(200), QStringLiteral("2,00"));
    QCOMPARE(strToFloat(QStringLiteral("1,5")).value_or(0), 1.5);
    // strToFloat trims surrounding spaces and accepts an exponent, so -2,25e1 gives -22.5.
    QCOMPARE(strToFloat(QStringLiteral(" -2,25e1 ")).value_or(0), -22.5);
    // A dot, a second comma, nan and empty text are all refused.
    QVERIFY(!strToFloat(QStringLiteral("1.5")));
    QVERIFY(!strToFloat(QStringLiteral("1,5,3")));
    QVERIFY(!strToFloat(QStringLiteral("nan")));
    QVERIFY(!strToFloat(QString()));
    const QDateTime dt(QDate(2026, 3, 7), QTime(9, 5, 1));
    // The layout is day.month.year then time, with every field zero-padded.
    QCOMPARE(dateTimeText(dt), QStringLiteral("07.03.2026 09:05:01"));
    QCOMPARE(parseDateTime(QStringLiteral("07.03.2026 09:05:01")).value_or(QDateTime()), dt);
    // An impossible calendar day is refused rather than rolled over.
    QVERIFY(!parseDateTime(QStringLiteral("31.02.2026 00:00:00")));
}

void TstText::safeSaveReplacesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QVERIFY(saveFileSafely(path, "first version, longer"));
    // The second content is shorter, so a file rewritten in place would keep the tail of the
    // first. The comparison proves the file was replaced whole.
    QVERIFY(saveFileSafely(path, "second"));
    QCOMPARE(test::readAll(path), QByteArray("second"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.txt"}); // no temporary left behind
}

void TstText::safeSaveFailuresKeepOldFile()
{
    QTemporaryDir dir;
    QString error;
    // A missing parent directory makes the save fail and report a message through the optional
    // error argument.
    QVERIFY(!saveFileSafely(dir.filePath(QStringLiteral("missing/f.txt")), "x", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    // A directory at the target path makes the save fail, and the directory is left in place.
    QVERIFY(!saveFileSafely(dir.filePath(QStringLiteral("taken")), "x"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken"))).isDir());
}

// Runs the slots without a GUI application, and the moc include after it is required because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstText)
#include "tst_text.moc"
