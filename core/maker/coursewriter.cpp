#include "core/maker/coursewriter.h"
#include "core/accent/notation.h"
#include "core/base/datatree.h"
#include "core/base/errors.h"
#include "core/base/regularfile.h"
#include "core/db/lessondb.h"
#include "core/db/lessonschema.h"
#include "core/db/sqlitefile.h"
#include "core/db/wordset.h"
#include "core/import/legacyimport.h"
#include "core/maker/questionsets.h"
#include "core/media/effects.h"
#include "core/maker/wordsource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace wf {
namespace {

// A statement naming the lesson tables and columns: `text` with %1, %2, ... filled in order.
template <typename... Names>
QByteArray sql(const char *text, const Names &...names)
{
    return QString::fromLatin1(text).arg(QString(names)...).toUtf8();
}

// A text from a file or a window as one plain line.
QString plainLine(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += (c.category() == QChar::Other_Control) ? QChar(QLatin1Char(' ')) : c;
    return out.simplified();
}

QString mark(double seconds)
{
    return QString::number(seconds, 'f', 3);
}

QString quotedList(const QStringList &columns)
{
    QStringList q;
    for (const QString &c : columns)
        q << QLatin1Char('"') + c + QLatin1Char('"');
    return q.join(QStringLiteral(", "));
}

// The music/ names taken, in lower case: every file's name without its suffix.
QSet<QString> musicNames(const DataTree &tree)
{
    QSet<QString> names;
    for (const QString &reserved : effectSoundNames())
        names.insert(reserved.toLower());
    const QDir music(tree.path(QStringLiteral("music")));
    for (const QFileInfo &f : music.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        names.insert(f.completeBaseName().toLower());
    return names;
}

// One working database file of a course's store, opened on a connection of its own; its failures
// are told with the database's name.
class Connection
{
public:
    // Opens the working SQLite file of a database path; `readOnly` reads it without writing a byte.
    bool open(const QString &databasePath, QString *error, bool readOnly = false)
    {
        QString reason;
        const std::optional<QString> working = workingDatabase(databasePath, {}, &reason);
        if (!working)
            return fail(error, reason);
        m_shown = QDir::toNativeSeparators(databasePath);
        m_working = *working;
        if (!m_file.open(*working, readOnly) || !m_file.readSchema())
            return fail(error, QStringLiteral("无法打开数据库 %1：%2").arg(m_shown, m_file.reason()));
        return true;
    }
    bool isOpen() const { return m_file.isOpen(); }
    QString shown() const { return m_shown; }

    // Runs one statement with `params` bound in order; the rows it gives go to *rows (each value as
    // text, NULL as an empty text).
    bool exec(const QByteArray &sql, const QStringList &params, QString *error,
              std::vector<QStringList> *rows = nullptr)
    {
        if (!m_file.prepare(sql))
            return fail(error, QStringLiteral("数据库 %1 无法读取：%2").arg(m_shown, m_file.reason()));
        if (!m_file.exec(sql, params, rows))
            return fail(error, QStringLiteral("数据库 %1 写入失败：%2").arg(m_shown, m_file.reason()));
        return true;
    }
    // Whether `table` has every one of `columns`.
    bool hasColumns(const QString &table, const QStringList &columns, QString *error)
    {
        std::vector<QStringList> info;
        if (!exec("SELECT name FROM pragma_table_info(?)", {table}, error, &info))
            return false;
        if (info.empty())
            return fail(error, QStringLiteral("数据库 %1 中没有表 %2。").arg(m_shown, table));
        QSet<QString> have;
        for (const QStringList &r : info)
            have.insert(r.value(0));
        for (const QString &c : columns)
            if (!have.contains(c))
                return fail(error, QStringLiteral("数据库 %1 的表 %2 没有字段 %3。").arg(m_shown, table, c));
        return true;
    }
    // Inserts the rows with one prepared statement: a course of many words is thousands of rows.
    bool insert(const QString &table, const QStringList &columns, const std::vector<QStringList> &rows, QString *error)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(table, quotedList(columns), marks.join(QLatin1Char(',')))
                                   .toUtf8();
        if (!m_file.execEach(sql, rows))
            return fail(error, QStringLiteral("数据库 %1 写入失败：%2").arg(m_shown, m_file.reason()));
        return true;
    }
    // Writes every changed page of the open transaction to the disk without committing it, so that
    // a full disk shows before the commit, not in it.
    bool flush(QString *error)
    {
        if (m_file.flush())
            return true;
        return fail(error, QStringLiteral("数据库 %1 写入失败：%2").arg(m_shown, m_file.reason()));
    }
    // Removes what a stopped transaction left in rollback-journal mode: a journal SQLite does not
    // roll back from (its header was never written) stays beside the file until the next commit.
    // Holding the write lock, no other connection is writing one, and opening has rolled back a
    // journal that held anything.
    void dropColdJournal()
    {
        const QString journal = m_working + QStringLiteral("-journal");
        std::vector<QStringList> mode;
        if (!QFileInfo::exists(journal) || !exec("PRAGMA journal_mode", {}, nullptr, &mode) || mode.empty()
            || mode[0].value(0) != QLatin1String("delete") || !exec("BEGIN IMMEDIATE", {}, nullptr))
            return;
        exec("SELECT count(*) FROM sqlite_master", {}, nullptr);
        QFile::remove(journal);
        rollBack();
    }
    // Ends a transaction that is still open (after a failure) without a word.
    void rollBack() { m_file.rollBack(); }

private:
    SqliteFile m_file;
    QString m_shown, m_working;
};

// Answers (nin, shuru) by the Japanese of the row they belong to, each used once, in row order.
class KeptAnswers
{
public:
    void add(const QString &jp, const QString &nin, const QString &shuru) { m_byJp[jp].push_back({nin, shuru}); }
    QPair<QString, QString> take(const QString &jp)
    {
        auto it = m_byJp.find(jp);
        if (it == m_byJp.end() || it->empty())
            return {notAnswered(), noVerdict()};
        const QPair<QString, QString> a = it->front();
        it->pop_front();
        return a;
    }

private:
    QHash<QString, std::deque<QPair<QString, QString>>> m_byJp;
};

// The new recording's name in music/: the key, else the key and a number, never a name in use.
QString freshSoundName(const DataTree &tree, const QString &key)
{
    const QSet<QString> taken = musicNames(tree);
    QString name = key;
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = key + QStringLiteral("_%1").arg(n);
    return name;
}

// Copies the recording into `target` (a QSaveFile, committed later), checking every write.
bool copyRecording(const QString &from, QSaveFile *target, QString *error)
{
    QFile source;
    if (!openRegularFile(from, &source, error))
        return false;
    if (!target->open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("无法把录音写入 %1：%2")
                               .arg(QDir::toNativeSeparators(target->fileName()), target->errorString()));
    QByteArray block;
    while (!source.atEnd()) {
        block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            return fail(error, QStringLiteral("无法读取录音 %1：%2").arg(QDir::toNativeSeparators(from), source.errorString()));
        if (target->write(block) != block.size())
            return fail(error, QStringLiteral("无法把录音写入 %1：%2")
                                   .arg(QDir::toNativeSeparators(target->fileName()), target->errorString()));
    }
    return true;
}

} // namespace

