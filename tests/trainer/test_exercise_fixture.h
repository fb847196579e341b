#pragma once
// A small data tree for the exercise tests: a practice database with question sets and a word
// database with word sets, as SQLite files in a temporary folder.
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace wf::test {

struct Question
{
    QString idd, timu, a, b, c, d, xuanxiang, start, end, sound;
    QString daan() const
    {
        const int i = QStringLiteral("abcd").indexOf(xuanxiang);
        return i == 0 ? a : i == 1 ? b : i == 2 ? c : i == 3 ? d : QString();
    }
};

struct Word
{
    QString idd, timu, fy, daan, start, end, sound;
};

// n questions "1".."n": right letter cycling a, b, c, d; clip marks i to i + 1 in "lesson".
inline QList<Question> makeQuestions(int n)
{
    QList<Question> qs;
    for (int i = 1; i <= n; ++i) {
        const QString s = QString::number(i);
        qs.append({s, "题" + s, "甲" + s, "乙" + s, "丙" + s, "丁" + s, QString(QChar(u'a' + (i - 1) % 4)),
                   s, QString::number(i + 1), "lesson"});
    }
    return qs;
}

// Runs SQL on a database file through a connection of its own.
inline void execSql(const QString &file, const QStringList &statements,
                    const QList<QVariantList> &params = {})
{
    const QString name = QStringLiteral("fixture-%1").arg(quintptr(&file));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        db.transaction();
        for (int i = 0; i < statements.size(); ++i) {
            QVERIFY2(q.prepare(statements[i]), qPrintable(q.lastError().text()));
            for (const QVariant &v : params.value(i))
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text() + " " + statements[i]));
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

class ExerciseTree
{
public:
    ExerciseTree()
    {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("pic/lianxi/score"));
        QDir(dir.path()).mkpath(QStringLiteral("music"));
        execSql(practiceDb(), {QStringLiteral("CREATE TABLE lianxi (id TEXT, idd TEXT, timu TEXT, a TEXT, b TEXT, c TEXT, d TEXT, "
                                              "xuanxiang TEXT, daan TEXT, start TEXT, \"end\" TEXT, sound TEXT, nin TEXT, shuru TEXT)")});
        execSql(wordDb(), {QStringLiteral("CREATE TABLE study (id TEXT, idd TEXT, jp TEXT, fy TEXT, cn TEXT, timu TEXT, daan TEXT, "
                                          "start TEXT, \"end\" TEXT, sound TEXT, nin TEXT, shuru TEXT)"),
                           QStringLiteral("CREATE TABLE kecheng (id TEXT, kecheng TEXT, kb TEXT, time TEXT)")});
    }

    QString root() const { return dir.path(); }
    QString practiceDb() const { return dir.filePath(QStringLiteral("data/lianxi.mdb")); }
    QString wordDb() const { return dir.filePath(QStringLiteral("pic/lianxi/dc.bmp")); }

    void addQuestions(const QString &setId, const QList<Question> &qs)
    {
        QStringList sql;
        QList<QVariantList> params;
        for (const Question &q : qs) {
            sql << QStringLiteral("INSERT INTO lianxi VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            params << QVariantList{setId, q.idd, q.timu, q.a, q.b, q.c, q.d, q.xuanxiang, q.daan(),
                                   q.start, q.end, q.sound, QStringLiteral("您未做此题"), QStringLiteral("?")};
        }
        execSql(practiceDb(), sql, params);
    }

    void addWords(const QString &setId, const QList<Word> &ws)
    {
        QStringList sql;
        QList<QVariantList> params;
        for (const Word &w : ws) {
            sql << QStringLiteral("INSERT INTO study VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
            params << QVariantList{setId, w.idd, w.daan, w.fy, w.timu, w.timu, w.daan, w.start, w.end,
                                   w.sound, QStringLiteral("您未做此题"), QStringLiteral("?")};
        }
        execSql(wordDb(), sql, params);
    }

    // nin and shuru of every record of a set, in query order, as "nin|shuru".
    static QStringList answers(const QString &file, const QString &table, const QString &setId)
    {
        QStringList out;
        const QString name = QStringLiteral("answers-reader");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("SELECT nin, shuru FROM %1 WHERE id = ?").arg(table));
                q.addBindValue(setId);
                q.exec();
                while (q.next())
                    out << q.value(0).toString() + "|" + q.value(1).toString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    QTemporaryDir dir;
};

} // namespace wf::test
