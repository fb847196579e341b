// The course-making pipeline: the same files give the same rows whether the words file is told
// apart by its content (the maker window) or named as a word list or a file with times (the
// command line); what it refuses; cancel at every step; finding the words again; the draft checks.
#include "core/maker/coursepipeline.h"
#include "core/maker/coursewriter.h"
#include "support/wavfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace wf;
using namespace wf::testing;

namespace {

// Eight seconds with a tone at 1-2 s, 3-4 s and 5-6 s.
const std::vector<ToneStretch> Tones = {{1, 2}, {3, 4}, {5, 6}};

// The meaning is set to the Japanese text, as these tests need no separate one. Negative marks
// stand for a row that has no time yet.
DraftRow row(const QString &jp, const QString &fy, double start, double end)
{
    DraftRow r;
    r.jp = jp;
    r.fy = fy;
    r.cn = jp;
    r.start = start;
    r.end = end;
    return r;
}

// Turns rows into one line so that a single comparison covers the texts, the marks to the
// millisecond and both flags, and a failure shows them. A row may read 猫|ねこ|猫|1.000-2.000, with p
// or d added when its flag is set.
QString rowsText(const std::vector<DraftRow> &rows)
{
    QStringList out;
    // The three texts go in with one arg call, so a percent sign and digit inside one of them is
    // not replaced by the next text.
    for (const DraftRow &r : rows)
        out << QStringLiteral("%1|%2|%3|%4-%5|%6%7")
                   .arg(r.jp, r.fy, r.cn)
                   .arg(r.start, 0, 'f', 3)
                   .arg(r.end, 0, 'f', 3)
                   .arg(r.readingProposed ? "p" : "")
                   .arg(r.placeDoubtful ? "d" : "");
    return out.join(QLatin1Char(' '));
}

} // namespace