QStringList reservedSoundNames()
{
    return effectSoundNames();
}

bool checkCourseFields(const CourseDraft &draft, QString *error)
{
    if (plainLine(draft.name).isEmpty())
        return fail(error, QStringLiteral("请填写课程名称。"));
    if (draft.list != FirstCourseList && draft.list != SecondCourseList)
        return fail(error, QStringLiteral("课程列表只能是 1 或 2。"));
    return checkCourseKey(draft.key, error);
}

bool checkDraft(const CourseDraft &draft, QString *error)
{
    if (!checkCourseFields(draft, error))
        return false;
    if (draft.rows.empty())
        return fail(error, QStringLiteral("课程里没有单词，没有保存。"));
    if (draft.rows.size() > size_t(MaxCourseRows))
        return fail(error, QStringLiteral("课程的单词太多：一门课程最多 %1 个单词。").arg(MaxCourseRows));
    for (size_t i = 0; i < draft.rows.size(); ++i) {
        const DraftRow &r = draft.rows[i];
        const QString where = QStringLiteral("第 %1 行").arg(i + 1);
        if (plainLine(r.jp).isEmpty())
            return fail(error, where + QStringLiteral("没有日文。"));
        if (!std::isfinite(r.start) || !std::isfinite(r.end) || r.start < 0 || r.end < 0)
            return fail(error, where + QStringLiteral("（%1）还没有时间标记。").arg(plainLine(r.jp)));
        if (std::round(r.end * 1000) <= std::round(r.start * 1000))
            return fail(error, where + QStringLiteral("（%1）的结束时间不晚于开始时间。").arg(plainLine(r.jp)));
    }
    return true;
}

bool checkRecordingFormat(const QString &path, QString *error)
{
    if (DataTree::recordingSuffixes().contains(QFileInfo(path).suffix().toLower()))
        return true;
    return fail(error, QStringLiteral("录音 %1 的格式不能播放（可用：%2）。")
                           .arg(QFileInfo(path).fileName(), DataTree::recordingSuffixes().join(QStringLiteral("、"))));
}

bool checkCourseKey(const QString &key, QString *error)
{
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_-]{0,31}$"));
    if (!safe.match(key).hasMatch())
        return fail(error, QStringLiteral("课程代号“%1”无效：只能用 1 到 32 个英文字母、数字、“_”或“-”。").arg(plainLine(key)));
    for (const QString &r : reservedSoundNames())
        if (key.compare(r, Qt::CaseInsensitive) == 0)
            return fail(error, QStringLiteral("课程代号“%1”是程序音效的名字，请换一个。").arg(key));
    return true;
}

