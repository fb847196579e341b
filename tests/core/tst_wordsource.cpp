// The course maker's readers: cue files (SubRip, WebVTT, LRC, Audacity labels) and word lists
// (TSV, CSV, one word a line, KVTML 2) with their oddities, and the readings MeCab proposes.
#include "core/base/codepage.h"
#include "core/maker/readings.h"
#include "core/maker/wordsource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace wf;

namespace {

// A row as "jp|fy|cn|start|end", marks with three decimals, "-" where there is none.
QString shown(const DraftRow &r)
{
    // Any negative time counts as none, so a cue starting at 0 still shows as 0.000. Rows from
    // word lists therefore end in "|-|-".
    const auto m = [](double s) { return s < 0 ? QStringLiteral("-") : QString::number(s, 'f', 3); };
    return QStringList{r.jp, r.fy, r.cn, m(r.start), m(r.end)}.join(QLatin1Char('|'));
}

// Keeps the order of the rows, so comparing the result with the expected list also checks the
// order a reader returns them in.
QStringList shown(const std::vector<DraftRow> &rows)
{
    QStringList out;
    for (const DraftRow &r : rows)
        out << shown(r);
    return out;
}

QByteArray gbk(const QString &text)
{
    return toCp936(text);
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Text of n characters: `unit` repeated.
QByteArray repeated(const QString &unit, int n)
{
    // A character here may take several bytes: 201 times "語" is 603 bytes of UTF-8. The length
    // limits in the messages below count characters, so the file sizes say nothing about them.
    return unit.repeated(n).toUtf8();
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first; the test then runs once per row, picking its columns up by name with QFETCH. The files of
// all rows go into one temporary directory.
class TestWordSource : public QObject
{
    Q_OBJECT

private slots:
    void cueFiles_data();
    void cueFiles();
    void brokenCueFiles_data();
    void brokenCueFiles();
    void lrcLastLineEndsAtTheRecordingsEnd();
    void wordLists_data();
    void wordLists();
    void brokenWordLists_data();
    void brokenWordLists();
    void aListOfTwentyThousandWordsIsRead();
    void cueTextIsSplit_data();
    void cueTextIsSplit();
    void readingsFromTheDictionary_data();
    void readingsFromTheDictionary();
    void readingsKeepTheWrittenKatakana_data();
    void readingsKeepTheWrittenKatakana();

private:
    // Returns the path to hand to a reader, or an empty string if the file could not be written in
    // full. The file is closed, and so flushed, when f goes out of scope, before the caller can
    // open the path.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // File names recur between tests, for example a.srt in good and broken cue files, so an
        // earlier file must be replaced and not added to.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
            return {};
        return path;
    }
    // Lives as long as the test object and removes its files when destroyed, so the paths from
    // write() hold for the whole run.
    QTemporaryDir m_dir;
};

// Each row is a file name, its bytes and the rows expected from it as shown() writes them. The
// name is part of the input: its extension helps decide the format.
void TestWordSource::cueFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("rows");

    // The byte order mark is a literal of its own because a hex escape takes in all hex digits
    // that follow: "\xBF1" would be read as a single escape.
    QTest::newRow("SubRip: BOM, CRLF, index, comma decimals")
        << "a.srt"
        << QByteArray("\xEF\xBB\xBF" "1\r\n00:00:01,250 --> 00:00:02,000\r\n私\r\n\r\n"
                      "2\r\n00:00:02,500 --> 00:00:03,040\r\nあなた\r\n\r\n")
        << QStringList{"私|||1.250|2.000", "あなた|||2.500|3.040"};
    // The fraction is a decimal one, not a count of milliseconds: .5 is half a second, giving
    // 60.500, and .75 gives 61.750. The coordinates after the end time are passed over, and both
    // the HTML-like tag and the braces with a backslash vanish from the text.
    QTest::newRow("SubRip: no index, dot decimals, tags, no final newline")
        << "b.srt"
        << QByteArray("00:01:00.5 --> 00:01:01.75\n<i>本</i>\n\n00:01:02,000 --> 01:00:00,000 X1:10 X2:20\n{\\an8}<font color=\"red\">机</font>")
        << QStringList{"本|||60.500|61.750", "机|||62.000|3600.000"};
    // The kana line after the Japanese becomes the reading and the line after it the meaning.
    // Without such a kana line the second line is the meaning, as in the GBK row below.
    QTest::newRow("SubRip: Japanese, reading and meaning on lines")
        << "c.srt"
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n先生\nせんせい\n老师\n")
        << QStringList{"先生|せんせい|老师|1.000|2.000"};
    // Both a bar and a tab part the fields within a line. The second cue has valid times but no
    // text; it is skipped without failing the file.
    QTest::newRow("SubRip: fields on one line, a cue without text left out")
        << "d.srt"
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n学生 | がくせい | 学生\n\n2\n00:00:02,000 --> 00:00:03,000\n\n"
                      "3\n00:00:03,000 --> 00:00:04,000\n本\tほん\n")
        << QStringList{"学生|がくせい|学生|1.000|2.000", "本|ほん||3.000|4.000"};
    QTest::newRow("SubRip in GBK")
        << "e.srt" << gbk(QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\n人\n人们\n"))
        << QStringList{"人||人们|1.000|2.000"};
    // Times may leave out the hours, and settings after the end time are passed over. Tags have to
    // go before entities are decoded: "&lt;1&gt;" must come out as "<1>", which could be taken for
    // a tag if it were decoded first.
    QTest::newRow("WebVTT: header, NOTE, STYLE, identifiers, settings, entities, short times")
        << "f.vtt"
        << QByteArray("WEBVTT - a lesson\nKind: captions\n\nNOTE made by hand\nover two lines\n\nSTYLE\n::cue { color: red }\n\n"
                      "word-1\n00:01.000 --> 00:02.500 align:start position:10%\n<v Teacher>私</v>\nわたし\n\n"
                      "00:00:03.000 --> 00:00:04.000\n<c.yellow>A&amp;B</c> &lt;1&gt;\n")
        << QStringList{"私|わたし||1.000|2.500", "A&B <1>|||3.000|4.000"};
    QTest::newRow("WebVTT by its name without the header")
        << "g.vtt" << QByteArray("00:00:01.000 --> 00:00:02.000\nここ\n")
        << QStringList{"ここ|||1.000|2.000"};
    // An LRC line has only a start, so it ends at the next stamp in time order. The line stamped
    // 3.50 and 10.00 gives two rows: the first ends at the empty stamp 5.00, the second at 12.25.
    // The last line ends at the length tag's 20 seconds, and the stamps inside a line are dropped.
    QTest::newRow("LRC: tags, several stamps on a line, an empty stamp ends a line, length")
        << "h.lrc"
        << QByteArray("[ti:Lesson 1]\n[ar:Teacher]\n[length: 00:20.00]\n[00:01.00]私\n[00:03.50][00:10.00]あなた\n"
                      "[00:05.00]\n[00:12.25]<00:12.25>あの<00:12.80>人\n")
        << QStringList{"私|||1.000|3.500", "あなた|||3.500|5.000", "あなた|||10.000|12.250", "あの人|||12.250|20.000"};
    // The offset is in milliseconds and is subtracted: 2.000 - 0.5 = 1.500 and 60.250 - 0.5 =
    // 59.750. With neither a length tag nor a known duration the last line gets five seconds,
    // 59.750 + 5 = 64.750.
    QTest::newRow("LRC: positive offset plays earlier, three-digit fractions, last line +5 s")
        << "i.lrc" << QByteArray("[offset:+500]\n[00:02.000]本\n[01:00.250]机\n")
        << QStringList{"本|||1.500|59.750", "机|||59.750|64.750"};
    // A number directly above a times line is the next cue's index and not text, so the first cue
    // is "私" without the "2". The last cue's "12" has no times line after it and stays text. The
    // third cue has no index at all.
    QTest::newRow("SubRip: cues without blank lines between them")
        << "noblank.srt"
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n私\n2\n00:00:03,000 --> 00:00:04,000\nあなた\n你\n"
                      "00:00:05,000 --> 00:00:06,000\n先生\n\n4\n00:00:07,000 --> 00:00:08,000\n12\n")
        << QStringList{"私|||1.000|2.000", "あなた||你|3.000|4.000", "先生|||5.000|6.000", "12|||7.000|8.000"};
    // An arrow alone doesn't make a times line, or this cue would be cut short and the line
    // reported as unreadable times.
    QTest::newRow("SubRip: a text line with an arrow but no times stays text")
        << "arrow.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n私\nA --> B\n")
        << QStringList{"私||A --> B|1.000|2.000"};
    QTest::newRow("WebVTT: cues without blank lines between them")
        << "noblank.vtt" << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nここ\n00:03.000 --> 00:04.000\nそこ\n")
        << QStringList{"ここ|||1.000|2.000", "そこ|||3.000|4.000"};
    // Cues are sorted by start but keep their own ends: the gap from 7.800 to 8.000 stays, unlike
    // in LRC, where a line runs on to the next stamp.
    QTest::newRow("SubRip: cues out of order are taken in time order")
        << "order.srt"
        << QByteArray("7\n00:00:07,000 --> 00:00:07,800\n七\n\n9\n00:00:09,000 --> 00:00:09,900\n九\n\n"
                      "8\n00:00:08,000 --> 00:00:08,700\n八\n\n10\n00:00:10,000 --> 00:00:10,500\n十\n")
        << QStringList{"七|||7.000|7.800", "八|||8.000|8.700", "九|||9.000|9.900", "十|||10.000|10.500"};
    // The first pair overlaps by exactly the 0.5 s allowed: 2.000 to 2.500 meets at 2.250. The
    // second overlaps by 1 ms, whose midpoint 3.0005 becomes 3.000 for both cues. The last two
    // only touch at 4.000, which is no overlap.
    QTest::newRow("SubRip: overlaps of up to 0.5 s meet at their midpoint, to the millisecond")
        << "overlap.srt"
        << QByteArray("1\n00:00:01,000 --> 00:00:02,500\n一\n\n2\n00:00:02,000 --> 00:00:03,001\n二\n\n"
                      "3\n00:00:03,000 --> 00:00:04,000\n三\n\n4\n00:00:04,000 --> 00:00:05,000\n四\n")
        << QStringList{"一|||1.000|2.250", "二|||2.250|3.000", "三|||3.000|4.000", "四|||4.000|5.000"};
    // The textless cue, 1.500 to 2.800, would overlap the first by 1.1 s and fail the file, so
    // cues without text must be left out before overlaps are checked. The other two share 2.400 to
    // 2.600 and meet at 2.500.
    QTest::newRow("SubRip: out of order and overlapping, a textless cue overlaps nothing")
        << "both.srt"
        << QByteArray("2\n00:00:02,400 --> 00:00:03,000\n二\n\n1\n00:00:01,000 --> 00:00:02,600\n一\n\n"
                      "3\n00:00:01,500 --> 00:00:02,800\n\n")
        << QStringList{"一|||1.000|2.500", "二|||2.500|3.000"};
    QTest::newRow("WebVTT: out of order, lone CR line ends")
        << "cr.vtt" << QByteArray("WEBVTT\r\r00:03.000 --> 00:04.000\rここ\r\r00:01.000 --> 00:02.000\rそこ\rsoko\r")
        << QStringList{"そこ||soko|1.000|2.000", "ここ|||3.000|4.000"};
    QTest::newRow("Audacity labels: out of order, overlapping by 1 ms")
        << "order.txt" << QByteArray("2.000\t3.000\t二\n1.000\t2.001\t一\n")
        << QStringList{"一|||1.000|2.000", "二|||2.000|3.000"};
    // Guards the time taken as well as the result: trimming that starts again from each of the
    // 1048576 blanks would take quadratic time.
    QTest::newRow("SubRip: a megabyte of blanks before a bar")
        << "bars.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n私") + QByteArray(1 << 20, ' ') + "| x\n"
        << QStringList{"私||x|1.000|2.000"};
    // A line starting with a backslash carries the frequency range of the label above it and is no
    // label itself. Tabs after the two times part the text into Japanese, reading and meaning.
    QTest::newRow("Audacity labels: tabs in the text, spectral lines, comma decimals")
        << "labels.txt"
        << QByteArray("0.500000\t1.250000\t私\tわたし\t我\n\\\t100.0\t2000.0\n2,000000\t2,750000\tあなた\n")
        << QStringList{"私|わたし|我|0.500|1.250", "あなた|||2.000|2.750"};
}