// Most tests fill a CourseRequest, run makeCourseRows and look at the CourseResult. They share one
// recording with known tones, so the places where words should be found are known in advance.
class TestCoursePipeline : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // file() without text writes nothing and gives just the path; writeWav then makes the
        // recording there.
        m_recording = file(QStringLiteral("lesson.wav"));
        QVERIFY(writeWav(m_recording, 8, Tones));
    }

    // The window reads the words file by its content and reports every step; the command line
    // names its kind and reports nothing: the rows are the same, field by field.
    void sameRowsFromBothSides_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind"); // what the command line names it: WordsFile
        QTest::addColumn<QString>("lastEnd"); // the last row's end, to the millisecond; empty: any
        // Three words for three tones, so each word has a stretch of its own.
        QTest::newRow("word list with a recording") << true << "words.tsv" << QByteArray("猫\tねこ\t猫\n犬\tいぬ\t狗\n鳥\tとり\t鸟\n")
                                                    << int(WordsFile::WordList) << QString();
        QTest::newRow("word list lacking readings") << true << "words.txt" << QByteArray("山\n川\n海\n") << int(WordsFile::WordList)
                                                    << QString();
        // The last cue ends at 6.5 s although the tone ends at 6 s. The expected end of 6.500
        // shows that marks from a file are kept and not moved to the sound.
        QTest::newRow("SubRip with a recording")
            << true << "cues.srt"
            << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n猫\n\n2\n00:00:03,000 --> 00:00:04,000\n犬\n\n3\n00:00:05,000 --> 00:00:06,500\n鳥\n")
            << int(WordsFile::Cues) << "6.500";
        // The last line of an LRC file ends with the recording (known only once it is decoded).
        QTest::newRow("LRC with a recording") << true << "cues.lrc" << QByteArray("[00:01.00]猫\n[00:03.00]犬\n[00:05.00]鳥\n")
                                              << int(WordsFile::Cues) << "8.000";
        // The name ends in .txt like a word list, so only the content can tell the first run that
        // these are times.
        QTest::newRow("audacity labels with a recording") << true << "labels.txt" << QByteArray("1.0\t2.0\t猫\n3.0\t4.0\t犬\n")
                                                          << int(WordsFile::Cues) << "4.000";
        QTest::newRow("word list alone, spoken") << false << "spoken.txt" << QByteArray("ねこ\nいぬ\n") << int(WordsFile::WordList)
                                                 << QString();
    }
    void sameRowsFromBothSides()
    {
        QFETCH(bool, recording);
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        QFETCH(QString, lastEnd);
        CourseRequest request;
        // An empty recording path asks for the words to be spoken, which is why a folder for the
        // speech is given too.
        request.recording = recording ? m_recording : QString();
        request.words = file(name, text);
        // One folder per run, so the second cannot pick up or overwrite the speech of the first.
        QTemporaryDir windowSpeech, lineSpeech;
        request.synthFolder = windowSpeech.path();
        QStringList stages;
        std::size_t decoded = 0;
        bool complete = false;
        MakingProgress window;
        window.cancelled = [] { return false; };
        // A stage may be reported many times as its fraction grows; a name is noted when it
        // differs from the last one.
        window.stage = [&](double, const QString &stage) {
            if (stages.isEmpty() || stages.last() != stage)
                stages << stage;
        };
        // The decoded count may not fall from call to call. A failed QVERIFY leaves just this
        // lambda, but the test is still marked as failed.
        window.decoded = [&](const Pcm &, std::size_t n, bool last) {
            QVERIFY(n >= decoded);
            decoded = n;
            complete = complete || last;
        };
        // The kind of the words file has not been set yet, so this run goes by the content. The
        // same request is used again below with the kind named.
        const CourseResult fromWindow = makeCourseRows(request, window);
        QVERIFY2(fromWindow.ok, qPrintable(fromWindow.error));

        request.wordsAs = WordsFile(kind);
        request.synthFolder = lineSpeech.path();
        // No progress is passed, so the pipeline must also work without callbacks.
        const CourseResult fromLine = makeCourseRows(request);
        QVERIFY2(fromLine.ok, qPrintable(fromLine.error));

        if (recording) {
            // Nothing is synthesized in this case, so the two runs must agree exactly in the text
            // of their rows.
            QCOMPARE(rowsText(fromLine.rows), rowsText(fromWindow.rows));
        } else {
            // Two syntheses of the same words may differ by a sample or two at a word's end.
            QCOMPARE(fromLine.rows.size(), fromWindow.rows.size());
            // The sizes were compared just before, so one index fits both lists.
            for (size_t i = 0; i < fromLine.rows.size(); ++i) {
                QCOMPARE(fromLine.rows[i].jp, fromWindow.rows[i].jp);
                QCOMPARE(fromLine.rows[i].fy, fromWindow.rows[i].fy);
                QVERIFY2(std::abs(fromLine.rows[i].start - fromWindow.rows[i].start) < 0.002
                             && std::abs(fromLine.rows[i].end - fromWindow.rows[i].end) < 0.002,
                         qPrintable(rowsText(fromLine.rows) + QLatin1String(" / ") + rowsText(fromWindow.rows)));
            }
        }
        // Checked before the loop and the call to back(): an empty list would pass the loop unseen
        // and has no last row.
        QVERIFY(!fromWindow.rows.empty());
        for (const DraftRow &r : fromWindow.rows)
            QVERIFY2(r.start >= 0 && r.end > r.start, qPrintable(rowsText(fromWindow.rows)));
        if (!lastEnd.isEmpty())
            QCOMPARE(QString::number(fromWindow.rows.back().end, 'f', 3), lastEnd);
        QVERIFY(fromWindow.pcm && fromLine.pcm);
        QCOMPARE(fromWindow.pcm->rate, AnalysisRate);
        // The last report must be marked as the last and must have counted the whole buffer, so a
        // window drawing the waveform ends up with all of it.
        QVERIFY(complete);
        QCOMPARE(decoded, fromWindow.pcm->samples.size());
        // This stage is expected without a recording too, because the spoken words are decoded
        // like any other sound.
        QVERIFY2(stages.contains(QStringLiteral("正在解码录音")), qPrintable(stages.join(',')));
        // The engine is named exactly when the words were spoken.
        QCOMPARE(fromWindow.engine.isEmpty(), recording);
        // Words are looked for in the sound when a plain list meets a recording. Cues bring their
        // own times and speech is made word by word, so neither has a placement.
        QCOMPARE(fromWindow.placement.has_value(), recording && kind == int(WordsFile::WordList));
        if (recording)
            QCOMPARE(fromWindow.recording, m_recording);
        else
            QVERIFY(QFileInfo(fromWindow.recording).isFile() && fromWindow.note().contains(QStringLiteral("合成")));
    }

    // A recording alone gives a row per stretch of speech; a file with times alone its rows, waiting
    // for their recording; existing rows are kept as they are.
    void whatARequestMayLack()
    {
        // With no words file the rows come from the sound alone, one for each of the three tones.
        CourseRequest alone;
        alone.recording = m_recording;
        const CourseResult stretches = makeCourseRows(alone);
        QVERIFY2(stretches.ok, qPrintable(stretches.error));
        QCOMPARE(stretches.rows.size(), size_t(3));
        // The expected starts are 1, 3 and 5 s, since for i = 2 the formula gives 1 + 4. An error
        // of 0.15 s is allowed for finding the edge of a tone.
        for (size_t i = 0; i < 3; ++i)
            QVERIFY2(std::abs(stretches.rows[i].start - (1 + 2.0 * i)) < 0.15, qPrintable(rowsText(stretches.rows)));
        QVERIFY(stretches.note().contains(QStringLiteral("3 段语音")));

        // Without a recording the cues still succeed with their own times. There are no samples,
        // and the note asks for the recording they belong to.
        CourseRequest cues;
        cues.words = file(QStringLiteral("alone.srt"), "1\n00:00:01,000 --> 00:00:02,000\n猫\n");
        const CourseResult waiting = makeCourseRows(cues);
        QVERIFY2(waiting.ok, qPrintable(waiting.error));
        QCOMPARE(waiting.rows.size(), size_t(1));
        QCOMPARE(waiting.rows[0].jp, QStringLiteral("猫"));
        QCOMPARE(waiting.rows[0].start, 1.0);
        QCOMPARE(waiting.rows[0].end, 2.0);
        QVERIFY(!waiting.pcm);
        QVERIFY(waiting.note().contains(QStringLiteral("请再打开它们所属的录音")));

        CourseRequest kept;
        kept.recording = m_recording;
        // The marks from 0.2 to 0.4 s lie in the silence before the first tone, so a pipeline that
        // placed the row again would move them and fail the comparison.
        kept.rows = std::vector<DraftRow>{row(QStringLiteral("猫"), QStringLiteral("ねこ"), 0.2, 0.4)};
        const CourseResult same = makeCourseRows(kept);
        QVERIFY(same.ok);
        QCOMPARE(rowsText(same.rows), rowsText(*kept.rows));
        QVERIFY(!same.placement);
    }

    // What the pipeline refuses, from either side, with a message naming the cause.
    void refusals_data()
    {
        QTest::addColumn<QString>("recording"); // file name in the test's folder; "" none; "WAV" the tones
        QTest::addColumn<QString>("words");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("said");
        // The file does exist, since the test writes it, so the refusal is about its format and
        // not about a missing file.
        QTest::newRow("a recording that does not play") << "lesson.webm" << "w.txt" << QByteArray("猫\n") << int(WordsFile::ByContent)
                                                        << "格式不能播放";
        QTest::newRow("a recording that does not decode") << "broken.mp3" << "w.txt" << QByteArray("猫\n") << int(WordsFile::WordList)
                                                          << "broken.mp3";
        QTest::newRow("an empty word list") << "WAV" << "empty.txt" << QByteArray("\n\n") << int(WordsFile::ByContent) << "没有单词";
        // Empty text means that no file is written, so the path leads nowhere. The row above
        // writes two blank lines instead, which is a file without words.
        QTest::newRow("a missing word list") << "WAV" << "nowhere.txt" << QByteArray() << int(WordsFile::WordList) << "nowhere.txt";
        QTest::newRow("broken times in a SubRip file")
            << "WAV" << "broken.srt" << QByteArray("1\n00:00:0x,000 --> 00:00:02,000\n猫\n") << int(WordsFile::ByContent) << "broken.srt";
        // The first cue fits into the 8 s and the second ends at 9 s, so the message must name
        // number 2 with its word and both times.
        QTest::newRow("cues past the recording's end")
            << "WAV" << "late.srt" << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n猫\n\n2\n00:00:07,000 --> 00:00:09,000\n犬\n")
            << int(WordsFile::ByContent) << "第 2 条（犬）的结束时间 9.000 秒超出了录音的长度（8.000 秒）";
        // Naming the kind turns off the guess from the content: this list would pass as a word
        // list but has no times.
        QTest::newRow("a word list named as cues") << "WAV" << "list.txt" << QByteArray("猫\n犬\n") << int(WordsFile::Cues)
                                                   << "不是可读的带时间的文件";
    }
    void refusals()
    {
        QFETCH(QString, recording);
        QFETCH(QString, words);
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        QFETCH(QString, said);
        CourseRequest request;
        // "WAV" is a mark in the table for the shared recording, not a file name. Other names get
        // a file holding a line of plain text.
        if (recording == QLatin1String("WAV"))
            request.recording = m_recording;
        else
            request.recording = file(recording, "not a recording at all");
        request.words = text.isEmpty() ? m_dir.filePath(words) : file(words, text);
        request.wordsAs = WordsFile(kind);
        const CourseResult result = makeCourseRows(request);
        QVERIFY(!result.ok);
        // A refusal must not look like a cancel, because a caller has an error to show for the one
        // and not for the other.
        QVERIFY(!result.cancelled);
        QVERIFY2(result.error.contains(said), qPrintable(result.error));
    }

    // Cancelled at any step, the result is cancelled, with nothing of it to use.
    void cancelAtEveryStep_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("stage"); // cancel once this is reported
        // The words have no readings, so the step that proposes them has work to do and is
        // reported.
        QTest::newRow("proposing readings") << true << "正在补全读音";
        QTest::newRow("decoding") << true << "正在解码录音";
        QTest::newRow("finding the words") << true << "正在查找单词";
        QTest::newRow("speaking") << false << "正在合成语音";
    }
    void cancelAtEveryStep()
    {
        QFETCH(bool, recording);
        QFETCH(QString, stage);
        CourseRequest request;
        request.recording = recording ? m_recording : QString();
        request.words = file(QStringLiteral("cancel.txt"), "山\n川\n海\n");
        QTemporaryDir speech;
        request.synthFolder = speech.path();
        // Set once the wanted stage is reported and kept set after it, so each later question
        // about cancelling gets yes. The cancel therefore comes from inside a running step and not
        // before the start.
        bool cancel = false;
        MakingProgress progress;
        progress.cancelled = [&] { return cancel; };
        progress.stage = [&](double, const QString &now) { cancel = cancel || now == stage; };
        const CourseResult result = makeCourseRows(request, progress);
        // Without this check a renamed stage would leave the flag unset, and the failure below
        // would not tell why.
        QVERIFY2(cancel, "the stage was reached");
        QVERIFY(result.cancelled);
        QVERIFY(!result.ok);
        // Rows and samples already made are dropped, so a caller cannot take half a result for a
        // whole one.
        QVERIFY(result.rows.empty());
        QVERIFY(!result.pcm);
    }

    // Finding the words again in a decoded recording: the rows at the stretches, a note naming the
    // doubtful ones, cancel, and a recording without speech refused.
    void findingTheWordsAgain()
    {
        CourseRequest request;
        request.recording = m_recording;
        // Loading the recording alone is a short way to get its decoded samples, which findWords
        // takes directly.
        const CourseResult loaded = makeCourseRows(request);
        QVERIFY(loaded.ok && loaded.pcm);
        // The marks of -1 mean "not placed yet", so a time found below can only come from the
        // search.
        const std::vector<DraftRow> three{row(QStringLiteral("猫"), QStringLiteral("ねこ"), -1, -1),
                                          row(QStringLiteral("犬"), QStringLiteral("いぬ"), -1, -1),
                                          row(QStringLiteral("鳥"), QStringLiteral("とり"), -1, -1)};
        const CourseResult found = findWords(*loaded.pcm, three);
        QVERIFY2(found.ok, qPrintable(found.error));
        QCOMPARE(found.rows.size(), size_t(3));
        // The words must land on the tones in order: 1 to 2 s, 3 to 4 s and 5 to 6 s.
        for (size_t i = 0; i < 3; ++i)
            QVERIFY2(std::abs(found.rows[i].start - (1 + 2.0 * i)) < 0.15 && std::abs(found.rows[i].end - (2 + 2.0 * i)) < 0.15,
                     qPrintable(rowsText(found.rows)));
        QVERIFY(!found.doubtful());
        QCOMPARE(found.placement->stretches, 3);

        // Five words for three stretches cannot be matched one to one. That is still a success,
        // but some rows must be flagged as doubtful and the note must point to them.
        std::vector<DraftRow> five = three;
        five.push_back(row(QStringLiteral("魚"), QStringLiteral("さかな"), -1, -1));
        five.push_back(row(QStringLiteral("馬"), QStringLiteral("うま"), -1, -1));
        const CourseResult tooMany = findWords(*loaded.pcm, five);
        QVERIFY(tooMany.ok);
        QVERIFY(tooMany.doubtful());
        QVERIFY2(tooMany.note().contains(QStringLiteral("可疑")) && tooMany.note().contains(QStringLiteral("行（")),
                 qPrintable(tooMany.note()));

        MakingProgress stop;
        // Says yes from the first question on, so the search must give up without returning rows.
        stop.cancelled = [] { return true; };
        const CourseResult cancelled = findWords(*loaded.pcm, three, stop);
        QVERIFY(cancelled.cancelled && !cancelled.ok && cancelled.rows.empty());

        // Three seconds of pure silence. A recording without speech is an error with a fixed text,
        // not a success with no rows.
        Pcm hush;
        hush.rate = AnalysisRate;
        hush.samples.assign(AnalysisRate * 3, 0.f);
        const CourseResult none = findWords(hush, {});
        QVERIFY(!none.ok);
        QCOMPARE(none.error, QStringLiteral("录音中没有找到语音。"));
    }

    // The one check of a draft before it is saved, from the window and the command line alike.
    void draftChecks_data()
    {
        // The fault names the one thing broken in an otherwise complete draft; an empty one leaves
        // the draft whole.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("said"); // empty: the draft may be saved
        QTest::newRow("whole") << "" << "";
        QTest::newRow("no name") << "name" << "请填写课程名称";
        QTest::newRow("a third list") << "list" << "课程列表只能是 1 或 2";
        QTest::newRow("no key") << "key" << "课程代号“”无效";
        QTest::newRow("a key of a sound effect") << "effect key" << "程序音效";
        QTest::newRow("no rows") << "rows" << "课程里没有单词";
        QTest::newRow("a row without Japanese") << "jp" << "第 2 行没有日文";
        QTest::newRow("a row without marks") << "marks" << "第 2 行（犬）还没有时间标记";
        QTest::newRow("a row ending where it starts") << "end" << "第 2 行（犬）的结束时间不晚于开始时间";
    }
    void draftChecks()
    {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        CourseDraft draft;
        draft.name = QStringLiteral("动物");
        draft.key = QStringLiteral("dongwu");
        // Two good rows, of which the second is the one spoiled, so the messages must give the
        // number 2 and not simply the first row.
        draft.rows = {row(QStringLiteral("猫"), QStringLiteral("ねこ"), 1, 2), row(QStringLiteral("犬"), QStringLiteral("いぬ"), 3, 4)};
        // One branch at most changes the draft. In the last one the end is 0.0004 s after the
        // start and is still refused: a difference below a millisecond does not count as later.
        if (fault == QLatin1String("name"))
            draft.name = QStringLiteral("  ");
        else if (fault == QLatin1String("list"))
            draft.list = QStringLiteral("3");
        else if (fault == QLatin1String("key"))
            draft.key.clear();
        else if (fault == QLatin1String("effect key"))
            draft.key = reservedSoundNames().value(0);
        else if (fault == QLatin1String("rows"))
            draft.rows.clear();
        else if (fault == QLatin1String("jp"))
            draft.rows[1].jp = QStringLiteral(" ");
        else if (fault == QLatin1String("marks"))
            draft.rows[1].end = -1;
        else if (fault == QLatin1String("end"))
            draft.rows[1].end = draft.rows[1].start + 0.0004;
        QString error;
        // The draft passes exactly when no message is expected. For the whole draft the check
        // after it holds for whatever the error says, as each string contains the empty one.
        QCOMPARE(checkDraft(draft, &error), said.isEmpty());
        QVERIFY2(error.contains(said), qPrintable(error));
        // The fields alone, as the command line checks them before any work.
        const bool fieldFault = fault == QLatin1String("name") || fault == QLatin1String("list") || fault.contains(QLatin1String("key"));
        // This check looks at the name, the list and the key alone, so a draft with faulty rows
        // must pass it. Looking for "key" in the fault covers both the empty key and the one taken
        // by a sound effect.
        QCOMPARE(checkCourseFields(draft, &error), !fieldFault);
    }

private:
    // Gives the path of a file in the test's folder and writes it when there is text. With empty
    // text nothing is created, which the tests use to name a missing file or one that another
    // helper will write.
    QString file(const QString &name, const QByteArray &text = {})
    {
        const QString path = m_dir.filePath(name);
        if (!text.isEmpty()) {
            QFile f(path);
            // A short write counts as a failure too. It is only a warning, so the test goes on and
            // fails later in its own checks.
            if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
                qWarning("cannot write %s", qPrintable(path));
        }
        return path;
    }

    // Shared by the tests, which is why the file names differ wherever the content must not be
    // mixed up.
    QTemporaryDir m_dir;
    QString m_recording;
};

QTEST_MAIN(TestCoursePipeline)
#include "tst_coursepipeline.moc"