namespace {

// What the tree uses of course keys: the course list's keys and recording names (letter case
// aside), and the sets of both databases. Only read; the connections open for writing where the
// files allow it, so that closing them leaves no -wal or -shm file that was not there.
class KeysInUse
{
public:
    explicit KeysInUse(const DataTree &tree)
        : m_taken(settledMusicNames(tree))
    {
        m_haveWords = m_words.open(tree.wordDatabase(), &m_error);
        m_havePractice = m_haveWords && m_practice.open(tree.practiceDatabase(), &m_error);
        std::vector<QStringList> rows;
        m_read = m_haveWords && m_havePractice && m_words.exec(sql("SELECT %1 FROM %2", columnName(CourseColumn::Kb), lessontable::Courses), {}, &m_error, &rows);
        for (const QStringList &r : rows)
            m_taken.insert(r.value(0).toLower());
    }
    // The names of music/ once a save that was stopped is settled: its copy of a recording takes none.
    static QSet<QString> settledMusicNames(const DataTree &tree)
    {
        finishInterruptedSave(tree, nullptr);
        return musicNames(tree);
    }
    // Whether both databases could be read: else what they use is not known, and error() says why.
    bool read() const { return m_read; }
    QString error() const { return m_error; }
    bool used(const QString &key)
    {
        if (m_taken.contains(key.toLower()))
            return true;
        const auto anyRow = [](Connection &c, const QByteArray &sql, const QStringList &ids) {
            std::vector<QStringList> rows;
            return c.exec(sql, ids, nullptr, &rows) && !rows.empty();
        };
        QStringList sets, questionSets;
        for (const QString &setWord : studySetWords())
            sets << key + setWord;
        for (const Direction direction : AllDirections)
            questionSets << questionSetId(key, direction);
        const char *anyOfSets = "SELECT 1 FROM %1 WHERE %2 IN (?, ?, ?) LIMIT 1";
        return (m_haveWords && anyRow(m_words, sql(anyOfSets, lessontable::Study, lessoncolumn::SetId), sets))
            || (m_havePractice
                && anyRow(m_practice, sql(anyOfSets, lessontable::Practice, lessoncolumn::SetId), questionSets));
    }

private:
    QSet<QString> m_taken;
    Connection m_words, m_practice;
    QString m_error;
    bool m_haveWords = false, m_havePractice = false, m_read = false;
};

} // namespace

QString proposeCourseKey(const DataTree &tree, const QString &name)
{
    QString base;
    for (const QChar c : name)
        if (c.unicode() < 0x80 && c.isLetterOrNumber() && base.size() < 24)
            base += c;
    const bool numbered = base.isEmpty();
    if (numbered)
        base = QStringLiteral("c");
    KeysInUse keys(tree);
    if (!numbered && !keys.used(base))
        return base;
    const QString stem = base.back().isDigit() && !numbered ? base + QLatin1Char('_') : base;
    for (int n = numbered ? 1 : 2;; ++n)
        if (!keys.used(stem + QString::number(n)))
            return stem + QString::number(n);
}

bool courseKeyFree(const DataTree &tree, const QString &key, QString *error)
{
    KeysInUse keys(tree);
    if (!keys.read())
        return fail(error, QStringLiteral("无法确定课程代号“%1”是否可用：%2").arg(key, keys.error()));
    if (keys.used(key))
        return fail(error, QStringLiteral("课程代号“%1”已被使用，请换一个。").arg(key));
    return true;
}