// Success and the exact rows are both required; the reader's own message is shown if it refuses
// the file.
void TestWordSource::cueFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, rows);
    std::vector<DraftRow> read;
    QString error;
    QVERIFY2(readCueFile(write(name, content), &read, &error), qPrintable(error));
    QCOMPARE(shown(read), rows);
}

void TestWordSource::brokenCueFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // a part of the message

    // Seconds past 59 are refused, not carried over into minutes.
    QTest::newRow("seconds past 59") << "a.srt" << QByteArray("1\n00:00:61,000 --> 00:00:62,000\n私\n") << "第 2 行";
    QTest::newRow("letters for a time") << "b.srt" << QByteArray("1\n00:00:01,000 --> soon\n私\n") << "时间“00:00:01,000 --> soon”";
    QTest::newRow("text where the times should be") << "c.srt" << QByteArray("私\nあなた\n") << "第 1 行";
    QTest::newRow("end before start") << "d.srt" << QByteArray("\n\n1\n00:00:05,000 --> 00:00:04,000\n私\n") << "第 4 行：结束时间不晚于开始时间";
    QTest::newRow("overlapping cues")
        << "e.vtt" << QByteArray("WEBVTT\n\n00:01.000 --> 00:03.000\n私\n\n00:02.000 --> 00:04.000\nあなた\n")
        << "第 6 行：这一条与第 3 行的那一条时间重叠";
    QTest::newRow("an overlap of 0.501 s, the cues out of order")
        << "o1.srt" << QByteArray("2\n00:00:02,000 --> 00:00:03,000\n二\n\n1\n00:00:01,000 --> 00:00:02,501\n一\n")
        << "第 2 行：这一条与第 6 行的那一条时间重叠 0.501 秒（相邻两条最多可重叠 0.5 秒）";
    // Refused although 0.2 s is below the limit, because a cue lying wholly inside another can't
    // be parted from it at a midpoint. The overlap reported is the inner cue's length, 2.900 -
    // 2.700.
    QTest::newRow("a cue inside another")
        << "o2.srt" << QByteArray("1\n00:00:01,000 --> 00:00:03,000\n一\n\n2\n00:00:02,700 --> 00:00:02,900\n二\n")
        << "第 6 行：这一条与第 2 行的那一条时间重叠 0.200 秒";
    // Cues with the same start are refused whatever the overlap, here 0.2 s.
    QTest::newRow("two cues starting together")
        << "o3.txt" << QByteArray("1.0\t1.2\t一\n1.0\t1.4\t二\n") << "第 2 行：这一条与第 1 行的那一条时间重叠";
    // 999 hours are 999 × 3600 = 3596400 seconds, so this start is half a second too late.
    QTest::newRow("a time past 999 hours") << "far.txt" << QByteArray("3596400.5\t3596401\t私\n") << "第 1 行：时间超出了范围";
    // "nan" is accepted by common number parsers and compares false with any limit, so a range
    // check alone might let it through.
    QTest::newRow("LRC offset that is no number")
        << "off.lrc" << QByteArray("[offset:nan]\n[00:01.00]私\n") << "第 1 行：偏移“offset:nan”无法读取";
    // This one is a finite number, so it is the range check that has to refuse it.
    QTest::newRow("LRC offset past 999 hours")
        << "off2.lrc" << QByteArray("[offset:-1e300]\n[00:01.00]私\n") << "第 1 行：偏移";
    // One line over the limit of a million, and it shows that a lone CR counts as a line end here
    // too.
    QTest::newRow("a million and one lines ending in CR") << "cr.srt" << QByteArray(1000001, '\r') << "行数太多";
    QTest::newRow("a cue's meaning over 200 characters")
        << "long.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n私\n") + repeated("我", 201) + "\n"
        << "第 2 行：中文意思太长（201 个字符，最多 200 个）";
    // 30000 distinct stamps, one for each second, all on one line. Handling the text once per
    // stamp would mean 30000 × 300000 = 9·10^9 characters, so its length has to be refused before
    // the rows are made.
    QByteArray stamps;
    for (int i = 0; i < 30000; ++i)
        stamps += QStringLiteral("[%1:%2.00]").arg(i / 60).arg(i % 60, 2, 10, QLatin1Char('0')).toLatin1();
    QTest::newRow("an LRC line stamped 30000 times with a long text")
        << "stamps.lrc" << stamps + repeated("私", 300000) + "\n" << "第 1 行：日文太长（300000 个字符";
    // One cue per second, each 0.9 s long, so none overlap and only their number can be at fault:
    // i = 3661 gives 01:01:01,000 to 01:01:01,900. arg() fills both places of the same marker, so
    // three values serve for the two times.
    QByteArray unparted;
    for (int i = 0; i < 30000; ++i)
        unparted += QStringLiteral("%1:%2:%3,000 --> %1:%2:%3,900\n本\n")
                        .arg(i / 3600, 2, 10, QLatin1Char('0'))
                        .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .toLatin1();
    QTest::newRow("30000 cues without blank lines") << "unparted.srt" << unparted << "unparted.srt 的条目太多";
    // The message must not carry the whole line. It quotes the first 24 characters, the 17 up to
    // the blank after the arrow and 7 of the x's, and then an ellipsis.
    QTest::newRow("a times line of a megabyte is quoted short")
        << "t.srt" << QByteArray("1\n00:00:01,000 --> ") + QByteArray(1 << 20, 'x') + "\n私\n"
        << "第 2 行：时间“00:00:01,000 --> xxxxxxx…”无法读取";
    // None of these tags is closed, so they remain as text and the cue fails for its length.
    // Searching the rest of the line for an end from each of the 2 × 131072 openings would take
    // quadratic time.
    QTest::newRow("a megabyte of opening tags in one line")
        << "tags.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + QByteArray("<i {\\a ").repeated(1 << 17) + "\n"
        << "第 2 行：日文太长";
    QTest::newRow("LRC line without a stamp") << "f.lrc" << QByteArray("[00:01.00]私\nあなた\n") << "第 2 行";
    // Refused because the first line would end where it starts and so have no length.
    QTest::newRow("LRC lines at the same time") << "g.lrc" << QByteArray("[00:01.00]私\n[00:01.00]あなた\n") << "时间相同";
    QTest::newRow("label end before start") << "h.txt" << QByteArray("2.0\t1.0\t私\n") << "第 1 行：结束时间不晚于开始时间";
    // A label with equal start and end marks a point; a row needs an end later than its start.
    QTest::newRow("point label") << "i.txt" << QByteArray("1.0\t1.0\t私\n") << "第 1 行";
    QTest::newRow("no cue with text") << "j.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n") << "没有带文字的条目";
    QTest::newRow("not a cue file") << "k.txt" << QByteArray("私\nあなた\n") << "不是可读的带时间的文件";
    // An empty file can be read, so it is reported as having no cues with text, unlike the missing
    // file below.
    QTest::newRow("empty") << "l.srt" << QByteArray() << "没有带文字的条目";
    // The length is given because the bytes contain zeros; without it the array would stop at the
    // first one and be empty.
    QTest::newRow("binary garbage") << "m.srt" << QByteArray("\x00\x01\x02\xFF\xFE\x00\x10", 7) << "不是文本文件";
    QTest::newRow("neither UTF-8 nor GBK") << "n.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\xFF\xFF\xFF\n") << "既不是 UTF-8 也不是 GBK";
    // An empty name tells brokenCueFiles() to write nothing and ask for a file that doesn't exist.
    QTest::newRow("missing file") << "" << QByteArray() << "无法读取";
}

