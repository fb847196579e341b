// The demo data tree generated next to the programs: every file a program opens is there, the two
// databases agree with each other and with the recordings, and every clip really holds its word.
#include <QtTest>

#include <QImageReader>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

#include "core/accent/notation.h"
#include "core/base/datatree.h"
#include "core/base/settingsfile.h"
#include "core/media/effects.h"

namespace {

// One decoded sound. With rate 0 and no samples, as readWav() returns for a file it cannot open,
// the length, peak and RMS all come out as 0, so a check for a minimum fails.
struct Pcm
{
    int rate = 0;
    QList<float> samples; // mono, -1 .. 1

    double seconds() const { return rate ? double(samples.size()) / rate : 0; }
    // Peak and RMS of [from, to) seconds, clipped to the sound.
    QPair<double, double> level(double from, double to) const
    {
        // At 44100 samples a second, 0.5 to 1.0 covers the indexes 22050 up to but not including
        // 44100. A start before the sound becomes 0 and an end past it becomes the sample count,
        // so a window over the edge is just shorter.
        const qsizetype a = qBound<qsizetype>(0, qsizetype(from * rate), samples.size());
        const qsizetype b = qBound<qsizetype>(0, qsizetype(to * rate), samples.size());
        double peak = 0, sum = 0;
        for (qsizetype i = a; i < b; ++i) {
            peak = qMax(peak, double(std::abs(samples[i])));
            sum += double(samples[i]) * samples[i];
        }
        // An empty window gives peak 0 and RMS 0 instead of a division by zero, so it counts as
        // silence.
        return {peak, b > a ? std::sqrt(sum / double(b - a)) : 0};
    }
};

// A 16-bit PCM wave file, channels mixed down.
Pcm readWav(const QString &path)
{
    QFile f(path);
    Pcm pcm;
    if (!f.open(QIODevice::ReadOnly))
        return pcm;
    const QByteArray all = f.readAll();
    int channels = 0, bits = 0;
    // The first 12 bytes are the RIFF header: "RIFF", a size and "WAVE". After it come chunks,
    // each with a four-letter name and a four-byte size; the condition makes sure those 8 bytes
    // are there before they are read.
    for (qsizetype pos = 12; pos + 8 <= all.size();) {
        const char *chunk = all.constData() + pos;
        const qsizetype size = qFromLittleEndian<quint32>(chunk + 4);
        if (all.mid(pos, 4) == "fmt ") {
            // Offsets count from the chunk's name: 8 bytes of chunk header, 2 of format tag, then
            // the channels at 10, the rate at 12 and the bits per sample at 22.
            channels = qFromLittleEndian<quint16>(chunk + 10);
            pcm.rate = int(qFromLittleEndian<quint32>(chunk + 12));
            bits = qFromLittleEndian<quint16>(chunk + 22);
        } else if (all.mid(pos, 4) == "data" && channels > 0 && bits == 16) {
            // A stated size larger than the file is cut to the bytes that are there. The samples
            // can only be split up after the fmt chunk has given channels and bits, so a data
            // chunk ahead of it is passed over.
            const qsizetype bytes = qMin(size, all.size() - pos - 8);
            // Only whole frames count: in stereo a frame takes 4 bytes, so 10 bytes give 2 frames
            // and the last 2 bytes are dropped.
            const qsizetype frames = bytes / (2 * channels);
            for (qsizetype i = 0; i < frames; ++i) {
                float v = 0;
                // Dividing by 32768 maps -32768 to -1, and the mean over the channels stays within
                // -1 to 1, so the limits in the tests hold for mono and stereo alike.
                for (int c = 0; c < channels; ++c)
                    v += qFromLittleEndian<qint16>(chunk + 8 + (i * channels + c) * 2) / 32768.0f;
                pcm.samples << v / float(channels);
            }
            break;
        }
        // Chunks start at even offsets: an odd size is followed by a padding byte that the size
        // leaves out. A chunk of size 5 takes 8 + 5 + 1 = 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return pcm;
}

// The middle part of a question set's id, as in dext1中选日单词. The first asks with the meaning and
// expects the Japanese, the second is the reverse, and the third expects the Japanese too.
QStringList directions()
{
    return {QStringLiteral("中选日"), QStringLiteral("日选中"), QStringLiteral("音选中")};
}

// One row of a query, field name -> text.
using Row = QHash<QString, QString>;

} // namespace

// initTestCase() opens the databases under the connection names "word" and "practice" and decodes
// the recordings. The tests only read these, so they don't depend on one another's order and can
// be run singly.
class DemoTreeTest : public QObject
{
    Q_OBJECT

private:
    // The tree in the programs' own output folder, whose path is compiled in through WF_BIN_DIR.
    wf::DataTree tree{QStringLiteral(WF_BIN_DIR)};
    // Holds the decoded wave files and is deleted with the test object; the samples themselves
    // stay in recordings.
    QTemporaryDir decoded;
    QHash<QString, Pcm> recordings; // by sound name, decoded once