bool loadCourse(const DataTree &tree, const QString &key, CourseDraft *draft, QString *error)
{
    LessonDb db;
    if (!db.open(tree.wordDatabase(), {}, error))
        return false;
    CourseDraft loaded;
    loaded.key = key;
    bool found = false;
    std::vector<CourseEntry> courses;
    if (!readCourses(db, &courses, error))
        return false;
    for (const CourseEntry &course : courses)
        if (course.key == key) {
            found = true;
            loaded.list = course.list;
            loaded.name = course.name;
            break;
        }
    if (!found)
        return fail(error, QStringLiteral("课程列表中没有代号为“%1”的课程。").arg(plainLine(key)));
    if (!db.setQuery(lessontable::Study, wordSetId(key), error))
        return false;
    std::vector<std::pair<double, DraftRow>> rows; // by idd, in query order where idd is no number
    for (int i = 0; i < db.rowCount(); ++i) {
        DraftRow r;
        r.jp = db.fieldAt(i, columnName(StudyColumn::Jp));
        r.fy = db.fieldAt(i, columnName(StudyColumn::Fy));
        r.cn = db.fieldAt(i, columnName(StudyColumn::Cn));
        bool ok = false;
        r.start = db.fieldAt(i, columnName(StudyColumn::Start)).trimmed().toDouble(&ok);
        if (!ok)
            r.start = -1;
        r.end = db.fieldAt(i, columnName(StudyColumn::End)).trimmed().toDouble(&ok);
        if (!ok)
            r.end = -1;
        if (loaded.sound.isEmpty())
            loaded.sound = db.fieldAt(i, columnName(StudyColumn::Sound));
        const double idd = db.fieldAt(i, columnName(StudyColumn::Idd)).trimmed().toDouble(&ok);
        rows.emplace_back(ok ? idd : std::numeric_limits<double>::infinity(), r);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    SetAccents accents;
    if (!readAccents(db, wordSetId(key), &accents, error))
        return false;
    for (auto &r : rows) {
        r.second.accent = accents.of(r.second.jp, r.second.fy);
        loaded.rows.push_back(std::move(r.second));
    }
    *draft = std::move(loaded);
    return true;
}


namespace {

// The recovery rule of a course save. The two databases commit one after the other (they cannot
// share a transaction), so a save stopped between the two commits (killed, the power gone) or
// whose second commit fails is finished by whoever comes next. Before it changes anything, a save
// writes its record, data/coursesave.pending (written whole under a .part name, synced, renamed
// into place): the course key, the recording it copies into music/ (and whether it made music/),
// and a fingerprint of the word rows it writes. It then writes the recording (under a .part name,
// linked to its own name once whole), the practice sets and the words; commits the words (which make
// the course appear), then the practice sets; and removes its record. Whoever finds a record (the
// next save, or the start of either program), holding the save lock, reads the word database:
// - the course's word rows match the fingerprint: the words were committed, so the course's
//   practice sets are written again from those rows (the same questions, the learner's answers
//   kept as a save keeps them): the course is whole;
// - they do not: nothing was committed (an uncommitted transaction leaves nothing behind), so the
//   recording's copy and a music/ folder the save made are removed: the tree is as before the save.
// Then the record goes. A record left under its .part name comes from a save stopped before it
// changed anything and is removed. One save at a time holds the lock: flock on the data/ folder,
// which the kernel releases when the process ends however it ends.

std::function<void(const char *)> saveStepHook;

void step(const char *name)
{
    if (saveStepHook)
        saveStepHook(name);
}

QString systemReason(int code)
{
    return code == ENOSPC ? QStringLiteral("磁盘空间不足") : QString::fromLocal8Bit(std::strerror(code));
}

QString recordPath(const DataTree &tree)
{
    return tree.path(QStringLiteral("data/coursesave.pending"));
}

QString partOf(const QString &path)
{
    return path + QStringLiteral(".part");
}

// The save lock of a tree, held while the object lives.
class SaveLock
{
public:
    // Waits for another save to end when `wait`; else fails at once when one runs.
    bool take(const DataTree &tree, bool wait, QString *error)
    {
        const QString folder = tree.path(QStringLiteral("data"));
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return fail(error, QStringLiteral("无法打开文件夹 %1：%2").arg(QDir::toNativeSeparators(folder), systemReason(errno)));
        int status;
        while ((status = ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
        }
        if (status != 0)
            return fail(error, QStringLiteral("另一门课程正在保存。"));
        return true;
    }
    ~SaveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    int m_fd = -1;
};

// Writes `bytes` to a new file `path` (replacing a part left before) and syncs it.
bool writeSynced(const QString &path, const QByteArray &bytes, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, systemReason(errno));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return fail(error, systemReason(code));
        }
        done += n;
    }
    const bool synced = ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    return synced || fail(error, systemReason(code));
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct SaveRecord
{
    QString key;
    QString recording; // relative to the root: music/<name>.<suffix>; empty when none is copied
    bool madeMusic = false;
    QByteArray words;  // the fingerprint of the word rows (wordsFingerprint)
};

bool writeRecord(const DataTree &tree, const SaveRecord &record, QString *error)
{
    const QJsonObject o{{QStringLiteral("key"), record.key},
                        {QStringLiteral("recording"), record.recording},
                        {QStringLiteral("madeMusic"), record.madeMusic},
                        {QStringLiteral("words"), QString::fromLatin1(record.words)}};
    const QString path = recordPath(tree);
    QString reason;
    if (!writeSynced(partOf(path), QJsonDocument(o).toJson(QJsonDocument::Compact), &reason)
        || !QFile::rename(partOf(path), path)) {
        QFile::remove(partOf(path));
        return fail(error, QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path),
                                                                reason.isEmpty() ? QStringLiteral("无法改名") : reason));
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

// The word rows of a set as a save writes them (id aside, answers aside: those the learner may
// change once the course is there), in one hash.
QByteArray wordsFingerprint(const std::vector<QStringList> &rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QStringList &r : rows) {
        hash.addData(r.join(QChar(0x1f)).toUtf8());
        hash.addData(QByteArrayView("\x1e"));
    }
    return hash.result().toHex();
}

// The columns of a course's words that its fingerprint covers, in the order it reads them.
QByteArray fingerprintQuery()
{
    return sql("SELECT %1, %2, %3, %4, %5, \"%6\", %7 FROM %8 WHERE %9 = ? ORDER BY rowid", columnName(StudyColumn::Idd),
               columnName(StudyColumn::Jp), columnName(StudyColumn::Fy), columnName(StudyColumn::Cn),
               columnName(StudyColumn::Start), columnName(StudyColumn::End), columnName(StudyColumn::Sound),
               lessontable::Study, lessoncolumn::SetId);
}