void TestWordSource::brokenCueFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = name.isEmpty() ? m_dir.filePath(QStringLiteral("none.srt")) : write(name, content);
    // Starts with one row in place, so that the size check at the end shows that a failed read
    // neither clears the caller's rows nor adds to them.
    std::vector<DraftRow> read{DraftRow{}};
    QString error;
    QVERIFY(!readCueFile(path, &read, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(read.size(), size_t(1)); // untouched
}

void TestWordSource::lrcLastLineEndsAtTheRecordingsEnd()
{
    const QString path = write(QStringLiteral("end.lrc"), QByteArray("[00:01.00]私\n[00:02.00]あなた\n"));
    std::vector<DraftRow> read;
    QString error;
    // The last argument is the recording's length in seconds. It replaces the five seconds the
    // last line would otherwise get: 9.500 instead of 7.000.
    QVERIFY2(readCueFile(path, &read, &error, 9.5), qPrintable(error));
    QCOMPARE(shown(read), (QStringList{"私|||1.000|2.000", "あなた|||2.000|9.500"}));
}

void TestWordSource::wordLists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("rows");

    // The heading line and the line starting with # give no rows, brackets of either kind are
    // taken off the reading, and a fourth column is ignored.
    QTest::newRow("TSV: BOM, CRLF, header, comments, bracketed reading, extra column")
        << "a.tsv"
        << QByteArray("\xEF\xBB\xBF" "日文\t读音\t中文\r\n# a comment\r\n私\t【わたし】\t我\r\n\r\n人\t(ひと)\t人\ttag\r\n")
        << QStringList{"私|わたし|我|-|-", "人|ひと|人|-|-"};
    // With two columns the second is judged by its script: kana, hiragana or katakana, make it the
    // reading; "桌子" has none and is the meaning.
    QTest::newRow("TSV: two columns, kana is the reading, else the meaning")
        << "b.txt" << QByteArray("本\tほん\n机\t桌子\nテレビ\tテレビ\n")
        << QStringList{"本|ほん||-|-", "机||桌子|-|-", "テレビ|テレビ||-|-"};
    // A quoted field may hold the separator and line breaks; the break becomes a blank, so "那个"
    // and "人" stay in one row. An empty second column means no reading, and the third is still the
    // meaning.
    QTest::newRow("CSV: quotes, commas, doubled quotes and a line break in a field")
        << "c.csv"
        << QByteArray("私,わたし,\"我,自己\"\n\"あの\"\"人\"\"\",あのひと,\"那个\n人\"\n先生,,老师\n")
        << QStringList{"私|わたし|我,自己|-|-", "あの\"人\"|あのひと|那个 人|-|-", "先生||老师|-|-"};
    // The .txt name doesn't tell the separator, so it has to be found from the content.
    QTest::newRow("comma-separated without the name saying so")
        << "d.txt" << QByteArray("私,わたし,我\nあなた,あなた,你\n")
        << QStringList{"私|わたし|我|-|-", "あなた|あなた|你|-|-"};
    QTest::newRow("one word a line, blanks trimmed")
        << "e.txt" << QByteArray("  私 \nあなた\n\n学生\n")
        << QStringList{"私|||-|-", "あなた|||-|-", "学生|||-|-"};
    QTest::newRow("GBK") << "f.tsv" << gbk(QStringLiteral("学生\tがくせい\t学生\n老师\tせんせい\t老师\n"))
                         << QStringList{"学生|がくせい|学生|-|-", "老师|せんせい|老师|-|-"};
    // Unlike cue text, a word list has neither its tags removed nor its entities decoded.
    QTest::newRow("markup stays plain text")
        << "g.tsv" << QByteArray("<b>私</b>\t<i>わたし</i>\t&amp;我\n")
        << QStringList{"<b>私</b>|<i>わたし</i>|&amp;我|-|-"};
    // An identifier's id ties its locale to the translations with that id, so the Japanese is
    // found although it comes second. The entry without Japanese is left out silently, while a TSV
    // line without it is an error.
    QTest::newRow("KVTML 2: Japanese found by its locale, pronunciation as the reading")
        << "h.kvtml"
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
                      "<kvtml version=\"2.0\"><information><title>L1</title></information><identifiers>"
                      "<identifier id=\"0\"><name>中文</name><locale>zh_CN</locale></identifier>"
                      "<identifier id=\"1\"><name>日本語</name><locale>ja</locale></identifier></identifiers>"
                      "<entries><entry id=\"0\"><translation id=\"0\"><text>我</text></translation>"
                      "<translation id=\"1\"><text>私</text><pronunciation>わたし</pronunciation></translation></entry>"
                      "<entry id=\"1\"><translation id=\"1\"><text>本</text></translation></entry>"
                      "<entry id=\"2\"><translation id=\"0\"><text>没有日文</text></translation></entry></entries></kvtml>\n")
        << QStringList{"私|わたし|我|-|-", "本|||-|-"};
    // Without locales the order of the identifiers decides between Japanese and meaning, and the
    // one named Reading supplies the reading instead of a second meaning.
    QTest::newRow("KVTML 2: no locales, first Japanese, second meaning, a reading column")
        << "i.kvtml"
        << QByteArray("<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><name>A</name></identifier>"
                      "<identifier id=\"1\"><name>B</name></identifier><identifier id=\"2\"><name>Reading</name></identifier></identifiers>"
                      "<entries><entry id=\"0\"><translation id=\"0\"><text>先生</text></translation>"
                      "<translation id=\"1\"><text>老师 &amp; 先生</text></translation>"
                      "<translation id=\"2\"><text>せんせい</text></translation></entry></entries></kvtml>")
        << QStringList{"先生|せんせい|老师 & 先生|-|-"};
    // The text is gathered through nested elements, CDATA sections and entities; stopping at the
    // first child element would give only "私".
    QTest::newRow("KVTML 2: markup inside a text is read as its text")
        << "j.kvtml"
        << QByteArray("<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><locale>ja</locale></identifier>"
                      "<identifier id=\"1\"><locale>zh</locale></identifier></identifiers><entries><entry id=\"0\">"
                      "<translation id=\"0\"><text>私<b>た</b>ち</text></translation>"
                      "<translation id=\"1\"><text><![CDATA[我们]]> &lt;复数&gt;</text></translation></entry></entries></kvtml>")
        << QStringList{"私たち||我们 <复数>|-|-"};
    QTest::newRow("lone CR line ends: one word a line")
        << "cr.txt" << QByteArray("私\rあなた\r\r学生\r先生") << QStringList{"私|||-|-", "あなた|||-|-", "学生|||-|-", "先生|||-|-"};
    QTest::newRow("lone CR line ends: TSV with a header")
        << "cr.tsv" << QByteArray("日文\t读音\t中文\r私\tわたし\t我\rあなた\t\t你\r人\tひと\r")
        << QStringList{"私|わたし|我|-|-", "あなた||你|-|-", "人|ひと||-|-"};
    // A CR inside quotes becomes a blank, outside them it ends the row, and CRLF counts as one
    // line end.
    QTest::newRow("lone CR line ends: CSV, one in a quoted field, CRLF and LF mixed")
        << "cr.csv" << QByteArray("私,わたし,\"我\r自己\"\rあなた,,你\r\n山,やま,山\n川,かわ,河\r")
        << QStringList{"私|わたし|我 自己|-|-", "あなた||你|-|-", "山|やま|山|-|-", "川|かわ|河|-|-"};
    // "𠮷" takes two UTF-16 units, so this field is 400 units long; a limit checked against
    // QString::size() would wrongly refuse it.
    const QString longest = QStringLiteral("𠮷").repeated(MaxFieldChars); // characters, not UTF-16 units
    QTest::newRow("fields of 200 characters")
        << "200.tsv" << utf8(longest + "\t" + QStringLiteral("か").repeated(200) + "\t" + QStringLiteral("字").repeated(200) + "\n")
        << QStringList{longest + "|" + QStringLiteral("か").repeated(200) + "|" + QStringLiteral("字").repeated(200) + "|-|-"};
    // The word's own line end plus 999999 more make exactly a million lines, the most allowed;
    // what follows the last line end, being empty, is not counted. One more is refused in
    // brokenWordLists_data().
    QTest::newRow("a word and a million lines in all")
        << "lines.txt" << QByteArray("私\n") + QByteArray(999999, '\n') << QStringList{"私|||-|-"};
    // Only the three columns that are used count against the limit of 200 characters.
    QTest::newRow("a long further column is ignored")
        << "notes.tsv" << utf8("私\tわたし\t我\t" + QStringLiteral("注").repeated(5000) + "\n") << QStringList{"私|わたし|我|-|-"};
}

