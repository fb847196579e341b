// wordfern --accent, --pitch and --compare: answered by the pitch helper with the program's own
// standard input and output.
#include "speechrecording.h"
#include "support/programcall.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace wf::testing;

class TestSpeechModes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void accentLines()
    {
        // CRLF, a BOM, a reading in katakana, a blank line, an unknown word, a word without reading.
        const QByteArray input = "\xEF\xBB\xBF" "箸\tはし\r\n日本\tにほん\n\n銀行員\tギンコウイン\nぴかちゅもん\tぴかちゅもん\n先生\nXyz\n";
        const CommandRun r = runWordfern({QStringLiteral("--accent")}, {.input = input});
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("箸\tはし\t1\t2\n日本\tにほん\t2\t3\n銀行員\tぎんこういん\t3\t6\n"
                                       "ぴかちゅもん\tぴかちゅもん\t\t5\n先生\tせんせい\t3\t4\nXyz\t\t\t\n"));
    }

    void accentWithoutTheDictionary()
    {
        const CommandRun r = runWordfern({QStringLiteral("--accent")},
                                         {.input = "橋\tはし\n",
                                          .environment = {{QStringLiteral("WORDFERN_NAIST_DIC"), m_dir.filePath(QStringLiteral("no-dictionary"))}}});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QStringLiteral("open-jtalk-mecab-naist-jdic")), qPrintable(r.err));
    }

    // A second of silence, then a second of 200 Hz: a line every 10 ms, 0 in the silence.
    void pitchOfARecording()
    {
        QVERIFY(m_dir.isValid());
        std::vector<float> samples(16000, 0.f);
        for (int i = 0; i < 16000; ++i)
            samples.push_back(float(0.5 * std::sin(2 * std::numbers::pi * 200 * i / 16000.0)));
        const QString wave = m_dir.filePath(QStringLiteral("tone.wav")), mp3 = m_dir.filePath(QStringLiteral("tone.mp3"));
        QString error;
        QVERIFY2(wf::testing::writeWave(wave, samples, 16000, &error) && wf::testing::encodeMp3(wave, mp3, 128, &error), qPrintable(error));

        CommandRun r = runWordfern({QStringLiteral("--pitch"), wave});
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 201);
        QCOMPARE(lines.first(), QStringLiteral("0.00\t0.0"));
        QCOMPARE(lines.at(50), QStringLiteral("0.50\t0.0"));
        const QStringList voiced = lines.at(150).split(u'\t');
        QCOMPARE(voiced.value(0), QStringLiteral("1.50"));
        QVERIFY2(std::fabs(voiced.value(1).toDouble() - 200) < 2, qPrintable(lines.at(150)));

        r = runWordfern({QStringLiteral("--pitch"), mp3, QStringLiteral("--from"), QStringLiteral("1.2"), QStringLiteral("--to"), QStringLiteral("1.25")});
        QCOMPARE(r.exitCode, 0);
        const QStringList stretch = r.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(stretch.size(), 6);
        QVERIFY(stretch.first().startsWith(QStringLiteral("1.20\t")));
        QVERIFY(stretch.last().startsWith(QStringLiteral("1.25\t")));
    }

    // A word against itself is 100; against silence there is nothing to compare.
    void compareTwoRecordings()
    {
        QVERIFY(m_dir.isValid());
        const QString word = m_dir.filePath(QStringLiteral("word.wav")), silence = m_dir.filePath(QStringLiteral("silence.wav"));
        QString error;
        QVERIFY2(wf::testing::runTool(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("ja"), QStringLiteral("-w"), word, QStringLiteral("ともだち")}, &error),
                 qPrintable(error));
        QVERIFY2(wf::testing::writeWave(silence, std::vector<float>(16000, 0.f), 16000, &error), qPrintable(error));
        CommandRun r = runWordfern({QStringLiteral("--compare"), word, word});
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("100\n"));
        r = runWordfern({QStringLiteral("--compare"), word, silence});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(QStringLiteral("No voiced speech")), qPrintable(r.err));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing recording") << QStringList{u"--pitch"_qs, u"/nonexistent/a.mp3"_qs} << 1 << u"a.mp3"_qs;
        QTest::newRow("not a number") << QStringList{u"--pitch"_qs, u"a.mp3"_qs, u"--from"_qs, u"x"_qs} << 2 << u"--from"_qs;
        QTest::newRow("to before from") << QStringList{u"--pitch"_qs, u"a.mp3"_qs, u"--from"_qs, u"2"_qs, u"--to"_qs, u"1"_qs} << 2 << u"--to"_qs;
        QTest::newRow("from without pitch") << QStringList{u"--accent"_qs, u"--from"_qs, u"1"_qs} << 2 << u"--pitch"_qs;
        QTest::newRow("compare needs two") << QStringList{u"--compare"_qs, u"a.mp3"_qs} << 2 << u"--compare"_qs;
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        const CommandRun r = runWordfern(args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestSpeechModes)
#include "tst_speechmodes.moc"