// What the practice sets are made of: a course word's Japanese, meaning, marks and recording.
struct CourseWord
{
    QString jp, cn, start, end, sound;
};

// The question sets of the three directions for `words`, keeping the learner's answers by the
// Japanese they ask about; *leftOut gets the directions without a set.
bool practiceRows(Connection &practice, const QString &key, const std::vector<CourseWord> &words,
                  std::vector<QStringList> *rows, QStringList *leftOut, QString *error)
{
    std::vector<ChoiceWord> choiceWords;
    choiceWords.reserve(words.size());
    for (const CourseWord &w : words)
        choiceWords.push_back({w.jp, w.cn});
    const QByteArray oldAnswers = sql("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = ? ORDER BY rowid",
                                      columnName(PracticeColumn::Timu), columnName(PracticeColumn::Daan),
                                      lessoncolumn::Nin, lessoncolumn::Shuru, lessontable::Practice, lessoncolumn::SetId);
    for (const Direction direction : AllDirections) {
        const QString id = questionSetId(key, direction);
        const bool jpAsked = direction == Direction::WordToMeaning;
        std::vector<QStringList> old;
        if (!practice.exec(oldAnswers, {id}, error, &old))
            return false;
        KeptAnswers answers;
        for (const QStringList &o : old)
            answers.add(jpAsked ? o.value(0) : o.value(1), o.value(2), o.value(3));
        const std::vector<ChoiceQuestion> questions = buildQuestions(key, choiceWords, direction);
        if (questions.empty() && leftOut)
            *leftOut << directionWord(direction);
        for (const ChoiceQuestion &cq : questions) {
            const CourseWord &w = words[size_t(cq.word)];
            const auto answer = answers.take(w.jp);
            rows->push_back({id, cq.idd, cq.timu, cq.options[0], cq.options[1], cq.options[2], cq.options[3],
                             cq.xuanxiang, cq.daan, w.start, w.end, w.sound, answer.first, answer.second});
        }
    }
    return true;
}

bool replacePracticeSets(Connection &practice, const QString &key, const std::vector<QStringList> &rows, QString *error)
{
    QStringList ids;
    for (const Direction direction : AllDirections)
        ids << questionSetId(key, direction);
    return practice.exec(sql("DELETE FROM %1 WHERE %2 IN (?, ?, ?)", lessontable::Practice, lessoncolumn::SetId), ids, error)
        && practice.insert(lessontable::Practice, practiceColumns(), rows, error);
}