void TestWordSource::wordLists()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, rows);
    std::vector<DraftRow> read;
    QString error;
    QVERIFY2(readWordList(write(name, content), &read, &error), qPrintable(error));
    QCOMPARE(shown(read), rows);
}

void TestWordSource::brokenWordLists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << "a.txt" << QByteArray() << "中没有单词";
    QTest::newRow("only a header and blanks") << "b.tsv" << QByteArray("日文\t读音\t中文\n\n  \n") << "中没有单词";
    QTest::newRow("a line without Japanese") << "c.tsv" << QByteArray("私\tわたし\n\tあなた\t你\n") << "第 2 行：没有日文";
    // Contains zeros, so its length of 16 bytes has to be given.
    QTest::newRow("binary garbage") << "d.txt" << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16) << "不是文本文件";
    QTest::newRow("KVTML 1") << "e.kvtml" << QByteArray("<?xml version=\"1.0\"?><kvtml><e><o>私</o><t>我</t></e></kvtml>") << "KVTML 2";
    QTest::newRow("broken KVTML")
        << "f.kvtml" << QByteArray("<kvtml version=\"2.0\">\n<identifiers>\n<identifier id=\"0\">\n</kvtml>") << "第 4 行";
    QTest::newRow("KVTML without entries")
        << "g.kvtml" << QByteArray("<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"/></identifiers></kvtml>") << "中没有单词";
    // The loop runs up to and including MaxCourseRows, which makes one word too many.
    // aListOfTwentyThousandWordsIsRead() checks that the limit itself is accepted.
    QByteArray many;
    for (int i = 0; i <= MaxCourseRows; ++i)
        many += "語" + QByteArray::number(i) + "\n";
    QTest::newRow("more words than a course takes") << "h.txt" << many << "最多 20000 个单词";
    QTest::newRow("a million and one lines") << "lines.txt" << QByteArray("私\n") + QByteArray(1000000, '\n')
                                             << "lines.txt 的行数太多（超过 1000000 行）";
    QTest::newRow("a word of 201 characters")
        << "w.txt" << QByteArray("私\n") + repeated("語", 201) + "\n" << "w.txt 第 2 行：日文太长（201 个字符，最多 200 个）：“語語語";
    QTest::newRow("a reading of 201 characters")
        << "r.tsv" << QByteArray("私\t") + repeated("わ", 201) + "\t我\n" << "第 1 行：读音太长（201 个字符";
    QTest::newRow("a meaning of 201 characters, lines ending in CR")
        << "m.csv" << QByteArray("私,わたし,我\rあなた,,") + repeated("你", 201) + "\r" << "第 2 行：中文意思太长（201 个字符";
    QTest::newRow("one line of a megabyte")
        << "big.txt" << QByteArray(1 << 20, 'a') << "第 1 行：日文太长（1048576 个字符";
    // Reported at the line where the quote opens and not at the end of the file, where the reader
    // notices that it never closed.
    QTest::newRow("an unterminated quote")
        << "q.csv" << QByteArray("私,わたし,我\n山,やま,\"山\n川,かわ,河\n海,うみ,海\n") << "q.csv 第 2 行：这里的引号（\"）没有结束";
    QTest::newRow("an unterminated quote in TSV, lines ending in CR")
        << "q.tsv" << QByteArray("私\tわたし\r\"山\tやま\r川\tかわ\r") << "第 2 行：这里的引号";
    // A quote that does close, but far too late, so it can only be noticed by the length of the
    // field. With line breaks turned into blanks and the last one trimmed, the field is 1 + 100 ×
    // (1 + 6) = 701 characters.
    QByteArray swallowed = "私,わたし,\"我\n";
    for (int i = 0; i < 100; ++i)
        swallowed += "山,やま,山\n";
    swallowed += "\""; // closed on line 102, which has no line end
    // Besides the length, the message gives the lines where the quoted field begins and ends,
    // since a missing quote is the likely cause.
    QTest::newRow("a quote closed 100 lines later")
        << "s.csv" << swallowed << "第 1 行：中文意思太长（701 个字符，最多 200 个）：“我 山,やま,山 山,やま,山 山,やま,山 山…”。这一项从第 1 行的引号一直到第 102 行才结束，是不是少了一个引号？";
    QByteArray entities = "<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml [\n<!ENTITY a0 \"語語語語語語語語語語\">\n";
    for (int i = 1; i < 10; ++i)
        entities += "<!ENTITY a" + QByteArray::number(i) + " \"" + ("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    QTest::newRow("KVTML whose entities expand to 10^10 characters")
        << "laughs.kvtml"
        << entities + "]>\n<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"/></identifiers><entries><entry id=\"0\">"
                      "<translation id=\"0\"><text>&a9;</text></translation></entry></entries></kvtml>\n"
        << "第 14 行：KVTML 文件有误";
    QTest::newRow("KVTML nested 64 levels deep")
        << "deep.kvtml" << QByteArray("<kvtml version=\"2.0\">\n") + QByteArray("<a>").repeated(63) + "\n<b>" << "第 3 行：KVTML 文件的元素套了 64 层以上";
    // The same limit has to hold while the text of an element is gathered, where nested markup is
    // otherwise accepted. Recursion without a limit would go a million calls deep.
    QTest::newRow("KVTML nested a million levels deep inside a text")
        << "deeptext.kvtml"
        << QByteArray("<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><locale>ja</locale></identifier></identifiers>\n"
                      "<entries><entry id=\"0\"><translation id=\"0\"><text>\n") + QByteArray("<a>").repeated(1000000)
        << "第 3 行：KVTML 文件的元素套了 64 层以上";
    QTest::newRow("a KVTML text of 201 characters")
        << "k.kvtml"
        << QByteArray("<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><locale>ja</locale></identifier></identifiers>\n"
                      "<entries>\n<entry id=\"0\"><translation id=\"0\"><text>私</text></translation></entry>\n<entry id=\"1\">"
                      "<translation id=\"0\"><text>") + repeated("語", 201) + "</text></translation></entry></entries></kvtml>"
        << "第 4 行：日文太长（201 个字符";
}

// The rows must stay empty even if lines before the faulty one were good, as "私" is in "a line
// without Japanese"; no partial list is handed out.
void TestWordSource::brokenWordLists()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    std::vector<DraftRow> read;
    QString error;
    QVERIFY(!readWordList(write(name, content), &read, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(read.empty());
}

void TestWordSource::aListOfTwentyThousandWordsIsRead()
{
    QByteArray many;
    for (int i = 0; i < MaxCourseRows; ++i)
        many += "語" + QByteArray::number(i) + "\tご\t词\n";
    std::vector<DraftRow> read;
    QString error;
    QVERIFY2(readWordList(write(QStringLiteral("many.tsv"), many), &read, &error), qPrintable(error));
    QCOMPARE(read.size(), size_t(MaxCourseRows));
    // The last word carries the number 19999, which together with the size shows that the end of
    // the list wasn't cut off.
    QCOMPARE(shown(read.back()), QStringLiteral("語19999|ご|词|-|-"));
}

// splitCueText() gets only the lines of a cue and sets no times, so both marks show as "-".
void TestWordSource::cueTextIsSplit_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("row");
    QTest::newRow("Japanese alone") << QStringList{"私"} << "私|||-|-";
    // The second line holds kana, so it isn't taken for a meaning, and kanji too, so it isn't a
    // reading; it continues the Japanese, joined by a blank.
    QTest::newRow("Japanese over two lines") << QStringList{"今日は", "いい天気です"} << "今日は いい天気です|||-|-";
    // Once the reading is found, all lines after it belong to the meaning, even one equal to the
    // Japanese word.
    QTest::newRow("reading in brackets, then meaning") << QStringList{"人", "（ひと）", "人", "人们"} << "人|ひと|人 人们|-|-";
    QTest::newRow("meaning without a reading") << QStringList{"机", "桌子"} << "机||桌子|-|-";
    QTest::newRow("three fields with a full-width bar") << QStringList{"本 ｜ ほん ｜ 书"} << "本|ほん|书|-|-";
    QTest::newRow("control characters dropped") << QStringList{QString("私\x01\x7F")} << "私|||-|-";
}

void TestWordSource::cueTextIsSplit()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, row);
    QCOMPARE(shown(splitCueText(lines)), row);
}