    // addDatabase() registers the connection under its name, and rows() later finds it by that
    // name, so the returned handle need not be kept.
    QSqlDatabase open(const QString &name, const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Has to be set before open() to take effect. Opened read-only, SQLite also refuses a
        // missing file instead of creating an empty database in its place.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            qWarning() << "cannot open" << path << db.lastError().text();
        return db;
    }

    // Runs one query and returns its rows as text, NULL as an empty string. A failed query only
    // warns and gives no rows, so a test that loops over the result should first make sure there
    // is something in it.
    QList<Row> rows(const QString &connection, const QString &sql, const QVariantList &params = {})
    {
        QSqlQuery q(QSqlDatabase::database(connection));
        q.prepare(sql);
        // The values fill the question marks from left to right, so params must be in the order of
        // the SQL.
        for (const QVariant &p : params)
            q.addBindValue(p);
        if (!q.exec())
            qWarning() << sql << q.lastError().text();
        QList<Row> out;
        while (q.next()) {
            Row r;
            // Fields are stored by name, so a computed column needs an alias to be found, and of
            // two columns with the same name the later one would win.
            for (int i = 0; i < q.record().count(); ++i)
                r.insert(q.record().fieldName(i), q.value(i).toString());
            out << r;
        }
        return out;
    }

    // The words of a course carry its key followed by 单词 as their id: the key dext1 finds the rows
    // of dext1单词.
    QList<Row> words(const QString &key) { return rows(QStringLiteral("word"), QStringLiteral("SELECT * FROM study WHERE id = ?"), {key + QStringLiteral("单词")}); }
    // The data functions build their rows from this list, so a course added to the database is
    // tested without a change here.
    QStringList courseKeys()
    {
        QStringList keys;
        for (const Row &r : rows(QStringLiteral("word"), QStringLiteral("SELECT kb FROM kecheng")))
            keys << r[QStringLiteral("kb")];
        return keys;
    }

private slots:
    // When a check fails here, QtTest runs none of the test functions, so they can take the
    // connections and recordings for granted.
    void initTestCase()
    {
        QString problem;
        QVERIFY2(tree.holdsDatabases(&problem), qPrintable(problem));
        QVERIFY(decoded.isValid());
        QVERIFY(open(QStringLiteral("word"), tree.wordDatabase()).isOpen());
        QVERIFY(open(QStringLiteral("practice"), tree.practiceDatabase()).isOpen());
        // Decode every recording the rows name, as a player would hear it.
        QSet<QString> sounds;
        for (const Row &r : rows(QStringLiteral("word"), QStringLiteral("SELECT DISTINCT sound FROM study")))
            sounds << r[QStringLiteral("sound")];
        for (const Row &r : rows(QStringLiteral("practice"), QStringLiteral("SELECT DISTINCT sound FROM lianxi")))
            sounds << r[QStringLiteral("sound")];
        // The set holds a name once even when both databases use it, so each recording is decoded
        // a single time.
        for (const QString &sound : sounds) {
            // When the tree gives no path for the name, the empty string fails the next check,
            // which then names the sound.
            const QString mp3 = tree.recording(sound).value_or(QString());
            QVERIFY2(QFileInfo::exists(mp3), qPrintable(QStringLiteral("no recording for sound %1").arg(sound)));
            const QString wav = decoded.filePath(sound + QStringLiteral(".wav"));
            // Needs the lame program on the search path. execute() gives its exit code, or a
            // negative number when it cannot be started or crashes, so both cases fail the
            // comparison.
            QCOMPARE(QProcess::execute(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("--decode"), mp3, wav}), 0);
            recordings.insert(sound, readWav(wav));
            // Also catches a wave file that readWav() could not make sense of, as its length is
            // then 0.
            QVERIFY2(recordings[sound].seconds() > 10, qPrintable(sound));
        }
    }