// Finishes or undoes the save a record tells of (see the recovery rule above); the lock is held.
bool settleRecord(const DataTree &tree, QString *error)
{
    const QString path = recordPath(tree);
    QFile::remove(partOf(path));
    if (!QFileInfo::exists(path))
        return true;
    QFile file;
    QString reason;
    if (!openRegularFile(path, &file, &reason))
        return fail(error, reason);
    const QJsonObject o = QJsonDocument::fromJson(file.read(1 << 16)).object();
    file.close();
    SaveRecord record{o.value(QStringLiteral("key")).toString(), o.value(QStringLiteral("recording")).toString(),
                      o.value(QStringLiteral("madeMusic")).toBool(), o.value(QStringLiteral("words")).toString().toLatin1()};
    // The record names a file of music/ and nothing else.
    const QString copied = QFileInfo(record.recording).fileName();
    const bool recordingSafe = record.recording.isEmpty()
        || (record.recording == QStringLiteral("music/") + copied && !copied.startsWith(QLatin1Char('.')));
    if (!checkCourseKey(record.key, nullptr) || record.words.isEmpty() || !recordingSafe)
        return fail(error, QStringLiteral("课程保存记录 %1 无法解读，没有动它。").arg(QDir::toNativeSeparators(path)));

    // Opening a database rolls back what a stopped transaction left in it (a rollback journal).
    Connection words, practice;
    std::vector<QStringList> stored;
    if (!words.open(tree.wordDatabase(), error) || !practice.open(tree.practiceDatabase(), error)
        || !words.exec(fingerprintQuery(), {wordSetId(record.key)}, error, &stored))
        return false;
    words.dropColdJournal();
    practice.dropColdJournal();
    if (!stored.empty() && wordsFingerprint(stored) == record.words) {
        // The words are there: the practice sets are made again from them.
        std::vector<CourseWord> courseWords;
        for (const QStringList &r : stored)
            courseWords.push_back({r.value(1), r.value(3), r.value(4), r.value(5), r.value(6)});
        std::vector<QStringList> rows;
        if (!practice.exec("BEGIN IMMEDIATE", {}, error))
            return false;
        if (!practiceRows(practice, record.key, courseWords, &rows, nullptr, error)
            || !replacePracticeSets(practice, record.key, rows, error) || !practice.exec("COMMIT", {}, error)) {
            practice.rollBack();
            return false;
        }
        if (!record.recording.isEmpty())
            QFile::remove(partOf(tree.path(record.recording)));
    } else if (!record.recording.isEmpty()) {
        QFile::remove(partOf(tree.path(record.recording)));
        QFile::remove(tree.path(record.recording));
        if (record.madeMusic)
            QDir(tree.root()).rmdir(QStringLiteral("music"));
    }
    if (!QFile::remove(path))
        return fail(error, QStringLiteral("无法删除 %1。").arg(QDir::toNativeSeparators(path)));
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

// Copies the recording to `target`: under its .part name, synced, then linked to its own name (so
// no file is ever replaced), checking every write.
bool copyRecording(const QString &from, const QString &target, QString *error)
{
    QFile source;
    if (!openRegularFile(from, &source, error))
        return false;
    const QString part = partOf(target);
    const auto cannot = [&](const QString &reason) {
        QFile::remove(part);
        return fail(error, QStringLiteral("无法把录音写入 %1：%2").arg(QDir::toNativeSeparators(target), reason));
    };
    const int fd = ::open(QFile::encodeName(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return cannot(systemReason(errno));
    QByteArray block;
    while (!source.atEnd()) {
        block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            ::close(fd);
            QFile::remove(part);
            return fail(error, QStringLiteral("无法读取录音 %1：%2").arg(QDir::toNativeSeparators(from), source.errorString()));
        }
        for (qsizetype done = 0; done < block.size();) {
            const ssize_t n = ::write(fd, block.constData() + done, size_t(block.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int code = n < 0 ? errno : ENOSPC;
                ::close(fd);
                return cannot(systemReason(code));
            }
            done += n;
        }
    }
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return cannot(systemReason(code));
    }
    ::close(fd);
    if (::link(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0)
        return cannot(systemReason(errno));
    QFile::remove(part);
    return true;
}

// The accents of the course's words in table study_accent (made where the tree lacks it), in place
// of those the course had.
bool writeAccents(Connection &words, const QString &setId, const std::vector<DraftRow> &rows, QString *error)
{
    for (const QString &statement : accentTableStatements())
        if (!words.exec(statement.toUtf8(), {}, error))
            return false;
    std::vector<QStringList> accents;
    for (const DraftRow &r : rows)
        if (r.accent)
            accents.push_back({setId, plainLine(r.jp), plainLine(r.fy), accentText(r.accent)});
    return words.exec(sql("DELETE FROM %1 WHERE %2 = ?", lessontable::Accents, columnName(AccentColumn::Id)), {setId}, error)
           && words.insert(lessontable::Accents, accentColumns(), accents, error);
}

// Whether the tree has both databases and may be written.
bool treeTakesCourses(const DataTree &tree, QString *error)
{
    for (const QString &file : {tree.wordDatabase(), tree.practiceDatabase()})
        if (!QFileInfo::exists(file))
            return fail(error, QStringLiteral("没有找到数据库 %1，课程没有保存。").arg(QDir::toNativeSeparators(file)));
    const QString musicFolder = tree.path(QStringLiteral("music"));
    if (!treeWritable(tree) || (QFileInfo::exists(musicFolder) && !QFileInfo(musicFolder).isWritable()))
        return fail(error, QStringLiteral("数据文件夹 %1 不能写入，课程没有保存。").arg(QDir::toNativeSeparators(tree.root())));
    return true;
}

// The course's recording name in music/, and where a new recording is copied to (relative to the
// root; empty when the course keeps its own).
bool chooseRecording(const DataTree &tree, const CourseDraft &draft, QString *sound, QString *copyName, QString *error)
{
    *sound = draft.sound;
    copyName->clear();
    if (!draft.recording.isEmpty()) {
        if (!checkRecordingFormat(draft.recording, error) || !isRegularFile(draft.recording, error))
            return false;
        *sound = freshSoundName(tree, draft.key);
        *copyName = QStringLiteral("music/%1.%2").arg(*sound, QFileInfo(draft.recording).suffix().toLower());
        return true;
    }
    const std::optional<QString> existing = tree.recording(*sound, error);
    if (!existing)
        return false;
    if (!QFileInfo(*existing).isFile())
        return fail(error, QStringLiteral("没有找到课程的录音 %1，请选择一个录音。").arg(QDir::toNativeSeparators(*existing)));
    return true;
}

// The rows a save writes, made before the tree changes: the vocabulary set's (with the answers kept),
// the fingerprint's and the question sets' words.
struct CourseRows
{
    std::vector<QStringList> study, printed;
    std::vector<CourseWord> words;
};

CourseRows courseRows(const CourseDraft &draft, const QString &sound, KeptAnswers &answers)
{
    const QString setId = wordSetId(draft.key);
    CourseRows rows;
    rows.study.reserve(draft.rows.size());
    rows.printed.reserve(draft.rows.size());
    rows.words.reserve(draft.rows.size());
    for (size_t i = 0; i < draft.rows.size(); ++i) {
        const DraftRow &r = draft.rows[i];
        const QString jp = plainLine(r.jp), fy = plainLine(r.fy), cn = plainLine(r.cn);
        const auto answer = answers.take(jp);
        const QString idd = QString::number(i + 1), start = mark(r.start), end = mark(r.end);
        // The dictation shows the meaning (timu) and expects the Japanese writing (daan).
        rows.study.push_back({setId, idd, jp, fy, cn, cn, jp, start, end, sound, answer.first, answer.second});
        rows.printed.push_back({idd, jp, fy, cn, start, end, sound});
        rows.words.push_back({jp, cn, start, end, sound});
    }
    return rows;
}

// What the learner should know of a save that worked.
QString savedNotice(const CourseDraft &draft, const QStringList &setsLeftOut)
{
    QStringList said;
    said << QStringLiteral("课程“%1”（%2）已保存：%3 个单词。").arg(plainLine(draft.name), draft.key).arg(draft.rows.size());
    if (draft.rows.size() < size_t(ChoiceOptions))
        said << QStringLiteral("单词不足四个，没有生成选择题。");
    else if (!setsLeftOut.isEmpty())
        said << QStringLiteral("“%1”：不同的选项不足四个（缺少中文意思或意思相同），没有生成这组选择题。")
                    .arg(setsLeftOut.join(QStringLiteral("”、“")));
    return said.join(QLatin1Char(' '));
}

// The two databases of a save, held with their write locks from begin() on, and what undo() takes
// back of a save that failed: both transactions, the copied recording, a music/ folder it made
// and its record.
class SaveTransaction
{
public:
    SaveTransaction(const DataTree &tree, const QString &key, const QString &copyName)
        : record{key, copyName, false, {}}
        , m_tree(tree)
    {
    }

    Connection words, practice;
    SaveRecord record;

    bool begin(QString *error)
    {
        if (!words.open(m_tree.wordDatabase(), error) || !practice.open(m_tree.practiceDatabase(), error)
            || !words.hasColumns(lessontable::Study, studyColumns(), error)
            || !words.hasColumns(lessontable::Courses, courseColumns(), error)
            || !practice.hasColumns(lessontable::Practice, practiceColumns(), error))
            return false;
        // Both write locks first, so that no other writer comes between the two commits.
        if (!practice.exec("BEGIN IMMEDIATE", {}, error))
            return false;
        if (!words.exec("BEGIN IMMEDIATE", {}, error)) {
            practice.rollBack();
            return false;
        }
        return true;
    }

    // The record of what is about to be written, before the tree changes (and music/ if it is new).
    bool writeRecordFirst(QString *error)
    {
        const QString musicFolder = m_tree.path(QStringLiteral("music"));
        record.madeMusic = !record.recording.isEmpty() && !QFileInfo::exists(musicFolder);
        if (record.madeMusic && !QDir().mkpath(musicFolder))
            return fail(error, QStringLiteral("无法建立文件夹 %1。").arg(QDir::toNativeSeparators(musicFolder)));
        if (!writeRecord(m_tree, record, error))
            return false;
        m_recordWritten = true;
        return true;
    }

    bool undo()
    {
        words.rollBack();
        practice.rollBack();
        if (!record.recording.isEmpty()) {
            QFile::remove(partOf(m_tree.path(record.recording)));
            QFile::remove(m_tree.path(record.recording));
        }
        if (record.madeMusic)
            QDir(m_tree.root()).rmdir(QStringLiteral("music"));
        if (m_recordWritten)
            QFile::remove(recordPath(m_tree));
        return false;
    }

private:
    const DataTree &m_tree;
    bool m_recordWritten = false;
};

// The answers of the course's rows as the tree has them now.
bool storedAnswers(Connection &words, const QString &setId, KeptAnswers *answers, QString *error)
{
    std::vector<QStringList> old;
    if (!words.exec(sql("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? ORDER BY rowid", columnName(StudyColumn::Jp),
                        lessoncolumn::Nin, lessoncolumn::Shuru, lessontable::Study, lessoncolumn::SetId),
                    {setId}, error, &old))
        return false;
    for (const QStringList &o : old)
        answers->add(o.value(0), o.value(1), o.value(2));
    return true;
}

// The number a new course takes in the course list: after every other.
bool nextCourseNumber(Connection &words, QString *number, QString *error)
{
    std::vector<QStringList> times;
    if (!words.exec(sql("SELECT %1 FROM %2", columnName(CourseColumn::Time), lessontable::Courses), {}, error, &times))
        return false;
    qint64 highest = 0;
    for (const QStringList &t : times)
        highest = std::max(highest, t.value(0).trimmed().toLongLong());
    *number = QString::number(highest + 1);
    return true;
}

// The course's entry in the course list and its vocabulary set, replacing what it had.
bool writeWords(Connection &words, const CourseDraft &draft, bool exists, const QString &number,
                const std::vector<QStringList> &studyRows, QString *error)
{
    const QString name = plainLine(draft.name);
    return (exists ? words.exec(sql("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?", lessontable::Courses, columnName(CourseColumn::Id),
                                    columnName(CourseColumn::Kecheng), columnName(CourseColumn::Kb)),
                                {draft.list, name, draft.key}, error)
                   : words.insert(lessontable::Courses, courseColumns(), {{draft.list, name, draft.key, number}}, error))
        && words.exec(sql("DELETE FROM %1 WHERE %2 = ?", lessontable::Study, lessoncolumn::SetId), {wordSetId(draft.key)}, error)
        && words.insert(lessontable::Study, studyColumns(), studyRows, error)
        && writeAccents(words, wordSetId(draft.key), draft.rows, error);
}

bool writeCourse(const DataTree &tree, const CourseDraft &draft, QString *notice, QString *error)
{
    QString sound, copyName;
    if (!checkDraft(draft, error) || !treeTakesCourses(tree, error) || !chooseRecording(tree, draft, &sound, &copyName, error))
        return false;
    SaveTransaction save(tree, draft.key, copyName);
    if (!save.begin(error))
        return false;

    // The course list: a correction keeps its number, a new course comes last.
    std::vector<QStringList> found;
    if (!save.words.exec(sql("SELECT rowid FROM %1 WHERE %2 = ?", lessontable::Courses, columnName(CourseColumn::Kb)), {draft.key}, error, &found))
        return save.undo();
    const bool exists = !found.empty();
    if (exists && draft.sound.isEmpty()) // a new course may not take the place of one of the tree
        return fail(error, QStringLiteral("课程代号“%1”已被另一门课程使用，请换一个。").arg(draft.key)), save.undo();
    // The words, keeping the answers of rows whose Japanese is still there.
    KeptAnswers answers;
    if (!storedAnswers(save.words, wordSetId(draft.key), &answers, error))
        return save.undo();
    const CourseRows rows = courseRows(draft, sound, answers);
    save.record.words = wordsFingerprint(rows.printed);
    std::vector<QStringList> questions;
    QStringList setsLeftOut;
    QString number;
    if (!practiceRows(save.practice, draft.key, rows.words, &questions, &setsLeftOut, error)
        || (!exists && !nextCourseNumber(save.words, &number, error)))
        return save.undo();

    // From here on the tree changes: first the record of what is about to be written.
    if (!save.writeRecordFirst(error))
        return save.undo();
    step("record");
    if (!copyName.isEmpty() && !copyRecording(draft.recording, tree.path(copyName), error))
        return save.undo();
    step("recording");
    if (!replacePracticeSets(save.practice, draft.key, questions, error))
        return save.undo();
    step("practice rows");
    if (!writeWords(save.words, draft, exists, number, rows.study, error) || !save.practice.flush(error) || !save.words.flush(error))
        return save.undo();
    step("word rows");
    if (!save.words.exec("COMMIT", {}, error))
        return save.undo();
    step("words committed");
    if (QString commitError; !save.practice.exec("COMMIT", {}, &commitError)) {
        // The course is there without its new question sets: they are made again from its words.
        save.practice.rollBack();
        if (QString again; !settleRecord(tree, &again))
            return fail(error, QStringLiteral("课程“%1”的单词已保存，但选择题没有写入：%2 下次保存课程或启动程序时会补上。")
                                   .arg(plainLine(draft.name), commitError));
    }
    step("practice committed");
    QFile::remove(recordPath(tree));
    if (notice)
        *notice = savedNotice(draft, setsLeftOut);
    return true;
}

} // namespace

void setCourseSaveStepHook(std::function<void(const char *step)> hook)
{
    saveStepHook = std::move(hook);
}

bool finishInterruptedSave(const DataTree &tree, QString *error)
{
    const QString path = recordPath(tree);
    if (!QFileInfo::exists(path) && !QFileInfo::exists(partOf(path)))
        return true;
    SaveLock lock;
    if (!lock.take(tree, false, nullptr))
        return true; // a save is running: it ends what it began
    return settleRecord(tree, error);
}

bool saveCourse(const DataTree &tree, const CourseDraft &draft, QString *notice, QString *error)
{
    if (!checkDraft(draft, error))
        return false;
    SaveLock lock;
    if (!QFileInfo(tree.path(QStringLiteral("data"))).isDir())
        return fail(error, QStringLiteral("没有找到数据库 %1，课程没有保存。").arg(QDir::toNativeSeparators(tree.practiceDatabase())));
    if (!lock.take(tree, true, error) || !settleRecord(tree, error))
        return false;
    if (writeCourse(tree, draft, notice, error))
        return true;
    // A write that failed on the disk (full, or an I/O error) can leave the journal SQLite rolls back
    // from: a new connection's first read does that, so the files are as they were before the save.
    for (const QString &file : {tree.wordDatabase(), tree.practiceDatabase()}) {
        Connection settle;
        if (QFileInfo::exists(file))
            settle.open(file, nullptr);
    }
    return false;
}

} // namespace wf