void TestWordSource::readingsFromTheDictionary_data()
{
    QTest::addColumn<QString>("japanese");
    QTest::addColumn<QString>("reading");
    QTest::newRow("kanji") << "日本語" << "にほんご";
    QTest::newRow("verb") << "食べる" << "たべる";
    QTest::newRow("katakana stays katakana") << "カタカナ" << "カタカナ";
    QTest::newRow("mixed") << "私は学生です" << "わたしはがくせいです";
    QTest::newRow("long vowel mark kept") << "コーヒー" << "コーヒー";
    QTest::newRow("テレビ") << "テレビ" << "テレビ";
    QTest::newRow("パソコン") << "パソコン" << "パソコン";
    // With no reading from the dictionary, a word written in katakana is its own reading.
    QTest::newRow("katakana the dictionary does not know") << "スマホ" << "スマホ";
    QTest::newRow("katakana word, kanji suffix") << "アメリカ人" << "アメリカじん";
    QTest::newRow("kanji and katakana in one word") << "食パン" << "しょくパン";
    QTest::newRow("katakana and kanji in one word") << "ビール瓶" << "ビールびん";
    QTest::newRow("the counter ヶ is read in hiragana") << "三ヶ月" << "さんかげつ";
    QTest::newRow("full-width latin letters read as a loanword") << "ＣＤ" << "シーディー";
    QTest::newRow("hiragana as it is") << "ありがとう" << "ありがとう";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("latin: no reading") << "Tokyo" << "";
    // The dictionary could read 日本, but a reading for only part of the text would mislead, so the
    // result is empty. Full-width letters, as in the CD row, do get one.
    QTest::newRow("latin inside: no partial reading") << "日本ABC" << "";
}