    // Qt wants no query or handle in use when a connection is removed. Those in rows() are local
    // and gone by now.
    void cleanupTestCase()
    {
        QSqlDatabase::removeDatabase(QStringLiteral("word"));
        QSqlDatabase::removeDatabase(QStringLiteral("practice"));
    }

    void dataPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<QSize>>("pictureSizes"); // empty: not a picture
        QTest::newRow("word database") << tree.wordDatabase() << QList<QSize>{};
        QTest::newRow("practice database") << tree.practiceDatabase() << QList<QSize>{};
        QTest::newRow("help page") << tree.helpFile() << QList<QSize>{};
        QTest::newRow("right mark") << tree.rightMark() << QList<QSize>{{57, 55}};
        QTest::newRow("wrong mark") << tree.wrongMark() << QList<QSize>{{57, 55}};
        // The digits 0 to 9 are ten separate pictures, each with its own test row.
        for (int d = 0; d <= 9; ++d)
            QTest::addRow("score digit %d", d) << tree.scoreDigit(d) << QList<QSize>{{22, 33}};
        // An icon file holds several pictures. They are compared as a list, so the 16 pixel one
        // has to come first in the file.
        QTest::newRow("check icon") << tree.checkIcon() << QList<QSize>{{16, 16}, {32, 32}};
        QTest::newRow("exit icon") << tree.exitIcon() << QList<QSize>{{16, 16}, {32, 32}};
        for (wf::Effect effect : wf::Effects::trainerEffects())
            QTest::addRow("effect %d", int(effect)) << tree.effectFile(wf::Effects::fileFor(effect)) << QList<QSize>{};
    }

    void dataPaths()
    {
        QFETCH(QString, path);
        QFETCH(QList<QSize>, pictureSizes);
        // isFile() turns down a folder as well as a missing path, and an empty file fails by its
        // size.
        QVERIFY2(QFileInfo(path).isFile() && QFileInfo(path).size() > 0, qPrintable(path));
        if (pictureSizes.isEmpty())
            return;
        QImageReader reader(path);
        QList<QSize> sizes;
        // The first picture is read before any jump, so a file with a single picture goes round
        // once; an icon goes on until there is no next picture.
        do {
            const QImage img = reader.read();
            QVERIFY2(!img.isNull(), qPrintable(path + QStringLiteral(": ") + reader.errorString()));
            sizes << img.size();
        } while (reader.jumpToNextImage());
        QCOMPARE(sizes, pictureSizes);
    }

    // A fresh tree opens on one of its courses, under its name (the title band, the history and
    // its table name it), never on the bare defaults "dext1" and "1".
    void firstStartNamesACourse()
    {
        QVERIFY(QFileInfo(tree.path(QStringLiteral("setting"))).isDir());
        QString problem;
        const wf::StoredCourse stored = wf::StoredCourse::read(wf::SettingsFile(tree.settingsFile()), &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QList<Row> course = rows(QStringLiteral("word"), QStringLiteral("SELECT kecheng FROM kecheng WHERE kb = ?"), {stored.key});
        // Exactly one row: none would mean that the stored key names no course, two that the key
        // is not unique. first() below needs the row to be there.
        QCOMPARE(course.size(), 1);
        QCOMPARE(stored.name, course.first()[QStringLiteral("kecheng")]);
        QVERIFY(stored.name != QStringLiteral("1"));
        // A course can be listed without having words, so the words are looked up separately.
        QVERIFY(!words(stored.key).isEmpty());
        QVERIFY(QFileInfo(tree.helpFile()).fileName() == QStringLiteral("index.html"));
        QFile help(tree.helpFile());
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(help.readAll());
        for (const char *word : {"Wordfern", "Pebbledrill", "听写", "课程选择", "自动跟读"})
            QVERIFY2(page.contains(QString::fromUtf8(word)), word);
    }

    void effectSoundsAreShortAndSoft()
    {
        for (wf::Effect effect : wf::Effects::trainerEffects()) {
            const Pcm pcm = readWav(tree.effectFile(wf::Effects::fileFor(effect)));
            const QByteArray name = wf::Effects::fileFor(effect).toUtf8();
            // A file that could not be read has rate 0 and fails here, before its level is judged.
            QVERIFY2(pcm.rate > 0 && pcm.seconds() > 0.01 && pcm.seconds() < 0.5, name);
            const double peak = pcm.level(0, pcm.seconds()).first;
            // On a 16-bit scale the loudest sample has to lie between about 1638 and 16384: loud
            // enough to be heard, yet at most half of full scale.
            QVERIFY2(peak > 0.05 && peak < 0.5, name);
        }
    }

    void schema_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        // Tells whether the table must have an index on id and another on id with idd.
        QTest::addColumn<bool>("indexed");
        QTest::newRow("study") << "word" << "study"
                               << QStringList{"id", "idd", "jp", "fy", "cn", "timu", "daan", "start", "end", "sound", "nin", "shuru"} << true;
        QTest::newRow("kecheng") << "word" << "kecheng" << QStringList{"id", "kecheng", "kb", "time"} << false;
        QTest::newRow("study_accent") << "word" << "study_accent" << QStringList{"id", "jp", "fy", "accent"} << false;
        QTest::newRow("lianxi") << "practice" << "lianxi"
                                << QStringList{"id", "idd", "timu", "a", "b", "c", "d", "xuanxiang", "daan", "start", "end", "sound", "nin", "shuru"} << true;
    }

    void schema()
    {
        QFETCH(QString, connection);
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(bool, indexed);
        QStringList found;
        for (const Row &r : rows(connection, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table})) {
            found << r[QStringLiteral("name")];
            QCOMPARE(r[QStringLiteral("type")], QStringLiteral("TEXT"));
        }
        // Compares lists, so the order of the columns counts as well as their names.
        QCOMPARE(found, columns);
        if (!indexed)
            return;
        QSet<QString> indexes;
        // Makes one text per index from its column names in index order, such as "id,idd". Looking
        // them up by columns leaves the names of the indexes free, and further indexes are
        // allowed.
        for (const Row &r : rows(connection, QStringLiteral("SELECT (SELECT group_concat(name, ',') FROM pragma_index_info(il.name)) AS cols "
                                                             "FROM pragma_index_list(?) AS il"), {table}))
            indexes << r[QStringLiteral("cols")];
        QVERIFY(indexes.contains(QStringLiteral("id")));
        QVERIFY(indexes.contains(QStringLiteral("id,idd")));
    }

    void courses()
    {
        // The id of a kecheng row is the number of the list it belongs to; neither of the two
        // lists may be empty.
        for (const QString list : {QStringLiteral("1"), QStringLiteral("2")})
            QVERIFY2(!rows(QStringLiteral("word"), QStringLiteral("SELECT * FROM kecheng WHERE id = ?"), {list}).isEmpty(), qPrintable(list));
        const QStringList keys = courseKeys();
        QVERIFY(keys.contains(QStringLiteral("dext1"))); // the default course without a settings file
        // A set drops duplicates, so equal sizes mean that no key occurs twice. Two courses with
        // one key would share the same words, since words() goes by the key alone.
        QCOMPARE(keys.size(), QSet<QString>(keys.begin(), keys.end()).size());
        for (const Row &c : rows(QStringLiteral("word"), QStringLiteral("SELECT * FROM kecheng"))) {
            QVERIFY(!c[QStringLiteral("kecheng")].isEmpty());
            bool number = false;
            // The column is text, and only the flag matters here: whether it can be read as a
            // whole number.
            c[QStringLiteral("time")].toInt(&number);
            QVERIFY(number);
            const QList<Row> set = words(c[QStringLiteral("kb")]);
            QVERIFY2(set.size() >= 20, qPrintable(c[QStringLiteral("kb")]));
            for (qsizetype i = 0; i < set.size(); ++i) {
                const Row &w = set[i];
                // idd counts up from 1 without a gap, in the order the rows come back: index 0 has
                // to carry "1".
                QCOMPARE(w[QStringLiteral("idd")], QString::number(i + 1));
                QVERIFY(!w[QStringLiteral("jp")].isEmpty() && !w[QStringLiteral("fy")].isEmpty());
                QCOMPARE(w[QStringLiteral("timu")], w[QStringLiteral("cn")]); // dictation: meaning shown
                QCOMPARE(w[QStringLiteral("daan")], w[QStringLiteral("jp")]); // Japanese writing expected
                // nin and shuru start out with these fixed texts, the same ones that the practice
                // rows are checked for.
                QCOMPARE(w[QStringLiteral("nin")], QStringLiteral("您未做此题"));
                QCOMPARE(w[QStringLiteral("shuru")], QStringLiteral("?"));
            }
        }
    }

    // The demo words carry their accents (a few compounds and phrases none): each names a word of its
    // course with its reading, and its type fits the reading's morae.
    void accents()
    {
        const QList<Row> accents = rows(QStringLiteral("word"),
                                        QStringLiteral("SELECT a.jp, a.fy, a.accent FROM study_accent a JOIN study s "
                                                       "ON s.id = a.id AND s.jp = a.jp AND s.fy = a.fy"));
        // An accent row with no matching word drops out of the join, so the joined count would
        // fall short. A word listed twice in its course would push it above.
        QCOMPARE(accents.size(), rows(QStringLiteral("word"), QStringLiteral("SELECT * FROM study_accent")).size());
        QVERIFY2(accents.size() >= 60, qPrintable(QString::number(accents.size())));
        QHash<QString, QString> types;
        for (const Row &a : accents) {
            QVERIFY2(wf::accentNotation(a[QStringLiteral("fy")], a[QStringLiteral("accent")].toInt()), qPrintable(a[QStringLiteral("jp")]));
            // Goes by the writing alone, so when two courses give an accent for the same word, the
            // later row replaces the earlier one.
            types.insert(a[QStringLiteral("jp")], a[QStringLiteral("accent")]);
        }
        QCOMPARE(types.value(QStringLiteral("先生")), QStringLiteral("3"));
        // 箸 must have no accent row. The given default tells a missing entry from one whose accent
        // is an empty text.
        QCOMPARE(types.value(QStringLiteral("箸"), QStringLiteral("none")), QStringLiteral("none"));
        QCOMPARE(types.value(QStringLiteral("図書館")), QStringLiteral("2"));
    }

    // Every clip of both databases: its recording exists, its marks are whole seconds inside it.
    void marksInsideRecordings()
    {
        // END is an SQL keyword, so the column's name has to be quoted.
        const QList<Row> clips = rows(QStringLiteral("word"), QStringLiteral("SELECT id, idd, start, \"end\", sound FROM study"))
            + rows(QStringLiteral("practice"), QStringLiteral("SELECT id, idd, start, \"end\", sound FROM lianxi"));
        // Without this, a failed query would give no clips and the loop would pass without
        // checking anything.
        QVERIFY(!clips.isEmpty());
        for (const Row &r : clips) {
            const QByteArray where = (r[QStringLiteral("id")] + QLatin1Char('/') + r[QStringLiteral("idd")]).toUtf8();
            bool okStart = false, okEnd = false;
            const int start = r[QStringLiteral("start")].toInt(&okStart);
            const int end = r[QStringLiteral("end")].toInt(&okEnd);
            QVERIFY2(okStart && okEnd, where);
            // Starting no earlier than second 1 also leaves room for the half second of quiet that
            // speechInsideMarks() wants before the clip.
            QVERIFY2(start >= 1 && start < end, where);
            QVERIFY2(recordings.contains(r[QStringLiteral("sound")]), where);
            QVERIFY2(end <= recordings[r[QStringLiteral("sound")]].seconds(), where);
        }
    }

    // The speech of every row of a recording (words and text lines) lies between its marks: sound
    // inside, near-silence in the half second before the start and after the end.
    void speechInsideMarks_data()
    {
        QTest::addColumn<QString>("key");
        for (const QString &key : courseKeys())
            QTest::newRow(qPrintable(key)) << key;
    }

    void speechInsideMarks()
    {
        QFETCH(QString, key);
        // A course's recording is named by its key, so this finds its text lines as well as its
        // words. More rows than words are fine; fewer mean that a word points to another
        // recording.
        const QList<Row> spoken = rows(QStringLiteral("word"), QStringLiteral("SELECT * FROM study WHERE sound = ?"), {key});
        QVERIFY(spoken.size() >= words(key).size());
        for (const Row &w : spoken) {
            const Pcm &pcm = recordings[w[QStringLiteral("sound")]];
            const double start = w[QStringLiteral("start")].toDouble(), end = w[QStringLiteral("end")].toDouble();
            const QByteArray what = (w[QStringLiteral("jp")] + QStringLiteral(" %1-%2").arg(start).arg(end)).toUtf8();
            // The RMS is used inside the clip, where a single click should not pass for speech.
            // The quiet parts are judged by their peak, so that one stray sample above 0.01 is
            // enough to fail.
            QVERIFY2(pcm.level(start, end).second > 0.02, what);
            // For a clip from 12 to 14 these two checks cover 11.5 to 12 and 14 to 14.5. Where the
            // recording ends sooner, level() looks only at what is left.
            QVERIFY2(pcm.level(start - 0.5, start).first < 0.01, what);
            QVERIFY2(pcm.level(end, end + 0.5).first < 0.01, what);
        }
    }

    void questionSets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("direction");
        // Each course is paired with the three directions, so three courses would give nine test
        // rows.
        for (const QString &key : courseKeys())
            for (const QString &d : directions())
                QTest::addRow("%s %s", qPrintable(key), qPrintable(d)) << key << d;
    }

    void questionSets()
    {
        QFETCH(QString, key);
        QFETCH(QString, direction);
        const QList<Row> set = words(key);
        QHash<QString, Row> byIdd;
        QSet<QString> jp, cn;
        for (const Row &w : set) {
            byIdd.insert(w[QStringLiteral("idd")], w);
            jp << w[QStringLiteral("jp")];
            cn << w[QStringLiteral("cn")];
        }
        const QList<Row> questions = rows(QStringLiteral("practice"), QStringLiteral("SELECT * FROM lianxi WHERE id = ?"),
                                          {key + direction + QStringLiteral("单词")});
        // One question for each word of the course. The loop then pairs them by idd, not by the
        // order of the rows.
        QCOMPARE(questions.size(), set.size());
        // Only 日选中 offers meanings as options; the other two directions offer Japanese words.
        const bool meaningOptions = direction == QStringLiteral("日选中");
        for (const Row &q : questions) {
            const QByteArray where = q[QStringLiteral("idd")].toUtf8();
            // The lookup below would quietly add an empty row for an unknown idd, so it is checked
            // first.
            QVERIFY2(byIdd.contains(q[QStringLiteral("idd")]), where);
            const Row &word = byIdd[q[QStringLiteral("idd")]];
            QStringList options;
            for (const char *letter : {"a", "b", "c", "d"})
                options << q[QString::fromLatin1(letter)];
            // The set drops equal texts, so 4 means that no two options are alike and the answer
            // stands behind one letter only.
            QCOMPARE(QSet<QString>(options.begin(), options.end()).size(), 4);
            for (const QString &o : options)
                QVERIFY2((meaningOptions ? cn : jp).contains(o), qPrintable(o)); // distractors from the lesson
            const QString letter = q[QStringLiteral("xuanxiang")];
            QVERIFY2(letter.size() == 1 && letter >= QStringLiteral("a") && letter <= QStringLiteral("d"), where);
            // The letter in xuanxiang is also the name of a column: with "b" the text in column b
            // has to equal daan.
            QCOMPARE(q[letter], q[QStringLiteral("daan")]);
            QCOMPARE(q[QStringLiteral("daan")], word[meaningOptions ? QStringLiteral("cn") : QStringLiteral("jp")]);
            if (direction == QStringLiteral("中选日"))
                QCOMPARE(q[QStringLiteral("timu")], word[QStringLiteral("cn")]);
            else if (meaningOptions)
                QCOMPARE(q[QStringLiteral("timu")], word[QStringLiteral("jp")]);
            else
                QVERIFY(!q[QStringLiteral("timu")].isEmpty());
            for (const char *field : {"start", "end", "sound"}) // the question plays its word's clip
                QCOMPARE(q[QString::fromLatin1(field)], word[QString::fromLatin1(field)]);
            QCOMPARE(q[QStringLiteral("nin")], QStringLiteral("您未做此题"));
            QCOMPARE(q[QStringLiteral("shuru")], QStringLiteral("?"));
        }
        // The right answers do not all sit behind one letter.
        QSet<QString> letters;
        // Collects the letters used in the whole set; at least three of the four must occur, so
        // picking the same letter each time cannot be right throughout.
        for (const Row &q : questions)
            letters << q[QStringLiteral("xuanxiang")];
        QVERIFY(letters.size() >= 3);
    }
};

QTEST_MAIN(DemoTreeTest)
#include "tst_demotree.moc"