void TestWordSource::readingsFromTheDictionary()
{
    QFETCH(QString, japanese);
    QFETCH(QString, reading);
    // Static, so the dictionary is opened once and shared by all rows.
    static const ReadingDictionary dictionary;
    // Skips where MeCab is missing instead of failing; the spelling rule is still tested below, as
    // readingAsWritten() needs no dictionary.
    if (!dictionary.available())
        QSKIP("MeCab with its IPA dictionary is not installed");
    QCOMPARE(dictionary.reading(japanese), reading);
}

// The rule itself, without the dictionary: the dictionary's katakana reading spelt as written.
void TestWordSource::readingsKeepTheWrittenKatakana_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("dictionary");
    QTest::addColumn<QString>("reading");
    QTest::newRow("kanji") << "日本語" << "ニホンゴ" << "にほんご";
    QTest::newRow("hiragana") << "ありがとう" << "アリガトウ" << "ありがとう";
    QTest::newRow("katakana") << "コーヒー" << "コーヒー" << "コーヒー";
    // The spellings differ, so the dictionary's is used, but it stays katakana because the word
    // has neither kanji nor hiragana.
    QTest::newRow("katakana spelt otherwise by the dictionary") << "ヴァイオリン" << "バイオリン" << "バイオリン";
    // Katakana at the start of the word that also begins the reading is kept, here "ソ"; the rest,
    // "レン", turns into hiragana.
    QTest::newRow("katakana start") << "ソ連" << "ソレン" << "ソれん";
    QTest::newRow("katakana end") << "食パン" << "ショクパン" << "しょくパン";
    // "ビール" is matched from the front and "ケース" from the back, which leaves "ビン" between them for
    // the kanji.
    QTest::newRow("both ends") << "ビール瓶ケース" << "ビールビンケース" << "ビールびんケース";
    QTest::newRow("latin letter and katakana") << "Ｔシャツ" << "ティーシャツ" << "ティーシャツ";
    QTest::newRow("latin letters") << "ＣＤ" << "シーディー" << "シーディー";
    QTest::newRow("latin letter, kanji") << "Ｘ線" << "エックスセン" << "えっくすせん";
    // The small ヶ is read "カ" here, so it must not be treated as katakana to be kept.
    QTest::newRow("small ke is a counter") << "ヶ月" << "カゲツ" << "かげつ";
    // The written "ア" is not what the reading starts with, so nothing is kept and the whole
    // reading becomes hiragana.
    QTest::newRow("written katakana the reading does not spell") << "ア亜" << "イア" << "いあ";
    // The front "パン" already uses up the whole reading. The match from the back must not claim the
    // same two characters again, or the lengths would go below zero.
    QTest::newRow("reading shorter than the written katakana") << "パン屋パン" << "パン" << "パン";
    QTest::newRow("empty") << "" << "" << "";
}

void TestWordSource::readingsKeepTheWrittenKatakana()
{
    QFETCH(QString, written);
    QFETCH(QString, dictionary);
    QFETCH(QString, reading);
    QCOMPARE(readingAsWritten(written, dictionary), reading);
}

// Provides a main() with a QCoreApplication, so the tests run without a display. The .moc file has
// to be included below the class because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestWordSource)
#include "tst_wordsource.moc"
